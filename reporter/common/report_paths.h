// The reporter's file names and folders worked out from paths, without the system.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace pavoke::reporter {

// The text after the last '\' (the whole path without one), cut before its last '.'.
// False for an empty path.
bool GetFileTitleText(std::u16string& title, std::u16string_view path);

// folder + the program's file title + the tick count in lower-case hexadecimal (left out when
// `no_time_stamp`) + suffix. A null program gives an empty path.
std::u16string ReportFileNameIn(std::u16string_view folder, const char16_t* program,
                                uint32_t tick_count, bool no_time_stamp,
                                std::u16string_view suffix);

// The reporter's folder without its trailing '\', or the parent of a folder named "Bin" (in
// any case) with a trailing '\'. False for a path with fewer than two '\'.
bool ReportBaseDirOf(std::u16string_view exe_path, std::u16string& folder);

// The path up to and with its last '\'; empty without one.
std::u16string FolderWithSlashOf(std::u16string_view path);

}  // namespace pavoke::reporter
