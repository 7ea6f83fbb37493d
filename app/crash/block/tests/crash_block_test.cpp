/*
 * Pins the crash block's byte layout, the checks of its reader, the growth of the memory-range
 * list, and the reporter's path and command line. Offsets are plain numbers compared with raw
 * bytes, so a moved field fails here even when writer and reader still agree with each other. The
 * block tests go through the Block helper, which writes the strings on construction and frees the
 * range list on destruction; a test that stores a made-up list address must clear it first.
 */
#include "app/crash/block/crash_block.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "app/crash/block/reporter_command.h"

namespace pavoke::app {
namespace {

// A zeroed block with room for its strings, freed with its range list.
class Block {
 public:
  // The 16 spare bytes pay for rounding the start up to a multiple of 16, which skips at most 15.
  explicit Block(const CrashBlockStrings& strings)
      : bytes_(CrashBlockSize(strings) + 16, 0),
        // 16-aligned, as the process heap gives it.
        block_(reinterpret_cast<CrashReportBlock*>(
            (reinterpret_cast<uintptr_t>(bytes_.data()) + 15) & ~uintptr_t{15})) {
    WriteCrashBlockStrings(block_, strings);
  }
  ~Block() { FreeCrashMemoryRanges(block_); }

  CrashReportBlock* get() { return block_; }
  uint8_t* bytes() { return reinterpret_cast<uint8_t*>(block_); }

