/*
 * Implements the logger's folder and file operations with std::filesystem. The calls use the
 * overloads that take an error_code, so a file system failure comes back as a result instead of an
 * exception. Report turns that code into the bool and the optional text the callers get.
 */
#include <chrono>
#include <filesystem>

#include "log/comm/file_system.h"

namespace kesk::comm {
namespace fs = std::filesystem;
namespace {

bool Report(const std::error_code& ec, std::string* error) {
  if (!ec) return true;
  if (error != nullptr) *error = ec.message();
  return false;
}

// Converts from the file clock, whose epoch is up to the library, to the system clock; the cast
// drops fractions of a second.
int64_t ToUnixSeconds(fs::file_time_type t) {
  const auto system = std::chrono::file_clock::to_sys(t);
  return std::chrono::duration_cast<std::chrono::seconds>(system.time_since_epoch()).count();
}

}  // namespace

bool PathExists(const std::string& path) {
  std::error_code ec;
  return fs::exists(path, ec);
}

bool IsDirectory(const std::string& path) {
  std::error_code ec;
  return fs::is_directory(path, ec);
}

int64_t FileSize(const std::string& path, std::string* error) {
  std::error_code ec;
  const auto size = fs::file_size(path, ec);
  // On an error file_size returns the largest unsigned value, so the code is checked before the
  // size is used.
  return Report(ec, error) ? static_cast<int64_t>(size) : -1;
}

bool ListDirectory(const std::string& path, std::vector<DirEntry>* entries, std::string* error) {
  std::error_code ec;
  fs::directory_iterator it(path, ec);
  // A failed increment sets ec and ends the loop. Entries are appended to what the caller's vector
  // holds, and those found before a failure stay in it.
  for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
    DirEntry entry;
    entry.name = it->path().filename().string();
    std::error_code entry_ec;
    entry.is_regular = it->is_regular_file(entry_ec);
    entry.is_directory = it->is_directory(entry_ec);
    const auto t = it->last_write_time(entry_ec);
    // last_write_time clears entry_ec when it succeeds, so this test concerns the time alone. An
    // entry whose time cannot be read is still listed, with time 0.
    if (!entry_ec) entry.last_write_time = ToUnixSeconds(t);
    entries->push_back(std::move(entry));
  }
  return Report(ec, error);
}

bool RemoveFile(const std::string& path, std::string* error) {
  std::error_code ec;
  // A missing path is no error for remove, so the result is true then as well.
  fs::remove(path, ec);
  return Report(ec, error);
}

bool RemoveAll(const std::string& path, std::string* error) {
  std::error_code ec;
  fs::remove_all(path, ec);
  return Report(ec, error);
}

bool CreateDirectories(const std::string& path, std::string* error) {
  std::error_code ec;
  fs::create_directories(path, ec);
  // The result depends on a folder being there afterwards, not on whether this call created it.
  return Report(ec, error) && IsDirectory(path);
}

bool GetSpaceInfo(const std::string& path, SpaceInfo* info, std::string* error) {
  std::error_code ec;
  const fs::space_info space = fs::space(path, ec);
  // On failure `info` keeps its old values.
  if (!Report(ec, error)) return false;
  info->capacity = space.capacity;
  info->free = space.free;
  info->available = space.available;
  return true;
}

}  // namespace kesk::comm
