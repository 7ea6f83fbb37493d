/*
 * Walks a 32-bit thread's stack one frame per call, by following saved frame pointers or by
 * scanning the stack for words that point just behind a call instruction. The stack bounds are
 * read anew from the thread's TEB on each step, and a candidate frame is judged against them. The
 * caller's frame carries the state: its virtual flag marks a walk under way, and its first
 * reserved word records that a scan has been needed. So the same frame must be passed back
 * unchanged until a step returns false.
 */
#include "reporter/analysis/x86_stack_walk.h"

#include <cstring>

namespace pavoke::reporter {
namespace {

// Below this no module is ever mapped: neither a return address nor a frame's return slot.
constexpr uint32_t kLowestModuleAddress = 0x10000;
constexpr uint32_t kRegionAlignment = 0x10000;
// The longest form is FF 94 24 and a disp32: opcode, ModRM, SIB and four more bytes.
constexpr size_t kLongestCall = 7;

// Takes a 64-bit address so that adding 4 near the top of the address space fails here and doesn't
// wrap to a low address.
std::optional<uint32_t> ReadWord(X86Memory& memory, uint64_t address) {
  if (address > UINT32_MAX) return std::nullopt;
  uint32_t word = 0;
  if (memory.Read(static_cast<uint32_t>(address), &word, 4) != 4) return std::nullopt;
  return word;
}

struct StackBounds {
  uint32_t base = 0;   // highest address
  uint32_t limit = 0;  // lowest address
  bool Holds(uint32_t address) const { return address >= limit && address <= base; }
};

// NT_TIB: the exception list, then the stack base and the stack limit.
std::optional<StackBounds> ThreadStackBounds(X86Thread& thread, const X86Registers& context) {
  const std::optional<uint32_t> teb = thread.SegmentBase(context.seg_fs);
  if (!teb) return std::nullopt;
  uint32_t tib[3] = {};
  if (thread.Read(*teb, tib, sizeof tib) != sizeof tib) return std::nullopt;
  return StackBounds{tib[1], tib[2]};
}

// The saved frame pointer at `current`, when it leads upwards within the stack to a frame
// whose return slot may hold an address.
uint32_t NextInChain(X86Memory& memory, uint32_t current, const StackBounds& bounds) {
  const std::optional<uint32_t> saved = ReadWord(memory, current);
  // The link must rise strictly, or a looped chain would never end.
  if (!saved || *saved <= current || *saved <= bounds.limit || *saved > bounds.base) return 0;
  const std::optional<uint32_t> return_slot = ReadWord(memory, uint64_t{*saved} + 4);
  // Only a slot that was read and holds a low value rejects the link; an unreadable one lets it
  // pass.
  if (return_slot && *return_slot < kLowestModuleAddress) return 0;
  return *saved;
}

}  // namespace

bool IsCallInstruction(const uint8_t* bytes, size_t length) {
  if (length < 2) return false;
  if (bytes[0] == 0xE8) return length == 5;
  // The middle three bits of ModRM must be 2, the near indirect call: D0 gives 2, while E0 gives
  // 4, a jump.
  if (bytes[0] != 0xFF || ((bytes[1] >> 3) & 7) != 2) return false;
  const unsigned mod = bytes[1] >> 6;
  const unsigned rm = bytes[1] & 7;
  if (mod == 3) return length == 2;
  if (mod == 0 && rm == 5) return length == 6;
  if (rm == 4 && length < 3) return false;
  // FF 54 24 08 has mod 1 and rm 4, so 2 + 1 for the SIB byte + 1 for disp8 makes 4.
  return length == size_t{2} + (rm == 4 ? 1 : 0) + (mod == 1 ? 1 : 0) + (mod == 2 ? 4 : 0);
}

bool IsReturnAddress(uint32_t address, X86Memory& memory) {
  if (address < kLowestModuleAddress) return false;
  const std::optional<uint32_t> base = memory.AllocationBase(address & ~(kRegionAlignment - 1));
  if (!base || *base == 0) return false;
  uint8_t before[kLongestCall] = {};
  if (memory.Read(address - kLongestCall, before, kLongestCall) != kLongestCall) return false;
  // The call's length is unknown, so every tail of the seven bytes is tried. A match shows only
  // that the bytes look like a call.
  for (size_t length = kLongestCall; length >= 2; --length) {
    if (IsCallInstruction(before + kLongestCall - length, length)) return true;
  }
  return false;
}

uint32_t ScanForReturnAddress(uint32_t start, uint32_t end, X86Memory& memory) {
  // The slot returned is the word below the return address, where a saved frame pointer would lie,
  // so callers can treat it as a frame. The 64-bit counter keeps slot + 8 from wrapping.
  for (uint64_t slot = start & ~uint32_t{3}; slot + 8 <= end; slot += 4) {
    const std::optional<uint32_t> word = ReadWord(memory, slot + 4);
    if (word && IsReturnAddress(*word, memory)) return static_cast<uint32_t>(slot);
  }
  return 0;
}

bool StepX86Frame(uint32_t machine, X86Thread& thread, X86StackFrame* frame,
                  const X86Registers* context, int mode) {
  if (machine != kMachineI386 || context == nullptr || frame->frame.mode != kX86AddrModeFlat) {
    return false;
  }
  const std::optional<StackBounds> bounds = ThreadStackBounds(thread, *context);
  if (!bounds) return false;
  frame->pc.mode = kX86AddrModeFlat;
  frame->return_address.mode = kX86AddrModeFlat;
  frame->far_call = false;

  uint32_t next = 0;
  if (!frame->virtual_frame) {
    std::memset(frame->reserved, 0, sizeof frame->reserved);
    frame->virtual_frame = true;
    const uint32_t start = frame->frame.offset;
    // A usable EBP leaves the scan mark at 0, so the next step can follow the chain.
    if (bounds->Holds(start) && start != 0 && mode != kX86WalkScan) {
      next = start;
    } else if (bounds->Holds(context->esp)) {
      frame->reserved[0] = 1;
      next = ScanForReturnAddress(context->esp, bounds->base, thread);
    } else {
      next = bounds->Holds(start) ? start : 0;
    }
  } else {
    const uint32_t current = frame->frame.offset;
    if (!bounds->Holds(current)) return false;
    // The caller's program counter is the return address found by the step before, so it must be
    // taken over before that field is overwritten.
    frame->pc.offset = frame->return_address.offset;
    const bool scanning =
        mode == kX86WalkScan || (mode == kX86WalkChainThenScan && frame->reserved[0] == 1);
    if (scanning) {
      next = 0;
    } else if (mode == kX86WalkChainThenScan || mode == kX86WalkChainScanGaps) {
      next = NextInChain(thread, current, *bounds);
    } else {
      next = current;
    }
    if (next == 0) {
      // The chain broke (or is not followed): look for the next return address above.
      frame->reserved[0] = 1;
      // The scan starts one word up, so the first return address tried is at current + 8, past the
      // current frame's own.
      if (uint64_t{current} + 8 < bounds->base) {
        next = ScanForReturnAddress(current + 4, bounds->base, thread);
      }
    }
  }

  if (next == 0) {
    frame->return_address.offset = 0;
    std::memset(frame->params, 0, sizeof frame->params);
    return false;
  }
  frame->frame.offset = next;
  uint32_t words[6] = {};
  // An unreadable frame still counts as found, but with a zero return address and zero parameters.
  if (thread.Read(next, words, sizeof words) != sizeof words) std::memset(words, 0, sizeof words);
  frame->return_address.offset = words[1];
  std::memcpy(frame->params, &words[2], sizeof frame->params);
  thread.LoadModuleAt(frame->pc.offset);
  return true;
}

}  // namespace pavoke::reporter