 private:
  std::vector<uint8_t> bytes_;
  CrashReportBlock* block_;
};

template <typename T>
T At(const uint8_t* bytes, size_t offset) {
  // Copied out instead of read through a cast pointer, as the offset need not suit the alignment
  // of T.
  T value;
  std::memcpy(&value, bytes + offset, sizeof(value));
  return value;
}

const CrashBlockStrings kCompanionStrings{
    u"PavokeTool", u"Tolmak输入法", u"C:\\Users\\u\\AppData\\Roaming\\Veltrix\\Pavoke\\update\\x",
    u"", u"C:\\Program Files\\Veltrix\\Pavoke\\PavokeUpdate\\bin\\x64\\PavokeUpdate.exe"};

// The strings follow 2464 fixed bytes, two bytes a unit, terminators included: 11 units reach
// 2486, 10 reach 2506, 41 reach 2588, the empty string's single unit reaches 2590, and 61 reach
// the total of 2712.
TEST(CrashBlock, WorkedExampleSizesAndOffsets) {
  const std::u16string restart(40, u'r');
  const std::u16string module(60, u'm');
  const CrashBlockStrings strings{u"PavokeTool", u"Tolmak输入法", restart, u"", module};
  ASSERT_EQ(CrashBlockSize(strings), 2712u);
  Block block(strings);
  const uint8_t* b = block.bytes();
  EXPECT_EQ(At<uint32_t>(b, 0), 2712u);
  EXPECT_EQ(At<uint64_t>(b, 2112), 2464u);
  EXPECT_EQ(At<uint64_t>(b, 2120), 2486u);
  EXPECT_EQ(At<uint64_t>(b, 2128), 2506u);
  EXPECT_EQ(At<uint64_t>(b, 2136), 2588u);
  EXPECT_EQ(At<uint64_t>(b, 2144), 2590u);
  // The strings, byte for byte, each with its terminator.
  EXPECT_EQ(std::memcmp(b + 2464, u"PavokeTool", 22), 0);
  EXPECT_EQ(std::memcmp(b + 2486, u"Tolmak\u8F93\u5165\u6CD5", 20), 0);
  EXPECT_EQ(At<char16_t>(b, 2504), u'\0');
  EXPECT_EQ(At<char16_t>(b, 2506 + 78), u'r');
  EXPECT_EQ(At<char16_t>(b, 2586), u'\0');
  EXPECT_EQ(At<char16_t>(b, 2588), u'\0');
  EXPECT_EQ(At<char16_t>(b, 2710), u'\0');
  EXPECT_EQ(CrashBlockString(b, 2590), module);
  EXPECT_TRUE(IsValidCrashBlock(b, 2712));
}

// Neither 2441 nor 2164 is a multiple of 8, so the fields must stay packed: natural alignment
// would shift them and what follows. The byte arrays spell the values in little-endian order.
TEST(CrashBlock, UnalignedFieldsReadAndWriteInPlace) {
  Block block(kCompanionStrings);
  block.get()->MemoryRangeListAddress = 0x1122334455667788ull;
  block.get()->ExtendedTextAddress = 0x8877665544332211ull;
  block.get()->CrashTickCount = 0xA1B2C3D4;
  const uint8_t* b = block.bytes();
  const uint8_t range_list[] = {0x88, 0x77, 0x66, 0x55, 0x44, 0x33, 0x22, 0x11};
  const uint8_t extended[] = {0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88};
  EXPECT_EQ(std::memcmp(b + 2441, range_list, 8), 0);
  EXPECT_EQ(std::memcmp(b + 2164, extended, 8), 0);
  EXPECT_EQ(At<uint32_t>(b, 2176), 0xA1B2C3D4u);
  // The padding around them stays zero.
  for (size_t i = 2449; i < 2464; ++i) EXPECT_EQ(b[i], 0) << i;
  for (size_t i = 216; i < 224; ++i) EXPECT_EQ(b[i], 0) << i;
  EXPECT_EQ(reinterpret_cast<uintptr_t>(&block.get()->Context) % 16, 0u);
  EXPECT_EQ(kCompanionCrashFlags, 43u);
  block.get()->MemoryRangeListAddress = 0;  // not a list to free
}

TEST(CrashBlock, ReaderRejectsShortSizesAndStrayStrings) {
  Block block(kCompanionStrings);
  const uint32_t size = block.get()->Size;
  EXPECT_TRUE(IsValidCrashBlock(block.bytes(), size));
  EXPECT_FALSE(IsValidCrashBlock(block.bytes(), size - 1)) << "Size beyond the bytes read";
  EXPECT_FALSE(IsValidCrashBlock(block.bytes(), 2463));

  struct Case {
    const char* what;
    void (*spoil)(CrashReportBlock*);
  } cases[] = {
      {"Size 2463", [](CrashReportBlock* b) { b->Size = 2463; }},
      {"offset equal to Size", [](CrashReportBlock* b) { b->ModulePathOffset = b->Size; }},
      {"offset far out", [](CrashReportBlock* b) { b->AppNameOffset = ~0ull; }},
      {"no terminator before Size",
       [](CrashReportBlock* b) {
         // The last unit was the module path's terminator; with 'x' in it the string runs up to
         // Size without an end.
         b->ModulePathOffset = b->Size - 2;
         reinterpret_cast<uint8_t*>(b)[b->Size - 2] = 'x';
       }},
  };
  // Each case damages a fresh block and still passes the true byte count, so the rejection comes
  // from that damage alone. The far offset is the largest 64-bit value: adding 1 wraps it to 0,
  // which a check by sum could let through.
  for (const Case& c : cases) {
    Block spoiled(kCompanionStrings);
    c.spoil(spoiled.get());
    EXPECT_FALSE(IsValidCrashBlock(spoiled.bytes(), size)) << c.what;
  }
}

TEST(CrashMemoryRanges, FirstListHolds1023AndGrowsOnceTo2046) {
  Block block(kCompanionStrings);
  const auto list = [&] {
    return reinterpret_cast<const CrashMemoryRange*>(
        static_cast<uintptr_t>(block.get()->MemoryRangeListAddress));
  };
  ASSERT_TRUE(AppendCrashMemoryRange(block.get(), 0x1000, 16));
  // Entry 0 is the header: its address holds the capacity and its size the number of ranges, which
  // start at entry 1.
  EXPECT_EQ(list()[0].address, 1023u);
  EXPECT_EQ(list()[0].size, 1u);
  EXPECT_EQ(list()[1].address, 0x1000u);
  EXPECT_EQ(list()[1].size, 16u);
  for (uint64_t i = 2; i <= 1023; ++i) ASSERT_TRUE(AppendCrashMemoryRange(block.get(), i, i));
  EXPECT_EQ(list()[0].address, 1023u) << "full, not grown yet";
  EXPECT_EQ(list()[0].size, 1023u);
  // Range 1024 finds 1023 of 1023 places used; the capacity doubles at this append, not at the one
  // that filled the list.
  ASSERT_TRUE(AppendCrashMemoryRange(block.get(), 1024, 1024));
  EXPECT_EQ(list()[0].address, 2046u);
  EXPECT_EQ(list()[0].size, 1024u);
  // The entries survived the move.
  EXPECT_EQ(list()[1].address, 0x1000u);
  EXPECT_EQ(list()[500].size, 500u);
  EXPECT_EQ(list()[1024].address, 1024u);
  for (uint64_t i = 1025; i <= 2046; ++i) ASSERT_TRUE(AppendCrashMemoryRange(block.get(), i, i));
  EXPECT_EQ(list()[0].address, 2046u);
  FreeCrashMemoryRanges(block.get());
  // Freeing clears the address, so the second free in Block's destructor finds no list. The braces
  // copy the field, as EXPECT_EQ takes references and this field is unaligned.
  EXPECT_EQ(uint64_t{block.get()->MemoryRangeListAddress}, 0u);
}

TEST(ReporterCommandLine, SixteenUpperCaseHexDigitsAndADecimalProcessId) {
  char16_t out[512];
  const int32_t n = FormatReporterCommandLine(
      out, 512, u"C:\\Program Files\\Pavoke\\crashdesk_64.exe", reinterpret_cast<void*>(0x1c),
      reinterpret_cast<void*>(0x2a0), reinterpret_cast<void*>(0x12345678abcull), 4242, nullptr);
  const std::u16string expected =
      u"\"C:\\Program Files\\Pavoke\\crashdesk_64.exe\" "
      u"/buginfo:000000000000001C:00000000000002A0:0000012345678ABC:4242 "
      u"/extinfo:0000000000000000";
  EXPECT_EQ(std::u16string(out), expected);
  EXPECT_EQ(n, static_cast<int32_t>(expected.size()));

  // Quotes, path, space and "/buginfo:" alone make 1 + 500 + 1 + 1 + 9 = 512 units, leaving no
  // room for the handles or a terminator.
  const std::u16string long_path(500, u'p');
  EXPECT_EQ(
      FormatReporterCommandLine(out, 512, long_path.c_str(), nullptr, nullptr, nullptr, 1, nullptr),
      -1);
}

// The refused folders depend on something outside the string: "Pavoke" and "C:Pavoke" on a current
// directory, "\Pavoke" on the current drive. Three leading backslashes name no server.
TEST(ReporterPath, OnlyFromAnAbsoluteInstallFolderThatLeavesRoom) {
  struct Case {
    std::optional<std::u16string> install;
    std::u16string reporter;
  } cases[] = {
      {std::nullopt, u""},
      {u"C:\\Program Files\\Pavoke", u"C:\\Program Files\\Pavoke\\crashdesk_64.exe"},
      {u"d:/pavoke", u"d:/pavoke\\crashdesk_64.exe"},
      {u"\\\\server\\share\\Pavoke", u"\\\\server\\share\\Pavoke\\crashdesk_64.exe"},
      {u"", u""},
      {u"Pavoke", u""},
      {u"\\Pavoke", u""},
      {u"C:Pavoke", u""},
      {u"\\\\\\x", u""},
  };
  for (const Case& c : cases) EXPECT_EQ(ReporterPathIn(c.install), c.reporter);
  // 243 units + "\crashdesk_64.exe" (17) + the terminator fill the 261 units exactly.
  const std::u16string fits = u"C:\\" + std::u16string(240, u'f');
  EXPECT_EQ(ReporterPathIn(fits).size(), 260u);
  EXPECT_EQ(ReporterPathIn(fits + u"g"), u"");
}

}  // namespace
}  // namespace pavoke::app
