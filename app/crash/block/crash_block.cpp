/*
 * Builds and reads the crash block, a fixed part followed by five UTF-16 strings that are found
 * through byte offsets from the block's start. The writer sizes the block, then packs strings and
 * offsets in one pass; the reader validates a copied block before it extracts any string. The
 * memory ranges live in a separate heap list whose address the block holds as a number.
 */
#include "app/crash/block/crash_block.h"

#include <cstdlib>
#include <cstring>

namespace pavoke::app {
namespace {

// Counts the terminator: "abc" takes (3 + 1) * 2 = 8 bytes, an empty string 2.
uint32_t StringBytes(std::u16string_view text) {
  return static_cast<uint32_t>((text.size() + 1) * sizeof(char16_t));
}

// The list lives at an address stored as a number in the block.
CrashMemoryRange* RangeList(const CrashReportBlock* block) {
  return reinterpret_cast<CrashMemoryRange*>(static_cast<uintptr_t>(block->MemoryRangeListAddress));
}

}  // namespace

uint32_t CrashBlockSize(const CrashBlockStrings& s) {
  return kCrashBlockFixedSize + StringBytes(s.app_name) + StringBytes(s.display_name) +
         StringBytes(s.restart_program) + StringBytes(s.restart_command_line) +
         StringBytes(s.module_path);
}

void WriteCrashBlockStrings(CrashReportBlock* block, const CrashBlockStrings& s) {
  block->Size = CrashBlockSize(s);
  auto* base = reinterpret_cast<uint8_t*>(block);
  uint64_t offset = kCrashBlockFixedSize;
  // Copies one string and returns where it began. With an app name of "abc", the first offset is
  // 2464 and the next 2472.
  const auto put = [&](std::u16string_view text) {
    const uint64_t at = offset;
    // The terminator is already there: the block is zeroed.
    std::memcpy(base + at, text.data(), text.size() * sizeof(char16_t));
    offset += StringBytes(text);
    return at;
  };
  block->AppNameOffset = put(s.app_name);
  block->DisplayNameOffset = put(s.display_name);
  block->RestartProgramOffset = put(s.restart_program);
  block->RestartCommandLineOffset = put(s.restart_command_line);
  block->ModulePathOffset = put(s.module_path);
}

bool AppendCrashMemoryRange(CrashReportBlock* block, uint64_t address, uint64_t size) {
  CrashMemoryRange* list = RangeList(block);
  if (list == nullptr) {
    // One entry more than the capacity, for the header: 1024 entries of 16 bytes.
    list = static_cast<CrashMemoryRange*>(
        std::malloc((kCrashRangeFirstCapacity + 1) * sizeof(CrashMemoryRange)));
    if (list == nullptr) return false;
    list[0] = {kCrashRangeFirstCapacity, 1};
    list[1] = {address, size};
    block->MemoryRangeListAddress = reinterpret_cast<uintptr_t>(list);
    return true;
  }
  const uint64_t count = list[0].size;
  // Full when the count equals the capacity. At 1023 the list grows to 2 * 1023 + 1 = 2047
  // entries, and the stored capacity becomes 2046.
  if (count + 1 > list[0].address) {
    auto* grown = static_cast<CrashMemoryRange*>(
        std::realloc(list, sizeof(CrashMemoryRange) + 2 * sizeof(CrashMemoryRange) * count));
    // A failed realloc leaves the old list allocated and the block still pointing at it.
    if (grown == nullptr) return false;
    list = grown;
    list[0].address = 2 * count;
    block->MemoryRangeListAddress = reinterpret_cast<uintptr_t>(list);
  }
  // The entry is written before the count that covers it.
  list[count + 1] = {address, size};
  list[0].size = count + 1;
  return true;
}

void FreeCrashMemoryRanges(CrashReportBlock* block) {
  std::free(RangeList(block));
  // Clearing the address lets a later append start a new list and makes a second free harmless.
  block->MemoryRangeListAddress = 0;
}

bool IsValidCrashBlock(const void* bytes, size_t available) {
  if (available < kCrashBlockFixedSize) return false;
  CrashReportBlock fixed;
  // The bytes may have any alignment, so the fixed part is copied out before its fields are read.
  std::memcpy(&fixed, bytes, sizeof(fixed));
  if (fixed.Size < kCrashBlockFixedSize || fixed.Size > available) return false;
  const auto* base = static_cast<const uint8_t*>(bytes);
  for (uint64_t offset : {fixed.AppNameOffset, fixed.DisplayNameOffset, fixed.RestartProgramOffset,
                          fixed.RestartCommandLineOffset, fixed.ModulePathOffset}) {
    if (offset >= fixed.Size) return false;
    bool terminated = false;
    // Offsets are below a 32-bit Size here, so the 64-bit sum cannot wrap. A lone last byte is not
    // read as a unit.
    for (uint64_t at = offset; at + sizeof(char16_t) <= fixed.Size; at += sizeof(char16_t)) {
      char16_t unit;
      std::memcpy(&unit, base + at, sizeof(unit));
      if (unit == u'\0') {
        terminated = true;
        break;
      }
    }
    if (!terminated) return false;
  }
  return true;
}

std::u16string CrashBlockString(const void* bytes, uint64_t offset) {
  const auto* at = static_cast<const uint8_t*>(bytes) + offset;
  std::u16string text;
  for (;; at += sizeof(char16_t)) {
    char16_t unit;
    std::memcpy(&unit, at, sizeof(unit));
    if (unit == u'\0') return text;
    text.push_back(unit);
  }
}

}  // namespace pavoke::app
