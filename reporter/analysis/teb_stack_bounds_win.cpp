/*
 * Puts the block's saved stack bounds into a thread's TEB and later writes back the ones it found
 * there. The constructor reads both current words before it writes either, and sets replaced_ only
 * after both writes succeed; with replaced_ false, Restore and the destructor write nothing.
 */
#include "reporter/analysis/teb_stack_bounds_win.h"

namespace pavoke::reporter {
namespace {

// NT_TIB: StackBase and StackLimit follow the exception list, one word each.
uint64_t BaseAt(uint64_t teb, size_t word) { return teb + word; }
// With 8-byte words the base is at teb + 8 and the limit at teb + 16; with 4-byte words, at 4 and
// 8.
uint64_t LimitAt(uint64_t teb, size_t word) { return teb + 2 * word; }

// Clearing all 64 bits first lets a 4-byte read come out zero-extended.
bool ReadWordAt(HANDLE process, uint64_t address, size_t word, uint64_t* value) {
  *value = 0;
  SIZE_T copied = 0;
  return ReadProcessMemory(process, reinterpret_cast<LPCVOID>(static_cast<uintptr_t>(address)),
                           value, word, &copied) &&
         copied == word;
}

bool WriteWordAt(HANDLE process, uint64_t address, size_t word, uint64_t value) {
  SIZE_T copied = 0;
  return WriteProcessMemory(process, reinterpret_cast<LPVOID>(static_cast<uintptr_t>(address)),
                            &value, word, &copied) &&
         copied == word;
}

}  // namespace

bool HasSavedStackBounds(const CrashBlockCopy& block) {
  return block.Word(field::kSavedStackBase) != 0 && block.Word(field::kSavedStackLimit) != 0;
}

TebStackBounds::TebStackBounds(HANDLE process, const CrashBlockCopy& block)
    : process_(process), teb_(block.Word(field::kCrashThreadTeb)), word_(WordSize(block.layout())) {
  if (!HasSavedStackBounds(block) || teb_ == 0) return;
  if (!ReadWordAt(process_, BaseAt(teb_, word_), word_, &base_) ||
      !ReadWordAt(process_, LimitAt(teb_, word_), word_, &limit_) || base_ == 0 || limit_ == 0) {
    return;
  }
  // Both words are written, or neither stays changed.
  if (!WriteWordAt(process_, BaseAt(teb_, word_), word_, block.Word(field::kSavedStackBase)))
    return;
  if (!WriteWordAt(process_, LimitAt(teb_, word_), word_, block.Word(field::kSavedStackLimit))) {
    WriteWordAt(process_, BaseAt(teb_, word_), word_, base_);
    return;
  }
  replaced_ = true;
}

bool TebStackBounds::Restore() {
  if (!replaced_) return true;
  // The single & runs both writes even when the first fails; && would then leave the limit
  // unrestored.
  const bool ok = WriteWordAt(process_, BaseAt(teb_, word_), word_, base_) &
                  WriteWordAt(process_, LimitAt(teb_, word_), word_, limit_);
  // Cleared even after a failed write, so a second call or the destructor doesn't try again.
  replaced_ = false;
  return ok;
}

}  // namespace pavoke::reporter
