/*
 * Answers text lookups from one table for the whole process, filled from Windows sources. The
 * first GetBRString call runs BuildOnce, which hands a SystemSources to LoadStringTable and keeps
 * the result in g_table. After that the table is only read, so threads can look up keys without a
 * lock, and a language preference set later has no effect on it.
 */
#include "reporter/common/report_strings_win.h"

#include <vector>

#include "reporter/common/detail/wide_p.h"
#include "reporter/common/report_files_win.h"
#include "reporter/common/report_log.h"
#include "reporter/common/report_strings.h"

namespace pavoke::reporter {

using detail::U;
using detail::W;

namespace {

class SystemSources : public StringSources {
 public:
  std::u16string Resource(uint32_t id) override {
    const WCHAR* text = nullptr;
    // Length 0 asks for a pointer into the resource itself (not terminated).
    const int units = LoadStringW(GetReportModuleHandle(), id, reinterpret_cast<LPWSTR>(&text), 0);
    return units > 0 && text != nullptr ? U(text, static_cast<size_t>(units)) : std::u16string();
  }
  std::vector<std::u16string> IniEntries() override {
    const std::u16string path = GetProgramFolder() + u"bugreport.ini";
    std::vector<WCHAR> buffer(16384, 0);
    const DWORD units = GetPrivateProfileSectionW(W(u"STRINGTABLE"), buffer.data(),
                                                  static_cast<DWORD>(buffer.size()), W(path));
    std::vector<std::u16string> entries;
    // Each entry ends in a zero unit, and units does not count the extra one that closes the list:
    // "A=1" and "B=2" give units 8, with entries at 0 and 4.
    for (DWORD at = 0; at < units && buffer[at] != 0;) {
      std::u16string entry = U(buffer.data() + at);
      at += static_cast<DWORD>(entry.size()) + 1;
      entries.push_back(std::move(entry));
    }
    return entries;
  }
  std::optional<std::u16string> BaseDir() override {
    std::u16string folder;
    if (!GetReportBaseDir(folder)) return std::nullopt;
    return folder;
  }
  std::optional<std::string> ReadFile(const std::u16string& path) override {
    HANDLE file = CreateFileW(W(path), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return std::nullopt;
    std::string bytes;
    char block[4096];
    DWORD read = 0;
    // The language files are small; a bundle past 4 MiB is not one.
    while (::ReadFile(file, block, sizeof block, &read, nullptr) && read > 0 &&
           bytes.size() < (4u << 20)) {
      bytes.append(block, read);
    }
    CloseHandle(file);
    // A read error ends the loop just as the end of the file does, so the bytes read so far are
    // returned. An empty file gives an empty text, not nothing.
    return bytes;
  }
  uint32_t BlockLcid() override { return GetLcidPreference(); }
  uint32_t SystemLcid() override { return GetSystemDefaultLCID(); }
  void Log(const std::u16string& line) override { ReportLog(line); }
};

StringTable* g_table = nullptr;

BOOL CALLBACK BuildOnce(PINIT_ONCE, PVOID, PVOID*) {
  SystemSources sources;
  g_table = new StringTable(LoadStringTable(sources));  // kept for the process
  // FALSE would leave the initialisation undone and make the next caller run it again.
  return TRUE;
}

}  // namespace

std::u16string GetBRString(const std::u16string& key) {
  // The dialogs' thread and the summary thread may ask first; MinGW's thread model has no
  // std::call_once.
  static INIT_ONCE once = INIT_ONCE_STATIC_INIT;
  // Other threads wait here until BuildOnce returns. Nothing that runs during the build may call
  // GetBRString, as it would wait on itself.
  InitOnceExecuteOnce(&once, BuildOnce, nullptr, nullptr);
  const auto it = g_table->find(key);
  return it == g_table->end() ? std::u16string() : it->second;
}

}  // namespace pavoke::reporter
