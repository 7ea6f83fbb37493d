/*
 * Runs the inventory on the Win32 file functions. The two-argument LogFilesMd5ToFile creates a
 * SystemFiles and passes it to the portable routine, which calls back into it for folders,
 * entries, times, hashes and log lines. Output goes through the AppendFile that OpenAppend
 * returns; it owns the file handle and closes it when the run lets go of it.
 */
#include "reporter/common/file_inventory_win.h"

#include "reporter/common/detail/wide_p.h"
#include "reporter/common/file_inventory.h"
#include "reporter/common/registry_values_win.h"
#include "reporter/common/report_files_win.h"
#include "reporter/common/report_log.h"
#include "reporter/common/system_info_win.h"

namespace pavoke::reporter {

using detail::U;
using detail::W;

namespace {

class AppendFile : public InventoryFile {
 public:
  explicit AppendFile(HANDLE h) : h_(h) {}
  ~AppendFile() override { CloseHandle(h_); }
  bool Empty() override {
    LARGE_INTEGER size{};
    // A failed size query counts as not empty, so no byte-order mark is put into a file of unknown
    // length.
    return GetFileSizeEx(h_, &size) && size.QuadPart == 0;
  }
  void Write(const std::string& bytes) override {
    DWORD written = 0;
    WriteFile(h_, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
  }

 private:
  HANDLE h_;
};

class SystemFiles : public InventorySystem {
 public:
  bool ReadInstallDirs(const std::u16string& application, std::vector<std::u16string>& folders,
                       std::vector<std::u16string>& excluded) override {
    // The qualification is needed: the bare name would find this member, which hides the
    // namespace's function. The arguments also change places.
    return reporter::ReadInstallDirs(folders, excluded, application.c_str());
  }
  std::unique_ptr<InventoryFile> OpenAppend(const std::u16string& path) override {
    // As a C stream opened with "a+b": created when missing, every write at the end, shared.
    HANDLE h = CreateFileW(W(path), FILE_APPEND_DATA | GENERIC_READ,
                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return nullptr;
    return std::make_unique<AppendFile>(h);
  }
  // Stricter than the default letter test, as the drive's type counts too: a mapped network drive
  // "Z:\App" is refused.
  bool IsLocalFolder(const std::u16string& folder) override { return IsLocalDrivePath(folder); }
  bool FolderExists(const std::u16string& folder) override {
    const DWORD attributes = GetFileAttributesW(W(folder));
    // INVALID_FILE_ATTRIBUTES has all bits set, the directory bit among them, so it must be ruled
    // out first.
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
  }
  bool List(const std::u16string& folder, std::vector<InventoryEntry>& entries) override {
    const std::u16string pattern =
        folder + (!folder.empty() && folder.back() == u'\\' ? u"*" : u"\\*");
    WIN32_FIND_DATAW data{};
    HANDLE find = FindFirstFileW(W(pattern), &data);
    if (find == INVALID_HANDLE_VALUE) return false;
    // FindFirstFileW has already delivered the first entry, so the body runs before FindNextFileW.
    // "." and ".." are passed on too; ListFilesRecursive drops them.
    do {
      InventoryEntry entry;
      entry.name = U(data.cFileName);
      entry.directory = (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
      // The high half is widened before the shift: high 1 and low 2 give 0x100000002. LocalTime
      // splits the value the same way.
      entry.write_time = (uint64_t{data.ftLastWriteTime.dwHighDateTime} << 32) |
                         data.ftLastWriteTime.dwLowDateTime;
      entries.push_back(std::move(entry));
    } while (FindNextFileW(find, &data));
    FindClose(find);
    return true;
  }
  LocalStamp LocalTime(uint64_t write_time) override {
    FILETIME ft{static_cast<DWORD>(write_time), static_cast<DWORD>(write_time >> 32)};
    SYSTEMTIME utc{};
    SYSTEMTIME local{};
    TIME_ZONE_INFORMATION zone{};
    GetTimeZoneInformation(&zone);
    FileTimeToSystemTime(&ft, &utc);
    // Applies the zone's daylight-saving rule for the stamp's own date, so a January file shows
    // winter time even in July. If the conversion fails, the UTC time is used.
    if (!SystemTimeToTzSpecificLocalTime(&zone, &utc, &local)) local = utc;
    return {local.wYear, local.wMonth, local.wDay, local.wHour, local.wMinute, local.wSecond};
  }
  std::u16string Md5Text(const std::u16string& path) override { return GetModuleHashStr(path); }
  uint64_t FileSize(const std::u16string& path) override { return GetFileSizeByName(path); }
  void Log(const std::u16string& line) override { ReportLog(line); }
};

}  // namespace

bool LogFilesMd5ToFile(const std::u16string& output, const std::u16string& application) {
  SystemFiles system;
  return LogFilesMd5ToFile(output, application, system);
}

}  // namespace pavoke::reporter
