/*
 * Packs a crash's files into a zip held in memory, and separately finds and copies the crashed
 * program's log. BuildDetailZip adds the dump and the text report, waits for the inventory, then
 * applies the log rules and adds the extra files. Each valid rule selects records from one shared
 * read of the log's tail and becomes an entry of its own. Files that are missing and rules that
 * match nothing leave the package without that entry instead of failing it.
 */
#include "reporter/detail/detail_package_win.h"

#include <algorithm>
#include <cstdio>

#include "platform/win32.h"
#include "reporter/common/report_files_win.h"
#include "reporter/common/report_paths.h"
#include "reporter/common/system_info_win.h"
#include "reporter/common/text_helpers.h"
#include "reporter/common/zip_writer.h"
#include "reporter/core/tlg_record.h"

#ifdef PAVOKE_MINGW
#include <shlobj.h>
#endif

namespace pavoke::reporter {
namespace {

static_assert(sizeof(WCHAR) == sizeof(char16_t));
// The pointer is valid only while `text` lives and is not changed.
const WCHAR* W(const std::u16string& text) { return reinterpret_cast<const WCHAR*>(text.c_str()); }

void Log(const UploadLog& log, const std::string& line) {
  if (log) log(line);
}

std::string Utf8(const std::u16string& text) { return ToUtf8(text); }

// False for a directory, an empty path and a path whose attributes cannot be read.
bool IsFile(const std::u16string& path) {
  const DWORD attributes = GetFileAttributesW(W(path));
  return !path.empty() && attributes != INVALID_FILE_ATTRIBUTES &&
         (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

// Accepts either separator: "C:\a/b.txt" gives "b.txt".
std::u16string FileNameOf(const std::u16string& path) {
  const size_t slash = path.find_last_of(u"\\/");
  return slash == std::u16string::npos ? path : path.substr(slash + 1);
}

// The records of the log's last kCopiedLogTailLimit bytes (the whole log when it is no
// longer); empty when the file cannot be read. The rules want the latest records only.
std::string ReadLogTail(const std::u16string& path) {
  std::string bytes;
  if (path.empty()) return bytes;
  // Sharing writes lets the open succeed while another process holds the log open for writing.
  HANDLE file = CreateFileW(W(path), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return bytes;
  LARGE_INTEGER size{};
  // If the size cannot be read, `cut` stays false and reading starts at the beginning. A log of 20
  // MiB starts at 4 MiB, given the 16 MiB limit.
  const bool cut = GetFileSizeEx(file, &size) && size.QuadPart > LONGLONG{kCopiedLogTailLimit};
  LARGE_INTEGER start{};
  start.QuadPart = cut ? size.QuadPart - LONGLONG{kCopiedLogTailLimit} : 0;
  if (SetFilePointerEx(file, start, nullptr, FILE_BEGIN)) {
    char chunk[65536];
    DWORD read = 0;
    // The limit is checked again here because the log may grow while it is read. A read error ends
    // the loop but keeps the bytes read so far.
    while (bytes.size() < kCopiedLogTailLimit &&
           ReadFile(file, chunk,
                    static_cast<DWORD>(std::min(sizeof(chunk), kCopiedLogTailLimit - bytes.size())),
                    &read, nullptr) &&
           read != 0) {
      bytes.append(chunk, read);
    }
  }
  CloseHandle(file);
  // Read from inside the log: its records start where a chain of sound records runs to the end.
  if (cut) bytes = std::string(TlgTailRecords(bytes));
  return bytes;
}

void AddLogRules(ZipWriter& zip, const DetailSources& sources, const UploadLog& log) {
  std::string log_bytes;
  // Set even when the log turns out empty, so `copied_log` is asked and the file read once at
  // most, and not at all when no rule is valid.
  bool copied_known = false;
  for (const LogFilter& filter : sources.log_filters) {
    if (!IsValidLogFilter(filter, sources.call_stack, sources.crash_hash, sources.address_text)) {
      Log(log, "GetDetail2: invalid filter. FilterName[" + filter.fn + "] LogCount[" +
                   std::to_string(static_cast<int32_t>(filter.ct)) + "]");
      continue;
    }
    if (!copied_known) {
      if (sources.copied_log) log_bytes = ReadLogTail(sources.copied_log());
      copied_known = true;
    }
    // The rule's name serves as the module filter and its count as the maximum. A count or session
    // of 0 selects nothing and ends in the "log is null" line.
    const std::string records = SelectTlgRecords(
        log_bytes, sources.session,
        Utf8ToWide(filter.fn.data(), static_cast<int>(filter.fn.size())), filter.ct);
    if (records.empty()) {
      Log(log, "filter [" + filter.fn + "] max item[" + std::to_string(filter.ct) + "] session[" +
                   std::to_string(sources.session) + "] log is null");
      continue;
    }
    const bool added = zip.AddEntry(records.data(), records.size(), filter.fn + ".tlg");
    Log(log, "add " + filter.fn + (added ? ".tlg to zip success" : ".tlg to zip failed"));
  }
}

}  // namespace

std::string BuildDetailZip(const DetailSources& sources, const UploadLog& log) {
  ZipWriter zip;
  const std::string app = Utf8(sources.app_name);
  // An app name of "demo" gives "demoMidDump.dmp" for type 2400 and "demo.dmp" for any other type.
  AddFileToZip(zip, sources.dump_path, app + (sources.dump_type == 2400 ? "MidDump.dmp" : ".dmp"));
  AddFileToZip(zip, sources.text_path, app + ".txt");
  // Must come before the inventory's existence check, which could otherwise miss a file still
  // being written.
  if (sources.wait_for_inventory) sources.wait_for_inventory();
  if (IsFile(sources.inventory_path)) AddFileToZip(zip, sources.inventory_path, app + "FMD5.txt");
  if (sources.apply_log_filters) AddLogRules(zip, sources, log);
  // One counter is passed to every extra file, so the limit holds for all of them together and not
  // for each. It is a copy because `sources` is const.
  uint64_t extra_budget = sources.extra_files_budget;
  for (const std::u16string& extra : sources.extra_files) {
    if (IsFile(extra)) AddFileToZip(zip, extra, Utf8(FileNameOf(extra)), &extra_budget);
  }
  std::string package;
  if (!zip.Finish(package, true)) return {};
  // Only logs: a package of 716800 bytes or more is still returned whole. Type 2400 is shown in
  // hexadecimal as 00000960.
  if (package.size() >= kDetailSizeThreshold) {
    char type[16];
    std::snprintf(type, sizeof(type), "%08X", sources.dump_type);
    Log(log, "detail2 over FILE_MAX_SIZE " + std::to_string(package.size()) + " " + type);
  }
  return package;
}

bool CopyLogFiles(const std::u16string& program_path, const std::u16string& report_folder,
                  std::u16string& out) {
  if (program_path.empty()) return false;
  WCHAR roaming[MAX_PATH] = {};
  // CSIDL_FLAG_CREATE makes the folder if it is absent; any result but S_OK counts as failure.
  if (SHGetFolderPathW(nullptr, CSIDL_APPDATA | CSIDL_FLAG_CREATE, nullptr, 0, roaming) != S_OK) {
    return false;
  }
  std::u16string logs = reinterpret_cast<const char16_t*>(roaming);
  if (logs.empty() || logs.back() != u'\\') logs += u'\\';
  logs += u"Veltrix\\Logs\\";
  // The title is the crashed process's claim: named by the report files' rules, both the log
  // read and its copy stay files of their folders (no stream, no device, no climbing out).
  const std::u16string source = ReportFileNameIn(logs, program_path.c_str(), 0, true, u".tlg");
  if (!IsFileInFolder(logs, source) || !IsFile(source)) return false;
  // Until this point `out` keeps the caller's value. With no report folder the source itself is
  // the result.
  out = source;
  if (report_folder.empty()) return true;
  std::u16string folder = report_folder;
  if (folder.back() != u'\\') folder += u'\\';
  // Set before copying, so when the copy fails `out` already names the copy and no longer the
  // source.
  out = ReportFileIn(folder, program_path.c_str(), 0, true, u".tlg");
  // The result is ignored, since there may be no older copy; FALSE below lets CopyFileW overwrite
  // one that could not be deleted.
  DeleteFileW(W(out));
  return CopyFileW(W(source), W(out), FALSE) != FALSE;
}

}  // namespace pavoke::reporter
