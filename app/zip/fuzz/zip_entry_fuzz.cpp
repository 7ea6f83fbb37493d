// An archive entry's name (UTF-16LE units) and where it would be unpacked. Whatever is
// accepted stays below the folder: no component climbs out as Windows reads it.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "app/zip/zip_utils.h"

namespace {

constexpr char16_t kFolder[] = u"C:\\Users\\u\\AppData\\Roaming\\Pavoke\\Dict\\name\\7\\";

// Windows drops trailing dots and blanks, so any such run holding ".." is the parent.
bool ClimbsOut(std::u16string_view piece) {
  if (piece.find(u"..") == std::u16string_view::npos) return false;
  for (char16_t c : piece) {
    if (c != u'.' && c != u' ' && c != u'\t' && c != u'\r' && c != u'\n') return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::u16string name;
  for (size_t i = 0; i + 1 < size; i += 2) {
    name.push_back(static_cast<char16_t>(data[i] | (data[i + 1] << 8)));
  }
  pavoke::ime::WideString target;
  if (!pavoke::app::ZipEntryTarget(kFolder, name, &target)) return 0;

  const std::u16string path = target.ToStdWString();
  const std::u16string folder = kFolder;
  if (path.compare(0, folder.size(), folder) != 0) abort();
  size_t start = folder.size();
  while (start <= path.size()) {
    size_t end = path.find(u'\\', start);
    if (end == std::u16string::npos) end = path.size();
    const std::u16string_view piece(path.data() + start, end - start);
    if (piece.find(u'/') != std::u16string_view::npos ||
        piece.find(u':') != std::u16string_view::npos)
      abort();
    if (ClimbsOut(piece)) abort();
    start = end + 1;
  }
  return 0;
}
