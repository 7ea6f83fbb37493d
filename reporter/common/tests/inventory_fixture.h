// The inventory's system over a real folder tree of the test machine: paths given with '\'
// are the Unix paths with '/', entries are listed in name order, times are read as UTC.
#pragma once

#include <string>
#include <vector>

#include "reporter/common/file_inventory.h"

namespace pavoke::reporter {

class FixtureSystem : public InventorySystem {
 public:
  std::vector<std::u16string> folders;
  std::vector<std::u16string> excluded;
  bool registered = true;
  std::vector<std::u16string> log;
  // After this many Md5Text calls the stop flag is set (0: never).
  int stop_after = 0;
  // The folders asked about or listed, in order.
  std::vector<std::u16string> touched;

  bool ReadInstallDirs(const std::u16string& application, std::vector<std::u16string>& out,
                       std::vector<std::u16string>& out_excluded) override;
  std::unique_ptr<InventoryFile> OpenAppend(const std::u16string& path) override;
  bool IsLocalFolder(const std::u16string& folder) override;
  bool FolderExists(const std::u16string& folder) override;
  bool List(const std::u16string& folder, std::vector<InventoryEntry>& entries) override;
  LocalStamp LocalTime(uint64_t write_time) override;
  std::u16string Md5Text(const std::u16string& path) override;
  uint64_t FileSize(const std::u16string& path) override;
  void Log(const std::u16string& line) override { log.push_back(line); }

 private:
  int hashed_ = 0;
};

// Seconds since 1970 as the file system's 100 ns units since 1601.
uint64_t FileTimeOf(int64_t unix_seconds);

}  // namespace pavoke::reporter
