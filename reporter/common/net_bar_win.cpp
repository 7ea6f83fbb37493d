/*
 * Supplies the table matching with live data: GetNetBarTag lists the running processes, and
 * NetBarTagOf calls back into CheckProcessCompany for the rows that ask for a company. That check
 * goes from process id to image path to the file's version resource.
 */
#include "reporter/common/net_bar_win.h"

// win32.h (through wide_p.h) first: tlhelp32.h expects the Windows types.
#include "reporter/common/detail/wide_p.h"
#include <tlhelp32.h>

#include <vector>

#include "reporter/common/net_bar.h"
#include "reporter/common/report_log.h"

namespace pavoke::reporter {

using detail::U;
using detail::W;

namespace {

// Fills from the last digit backwards and keeps leading zeros: 0x0804 becomes "0804".
std::u16string Hex4(uint32_t v) {
  static constexpr char16_t kDigits[] = u"0123456789abcdef";
  std::u16string out(4, u'0');
  for (int i = 3; i >= 0; --i, v >>= 4) out[i] = kDigits[v & 0x0F];
  return out;
}

bool QueryText(std::vector<unsigned char>& info, const std::u16string& query, std::u16string& out) {
  // Will point into the version block, so the text is copied to `out` while the block is alive.
  WCHAR* value = nullptr;
  UINT units = 0;
  if (!VerQueryValueW(info.data(), W(query), reinterpret_cast<void**>(&value), &units) ||
      value == nullptr) {
    return false;
  }
  out = U(value);
  return true;
}

}  // namespace

bool CheckProcessCompany(uint32_t process_id, const std::u16string& company) {
  if (company.empty()) return false;
  // Limited rights are enough for the image path, so processes that refuse all access (other
  // users', protected ones) are still checked.
  HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, process_id);
  // A process that has ended or can't be opened fails the check, so its row scores 10 instead of
  // 20.
  if (process == nullptr) return false;
  WCHAR path[MAX_PATH + 1] = {};
  DWORD size = MAX_PATH;
  const BOOL named = QueryFullProcessImageNameW(process, 0, path, &size);
  CloseHandle(process);
  if (!named) return false;

  DWORD ignored = 0;
  const DWORD bytes = GetFileVersionInfoSizeW(path, &ignored);
  if (bytes == 0) return false;
  std::vector<unsigned char> info(bytes);
  if (!GetFileVersionInfoW(path, 0, bytes, info.data())) return false;
  WORD* pairs = nullptr;
  UINT length = 0;
  if (!VerQueryValueW(info.data(), W(u"\\VarFileInfo\\Translation"),
                      reinterpret_cast<void**>(&pairs), &length) ||
      pairs == nullptr) {
    return false;
  }
  // The block holds pairs of language and code page, two words each: 8 bytes are 4 words and give
  // two rounds. The bound drops an incomplete pair.
  for (UINT i = 0; i + 1 < length / sizeof(WORD); i += 2) {
    std::u16string name;
    // The pair 0x0804, 0x04b0 selects the string table "080404b0". If that has no company name,
    // the US English table with code page 1252 is tried.
    if (!QueryText(info,
                   u"\\StringFileInfo\\" + Hex4(pairs[i]) + Hex4(pairs[i + 1]) + u"\\CompanyName",
                   name) &&
        !QueryText(info, u"\\StringFileInfo\\040904e4\\CompanyName", name)) {
      continue;
    }
    // A case-sensitive search for the text anywhere in the name.
    if (name.find(company) != std::u16string::npos) {
      ReportLog(u"company name " + name);
      return true;
    }
  }
  return false;
}

std::u16string GetNetBarTag() {
  HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  if (snapshot == INVALID_HANDLE_VALUE) return {};
  std::vector<ProcessEntry> processes;
  PROCESSENTRY32W entry{};
  // The size must be set before the first call, which fails without it.
  entry.dwSize = sizeof entry;
  for (BOOL ok = Process32FirstW(snapshot, &entry); ok; ok = Process32NextW(snapshot, &entry)) {
    processes.push_back({U(entry.szExeFile), entry.th32ProcessID});
  }
  CloseHandle(snapshot);
  // The processes stay in snapshot order, which decides the tag because the scan stops at the
  // first one that counts.
  return NetBarTagOf(processes, CheckProcessCompany);
}

}  // namespace pavoke::reporter
