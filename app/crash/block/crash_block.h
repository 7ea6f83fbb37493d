// The crash information block that a crashing program keeps in its own memory for the crash
// reporter, the memory-range list it points to, and the reporter's reading of them. Every
// address in these records is an address in the crashing process.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace pavoke::app {

// The x64 form: little-endian and byte-packed. Context keeps the 16-byte alignment of the
// system's CONTEXT (the block is allocated 16-aligned), hence the explicit padding before it
// and at the end. The five UTF-16 strings follow the fixed part.
#pragma pack(push, 1)
struct CrashReportBlock {
  uint32_t Size;  // fixed part and strings, in bytes
  uint32_t Flags;
  uint64_t SavedStackBase;  // set on a stack overflow only
  uint64_t SavedStackLimit;
  uint32_t ProcessId;
  uint32_t InitThreadId;
  uint32_t CrashThreadId;
  uint32_t Uin;
  uint64_t CrashThreadTeb;
  uint32_t Uin2;
  uint64_t ProcessPeb;
  uint32_t Lcid;
  uint8_t ExceptionRecord[152];  // EXCEPTION_RECORD
  uint8_t Padding1[8];
  uint8_t Context[1232];  // CONTEXT
  uint64_t ExceptionPointersAddress;
  char16_t LogInfoModule[260];
  uint64_t dwGetLogInfoOff;
  char16_t AccountText[60];
  uint64_t AppNameOffset;
  uint64_t DisplayNameOffset;
  uint64_t RestartProgramOffset;
  uint64_t RestartCommandLineOffset;
  uint64_t ModulePathOffset;
  uint16_t VersionMajor;
  uint16_t VersionMinor;
  uint32_t VersionBuild;
  uint8_t ReportFlag;
  uint8_t CrashInfoTimeBit;
  uint8_t Reserved1[2];
  uint64_t ExtendedTextAddress;
  uint32_t Reserved2;
  uint32_t CrashTickCount;  // 0 when kCrashFlagNoTickCount is set
  char ToolVersion[261];
  uint64_t MemoryRangeListAddress;  // 0: none
  uint8_t Padding2[15];
};
#pragma pack(pop)

inline constexpr uint32_t kCrashBlockFixedSize = 2464;
static_assert(sizeof(CrashReportBlock) == kCrashBlockFixedSize);
static_assert(offsetof(CrashReportBlock, Flags) == 4);
static_assert(offsetof(CrashReportBlock, SavedStackBase) == 8);
static_assert(offsetof(CrashReportBlock, SavedStackLimit) == 16);
static_assert(offsetof(CrashReportBlock, ProcessId) == 24);
static_assert(offsetof(CrashReportBlock, InitThreadId) == 28);
static_assert(offsetof(CrashReportBlock, CrashThreadId) == 32);
static_assert(offsetof(CrashReportBlock, Uin) == 36);
static_assert(offsetof(CrashReportBlock, CrashThreadTeb) == 40);
static_assert(offsetof(CrashReportBlock, Uin2) == 48);
static_assert(offsetof(CrashReportBlock, ProcessPeb) == 52);
static_assert(offsetof(CrashReportBlock, Lcid) == 60);
static_assert(offsetof(CrashReportBlock, ExceptionRecord) == 64);
static_assert(offsetof(CrashReportBlock, Context) == 224);
static_assert(offsetof(CrashReportBlock, ExceptionPointersAddress) == 1456);
static_assert(offsetof(CrashReportBlock, LogInfoModule) == 1464);
static_assert(offsetof(CrashReportBlock, dwGetLogInfoOff) == 1984);
static_assert(offsetof(CrashReportBlock, AccountText) == 1992);
static_assert(offsetof(CrashReportBlock, AppNameOffset) == 2112);
static_assert(offsetof(CrashReportBlock, DisplayNameOffset) == 2120);
static_assert(offsetof(CrashReportBlock, RestartProgramOffset) == 2128);
static_assert(offsetof(CrashReportBlock, RestartCommandLineOffset) == 2136);
static_assert(offsetof(CrashReportBlock, ModulePathOffset) == 2144);
static_assert(offsetof(CrashReportBlock, VersionMajor) == 2152);
static_assert(offsetof(CrashReportBlock, VersionMinor) == 2154);
static_assert(offsetof(CrashReportBlock, VersionBuild) == 2156);
static_assert(offsetof(CrashReportBlock, ReportFlag) == 2160);
static_assert(offsetof(CrashReportBlock, CrashInfoTimeBit) == 2161);
static_assert(offsetof(CrashReportBlock, ExtendedTextAddress) == 2164);
static_assert(offsetof(CrashReportBlock, Reserved2) == 2172);
static_assert(offsetof(CrashReportBlock, CrashTickCount) == 2176);
static_assert(offsetof(CrashReportBlock, ToolVersion) == 2180);
static_assert(offsetof(CrashReportBlock, MemoryRangeListAddress) == 2441);

