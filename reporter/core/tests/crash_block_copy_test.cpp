/*
 * Checks CrashBlockCopy against blocks built in memory. The x64 block comes from the crash
 * client's own structure and writer, so a field that moves on one side only makes the test fail;
 * the x86 block and the refused ones are laid out by hand at fixed byte offsets. The remaining
 * tests walk the limits of the size and string-offset checks and the reading of a string that has
 * no terminator.
 */
#include "reporter/core/crash_block_copy.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "app/crash/block/crash_block.h"

namespace pavoke::reporter {
namespace {

// Uses memcpy because several offsets, such as 1797, are not aligned for their type. The caller
// must have sized the vector to hold offset plus value; nothing is checked here.
template <typename T>
void Put(std::vector<uint8_t>& bytes, size_t offset, T value) {
  std::memcpy(bytes.data() + offset, &value, sizeof(value));
}

// Writes no terminator: the texts end because the vector around them was filled with zeros.
void PutText(std::vector<uint8_t>& bytes, size_t offset, std::u16string_view text) {
  std::memcpy(bytes.data() + offset, text.data(), text.size() * 2);
}

// A block as the crash client writes it, through its own writer.
std::vector<uint8_t> ClientBlock(const app::CrashBlockStrings& strings) {
  // Zeroed, so fields not set below read as 0 or as empty text, which the check of LogInfoModule
  // relies on.
  std::vector<uint8_t> bytes(app::CrashBlockSize(strings), 0);
  auto* block = reinterpret_cast<app::CrashReportBlock*>(bytes.data());
  app::WriteCrashBlockStrings(block, strings);
  block->Flags = app::kCompanionCrashFlags;
  block->ProcessId = 4242;
  // Wider than 32 bits, so reading only the low half of the word would show. The other addresses
  // set below are chosen alike, and the build number 70000 does not fit 16 bits.
  block->CrashThreadTeb = 0x7FF612345678ull;
  block->ProcessPeb = 0x0000001122334455ull;
  block->VersionMajor = 3;
  block->VersionBuild = 70000;
  block->CrashInfoTimeBit = 1;
  block->ExtendedTextAddress = 0xABCDEF0123ull;
  block->CrashTickCount = 0xA1B2C3D4;
  block->MemoryRangeListAddress = 0x1122334455667788ull;
  // Eight bytes are the four units of "acct" without a terminator; the zeroed block supplies it.
  std::memcpy(block->AccountText, u"acct", 8);
  std::strcpy(block->ToolVersion, "gcc 14");
  return bytes;
}

// In the order application name, display name, restart program, restart command line, module path.
// One text has characters outside ASCII and one is empty, so both cases pass through the writer
// and the reader.
const app::CrashBlockStrings kStrings{u"PavokeTool", u"Tolmak输入法", u"C:\\x\\restart.exe", u"",
                                      u"C:\\x\\PavokeUpdate.exe"};

TEST(CrashBlockCopy, ReadsTheClientBlockInTheX64Layout) {
  auto copy = CrashBlockCopy::Take(BlockLayout::k64, ClientBlock(kStrings));
  ASSERT_TRUE(copy);
  EXPECT_EQ(copy->size(), app::CrashBlockSize(kStrings));
  // The number is written out instead of the client's constant, so a change of
  // kCompanionCrashFlags shows up here.
  EXPECT_EQ(copy->U32(field::kFlags), 0x2Bu);
  EXPECT_EQ(copy->U32(field::kProcessId), 4242u);
  EXPECT_EQ(copy->Word(field::kCrashThreadTeb), 0x7FF612345678ull);
  EXPECT_EQ(copy->Word(field::kProcessPeb), 0x0000001122334455ull);
  EXPECT_EQ(copy->U16(field::kVersionMajor), 3);
  EXPECT_EQ(copy->U32(field::kVersionBuild), 70000u);
  EXPECT_EQ(copy->U8(field::kCrashInfoTimeBit), 1);
  EXPECT_EQ(copy->Word(field::kExtendedTextAddress), 0xABCDEF0123ull);
  EXPECT_EQ(copy->U32(field::kTickCount), 0xA1B2C3D4u);
  EXPECT_EQ(copy->Word(field::kMemoryRangeList), 0x1122334455667788ull);
  EXPECT_EQ(copy->AccountText(), u"acct");
  EXPECT_EQ(copy->ToolVersion(), "gcc 14");
  EXPECT_EQ(copy->LogInfoModule(), u"");
  EXPECT_EQ(copy->String(BlockString::kAppName), u"PavokeTool");
  EXPECT_EQ(copy->String(BlockString::kDisplayName), u"Tolmak输入法");
  EXPECT_EQ(copy->String(BlockString::kRestartProgram), u"C:\\x\\restart.exe");
  EXPECT_EQ(copy->String(BlockString::kRestartCommandLine), u"");
  EXPECT_EQ(copy->String(BlockString::kModulePath), u"C:\\x\\PavokeUpdate.exe");
}

TEST(CrashBlockCopy, ReadsTheX86Layout) {
  // The x86 fixed part is 1801 bytes; the 10 behind it hold the strings. The size field below must
  // equal the sum, 1811, or Take refuses the block.
  std::vector<uint8_t> bytes(1801 + 10, 0);
  Put<uint32_t>(bytes, 0, 1811);
  Put<uint32_t>(bytes, 4, 0x2B);
  Put<uint32_t>(bytes, 8, 0x00130000);   // saved stack base
  Put<uint32_t>(bytes, 12, 0x00120000);  // saved stack limit
  Put<uint32_t>(bytes, 16, 77);
  Put<uint32_t>(bytes, 32, 0x7FFDE000);  // TEB
  Put<uint32_t>(bytes, 60, 0x401000);    // exception address
  Put<uint32_t>(bytes, 1368, 0x1234);    // log-info entry offset
  PutText(bytes, 1372, u"acct");
  // The five string offsets come out as 1801, 1805 and three times 1809. "a" and "b" take four
  // bytes each with their terminators, and the two zero bytes left at 1809 serve as the empty
  // string for the other three.
  for (uint32_t i = 0; i < 5; ++i) Put<uint32_t>(bytes, 1492 + 4 * i, 1801 + (i < 2 ? 4 * i : 8));
  // The strings start at odd offsets, so this also covers reading units that are not aligned.
  PutText(bytes, 1801, u"a");
  PutText(bytes, 1805, u"b");
  Put<uint16_t>(bytes, 1514, 9);
  Put<uint32_t>(bytes, 1524, 0x00500000);
  Put<uint32_t>(bytes, 1528, 1);
  // The last word of the fixed part: bytes 1797 to 1800, right before the first string.
  Put<uint32_t>(bytes, 1797, 0x00600000);
  auto copy = CrashBlockCopy::Take(BlockLayout::k32, bytes);
  ASSERT_TRUE(copy);
  EXPECT_EQ(copy->Word(field::kSavedStackBase), 0x00130000u);
  EXPECT_EQ(copy->Word(field::kSavedStackLimit), 0x00120000u);
  EXPECT_EQ(copy->U32(field::kProcessId), 77u);
  EXPECT_EQ(copy->Word(field::kCrashThreadTeb), 0x7FFDE000u);
  EXPECT_EQ(copy->Word(field::kExceptionAddress), 0x401000u);
  EXPECT_EQ(copy->Word(field::kLogInfoOffset), 0x1234u);
  EXPECT_EQ(copy->AccountText(), u"acct");
  EXPECT_EQ(copy->String(BlockString::kAppName), u"a");
  EXPECT_EQ(copy->String(BlockString::kDisplayName), u"b");
  EXPECT_EQ(copy->String(BlockString::kModulePath), u"");
  EXPECT_EQ(copy->U16(field::kVersionMinor), 9);
  EXPECT_EQ(copy->Word(field::kExtendedTextAddress), 0x00500000u);
  EXPECT_EQ(copy->U32(field::kSendOption), 1u);
  EXPECT_EQ(copy->Word(field::kMemoryRangeList), 0x00600000u);
}

// Each case sets only the size field, the length of the bytes and the module-path offset, and
// leaves the rest zero. The other four string offsets are therefore 0, which is inside the block
// and accepted.
TEST(CrashBlockCopy, RefusesWhatTheIntakeRefuses) {
  struct Case {
    const char* name;
    BlockLayout layout;
    uint32_t size_field;
    size_t bytes;
    uint64_t string_offset;  // stored in the module-path field
    std::optional<BlockCopyError> error;
  };
  // The limits come in pairs, one value refused and its neighbour taken: 2463 and 2464 bytes for
  // x64, 1800 and 1801 for x86, offset 2500 and 2499 in a block of 2500. Offsets such as 2000
  // point into the fixed part and still pass, as only the block's end limits them. A copy that is
  // longer than its size field reports kShortCopy as well.
  const Case cases[] = {
      {"x64 size 2463", BlockLayout::k64, 2463, 2463, 2000, BlockCopyError::kSizeTooSmall},
      {"x64 size 2464", BlockLayout::k64, 2464, 2464, 2000, std::nullopt},
      {"x86 size 1800", BlockLayout::k32, 1800, 1800, 1000, BlockCopyError::kSizeTooSmall},
      {"x86 size 1801", BlockLayout::k32, 1801, 1801, 1000, std::nullopt},
      {"short copy", BlockLayout::k64, 2500, 2499, 2464, BlockCopyError::kShortCopy},
      {"long copy", BlockLayout::k64, 2500, 2501, 2464, BlockCopyError::kShortCopy},
      {"offset size-1", BlockLayout::k64, 2500, 2500, 2499, std::nullopt},
      {"offset equal to size", BlockLayout::k64, 2500, 2500, 2500, BlockCopyError::kStringOffset},
      {"x86 offset equal to size", BlockLayout::k32, 1810, 1810, 1810,
       BlockCopyError::kStringOffset},
      {"offset far out", BlockLayout::k64, 2500, 2500, 1ull << 40, BlockCopyError::kStringOffset},
  };
  for (const Case& c : cases) {
    // Names the case in a failure message, since all of them share the same assertions.
    SCOPED_TRACE(c.name);
    std::vector<uint8_t> bytes(c.bytes, 0);
    Put<uint32_t>(bytes, 0, c.size_field);
    // The module path is the fifth string offset: an 8-byte word at 2144 for x64, a 4-byte word at
    // 1508 for x86. The cast below loses nothing, because the one offset beyond 32 bits belongs to
    // an x64 case.
    if (c.layout == BlockLayout::k64) {
      Put<uint64_t>(bytes, 2144, c.string_offset);
    } else {
      Put<uint32_t>(bytes, 1508, static_cast<uint32_t>(c.string_offset));
    }
    BlockCopyError error{};
    const auto copy = CrashBlockCopy::Take(c.layout, bytes, &error);
    EXPECT_EQ(copy.has_value(), !c.error.has_value());
    // The error is compared only for refused blocks; an accepted one has no error to expect.
    if (c.error) {
      EXPECT_EQ(error, *c.error);
    }
  }
}

TEST(CrashBlockCopy, AnUnterminatedStringEndsAtTheBlocksEnd) {
  // The last string runs to the block's end (9 bytes of 'z') without a terminator. From an even
  // offset its last unit starts at the block's last byte and takes a zero byte from behind it.
  std::vector<uint8_t> bytes(2464 + 9, 'z');
  // Clears the fixed part only, so the nine 'z' bytes from 2464 to 2472 stay without a zero among
  // them.
  std::memset(bytes.data(), 0, 2464);
  Put<uint32_t>(bytes, 0, static_cast<uint32_t>(bytes.size()));
  for (uint64_t offset : {2464u, 2465u}) {
    Put<uint64_t>(bytes, 2144, offset);
    const auto copy = CrashBlockCopy::Take(BlockLayout::k64, bytes);
    ASSERT_TRUE(copy);
    // From 2464 nine bytes remain: four units of 0x7A7A, then a last 'z' completed by the zero
    // byte to u"z". From 2465 eight bytes remain, which are exactly four units.
    const std::u16string expected =
        offset == 2464 ? std::u16string(4, u'\x7A7A') + u"z" : std::u16string(4, u'\x7A7A');
    EXPECT_EQ(copy->String(BlockString::kModulePath), expected);
  }
}

}  // namespace
}  // namespace pavoke::reporter
