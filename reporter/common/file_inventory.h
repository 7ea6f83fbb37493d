// The inventory of the crashed application's installation, "FMD5.txt": every file under the
// folders that the registry names, with its last-write time, MD5, size and name, appended as
// UTF-8 after a byte-order mark written only into an empty file.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "reporter/common/local_drive.h"

namespace pavoke::reporter {

struct InventoryEntry {
  std::u16string name;
  bool directory = false;
  uint64_t write_time = 0;  // UTC, in 100 ns units since 1601 as the file system keeps it
};

struct LocalStamp {
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
};

// The inventory file, open for appending.
class InventoryFile {
 public:
  virtual ~InventoryFile() = default;
  virtual bool Empty() = 0;
  virtual void Write(const std::string& bytes) = 0;
};

// What a run needs of the system. Paths use '\' between their parts.
class InventorySystem {
 public:
  virtual ~InventorySystem() = default;
  // The application's folders and excluded folder names; false when none are registered.
  virtual bool ReadInstallDirs(const std::u16string& application,
                               std::vector<std::u16string>& folders,
                               std::vector<std::u16string>& excluded) = 0;
  // The output opened for appending, created when missing, shared with everyone; null when
  // it cannot be.
  virtual std::unique_ptr<InventoryFile> OpenAppend(const std::u16string& path) = 0;
  // The local-drive rule (local_drive.h): the inventory starts before the release, and a share,
  // a pipe or a device named in the registry would have it reach out while the program waits.
  // By default the drive-letter test alone.
  virtual bool IsLocalFolder(const std::u16string& folder) { return IsDriveLetterPath(folder); }
  virtual bool FolderExists(const std::u16string& folder) = 0;
  // The folder's entries in the system's listing order; false when nothing is found.
  virtual bool List(const std::u16string& folder, std::vector<InventoryEntry>& entries) = 0;
  virtual LocalStamp LocalTime(uint64_t write_time) = 0;
  // 32 upper-case hexadecimal digits; the MD5 of no bytes for a file that cannot be read.
  virtual std::u16string Md5Text(const std::u16string& path) = 0;
  // 0 for a file that cannot be opened.
  virtual uint64_t FileSize(const std::u16string& path) = 0;
  virtual void Log(const std::u16string& line) = 0;
};

// The state of one run.
struct InventoryContext {
  InventorySystem* system = nullptr;
  InventoryFile* out = nullptr;
  int lines = 0;
};

// Once set, every listing step returns at once; the run still writes its closing lines.
void SetInventoryStop(int value);
int InventoryStop();

using InventoryCallback = std::function<int(const std::u16string& path, const std::u16string& name,
                                            uint64_t write_time, InventoryContext& context)>;

// Writes the folder's header, its files through the callback, then each subfolder in the
// order found (subfolders named in `excluded`, in any case, are left out).
void ListFilesRecursive(const std::u16string& folder, bool recurse, bool files_only,
                        const InventoryCallback& callback, InventoryContext& context,
                        const std::vector<std::u16string>& excluded);

// Writes one file line and counts it; 0 (nothing written) for a name starting with '~'.
int FormatFileLine(const std::u16string& path, const std::u16string& name, uint64_t write_time,
                   InventoryContext& context);

// One complete run into `output`; false when the application has no folder or the output
// cannot be opened. Folders off the local drives are logged and left out, never touched.
bool LogFilesMd5ToFile(const std::u16string& output, const std::u16string& application,
                       InventorySystem& system);

}  // namespace pavoke::reporter
