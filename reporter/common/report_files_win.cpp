/*
 * Settles where the reporter's files go and reads, writes and packs them. A report path starts
 * from GetReportFolder, gets its name from ReportFileNameIn, is checked against the real file
 * system in ReportFileIn, and is then kept by KeepPath for the rest of the process. The tick count
 * and the time-stamp flag are process-wide and read when a path is built, so they must be set
 * before the first path is asked for; a kept path does not follow a later change. A missing report
 * folder ends the process, while other failures go back to the caller.
 */
#include "reporter/common/report_files_win.h"

#include <shlobj.h>

#include <algorithm>
#include <atomic>
#include <iterator>
#include <vector>

#include "reporter/common/detail/wide_p.h"
#include "reporter/common/registry_values_win.h"
#include "reporter/common/report_log.h"
#include "reporter/common/report_paths.h"
#include "reporter/common/text_helpers.h"

namespace pavoke::reporter {

using detail::ErrorText;
using detail::U;
using detail::W;

namespace {

// FOLDERID_LocalAppDataLow, spelt out so that no GUID library is needed.
constexpr GUID kLocalAppDataLow = {
    0xA520A1A4, 0x1780, 0x4FF6, {0xBD, 0x18, 0x16, 0x73, 0x43, 0xC5, 0xAF, 0x16}};
constexpr DWORD kZipEntryLimit = 5242880;  // 5 MiB
// Internal mode lifts that limit, up to what a 32-bit reporter can still hold and pack (the
// file, its deflated bytes and the zip's copy of them) beside its dumps.
constexpr LONGLONG kInternalZipEntryLimit = 64ll << 20;

std::atomic<bool> g_no_time_stamp{false};
std::atomic<uint32_t> g_tick_count{0};
std::atomic<uint32_t> g_lcid{0};

// Closes its handle on every way out of a function. It tests for INVALID_HANDLE_VALUE, which is
// what CreateFileW returns on failure, and not for null.
class File {
 public:
  explicit File(HANDLE h) : h_(h) {}
  ~File() {
    if (ok()) CloseHandle(h_);
  }
  File(const File&) = delete;
  File& operator=(const File&) = delete;
  bool ok() const { return h_ != INVALID_HANDLE_VALUE; }
  HANDLE get() const { return h_; }

