// The reporter's local copy of a crashed process's crash block, in the 64-bit or the 32-bit
// layout, and its reading. Everything after the intake reads this copy, never the block in the
// crashed process.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace pavoke::reporter {

enum class BlockLayout { k64, k32 };

// The layout of the reporter's own build: the one of the programs it is built for.
inline constexpr BlockLayout kBuildLayout =
    sizeof(void*) == 8 ? BlockLayout::k64 : BlockLayout::k32;

// A field of the block: its offset in each layout, and whether it is a pointer-sized word
// (8 bytes in the 64-bit layout, 4 in the 32-bit one).
struct BlockField {
  uint16_t offset64;
  uint16_t offset32;
  bool word;
};

uint32_t FixedBlockSize(BlockLayout layout);
uint32_t WordSize(BlockLayout layout);
uint32_t FieldOffset(BlockField field, BlockLayout layout);

namespace field {
inline constexpr BlockField kSize{0, 0, false};
inline constexpr BlockField kFlags{4, 4, false};
inline constexpr BlockField kSavedStackBase{8, 8, true};
inline constexpr BlockField kSavedStackLimit{16, 12, true};
inline constexpr BlockField kProcessId{24, 16, false};
inline constexpr BlockField kInitThreadId{28, 20, false};
inline constexpr BlockField kCrashThreadId{32, 24, false};
inline constexpr BlockField kUin{36, 28, false};
inline constexpr BlockField kCrashThreadTeb{40, 32, true};
inline constexpr BlockField kUin2{48, 36, false};
inline constexpr BlockField kProcessPeb{52, 40, true};
inline constexpr BlockField kLcid{60, 44, false};
inline constexpr BlockField kExceptionRecord{64, 48, false};
inline constexpr BlockField kExceptionAddress{80, 60, true};
inline constexpr BlockField kContext{224, 128, false};
inline constexpr BlockField kExceptionPointers{1456, 844, true};
inline constexpr BlockField kLogInfoModule{1464, 848, false};
inline constexpr BlockField kLogInfoOffset{1984, 1368, true};
inline constexpr BlockField kAccountText{1992, 1372, false};
inline constexpr BlockField kAppNameOffset{2112, 1492, true};
inline constexpr BlockField kDisplayNameOffset{2120, 1496, true};
inline constexpr BlockField kRestartProgramOffset{2128, 1500, true};
inline constexpr BlockField kRestartCommandLineOffset{2136, 1504, true};
inline constexpr BlockField kModulePathOffset{2144, 1508, true};
inline constexpr BlockField kVersionMajor{2152, 1512, false};
inline constexpr BlockField kVersionMinor{2154, 1514, false};
inline constexpr BlockField kVersionBuild{2156, 1516, false};
inline constexpr BlockField kCrashInfoTimeBit{2161, 1521, false};
inline constexpr BlockField kExtendedTextAddress{2164, 1524, true};
inline constexpr BlockField kSendOption{2172, 1528, false};
inline constexpr BlockField kTickCount{2176, 1532, false};
inline constexpr BlockField kToolVersion{2180, 1536, false};
inline constexpr BlockField kMemoryRangeList{2441, 1797, true};
}  // namespace field

inline constexpr size_t kExceptionRecordBytes64 = 152;
inline constexpr size_t kExceptionRecordBytes32 = 80;
inline constexpr size_t kContextBytes64 = 1232;
inline constexpr size_t kContextBytes32 = 716;
inline constexpr size_t kLogInfoModuleUnits = 260;
inline constexpr size_t kAccountTextUnits = 60;
inline constexpr size_t kToolVersionChars = 261;

// The five strings behind the fixed part, in block order.
enum class BlockString {
  kAppName,
  kDisplayName,
  kRestartProgram,
  kRestartCommandLine,
  kModulePath
};

enum class BlockCopyError {
  kSizeTooSmall,  // the size field is below the fixed part
  kShortCopy,     // fewer bytes than the size field says
  kStringOffset,  // a string offset is not below the size
};

class CrashBlockCopy {
 public:
  // Takes the bytes read out of the crashed process. They must hold exactly as many bytes as
  // the size field says (at least the fixed part), and each string offset must lie below it.
  static std::optional<CrashBlockCopy> Take(BlockLayout layout, std::vector<uint8_t> bytes,
                                            BlockCopyError* error = nullptr);

  BlockLayout layout() const { return layout_; }
  uint32_t size() const { return U32(field::kSize); }

  uint8_t U8(BlockField f) const;
  uint16_t U16(BlockField f) const;
  uint32_t U32(BlockField f) const;
  // A pointer-sized word, widened.
  uint64_t Word(BlockField f) const;
  // The raw bytes at a field, for the exception record and the context of the layout.
  const uint8_t* Bytes(BlockField f) const { return bytes_.data() + FieldOffset(f, layout_); }

  // A string behind the fixed part: up to its terminator or the block's end, whichever comes
  // first.
  std::u16string String(BlockString which) const;
  // The fixed-width texts: up to their terminator or the width of their field.
  std::u16string LogInfoModule() const;
  std::u16string AccountText() const;
  std::string ToolVersion() const;

  // The extended text, copied out of the crashed process by the intake.
  const std::u16string& extended_text() const { return extended_text_; }
  void set_extended_text(std::u16string text) { extended_text_ = std::move(text); }

 private:
  CrashBlockCopy(BlockLayout layout, std::vector<uint8_t> bytes)
      : layout_(layout), bytes_(std::move(bytes)) {}
  std::u16string FixedText(BlockField f, size_t units) const;

  BlockLayout layout_;
  // The block and two zero bytes, so that a unit starting at the block's last byte is whole.
  std::vector<uint8_t> bytes_;
  std::u16string extended_text_;
};

}  // namespace pavoke::reporter
