/*
 * Implements the inventory's system interface on a Unix machine, so that the walk can be tested
 * without Windows. Paths pass through Unix before they reach the disk, and modification times
 * travel as 100 ns units from List through the walk back to LocalTime. Queries about folders are
 * recorded in `touched`, and Md5Text can raise the stop flag after a chosen number of files.
 */
#include "reporter/common/tests/inventory_fixture.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "platform/utf.h"
#include "reporter/common/md5.h"
#include "reporter/common/text_helpers.h"

namespace pavoke::reporter {
namespace {

std::string Unix(const std::u16string& path) {
  std::u16string p = path;
  std::replace(p.begin(), p.end(), u'\\', u'/');
  return platform::Utf16ToUtf8(p);
}

constexpr uint64_t kEpochDelta = 116444736000000000ull;  // 1601 to 1970 in 100 ns

}  // namespace

uint64_t FileTimeOf(int64_t unix_seconds) {
  // For 1700000000 this gives 17000000000000000 + 116444736000000000 = 133444736000000000.
  return static_cast<uint64_t>(unix_seconds) * 10000000ull + kEpochDelta;
}

bool FixtureSystem::ReadInstallDirs(const std::u16string&, std::vector<std::u16string>& out,
                                    std::vector<std::u16string>& out_excluded) {
  if (!registered) return false;
  out = folders;
  out_excluded = excluded;
  return true;
}

namespace {

class StdioFile : public InventoryFile {
 public:
  // Takes ownership of the open file, which must not be null; the destructor closes it.
  explicit StdioFile(std::FILE* f) : f_(f) {}
  ~StdioFile() override { std::fclose(f_); }
  bool Empty() override {
    // The size is read as the position at the end. Moving there does no harm to later writes,
    // since append mode puts them at the end anyway.
    std::fseek(f_, 0, SEEK_END);
    return std::ftell(f_) == 0;
  }
  void Write(const std::string& bytes) override { std::fwrite(bytes.data(), 1, bytes.size(), f_); }

 private:
  std::FILE* f_;
};

}  // namespace

std::unique_ptr<InventoryFile> FixtureSystem::OpenAppend(const std::u16string& path) {
  // Creates a missing file but not a missing folder; in that case the result is null.
  std::FILE* f = std::fopen(Unix(path).c_str(), "a+b");
  if (f == nullptr) return nullptr;
  return std::make_unique<StdioFile>(f);
}

bool FixtureSystem::IsLocalFolder(const std::u16string& folder) {
  // The machine's own absolute paths stand for the drive letters here.
  return (!folder.empty() && folder[0] == u'/') || InventorySystem::IsLocalFolder(folder);
}

bool FixtureSystem::FolderExists(const std::u16string& folder) {
  touched.push_back(folder);
  return std::filesystem::is_directory(Unix(folder));
}

bool FixtureSystem::List(const std::u16string& folder, std::vector<InventoryEntry>& entries) {
  touched.push_back(folder);
  std::error_code ec;
  std::filesystem::directory_iterator it(Unix(folder), ec);
  if (ec) return false;
  // Windows folder listings contain these two entries, which directory_iterator leaves out. The
  // walk has to skip them, or it would never leave the folder.
  entries = {{u".", true, 0}, {u"..", true, 0}};
  std::vector<InventoryEntry> found;
  for (const auto& e : it) {
    struct stat st {};
    ::stat(e.path().c_str(), &st);
    found.push_back({platform::Utf8ToUtf16(e.path().filename().string()), e.is_directory(),
                     FileTimeOf(st.st_mtime)});
  }
  // The file system gives no fixed order, so sorting makes the expected text stable. Capitals sort
  // before small letters: "Cache" precedes "a.txt".
  std::sort(found.begin(), found.end(),
            [](const InventoryEntry& a, const InventoryEntry& b) { return a.name < b.name; });
  entries.insert(entries.end(), found.begin(), found.end());
  return true;
}

LocalStamp FixtureSystem::LocalTime(uint64_t write_time) {
  // The time must not lie before 1970, as the unsigned subtraction would wrap around.
  const int64_t seconds = static_cast<int64_t>((write_time - kEpochDelta) / 10000000ull);
  // Days to civil date (proleptic Gregorian).
  int64_t days = seconds / 86400;
  const int64_t rest = seconds % 86400;
  // Moves day 0 to 1 March of year 0. Years then begin in March, which puts the leap day last, and
  // each era of 400 years has 146097 days. For 1700000000: day 19675 becomes 739143, era 5, day
  // 8658 of the era, year 23, day 258 of that year, so 14 November 2023.
  days += 719468;
  const int64_t era = days / 146097;
  const int64_t doe = days - era * 146097;
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const int64_t mp = (5 * doy + 2) / 153;
  const int64_t d = doy - (153 * mp + 2) / 5 + 1;
  const int64_t m = mp < 10 ? mp + 3 : mp - 9;
  // January and February close the shifted year, so they belong to the next civil year.
  const int64_t y = yoe + era * 400 + (m <= 2 ? 1 : 0);
  return {static_cast<int>(y),
          static_cast<int>(m),
          static_cast<int>(d),
          static_cast<int>(rest / 3600),
          static_cast<int>(rest / 60 % 60),
          static_cast<int>(rest % 60)};
}

std::u16string FixtureSystem::Md5Text(const std::u16string& path) {
  // The flag is raised before the hashing, yet this file's digest is still returned. With
  // stop_after 0 nothing is counted.
  if (stop_after > 0 && ++hashed_ >= stop_after) SetInventoryStop(1);
  std::ifstream in(Unix(path), std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const Md5Digest digest = Md5Of(bytes.data(), bytes.size());
  return BytesToHex(digest.data(), digest.size(), false);
}

uint64_t FixtureSystem::FileSize(const std::u16string& path) {
  std::error_code ec;
  const auto size = std::filesystem::file_size(Unix(path), ec);
  return ec ? 0 : size;
}

}  // namespace pavoke::reporter
