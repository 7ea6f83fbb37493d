#include "reporter/common/report_paths.h"

namespace pavoke::reporter {
namespace {

char16_t Lower(char16_t c) { return c >= u'A' && c <= u'Z' ? c - u'A' + u'a' : c; }

}  // namespace

bool GetFileTitleText(std::u16string& title, std::u16string_view path) {
  if (path.empty()) return false;
  const size_t slash = path.rfind(u'\\');
  std::u16string_view name = slash == std::u16string_view::npos ? path : path.substr(slash + 1);
  const size_t dot = name.rfind(u'.');
  if (dot != std::u16string_view::npos) name = name.substr(0, dot);
  title.assign(name);
  return true;
}

std::u16string ReportFileNameIn(std::u16string_view folder, const char16_t* program,
                                uint32_t tick_count, bool no_time_stamp,
                                std::u16string_view suffix) {
  if (program == nullptr) return {};
  std::u16string title;
  GetFileTitleText(title, program);
  std::u16string out(folder);
  out += title;
  if (!no_time_stamp) {
    static constexpr char16_t kDigits[] = u"0123456789abcdef";
    std::u16string hex;
    do {
      hex.insert(hex.begin(), kDigits[tick_count & 0x0F]);
      tick_count >>= 4;
    } while (tick_count != 0);
    out += hex;
  }
  out += suffix;
  return out;
}

bool ReportBaseDirOf(std::u16string_view exe_path, std::u16string& folder) {
  const size_t last = exe_path.rfind(u'\\');
  if (last == std::u16string_view::npos || last == 0) return false;
  const size_t previous = exe_path.rfind(u'\\', last - 1);
  if (previous == std::u16string_view::npos) return false;
  const std::u16string_view dir = exe_path.substr(0, last);
  const std::u16string_view leaf = dir.substr(previous + 1);
  if (leaf.size() == 3 && Lower(leaf[0]) == u'b' && Lower(leaf[1]) == u'i' &&
      Lower(leaf[2]) == u'n') {
    folder.assign(dir.substr(0, previous + 1));
  } else {
    folder.assign(dir);
  }
  return true;
}

std::u16string FolderWithSlashOf(std::u16string_view path) {
  const size_t last = path.rfind(u'\\');
  if (last == std::u16string_view::npos) return {};
  return std::u16string(path.substr(0, last + 1));
}

}  // namespace pavoke::reporter
