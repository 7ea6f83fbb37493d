/*
 * Two checks that work only on the text and bytes given, with no system calls. IsInProgramTree
 * splits both paths into folded parts and compares them one by one; IsExecutableOffset walks a PE
 * section table, testing bounds before each read.
 */
#include "reporter/detail/plugin_gate.h"

#include <cstring>
#include <vector>

namespace pavoke::reporter {

namespace {

// Folds ASCII letters only; other letters must match exactly.
char16_t Fold(char16_t c) {
  if (c == u'/') return u'\\';
  return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 32) : c;
}

// The parts between separators; false when one is "." or "..".
bool Parts(std::u16string_view path, std::vector<std::u16string>& parts) {
  std::u16string part;
  // The extra step past the end acts as a closing separator and stores the last part:
  // "C:\App\\X.dll" gives "c:", "app", "x.dll".
  for (size_t n = 0; n <= path.size(); ++n) {
    const char16_t c = n < path.size() ? Fold(path[n]) : u'\\';
    if (c != u'\\') {
      part += c;
      continue;
    }
    if (part == u"." || part == u"..") return false;
    if (!part.empty()) parts.push_back(part);
    part.clear();
  }
  return true;
}

uint32_t Read32(const uint8_t* p) {
  uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}

uint16_t Read16(const uint8_t* p) {
  uint16_t v;
  std::memcpy(&v, p, 2);
  return v;
}

}  // namespace

bool IsInProgramTree(std::u16string_view path, std::u16string_view program) {
  std::vector<std::u16string> file, exe;
  if (!Parts(path, file) || !Parts(program, exe) || exe.empty()) return false;
  exe.pop_back();  // the program's own folder
  if (file.size() <= exe.size()) return false;
  // Comparing whole parts keeps "c:\app2\a.dll" out of the tree of "c:\app\run.exe", which a plain
  // prefix test of "c:\app" would let in.
  for (size_t n = 0; n < exe.size(); ++n) {
    if (file[n] != exe[n]) return false;
  }
  return true;
}

bool IsExecutableOffset(const uint8_t* headers, size_t size, uint32_t offset) {
  const uint32_t kExecute = 0x20000000;  // IMAGE_SCN_MEM_EXECUTE
  // The PE offset at 0x3C takes 4 bytes, so at least 0x40 are needed.
  if (offset == 0 || size < 0x40 || headers[0] != 'M' || headers[1] != 'Z') return false;
  const uint32_t pe = Read32(headers + 0x3C);
  // `pe > size` goes first so that the subtraction cannot wrap. The 24 bytes are the signature and
  // the file header.
  if (pe > size || size - pe < 24 || std::memcmp(headers + pe, "PE\0\0", 4) != 0) return false;
  const uint16_t sections = Read16(headers + pe + 6);
  const uint16_t optional = Read16(headers + pe + 20);
  size_t table = static_cast<size_t>(pe) + 24 + optional;
  for (uint16_t n = 0; n < sections; ++n, table += 40) {
    if (table > size || size - table < 40) return false;
    const uint8_t* s = headers + table;
    const uint32_t virtual_size = Read32(s + 8);
    const uint32_t address = Read32(s + 12);
    // A section with a virtual size of 0 is measured by its raw size.
    const uint32_t extent = virtual_size != 0 ? virtual_size : Read32(s + 16);
    // Subtracting avoids overflow in address + extent. With address 0x1000 and extent 0x500,
    // offset 0x1200 is inside and 0x1500 is not.
    if ((Read32(s + 36) & kExecute) != 0 && offset >= address && offset - address < extent) {
      return true;
    }
  }
  return false;
}

}  // namespace pavoke::reporter
