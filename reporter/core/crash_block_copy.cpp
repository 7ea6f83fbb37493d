/*
 * Turns the raw bytes of a crash block into a checked copy and reads fields out of it. Take is the
 * only way in: it compares the size field with the bytes at hand, pads them and checks the string
 * offsets. The readers do no checks of their own on the fixed part and rely on that. Each reader
 * finds its place through FieldOffset, so one set of field names serves both the 64-bit and the
 * 32-bit layout.
 */
#include "reporter/core/crash_block_copy.h"

#include <cstring>

#include "app/crash/block/crash_block.h"

namespace pavoke::reporter {
namespace {

using app::CrashReportBlock;

// The 64-bit column is the layout the crash client writes.
static_assert(sizeof(CrashReportBlock) == 2464);
// These checks tie the offset table to the structure the crash client fills. Moving a member
// without its table entry stops the build instead of shifting what the reporter reads.
static_assert(field::kFlags.offset64 == offsetof(CrashReportBlock, Flags));
static_assert(field::kSavedStackBase.offset64 == offsetof(CrashReportBlock, SavedStackBase));
static_assert(field::kSavedStackLimit.offset64 == offsetof(CrashReportBlock, SavedStackLimit));
static_assert(field::kProcessId.offset64 == offsetof(CrashReportBlock, ProcessId));
static_assert(field::kInitThreadId.offset64 == offsetof(CrashReportBlock, InitThreadId));
static_assert(field::kCrashThreadId.offset64 == offsetof(CrashReportBlock, CrashThreadId));
static_assert(field::kUin.offset64 == offsetof(CrashReportBlock, Uin));
static_assert(field::kCrashThreadTeb.offset64 == offsetof(CrashReportBlock, CrashThreadTeb));
static_assert(field::kUin2.offset64 == offsetof(CrashReportBlock, Uin2));
static_assert(field::kProcessPeb.offset64 == offsetof(CrashReportBlock, ProcessPeb));
static_assert(field::kLcid.offset64 == offsetof(CrashReportBlock, Lcid));
static_assert(field::kExceptionRecord.offset64 == offsetof(CrashReportBlock, ExceptionRecord));
static_assert(sizeof(CrashReportBlock::ExceptionRecord) == kExceptionRecordBytes64);
static_assert(field::kContext.offset64 == offsetof(CrashReportBlock, Context));
// With the offset above, this places the context's end at 224 + 1232 = 1456, exactly where
// kExceptionPointers starts.
static_assert(sizeof(CrashReportBlock::Context) == kContextBytes64);
static_assert(field::kExceptionPointers.offset64 ==
              offsetof(CrashReportBlock, ExceptionPointersAddress));
static_assert(field::kLogInfoModule.offset64 == offsetof(CrashReportBlock, LogInfoModule));
static_assert(field::kLogInfoOffset.offset64 == offsetof(CrashReportBlock, dwGetLogInfoOff));
static_assert(field::kAccountText.offset64 == offsetof(CrashReportBlock, AccountText));
static_assert(field::kAppNameOffset.offset64 == offsetof(CrashReportBlock, AppNameOffset));
static_assert(field::kDisplayNameOffset.offset64 == offsetof(CrashReportBlock, DisplayNameOffset));
static_assert(field::kRestartProgramOffset.offset64 ==
              offsetof(CrashReportBlock, RestartProgramOffset));
static_assert(field::kRestartCommandLineOffset.offset64 ==
              offsetof(CrashReportBlock, RestartCommandLineOffset));
static_assert(field::kModulePathOffset.offset64 == offsetof(CrashReportBlock, ModulePathOffset));
static_assert(field::kVersionMajor.offset64 == offsetof(CrashReportBlock, VersionMajor));
static_assert(field::kVersionMinor.offset64 == offsetof(CrashReportBlock, VersionMinor));
static_assert(field::kVersionBuild.offset64 == offsetof(CrashReportBlock, VersionBuild));
static_assert(field::kCrashInfoTimeBit.offset64 == offsetof(CrashReportBlock, CrashInfoTimeBit));
static_assert(field::kExtendedTextAddress.offset64 ==
              offsetof(CrashReportBlock, ExtendedTextAddress));
// The send option is read from the member that the structure calls Reserved2.
static_assert(field::kSendOption.offset64 == offsetof(CrashReportBlock, Reserved2));
static_assert(field::kTickCount.offset64 == offsetof(CrashReportBlock, CrashTickCount));
static_assert(field::kToolVersion.offset64 == offsetof(CrashReportBlock, ToolVersion));
static_assert(field::kMemoryRangeList.offset64 ==
              offsetof(CrashReportBlock, MemoryRangeListAddress));
// The 32-bit layout ends with its range-list word.
static_assert(field::kMemoryRangeList.offset32 + 4 == 1801);

// Must stay in the order of BlockString, because String uses the enum value as an index. Take
// checks the same list, so a string added here gets its offset checked too.
constexpr BlockField kStringFields[] = {field::kAppNameOffset, field::kDisplayNameOffset,
                                        field::kRestartProgramOffset,
                                        field::kRestartCommandLineOffset, field::kModulePathOffset};

template <typename T>
T Load(const uint8_t* at) {
  // Copied rather than read through a cast pointer, because fields need not be aligned:
  // kMemoryRangeList sits at the odd offset 2441.
  T value;
  std::memcpy(&value, at, sizeof(value));
  return value;
}

}  // namespace

uint32_t FixedBlockSize(BlockLayout layout) {
  // 1801 is the end of the last 32-bit field, the 4-byte word at 1797.
  return layout == BlockLayout::k64 ? app::kCrashBlockFixedSize : 1801;
}

uint32_t WordSize(BlockLayout layout) { return layout == BlockLayout::k64 ? 8 : 4; }

uint32_t FieldOffset(BlockField f, BlockLayout layout) {
  return layout == BlockLayout::k64 ? f.offset64 : f.offset32;
}

std::optional<CrashBlockCopy> CrashBlockCopy::Take(BlockLayout layout, std::vector<uint8_t> bytes,
                                                   BlockCopyError* error) {
  // The caller may pass no error pointer. On success the error variable is left as it was.
  const auto fail = [&](BlockCopyError e) {
    if (error != nullptr) *error = e;
    return std::nullopt;
  };
  // The size field is the first four bytes in both layouts, so they must be there before anything
  // else can be judged.
  if (bytes.size() < sizeof(uint32_t)) return fail(BlockCopyError::kShortCopy);
  const uint32_t size = Load<uint32_t>(bytes.data());
  // Once this and the next check have passed, every field of the fixed part lies inside the bytes.
  // The readers depend on it.
  if (size < FixedBlockSize(layout)) return fail(BlockCopyError::kSizeTooSmall);
  // Surplus bytes are refused as well, under the same error.
  if (bytes.size() != size) return fail(BlockCopyError::kShortCopy);
  // The padding is not counted by size(), which goes on reading the block's own field. Adding in
  // size_t keeps the sum from wrapping at 32 bits in a 64-bit build.
  bytes.resize(size + size_t{2}, 0);
  CrashBlockCopy copy(layout, std::move(bytes));
  for (BlockField f : kStringFields) {
    // The word is compared at its full 64 bits, so an offset with high bits set is refused and not
    // cut down to a small one.
    if (copy.Word(f) >= size) return fail(BlockCopyError::kStringOffset);
  }
  return copy;
}

uint8_t CrashBlockCopy::U8(BlockField f) const { return bytes_[FieldOffset(f, layout_)]; }

uint16_t CrashBlockCopy::U16(BlockField f) const {
  return Load<uint16_t>(bytes_.data() + FieldOffset(f, layout_));
}

uint32_t CrashBlockCopy::U32(BlockField f) const {
  return Load<uint32_t>(bytes_.data() + FieldOffset(f, layout_));
}

uint64_t CrashBlockCopy::Word(BlockField f) const {
  const uint8_t* at = bytes_.data() + FieldOffset(f, layout_);
  // The layout alone decides the width, so the field must be a pointer-sized one. A 32-bit word is
  // extended with zeros.
  return layout_ == BlockLayout::k64 ? Load<uint64_t>(at) : Load<uint32_t>(at);
}

std::u16string CrashBlockCopy::String(BlockString which) const {
  const uint64_t size = this->size();
  std::u16string text;
  // Take checked the offset; the two zero bytes behind the block make the last unit whole.
  for (uint64_t at = Word(kStringFields[static_cast<int>(which)]); at < size; at += 2) {
    const char16_t unit = Load<char16_t>(bytes_.data() + at);
    if (unit == u'\0') break;
    text.push_back(unit);
  }
  return text;
}

// Knows nothing of the field's real width: the caller must pass a count of units that fits the
// field.
std::u16string CrashBlockCopy::FixedText(BlockField f, size_t units) const {
  const uint8_t* at = bytes_.data() + FieldOffset(f, layout_);
  std::u16string text;
  for (size_t i = 0; i < units; ++i) {
    const char16_t unit = Load<char16_t>(at + 2 * i);
    if (unit == u'\0') break;
    text.push_back(unit);
  }
  return text;
}

std::u16string CrashBlockCopy::LogInfoModule() const {
  // The 260 units take 520 bytes and reach exactly to the next field, 1464 + 520 = 1984, or 848 +
  // 520 = 1368 in the 32-bit layout.
  return FixedText(field::kLogInfoModule, kLogInfoModuleUnits);
}

std::u16string CrashBlockCopy::AccountText() const {
  return FixedText(field::kAccountText, kAccountTextUnits);
}

std::string CrashBlockCopy::ToolVersion() const {
  const char* at =
      reinterpret_cast<const char*>(bytes_.data() + FieldOffset(field::kToolVersion, layout_));
  // The version is text of single bytes. Without a terminator all 261 characters are taken, and
  // strnlen keeps the read from running into the range-list word behind them (2180 + 261 = 2441).
  return std::string(at, strnlen(at, kToolVersionChars));
}

}  // namespace pavoke::reporter
