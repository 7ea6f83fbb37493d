// The shell's file-list block (CF_HDROP) that the report files go to the clipboard and to drop
// targets in, and the names the file list shows.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace pavoke::reporter {

// A DROPFILES header {pFiles 20, point (0, 0), fNC 0, fWide 1}, the paths in UTF-16 each
// ending with a NUL, and one more NUL that ends the list.
std::vector<uint8_t> BuildDropFiles(const std::vector<std::u16string>& paths);

// The path's last component: the text after the last '/', then after the last '\'.
std::u16string_view FileListName(std::u16string_view path);

// The report files in the clipboard's fixed order (text report, inventory, full dump, mid
// dump), those whose path matches one of `selected` without regard to ASCII case.
std::vector<std::u16string> OrderedSelection(const std::vector<std::u16string>& report_files,
                                             const std::vector<std::u16string>& selected);

}  // namespace pavoke::reporter
