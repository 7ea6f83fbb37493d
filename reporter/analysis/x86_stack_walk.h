// The x86 build's own stack walker, which needs no debug information: it follows the chain of
// saved frame pointers and, where that chain breaks or was never there, scans the stack for
// words that look like return addresses (addresses preceded by a CALL instruction). The logic
// works on a mirror of the system's 32-bit frame record over a seam to the crashed thread, so
// it builds and is tested everywhere; x86_stack_walk_win.cpp puts the system's types on it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

namespace pavoke::reporter {

inline constexpr uint32_t kMachineI386 = 0x14C;

// Walker modes. 0 hands the call to the system's stack walker (x86_stack_walk_win.h).
enum X86WalkMode : int {
  kX86WalkSystem = 0,
  kX86WalkChainThenScan = 1,  // follow the chain until it breaks, then scan for every frame
  kX86WalkChainScanGaps = 2,  // follow the chain; scan only where it breaks
  kX86WalkScan = 3,           // always scan
};

// ADDRESS_MODE of the system's address record.
inline constexpr uint32_t kX86AddrModeFlat = 3;

struct X86Address {
  uint32_t offset = 0;
  uint16_t segment = 0;
  uint32_t mode = 0;
};

// The fields of the system's STACKFRAME that the walker reads and writes. `virtual_frame` is
// false before the first call; reserved[0] becomes 1 once a scan has found a frame.
struct X86StackFrame {
  X86Address pc;
  X86Address return_address;
  X86Address frame;  // the slot holding the saved frame pointer; the return address follows
  uint32_t params[4] = {};
  bool far_call = false;
  bool virtual_frame = false;
  uint32_t reserved[3] = {};
};

// The registers of the thread's context the walker needs besides the frame record.
struct X86Registers {
  uint32_t esp = 0;
  uint16_t seg_fs = 0;
};

// The crashed process as the walker reaches it.
class X86Memory {
 public:
  virtual ~X86Memory() = default;
  // Copies up to `size` bytes; gives how many were copied (0 when the read fails).
  virtual size_t Read(uint32_t address, void* out, size_t size) = 0;
  // The allocation base of the region at `address`, when the query gives the full record.
  virtual std::optional<uint32_t> AllocationBase(uint32_t address) = 0;
};

// The crashed thread: its process's memory, its descriptor table and the module-base routine.
class X86Thread : public X86Memory {
 public:
  // The base of the segment a selector names in the thread's descriptor table.
  virtual std::optional<uint32_t> SegmentBase(uint16_t selector) = 0;
  // The module-base routine for an address, called so the module's symbols are loaded.
  virtual void LoadModuleAt(uint32_t address) = 0;
};

// Whether the last `length` bytes before a candidate (`bytes[0..length)`) form a CALL: E8 with
// a 32-bit displacement, or FF /2 in its register, absolute and ModRM-addressed forms.
bool IsCallInstruction(const uint8_t* bytes, size_t length);

// An address of at least 0x10000, in an allocated region, with a CALL in the 2 to 7 bytes
// before it.
bool IsReturnAddress(uint32_t address, X86Memory& memory);

// The first 4-byte-aligned slot from `start` (rounded down) whose next word is a return
// address, while slot + 8 stays within `end`; 0 when none is.
uint32_t ScanForReturnAddress(uint32_t start, uint32_t end, X86Memory& memory);

// One step of the walk in modes 1 to 3: moves `frame` to the next frame and fills its return
// address and parameter words. Needs machine 0x14C, a context and a flat frame address; the
// stack bounds come from the TEB the context's FS selector names. False when there is no
// further frame.
bool StepX86Frame(uint32_t machine, X86Thread& thread, X86StackFrame* frame,
                  const X86Registers* context, int mode);

}  // namespace pavoke::reporter
