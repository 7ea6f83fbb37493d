/*
 * Builds the bytes of a shell file list and works out which report files go into it and under
 * which names they are shown. The functions keep no state and call no system function.
 */
#include "reporter/dialogs/drop_files.h"

#include <algorithm>

namespace pavoke::reporter {
namespace {

constexpr uint32_t kHeaderBytes = 20;

void PutU32(std::vector<uint8_t>& out, size_t at, uint32_t value) {
  for (int i = 0; i < 4; ++i) out[at + i] = static_cast<uint8_t>(value >> (8 * i));
}

char16_t Lower(char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 32) : c; }

bool SameIgnoringCase(std::u16string_view a, std::u16string_view b) {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(),
                    [](char16_t x, char16_t y) { return Lower(x) == Lower(y); });
}

}  // namespace

std::vector<uint8_t> BuildDropFiles(const std::vector<std::u16string>& paths) {
  // The 1 is the NUL that ends the list. A single path of 4 characters gives 1 + 5 = 6 units, so
  // 20 + 12 = 32 bytes.
  size_t units = 1;
  for (const std::u16string& path : paths) units += path.size() + 1;
  std::vector<uint8_t> out(kHeaderBytes + units * 2, 0);
  PutU32(out, 0, kHeaderBytes);
  PutU32(out, 16, 1);  // fWide; point and fNC stay 0
  size_t at = kHeaderBytes;
  for (const std::u16string& path : paths) {
    for (char16_t c : path) {
      out[at++] = static_cast<uint8_t>(c);
      out[at++] = static_cast<uint8_t>(c >> 8);
    }
    // Steps over the path's NUL; the buffer was filled with zeros, which also supplies the last
    // one.
    at += 2;
  }
  return out;
}

std::u16string_view FileListName(std::u16string_view path) {
  // For "C:\r/x\a.txt" the first pass leaves "x\a.txt" and the second "a.txt". The result points
  // into the caller's text and must not outlive it.
  for (char16_t separator : {u'/', u'\\'}) {
    const size_t at = path.rfind(separator);
    if (at != std::u16string_view::npos) path.remove_prefix(at + 1);
  }
  return path;
}

std::vector<std::u16string> OrderedSelection(const std::vector<std::u16string>& report_files,
                                             const std::vector<std::u16string>& selected) {
  std::vector<std::u16string> marked;
  for (const std::u16string& file : report_files) {
    // An empty entry is a report file that does not exist, so it never matches, not even an empty
    // selection.
    if (file.empty()) continue;
    const bool hit = std::any_of(selected.begin(), selected.end(), [&](const std::u16string& s) {
      return SameIgnoringCase(s, file);
    });
    if (hit) marked.push_back(file);
  }
  return marked;
}

}  // namespace pavoke::reporter