 private:
  HANDLE h_;
};

// True for a folder as well as for a file.
bool Exists(const std::u16string& path) {
  return GetFileAttributesW(W(path)) != INVALID_FILE_ATTRIBUTES;
}

std::u16string ExePath() {
  std::vector<WCHAR> buffer(MAX_PATH);
  for (;;) {
    const DWORD n = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
    // A cut path makes GetModuleFileNameW return the full buffer size, so only a smaller result is
    // complete. The buffer doubles from 260 to 520 units and so on until the path fits; a failed
    // call returns 0 and gives an empty path.
    if (n < buffer.size()) return U(buffer.data(), n);
    buffer.resize(buffer.size() * 2);
  }
}

// Resolves "." and ".." as the system would, so that ReportFileIn compares real locations. On
// failure it returns an empty string, which IsFileInFolder refuses, so the fallback name is taken.
std::u16string FullPath(const std::u16string& path) {
  std::vector<WCHAR> buffer(MAX_PATH);
  for (;;) {
    const DWORD n =
        GetFullPathNameW(W(path), static_cast<DWORD>(buffer.size()), buffer.data(), nullptr);
    if (n == 0) return {};
    if (n < buffer.size()) return U(buffer.data(), n);
    // When the buffer is too small, the returned length already counts the terminator, so the next
    // round fits.
    buffer.resize(n);
  }
}

// No report file could ever be written: the reporter ends at once, its reason logged and on disk.
[[noreturn]] void EndWithoutReportFolder(const std::u16string& reason) {
  ReportLog(reason + u"; the reporter ends (34)");
  // Must come before TerminateProcess, which runs no destructors or exit handlers that could still
  // write the held lines.
  FlushReportLog();
  TerminateProcess(GetCurrentProcess(), 34);
  // Reached only if TerminateProcess returns; it keeps the promise of [[noreturn]].
  ExitProcess(34);
}

// The kept report paths, one per kind. (MinGW's win32 thread model has no std::mutex.)
struct KeptPaths {
  // Guards the five strings below, which KeepPath fills on demand.
  SRWLOCK lock = SRWLOCK_INIT;
  std::u16string text, mini, mid, full, md5;
};
KeptPaths& Kept() {
  static KeptPaths kept;
  return kept;
}

// Builds the path under the lock, so that threads asking at the same moment get the same one, and
// returns a copy made before the lock is released. The lock is not recursive: nothing called from
// here, the log sink included, may ask for a kept path. A null program leaves the slot empty, so a
// later call with a name can still fill it.
std::u16string KeepPath(std::u16string& slot, const char16_t* program, std::u16string_view suffix) {
  AcquireSRWLockExclusive(&Kept().lock);
  if (slot.empty()) slot = BuildReportFileName(program, suffix);
  std::u16string path = slot;
  ReleaseSRWLockExclusive(&Kept().lock);
  return path;
}

}  // namespace

std::u16string GetReportFolder() {
  PWSTR known = nullptr;
  const HRESULT result = SHGetKnownFolderPath(kLocalAppDataLow, 0, nullptr, &known);
  if (FAILED(result)) {
    EndWithoutReportFolder(u"the known folder LocalAppDataLow cannot be had: " +
                           DecimalText(int64_t{result}));
  }
  std::u16string folder = U(known) + u"\\Veltrix\\";
  // The string from SHGetKnownFolderPath belongs to the caller; it is released once `folder` has
  // its own copy.
  CoTaskMemFree(known);
  // Nothing else creates the folder; without it no report file could ever be written.
  if (GetFileAttributesW(W(folder)) == INVALID_FILE_ATTRIBUTES) {
    // Creates missing parent folders as well. The path is passed without its trailing '\'.
    const int error =
        SHCreateDirectoryExW(nullptr, W(folder.substr(0, folder.size() - 1)), nullptr);
    // The folder itself is checked again instead of the error code, because another process may
    // have made it in between; that counts as success.
    if (GetFileAttributesW(W(folder)) == INVALID_FILE_ATTRIBUTES) {
      EndWithoutReportFolder(u"report folder " + folder + u" cannot be made: " +
                             DecimalText(int64_t{error}));
    }
  }
  return folder;
}

bool SetNoTimeStampFlag(bool flag) {
  g_no_time_stamp.store(flag);
  return true;
}
void SetReportTickCount(uint32_t tick_count) { g_tick_count.store(tick_count); }
bool SetLcidPreference(uint32_t lcid) {
  g_lcid.store(lcid);
  return true;
}
uint32_t GetLcidPreference() { return g_lcid.load(); }

// Each call reads the current tick count and flag and probes the file system again. KeepPath is
// what holds a report's path steady.
std::u16string BuildReportFileName(const char16_t* program, std::u16string_view suffix) {
  if (program == nullptr) return {};
  return ReportFileIn(GetReportFolder(), program, g_tick_count.load(), g_no_time_stamp.load(),
                      suffix);
}

namespace {

// Whether the file system keeps a file of this path under exactly this name; the log line says
// why not.
bool KeptUnderItsName(const std::u16string& path) {
  // CREATE_NEW never opens or empties a file that is already there, and FILE_FLAG_DELETE_ON_CLOSE
  // removes the probe with its handle, so the check leaves nothing behind.
  const HANDLE probe = CreateFileW(W(path), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                   nullptr, CREATE_NEW, FILE_FLAG_DELETE_ON_CLOSE, nullptr);
  if (probe == INVALID_HANDLE_VALUE) {
    const DWORD error = GetLastError();
    // A file already there under this path shows that the name can be used, so an earlier report's
    // file does not force the fallback.
    if (error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS) return true;
    ReportLog(u"report file " + path + u" cannot be created (" + ErrorText(error, true) +
              u"): named " + kReportFallbackStem);
    return false;
  }
  WIN32_FIND_DATAW found;
  // The lookup has to happen while the probe is open, since closing it deletes the file. It
  // returns the name as stored, which can differ from the one asked for.
  const HANDLE find = FindFirstFileW(W(path), &found);
  const std::u16string wanted = path.substr(path.find_last_of(u"\\/") + 1);
  // An exact comparison, so a name stored with other letters, or shortened, counts as not kept.
  const bool same = find != INVALID_HANDLE_VALUE && U(found.cFileName) == wanted;
  if (find != INVALID_HANDLE_VALUE) FindClose(find);
  CloseHandle(probe);
  if (!same) {
    ReportLog(u"report file " + path + u" is not kept under its name: named " +
              kReportFallbackStem);
  }
  return same;
}

}  // namespace

// Works in three steps: build the name, make sure it resolves to a file directly in `folder`, then
// try it on the file system. Failing any step gives the name with kReportFallbackStem, which is
// returned without a probe of its own.
std::u16string ReportFileIn(const std::u16string& folder, const char16_t* program,
                            uint32_t tick_count, bool no_time_stamp, std::u16string_view suffix) {
  if (program == nullptr) return {};
  const std::u16string path = ReportFileNameIn(folder, program, tick_count, no_time_stamp, suffix);
  const auto fallback = [&] {
    return ReportFileNameIn(folder, kReportFallbackStem, tick_count, no_time_stamp, suffix);
  };
  // The reporter deletes and replaces these files: whatever the name became, it must resolve
  // to a file of the report folder itself.
  if (!IsFileInFolder(FullPath(folder), FullPath(path))) {
    ReportLog(u"report file name outside the report folder: " + path);
    return fallback();
  }
  // A name the file system still refuses (too long in its own units, reserved) would lose the
  // file, and one it shortens (Wine cuts names at 255 bytes of UTF-8) would put every report
  // file into one: the fallback stands in. The stem is judged with every suffix of a report,
  // so that one report's files never go under two stems (a title may fit beside ".txt" and
  // not beside "FullDump.dmp", or name a device beside one extension only).
  for (const char16_t* other : kReportSuffixes) {
    // Probes all six suffixes whichever one was asked for. If "FullDump.dmp" makes the name too
    // long, the ".txt" request gets the fallback stem as well, and the report's files stay
    // together.
    if (!KeptUnderItsName(ReportFileNameIn(folder, program, tick_count, no_time_stamp, other))) {
      return fallback();
    }
  }
  // The loop has already tried the listed suffixes; one outside the list still needs its own
  // probe.
  if (std::find(std::begin(kReportSuffixes), std::end(kReportSuffixes), suffix) ==
          std::end(kReportSuffixes) &&
      !KeptUnderItsName(path)) {
    return fallback();
  }
  return path;
}

std::u16string GetTxtReportPath(const char16_t* program) {
  return KeepPath(Kept().text, program, u".txt");
}

// Each known type has its own slot, so asking for one dump's path does not fix the others. An
// unknown type touches no slot.
std::u16string GetDumpFilePath(const char16_t* program, uint32_t type) {
  switch (type) {
    case 32:
      return KeepPath(Kept().mini, program, u".dmp");
    case 2400:
      return KeepPath(Kept().mid, program, u"MidDump.dmp");
    case 2407:
      return KeepPath(Kept().full, program, u"FullDump.dmp");
    default:
      return {};
  }
}

std::u16string GetMd5FilePath(const char16_t* program) {
  return KeepPath(Kept().md5, program, u"FMD5.txt");
}

bool AddEventLog(const char16_t* application, const char16_t* event) {
  if (application == nullptr || event == nullptr) return false;
  const std::u16string path = GetReportFolder() + u"BREvent.ini";
  if (!Exists(path)) {
    // CREATE_ALWAYS is reached only when the file is missing, so existing counts are not wiped.
    // The handle closes at the end of this block, before the profile functions open the file
    // themselves.
    File created(CreateFileW(W(path), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                             CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!created.ok()) {
      ReportLog(u"[AddEventLog] create file (" + path + u") failed (" +
                ErrorText(GetLastError(), true) + u")");
      return false;
    }
  }
  // A missing section or event reads as 0, so the first call writes 1. The sum is made in 64 bits:
  // after 4294967295 comes 4294967296, not 0.
  const UINT count = GetPrivateProfileIntW(W(application), W(event), 0, W(path));
  const std::u16string next = DecimalText(uint64_t{count} + 1);
  ReportLog(std::u16string(application) + u":" + event + u"=" + next);
  if (!WritePrivateProfileStringW(W(application), W(event), W(next), W(path))) {
    ReportLog(u"[AddEventLog] write file (" + path + u") failed (" +
              ErrorText(GetLastError(), true) + u")");
    return false;
  }
  return true;
}

bool CreateTxtFile(const std::u16string& path, const std::u16string& text) {
  if (path.empty()) {
    ReportLog(u"CreateTxtFile failed (empty file path)");
    return false;
  }
  // The result is ignored, because the file is usually not there yet; a file that cannot be
  // replaced shows up in the CreateFileW below.
  DeleteFileW(W(path));
  File file(CreateFileW(W(path), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                        FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file.ok()) {
    ReportLog(u"Create txt file (" + path + u") failed (" + ErrorText(GetLastError(), true) + u")");
    return false;
  }
  DWORD written = 0;
  // A short write counts as a failure too. The file is not removed then, so after false an
  // incomplete one may remain at `path`.
  if (!WriteFile(file.get(), "\xEF\xBB\xBF", 3, &written, nullptr) || written != 3) {
    ReportLog(u"[1]Write prefix to txt file (" + path + u") failed (" +
              ErrorText(GetLastError(), true) + u")");
    return false;
  }
  const std::string utf8 = ToUtf8(text);
  // An empty text is valid and leaves a file of just the three mark bytes.
  if (!utf8.empty() &&
      (!WriteFile(file.get(), utf8.data(), static_cast<DWORD>(utf8.size()), &written, nullptr) ||
       written != utf8.size())) {
    ReportLog(u"[2]Write content to txt file (" + path + u") failed (" +
              ErrorText(GetLastError(), true) + u")");
    return false;
  }
  return true;
}

// All size checks come before the memory is taken, so a refused file costs no allocation and
// nothing from the budget. The whole file is then read into memory and handed to the zip in one
// piece.
bool AddFileToZip(ZipWriter& zip, const std::u16string& path, std::string_view entry_name,
                  uint64_t* budget) {
  if (path.empty()) return false;
  // Sharing for writing lets a file be packed while another handle still has it open for writing.
  File file(CreateFileW(W(path), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                        OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file.ok()) {
    ReportLog(u"add zip. open file fail err [" + ErrorText(GetLastError(), false) + u"], [" + path +
              u"]");
    return false;
  }
  LARGE_INTEGER size{};
  if (!GetFileSizeEx(file.get(), &size)) return false;
  // The limit itself is allowed: 5242880 bytes pass and 5242881 are refused outside internal mode.
  if (IsInterMode() == 0 && size.QuadPart > kZipEntryLimit) {
    ReportLog(u"add zip. file size over 5M, [" + path + u"]");
    return false;
  }
  // Applies in both modes, and also keeps the size within the DWORD that ReadFile takes below.
  if (size.QuadPart > kInternalZipEntryLimit) {
    ReportLog(u"add zip. file size over 64M, [" + path + u"]");
    return false;
  }
  if (budget != nullptr && static_cast<uint64_t>(size.QuadPart) > *budget) {
    ReportLog(u"add zip. file size over the " + DecimalText(*budget) + u" bytes left, [" + path +
              u"]");
    return false;
  }
  std::string bytes;
  // A file within the limits may still not fit in the memory left; it is then skipped and the
  // reporter goes on.
  try {
    bytes.resize(static_cast<size_t>(size.QuadPart));
  } catch (const std::bad_alloc&) {
    return false;
  }
  DWORD read = 0;
  if (!bytes.empty() &&
      !ReadFile(file.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &read, nullptr)) {
    return false;
  }
  // The file may have shrunk since its size was taken, so only the bytes really read are kept.
  bytes.resize(read);
  // Charges what was read, even if the zip then refuses the entry: with 10 MiB left, a 4 MiB file
  // leaves 6 MiB for the next call that shares the budget.
  if (budget != nullptr) *budget -= read;
  // An empty file gets no entry, yet the call returns true.
  if (!bytes.empty() && zip.AddEntry(bytes.data(), bytes.size(), entry_name)) {
    ReportLog(u"add zip success. [" + path + u"]");
  }
  return true;
}

// For "C:\App\Bin\r.exe" it tries "C:\App\Bin\vxupd.exe" and then "C:\App\vxupd.exe". The second
// path is returned even when nothing is there, so the caller has to handle a missing file.
std::u16string FindUpdaterPath() {
  std::u16string folder = FolderWithSlashOf(ExePath());
  // Without this, FolderWithSlashOf would return the same folder below instead of its parent,
  // since it cuts after the last '\'.
  if (!folder.empty()) folder.pop_back();
  std::u16string path = folder + u"\\vxupd.exe";
  if (Exists(path)) return path;
  ReportLog(u"vxupd [" + path + u"] not exist so uplevel dir");
  std::u16string parent = FolderWithSlashOf(folder);
  if (!parent.empty()) parent.pop_back();
  path = parent + u"\\vxupd.exe";
  ReportLog(u"vxupd [" + path + u"]");
  if (!Exists(path)) ReportLog(u"vxupd [" + path + u"] not exist error");
  return path;
}

bool GetReportBaseDir(std::u16string& folder) { return ReportBaseDirOf(ExePath(), folder); }

std::u16string GetProgramFolder() { return FolderWithSlashOf(ExePath()); }

// An empty file also gives 0, so the result cannot tell it from one that cannot be opened.
uint64_t GetFileSizeByName(const std::u16string& path) {
  File file(CreateFileW(W(path), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                        OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file.ok()) return 0;
  LARGE_INTEGER size{};
  return GetFileSizeEx(file.get(), &size) ? static_cast<uint64_t>(size.QuadPart) : 0;
}

// The handle of the process's executable. GetModuleHandleW adds no reference, so callers must not
// free it.
HMODULE GetReportModuleHandle() {
  static const HMODULE module = GetModuleHandleW(nullptr);
  return module;
}

}  // namespace pavoke::reporter