// Flag bits.
inline constexpr uint32_t kCrashFlagNoRestart = 1;
inline constexpr uint32_t kCrashFlagSilent = 2;
inline constexpr uint32_t kCrashFlagNoTickCount = 4;
inline constexpr uint32_t kCrashFlagHideRestartBox = 8;
inline constexpr uint32_t kCrashFlagModuleRanges = 16;
inline constexpr uint32_t kCrashFlagCancelSends = 32;
// What the companion stores: no restart, silent, no restart box, cancel sends.
inline constexpr uint32_t kCompanionCrashFlags =
    kCrashFlagNoRestart | kCrashFlagSilent | kCrashFlagHideRestartBox | kCrashFlagCancelSends;

// The five strings, in block order.
struct CrashBlockStrings {
  std::u16string_view app_name;
  std::u16string_view display_name;
  std::u16string_view restart_program;
  std::u16string_view restart_command_line;
  std::u16string_view module_path;
};

// The fixed part plus each string with its terminator.
uint32_t CrashBlockSize(const CrashBlockStrings& strings);
// Stores Size, the five strings behind the fixed part and their offsets, in a zeroed block of
// CrashBlockSize(strings) bytes.
void WriteCrashBlockStrings(CrashReportBlock* block, const CrashBlockStrings& strings);

// The memory-range list: 16-byte entries; entry 0 holds the capacity (entries after the
// header) and the count in use, entries 1..count an address and a size.
struct CrashMemoryRange {
  uint64_t address;
  uint64_t size;
};
inline constexpr uint64_t kCrashRangeFirstCapacity = 1023;

// Appends a range to the block's list, making the list (malloc) on first use and doubling it
// (realloc) when full. False when an allocation fails; the list is then left as it was.
bool AppendCrashMemoryRange(CrashReportBlock* block, uint64_t address, uint64_t size);
// Frees the list and clears its address in the block.
void FreeCrashMemoryRanges(CrashReportBlock* block);

// The optional extended-information record whose address the command line's "/extinfo:" carries
// (the companion passes none): its fixed part, followed by the NUL-terminated UTF-16 text
// reported as "Ext3"; Size counts both and stays below 4096.
#pragma pack(push, 1)
struct CrashExtInfo {
  uint32_t Size;
  uint32_t Ext1;
  uint32_t Ext2;
};
#pragma pack(pop)
static_assert(sizeof(CrashExtInfo) == 12);

// The reader's checks of a block copied into `bytes` (`available` bytes): the fixed part and
// Size are there, Size is at least the fixed size, and each string offset lies below Size with
// its terminator before Size.
bool IsValidCrashBlock(const void* bytes, size_t available);
// The string at `offset` of a block that passed IsValidCrashBlock.
std::u16string CrashBlockString(const void* bytes, uint64_t offset);

}  // namespace pavoke::app
