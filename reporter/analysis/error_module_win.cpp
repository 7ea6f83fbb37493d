/*
 * Reads the company and product names from a module's version resource and turns them, with the
 * module's path, into a ModuleStatus. SystemErrorModuleQuery looks up the Windows folder and the
 * running program's product tree once and returns a callable that passes them to
 * GetErrorModuleInfo on each call. Path and file name are filled in before the file is touched, so
 * a module with no readable resource still carries them.
 */
#include <cctype>
#include <vector>

#include "reporter/analysis/stack_walk_win.h"
#include "reporter/analysis/text_format.h"
#include "reporter/analysis/win_text_p.h"

namespace pavoke::reporter {

ModuleStatus GetErrorModuleInfo(const std::u16string& path, const std::u16string& windows_folder,
                                const std::u16string& product_tree, ErrorModuleInfo* info,
                                const AnalysisLog& log) {
  *info = ErrorModuleInfo{};
  info->valid = true;
  info->path = path;
  info->file_name = FileNameOf(path);
  auto finish = [&](ModuleStatus status) {
    log(u"error module : " + path + u", estatus:" +
        WidenBytes(DecimalDigits(static_cast<int>(status))));
    return status;
  };
  if (!IsLocalDrivePath(path)) {
    // A network or device path would have the reporter reach out while the program waits.
    log(u"error module off the local drives: not opened");
    return finish(ModuleStatus::kOther);
  }
  DWORD ignored = 0;
  const DWORD size = GetFileVersionInfoSizeW(W(path), &ignored);
  // Zero also covers a file with no version resource: the names then stay empty and ClassifyModule
  // is not asked.
  if (size == 0) {
    log(u"GetFileVersionInfoSize : 0x" + WidenBytes(ShortHexText(GetLastError(), true)));
    return ModuleStatus::kOther;
  }
  std::vector<uint8_t> data(size);
  if (!GetFileVersionInfoW(W(path), 0, size, data.data())) {
    log(u"GetFileVersionInfo : 0x" + WidenBytes(ShortHexText(GetLastError(), true)));
    return ModuleStatus::kOther;
  }
  // The first translation names the string table; without one, the Chinese code page.
  uint32_t table = 936;
  void* translation = nullptr;
  UINT length = 0;
  // Two 16-bit words are read below, hence at least four bytes.
  if (VerQueryValueW(data.data(), L"\\VarFileInfo\\Translation", &translation, &length) &&
      length >= 4) {
    const auto* pair = static_cast<const uint16_t*>(translation);
    // Language in the high half, code page in the low: the pair 0x0409, 0x04B0 gives 0x040904B0
    // and the key part 040904b0; the default 936 gives 000003a8.
    table = static_cast<uint32_t>(pair[0]) << 16 | pair[1];
  }
  std::string table_text = HexText(table, 8);
  for (char& c : table_text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  // A string the table lacks comes back empty, which the ProductName fallback relies on.
  auto query = [&](const char16_t* name) {
    const std::u16string key = u"\\StringFileInfo\\" + WidenBytes(table_text) + u"\\" + name;
    void* value = nullptr;
    UINT units = 0;
    if (!VerQueryValueW(data.data(), W(key), &value, &units) || value == nullptr) {
      return std::u16string();
    }
    return U(static_cast<const wchar_t*>(value));
  };
  info->company_name = query(u"CompanyName");
  info->product_name = query(u"ProductName");
  if (info->product_name.empty()) info->product_name = query(u"FileDescription");
  return finish(ClassifyModule(path, windows_folder, product_tree, info->company_name));
}

ErrorModuleQuery SystemErrorModuleQuery(const AnalysisLog& log) {
  wchar_t windows[MAX_PATH] = {};
  GetWindowsDirectoryW(windows, MAX_PATH);
  wchar_t self[MAX_PATH] = {};
  GetModuleFileNameW(nullptr, self, MAX_PATH);
  // Captured by value, since the callable outlives these locals.
  return [windows_folder = U(windows), product_tree = ProductTreeOf(U(self)), log](
             const std::u16string& path, ErrorModuleInfo* info) {
    return GetErrorModuleInfo(path, windows_folder, product_tree, info, log);
  };
}

}  // namespace pavoke::reporter
