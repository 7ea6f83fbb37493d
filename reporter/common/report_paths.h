// The reporter's file names and folders worked out from paths, without the system.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace pavoke::reporter {

// The text after the last '\' or '/' (the whole path without one), cut before its last '.'.
// False for an empty path.
bool GetFileTitleText(std::u16string& title, std::u16string_view path);

// The stem of a report file whose program gives no usable name.
inline constexpr char16_t kReportFallbackStem[] = u"CrashReport";

// The longest suffix of a report file, and the longest tick count ("%x" of 32 bits): every
// file of one report gets the same stem, cut as the longest name needs.
inline constexpr char16_t kLongestReportSuffix[] = u"FullDump.dmp";
// Every suffix of one report's files.
inline constexpr const char16_t* kReportSuffixes[] = {u".txt",         u".dmp",     u"MidDump.dmp",
                                                      u"FullDump.dmp", u"FMD5.txt", u".tlg"};
inline constexpr size_t kLongestTickUnits = 8;
// A name's limit per path component, and the whole path's (MAX_PATH without its NUL), in UTF-16
// units.
inline constexpr size_t kComponentUnits = 255;
inline constexpr size_t kPathUnits = 259;

// folder + the program's file title + the tick count in lower-case hexadecimal (left out when
// `no_time_stamp`) + suffix. The title comes from the crashed process, so characters that no
// file name may hold and ".." become '_'; it is cut so that the title, the longest tick count
// and kLongestReportSuffix fit in kComponentUnits, and with the folder in kPathUnits (never
// inside a surrogate pair); a title of nothing but dots and spaces, or a device name standing
// alone, becomes kReportFallbackStem, as does one with no room left. A null program gives an
// empty path.
std::u16string ReportFileNameIn(std::u16string_view folder, const char16_t* program,
                                uint32_t tick_count, bool no_time_stamp,
                                std::u16string_view suffix);

// The reporter's folder without its trailing '\', or the parent of a folder named "Bin" (in
// any case) with a trailing '\'. False for a path with fewer than two '\'.
bool ReportBaseDirOf(std::u16string_view exe_path, std::u16string& folder);

// True when `path` names a file directly inside `folder` (which ends in a separator).
bool IsFileInFolder(std::u16string_view folder, std::u16string_view path);

// The path up to and with its last '\'; empty without one.
std::u16string FolderWithSlashOf(std::u16string_view path);

}  // namespace pavoke::reporter
