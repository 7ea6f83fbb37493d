/*
 * Turns a crashed program's path into a report file name, and takes folders out of paths, by text
 * alone. ReportFileNameIn reduces the path to a title, SafeStem makes that fit for a file name,
 * and the tick count and suffix follow. IsFileInFolder compares text too, so it needs paths that
 * are already resolved.
 */
#include "reporter/common/report_paths.h"

#include <algorithm>
#include <string>

namespace pavoke::reporter {
namespace {

// Folds ASCII letters only; other letters must match exactly in the comparisons built on it.
char16_t Lower(char16_t c) { return c >= u'A' && c <= u'Z' ? c - u'A' + u'a' : c; }

bool IsSeparator(char16_t c) { return c == u'\\' || c == u'/'; }

bool EqualsNoCase(std::u16string_view a, std::u16string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (Lower(a[i]) != Lower(b[i])) return false;
  }
  return true;
}

// CON, PRN, AUX, NUL, COM1..COM9 and LPT1..LPT9 name devices whatever extension follows them.
bool IsDeviceName(std::u16string_view stem) {
  for (const char16_t* device : {u"con", u"prn", u"aux", u"nul"}) {
    if (EqualsNoCase(stem, device)) return true;
  }
  // Only digits 1 to 9 count: "com1" is a device here, "com0" and "com10" are not.
  if (stem.size() != 4 || stem[3] < u'1' || stem[3] > u'9') return false;
  return EqualsNoCase(stem.substr(0, 3), u"com") || EqualsNoCase(stem.substr(0, 3), u"lpt");
}

// The crashed program's title made fit to be one file name of at most `room` units in the
// report folder.
std::u16string SafeStem(std::u16string_view program, bool stem_stands_alone, size_t room) {
  std::u16string stem;
  GetFileTitleText(stem, program);
  if (stem.size() > room) {
    stem.resize(room);
    // The cut may fall between the halves of a surrogate pair; a high half left at the end is
    // dropped, so the stem can be one unit shorter than `room`.
    if (!stem.empty() && stem.back() >= 0xD800 && stem.back() <= 0xDBFF) stem.pop_back();
  }
  for (char16_t& c : stem) {
    if (c < 0x20 || std::u16string_view(u"<>:\"/\\|?*").find(c) != std::u16string_view::npos) {
      c = u'_';
    }
  }
  // Each replacement keeps the length, so the stem still fits in `room`: "a...b" becomes "a__.b".
  for (size_t dots = stem.find(u".."); dots != std::u16string::npos; dots = stem.find(u"..")) {
    stem.replace(dots, 2, u"__");
  }
  // Also true for an empty stem, whether from an empty title or no room. Device names matter only
  // when no tick count follows the stem.
  if (stem.find_first_not_of(u". ") == std::u16string::npos ||
      (stem_stands_alone && IsDeviceName(stem))) {
    return kReportFallbackStem;
  }
  return stem;
}

}  // namespace

// Only the last extension goes: "C:\a\b.tar.gz" gives "b.tar". An empty path leaves `title`
// unchanged.
bool GetFileTitleText(std::u16string& title, std::u16string_view path) {
  if (path.empty()) return false;
  const size_t slash = path.find_last_of(u"\\/");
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
  constexpr size_t kTail =
      kLongestTickUnits + std::char_traits<char16_t>::length(kLongestReportSuffix);
  const size_t used = folder.size() + kTail;
  // The tail is 8 + 12 = 20 units. A folder of 50 units gives min(235, 189) = 189 for the title;
  // from 239 units on the room is 0, tested first because the unsigned subtraction would wrap.
  const size_t room = used >= kPathUnits ? 0 : std::min(kComponentUnits - kTail, kPathUnits - used);
  std::u16string out(folder);
  out += SafeStem(program, no_time_stamp, room);
  if (!no_time_stamp) {
    static constexpr char16_t kDigits[] = u"0123456789abcdef";
    std::u16string hex;
    // Takes the lowest four bits each round and puts the digit in front, so 0x1A2B gives "1a2b".
    // The body runs at least once, so a tick count of 0 gives "0".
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
  // A '\' at position 0 is refused as well, since `last - 1` below would wrap round.
  if (last == std::u16string_view::npos || last == 0) return false;
  const size_t previous = exe_path.rfind(u'\\', last - 1);
  if (previous == std::u16string_view::npos) return false;
  const std::u16string_view dir = exe_path.substr(0, last);
  const std::u16string_view leaf = dir.substr(previous + 1);
  // "C:\App\Bin\r.exe" gives "C:\App\", while "C:\App\Tools\r.exe" gives "C:\App\Tools".
  if (leaf.size() == 3 && Lower(leaf[0]) == u'b' && Lower(leaf[1]) == u'i' &&
      Lower(leaf[2]) == u'n') {
    folder.assign(dir.substr(0, previous + 1));
  } else {
    folder.assign(dir);
  }
  return true;
}

bool IsFileInFolder(std::u16string_view folder, std::u16string_view path) {
  // The path must be longer than the folder, so at least one unit is left as the name.
  if (folder.empty() || !IsSeparator(folder.back()) || path.size() <= folder.size() ||
      !EqualsNoCase(path.substr(0, folder.size()), folder)) {
    return false;
  }
  const std::u16string_view name = path.substr(folder.size());
  return name != u"." && name != u".." && name.find_first_of(u"\\/") == std::u16string_view::npos;
}

std::u16string FolderWithSlashOf(std::u16string_view path) {
  const size_t last = path.rfind(u'\\');
  if (last == std::u16string_view::npos) return {};
  return std::u16string(path.substr(0, last + 1));
}

}  // namespace pavoke::reporter
