// Folder and file operations of the logger on UTF-8 paths. Each returns false (or an empty
// result) on failure and leaves the system's text of the failure in `error` when given.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kesk::comm {

struct DirEntry {
  std::string name;
  bool is_regular = false;
  bool is_directory = false;
  int64_t last_write_time = 0;  // seconds since 1970-01-01 UTC
};

struct SpaceInfo {
  uint64_t capacity = 0;
  uint64_t free = 0;
  uint64_t available = 0;
};

bool PathExists(const std::string& path);
bool IsDirectory(const std::string& path);
// -1 when the file does not exist or its size cannot be read.
int64_t FileSize(const std::string& path, std::string* error = nullptr);
bool ListDirectory(const std::string& path, std::vector<DirEntry>* entries,
                   std::string* error = nullptr);
bool RemoveFile(const std::string& path, std::string* error = nullptr);
// Removes a folder with everything in it.
bool RemoveAll(const std::string& path, std::string* error = nullptr);
// Creates the folder and every missing parent; true when it exists afterwards.
bool CreateDirectories(const std::string& path, std::string* error = nullptr);
bool GetSpaceInfo(const std::string& path, SpaceInfo* info, std::string* error = nullptr);

}  // namespace kesk::comm
