/*
 * Checks the two gate functions on plain strings and bytes, with no module loaded. The path cases
 * all run against one program path. The offset cases run against headers that Image() builds in
 * memory, first intact, then cut short or damaged in one field at a time.
 */
#include "reporter/detail/plugin_gate.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace pavoke::reporter {
namespace {

TEST(PluginGate, FolderTree) {
  const std::u16string exe = u"C:\\Program Files\\Veltrix\\KX\\Bin\\KX.exe";
  EXPECT_TRUE(IsInProgramTree(u"C:\\Program Files\\Veltrix\\KX\\Bin\\loginfo.dll", exe));
  EXPECT_TRUE(IsInProgramTree(u"c:/program files/veltrix/kx/bin/plugins/LogInfo.DLL", exe));
  EXPECT_FALSE(IsInProgramTree(u"C:\\Program Files\\Veltrix\\KX\\loginfo.dll", exe));
  // BinX begins with the program's folder name, so the comparison has to end at a separator and
  // not just match a prefix.
  EXPECT_FALSE(IsInProgramTree(u"C:\\Program Files\\Veltrix\\KX\\BinX\\loginfo.dll", exe));
  EXPECT_FALSE(IsInProgramTree(u"C:\\Program Files\\Veltrix\\KX\\Bin\\..\\..\\evil.dll", exe));
  EXPECT_FALSE(IsInProgramTree(u"C:\\Program Files\\Veltrix\\KX\\Bin\\.\\x.dll", exe));
  // The folder itself is not a file below it.
  EXPECT_FALSE(IsInProgramTree(u"C:\\Program Files\\Veltrix\\KX\\Bin", exe));
  EXPECT_FALSE(IsInProgramTree(u"D:\\Bin\\loginfo.dll", exe));
  EXPECT_FALSE(IsInProgramTree(u"loginfo.dll", u""));
}

// MZ header, PE signature, an optional header of 0xF0 bytes and the two sections.
std::vector<uint8_t> Image() {
  // The headers end at 0x40 + 24 + 0xF0 + 2 * 40 = 408 bytes, which fits in these 512.
  std::vector<uint8_t> image(0x200, 0);
  image[0] = 'M';
  image[1] = 'Z';
  const uint32_t pe = 0x40;
  std::memcpy(&image[0x3C], &pe, 4);
  std::memcpy(&image[pe], "PE\0\0", 4);
  const uint16_t sections = 2, optional = 0xF0;
  std::memcpy(&image[pe + 6], &sections, 2);
  std::memcpy(&image[pe + 20], &optional, 2);
  auto section = [&](int n, const char* name, uint32_t va, uint32_t vsize, uint32_t flags) {
    // Section headers are 40 bytes each and follow the signature, the file header (24 bytes
    // together) and the optional header: they start at 328 and 368.
    uint8_t* s = &image[pe + 24 + optional + 40 * n];
    std::memcpy(s, name, std::strlen(name));
    std::memcpy(s + 8, &vsize, 4);
    std::memcpy(s + 12, &va, 4);
    std::memcpy(s + 36, &flags, 4);
  };
  // The execute bit, 0x20000000, is set in the flags of .text and not in those of .data.
  section(0, ".text", 0x1000, 0x200, 0x60000020);
  section(1, ".data", 0x2000, 0x100, 0xC0000040);
  return image;
}

TEST(PluginGate, ExecutableSections) {
  const std::vector<uint8_t> image = Image();
  EXPECT_TRUE(IsExecutableOffset(image.data(), image.size(), 0x1000));
  // The last byte of .text: the section covers 0x1000 up to, but not including, 0x1000 + 0x200.
  EXPECT_TRUE(IsExecutableOffset(image.data(), image.size(), 0x11FF));
  EXPECT_FALSE(IsExecutableOffset(image.data(), image.size(), 0x1200));
  EXPECT_FALSE(IsExecutableOffset(image.data(), image.size(), 0x2010));  // data
  EXPECT_FALSE(IsExecutableOffset(image.data(), image.size(), 0));
  // Cut short inside the section table, or not a PE at all.
  EXPECT_FALSE(IsExecutableOffset(image.data(), 0x40 + 24 + 0xF0 + 20, 0x1000));
  std::vector<uint8_t> bad = image;
  bad[0x40] = 'X';
  EXPECT_FALSE(IsExecutableOffset(bad.data(), bad.size(), 0x1000));
  // Adding 24 to this in 32 bits wraps round to 8, so a bounds check done that way would accept
  // it.
  const uint32_t far = 0xFFFFFFF0;
  std::memcpy(&bad[0x3C], &far, 4);
  // Restores the signature, so the header offset is the only thing wrong.
  bad[0x40] = 'P';
  EXPECT_FALSE(IsExecutableOffset(bad.data(), bad.size(), 0x1000));
}

}  // namespace
}  // namespace pavoke::reporter
