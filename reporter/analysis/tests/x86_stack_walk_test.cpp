#include "reporter/analysis/x86_stack_walk.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace pavoke::reporter {
namespace {

// A 32-bit process of regions, each with its allocation base; a query outside every region
// answers a free region (allocation base 0). One thread, whose FS selector names its TEB.
class FakeThread : public X86Thread {
 public:
  void Map(uint32_t address, size_t size, uint32_t allocation_base) {
    regions_[address] = Region{std::vector<uint8_t>(size), allocation_base};
  }
  void Put(uint32_t address, const std::vector<uint8_t>& bytes) {
    Region* region = Find(address);
    ASSERT_NE(region, nullptr);
    std::memcpy(region->bytes.data() + (address - Start(address)), bytes.data(), bytes.size());
  }
  void PutWords(uint32_t address, const std::vector<uint32_t>& words) {
    std::vector<uint8_t> bytes(words.size() * 4);
    std::memcpy(bytes.data(), words.data(), bytes.size());
    Put(address, bytes);
  }
  void SetSelector(uint16_t selector, uint32_t base) { selectors_[selector] = base; }

  size_t Read(uint32_t address, void* out, size_t size) override {
    Region* region = Find(address);
    if (region == nullptr) return 0;
    const size_t at = address - Start(address);
    const size_t n = std::min(size, region->bytes.size() - at);
    std::memcpy(out, region->bytes.data() + at, n);
    return n;
  }
  std::optional<uint32_t> AllocationBase(uint32_t address) override {
    if (address >= 0x80000000u) return std::nullopt;  // the query fails in kernel space
    Region* region = Find(address);
    return region == nullptr ? 0 : region->allocation_base;
  }
  std::optional<uint32_t> SegmentBase(uint16_t selector) override {
    const auto found = selectors_.find(selector);
    if (found == selectors_.end()) return std::nullopt;
    return found->second;
  }
  void LoadModuleAt(uint32_t address) override { loaded.push_back(address); }

  std::vector<uint32_t> loaded;

 private:
  struct Region {
    std::vector<uint8_t> bytes;
    uint32_t allocation_base = 0;
  };
  uint32_t Start(uint32_t address) { return std::prev(regions_.upper_bound(address))->first; }
  Region* Find(uint32_t address) {
    auto it = regions_.upper_bound(address);
    if (it == regions_.begin()) return nullptr;
    --it;
    if (address - it->first >= it->second.bytes.size()) return nullptr;
    return &it->second;
  }
  std::map<uint32_t, Region> regions_;
  std::map<uint16_t, uint32_t> selectors_;
};

// The synthetic process: a module at 0x00400000 with four call sites, a stack from
// kLimit up to kBase and a TEB at kTeb named by selector 0x3B.
constexpr uint32_t kCode = 0x00400000;
constexpr uint32_t kR1 = 0x00401005;  // after E8 rel32
constexpr uint32_t kR2 = 0x00402002;  // after FF D0: call eax
constexpr uint32_t kR3 = 0x00403006;  // after FF 15 abs32
constexpr uint32_t kR4 = 0x00404002;  // after FF 10: call [eax]
constexpr uint32_t kEip = 0x00405000;
constexpr uint32_t kLimit = 0x00100000;
constexpr uint32_t kBase = 0x00110000;
constexpr uint32_t kTeb = 0x7FFDF000;
constexpr uint16_t kFs = 0x3B;
constexpr uint32_t kEsp = 0x0010F000;
constexpr uint32_t kF0 = 0x0010F100, kF1 = 0x0010F200, kF2 = 0x0010F300, kF3 = 0x0010F400,
                   kF5 = 0x0010F500;

class X86WalkTest : public ::testing::Test {
 protected:
  void SetUp() override {
    thread_.Map(kCode, 0x10000, kCode);
    thread_.Put(kR1 - 5, {0xE8, 0x10, 0x20, 0x00, 0x00});
    thread_.Put(kR2 - 2, {0xFF, 0xD0});
    thread_.Put(kR3 - 6, {0xFF, 0x15, 0x00, 0x30, 0x40, 0x00});
    thread_.Put(kR4 - 2, {0xFF, 0x10});
    thread_.Map(kLimit, kBase - kLimit, kLimit);
    thread_.Map(kTeb, 0x1000, kTeb);
    thread_.PutWords(kTeb, {0xFFFFFFFF, kBase, kLimit});
    thread_.SetSelector(kFs, kTeb);
    // A frame-pointer chain F0 -> F1 -> F2 that ends (saved pointer 0) below F3, whose
    // return slot only a scan finds.
    thread_.PutWords(kF0, {kF1, kR1, 11, 12, 13, 14});
    thread_.PutWords(kF1, {kF2, kR2, 21, 22, 23, 24});
    thread_.PutWords(kF2, {0, kR3, 31, 32, 33, 34});
    thread_.PutWords(kF3, {0x5555, kR4, 41, 42, 43, 44});
  }

  struct Step {
    uint32_t frame, pc, return_address;
    bool operator==(const Step&) const = default;
  };
  std::vector<Step> Walk(int mode, uint32_t ebp, uint32_t esp = kEsp) {
    X86StackFrame frame;
    frame.pc = {kEip, 0, kX86AddrModeFlat};
    frame.frame = {ebp, 0, kX86AddrModeFlat};
    const X86Registers context{esp, kFs};
    std::vector<Step> steps;
    for (int i = 0; i < 20 && StepX86Frame(kMachineI386, thread_, &frame, &context, mode); ++i)
      steps.push_back({frame.frame.offset, frame.pc.offset, frame.return_address.offset});
    return steps;
  }

  FakeThread thread_;
};

std::string Hex(const std::vector<uint8_t>& bytes) {
  std::string text;
  for (uint8_t b : bytes)
    text += "0123456789ABCDEF"[b >> 4] + std::string(1, "0123456789ABCDEF"[b & 15]) + " ";
  return text;
}

TEST(X86CallInstruction, FormsByLength) {
  struct Case {
    std::vector<uint8_t> bytes;
    bool call;
  };
  const std::vector<Case> cases = {
      {{0xE8, 1, 2, 3, 4}, true},              // call rel32
      {{0xE8, 1, 2, 3}, false},                // too short for rel32
      {{0xE8, 1, 2, 3, 4, 5}, false},          // too long
      {{0xFF, 0xD0}, true},                    // call eax
      {{0xFF, 0xD0, 0}, false},                // register form is two bytes
      {{0xFF, 0x15, 1, 2, 3, 4}, true},        // call [abs32]
      {{0xFF, 0x15}, false},                   // absolute form is six bytes
      {{0xFF, 0x10}, true},                    // call [eax]
      {{0xFF, 0x14, 0x24}, true},              // call [esp] through a SIB byte
      {{0xFF, 0x14}, false},                   // SIB byte missing
      {{0xFF, 0x50, 8}, true},                 // call [eax+disp8]
      {{0xFF, 0x54, 0x24, 8}, true},           // call [esp+disp8]
      {{0xFF, 0x90, 1, 2, 3, 4}, true},        // call [eax+disp32]
      {{0xFF, 0x94, 0x24, 1, 2, 3, 4}, true},  // call [esp+disp32]
      {{0xFF, 0x90, 1, 2}, false},             // disp32 cut short
      {{0xFF, 0xE0}, false},                   // jmp eax (reg field 4)
      {{0xFF, 0x35, 1, 2, 3, 4}, false},       // push [abs32] (reg field 6)
      {{0xFF}, false},                         // one byte
      {{0x90, 0x90}, false},                   // anything else
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IsCallInstruction(c.bytes.data(), c.bytes.size()), c.call) << Hex(c.bytes);
  }
}

TEST_F(X86WalkTest, ReturnAddressesFollowACall) {
  EXPECT_TRUE(IsReturnAddress(kR1, thread_));
  EXPECT_TRUE(IsReturnAddress(kR2, thread_));
  EXPECT_TRUE(IsReturnAddress(kR3, thread_));
  EXPECT_TRUE(IsReturnAddress(kR4, thread_));
  EXPECT_FALSE(IsReturnAddress(kR1 + 1, thread_));    // no call ends there
  EXPECT_FALSE(IsReturnAddress(kCode + 3, thread_));  // the 7 bytes before are not mapped
}

TEST_F(X86WalkTest, NoReturnAddressInFreeOrLowMemory) {
  // The same call bytes in a region whose allocation base is 0, and below 0x10000.
  thread_.Map(0x00600000, 0x1000, 0);
  thread_.Put(0x00600100, {0xE8, 1, 2, 3, 4});
  EXPECT_FALSE(IsReturnAddress(0x00600105, thread_));
  thread_.Map(0x00001000, 0x1000, 0x00001000);
  thread_.Put(0x00001100, {0xE8, 1, 2, 3, 4});
  EXPECT_FALSE(IsReturnAddress(0x00001105, thread_));
  // A module mapped apart from its 64 KiB-aligned region start: the query there answers free.
  thread_.Map(0x00701000, 0x1000, 0x00701000);
  thread_.Put(0x00701100, {0xFF, 0xD0});
  EXPECT_FALSE(IsReturnAddress(0x00701102, thread_));
  // A failed query (kernel space).
  EXPECT_FALSE(IsReturnAddress(0x80001005, thread_));
}

TEST_F(X86WalkTest, ScanFindsTheSlotBeforeAReturnAddress) {
  // Words that are no return addresses: small numbers, a stack pointer, a code address that
  // follows no call.
  thread_.PutWords(0x00108000, {7, 0x00108010, kCode + 0x800, 0, kR2});
  EXPECT_EQ(ScanForReturnAddress(0x00108000, kBase, thread_), 0x0010800Cu);
  // An unaligned start is rounded down.
  EXPECT_EQ(ScanForReturnAddress(0x0010800E, kBase, thread_), 0x0010800Cu);
  // The slot's next word must lie within the end.
  EXPECT_EQ(ScanForReturnAddress(0x00108000, 0x00108014, thread_), 0x0010800Cu);
  EXPECT_EQ(ScanForReturnAddress(0x00108000, 0x00108013, thread_), 0u);
  // Nothing above: 0.
  EXPECT_EQ(ScanForReturnAddress(kF3 + 4, kBase, thread_), 0u);
  // Unreadable slots are passed over.
  EXPECT_EQ(ScanForReturnAddress(kLimit - 0x100, kLimit + 0x10, thread_), 0u);
}

TEST_F(X86WalkTest, ChainThenScanForEveryLaterFrame) {
  const std::vector<Step> expected = {
      {kF0, kEip, kR1}, {kF1, kR1, kR2}, {kF2, kR2, kR3}, {kF3, kR3, kR4}};
  EXPECT_EQ(Walk(kX86WalkChainThenScan, kF0), expected);
  // The module-base routine was asked for every frame's program counter.
  EXPECT_EQ(thread_.loaded, (std::vector<uint32_t>{kEip, kR1, kR2, kR3}));
}

TEST_F(X86WalkTest, ParameterWordsAndTheEndOfTheWalk) {
  X86StackFrame frame;
  frame.pc = {kEip, 0, kX86AddrModeFlat};
  frame.frame = {kF1, 0, kX86AddrModeFlat};
  frame.far_call = true;
  const X86Registers context{kEsp, kFs};
  ASSERT_TRUE(StepX86Frame(kMachineI386, thread_, &frame, &context, kX86WalkChainThenScan));
  EXPECT_TRUE(frame.virtual_frame);
  EXPECT_FALSE(frame.far_call);
  EXPECT_EQ(frame.pc.mode, kX86AddrModeFlat);
  EXPECT_EQ(frame.return_address.mode, kX86AddrModeFlat);
  EXPECT_EQ(frame.return_address.offset, kR2);
  EXPECT_EQ(std::vector<uint32_t>(frame.params, frame.params + 4),
            (std::vector<uint32_t>{21, 22, 23, 24}));
  EXPECT_EQ(frame.reserved[0], 0u);
  ASSERT_TRUE(StepX86Frame(kMachineI386, thread_, &frame, &context, kX86WalkChainThenScan));
  ASSERT_TRUE(StepX86Frame(kMachineI386, thread_, &frame, &context, kX86WalkChainThenScan));
  EXPECT_EQ(frame.frame.offset, kF3);
  EXPECT_EQ(frame.reserved[0], 1u);
  // No frame above F3: the return address and the parameters are cleared.
  EXPECT_FALSE(StepX86Frame(kMachineI386, thread_, &frame, &context, kX86WalkChainThenScan));
  EXPECT_EQ(frame.return_address.offset, 0u);
  EXPECT_EQ(std::vector<uint32_t>(frame.params, frame.params + 4),
            (std::vector<uint32_t>{0, 0, 0, 0}));
}

TEST_F(X86WalkTest, DownwardChainSwitchesToScanning) {
  // F1's saved pointer leads down; F2 leads on to F5, a valid frame of the chain.
  thread_.PutWords(kF1, {kF0 - 0x10});
  thread_.PutWords(kF2, {kF5});
  thread_.PutWords(kF5, {0, kR1, 51, 52, 53, 54});
  // Mode 1 scans for F2 and for every frame after it, so F3 comes before F5.
  EXPECT_EQ(
      Walk(kX86WalkChainThenScan, kF0),
      (std::vector<Step>{
          {kF0, kEip, kR1}, {kF1, kR1, kR2}, {kF2, kR2, kR3}, {kF3, kR3, kR4}, {kF5, kR4, kR1}}));
  // Mode 2 scans for F2 only and follows F2's chain to F5.
  EXPECT_EQ(
      Walk(kX86WalkChainScanGaps, kF0),
      (std::vector<Step>{{kF0, kEip, kR1}, {kF1, kR1, kR2}, {kF2, kR2, kR3}, {kF5, kR3, kR1}}));
}

TEST_F(X86WalkTest, SavedFramePointerWithALowReturnSlotIsRejected) {
  // F1 leads to a frame whose return slot holds 0x1234: a scan from F1 finds F3 instead.
  thread_.PutWords(kF1, {0x0010F280});
  thread_.PutWords(0x0010F280, {kF2, 0x1234});
  thread_.PutWords(kF2, {0, 0});
  EXPECT_EQ(Walk(kX86WalkChainScanGaps, kF0),
            (std::vector<Step>{{kF0, kEip, kR1}, {kF1, kR1, kR2}, {kF3, kR2, kR4}}));
}

TEST_F(X86WalkTest, FirstFrameByScanningFromEsp) {
  // EBP outside the stack: the first frame is the first return slot above ESP.
  EXPECT_EQ(Walk(kX86WalkChainThenScan, 0x00200000).front(), (Step{kF0, kEip, kR1}));
  EXPECT_EQ(Walk(kX86WalkChainThenScan, 0).front(), (Step{kF0, kEip, kR1}));
  // Mode 3 scans even from a good EBP, and for every frame.
  EXPECT_EQ(
      Walk(kX86WalkScan, kF1),
      (std::vector<Step>{{kF0, kEip, kR1}, {kF1, kR1, kR2}, {kF2, kR2, kR3}, {kF3, kR3, kR4}}));
  // ESP outside as well: mode 3 keeps an EBP within the stack, mode 1 finds no frame.
  EXPECT_EQ(Walk(kX86WalkScan, kF1, 0x00200000).front(), (Step{kF1, kEip, kR2}));
  EXPECT_TRUE(Walk(kX86WalkChainThenScan, 0x00200000, 0x00200000).empty());
}

TEST_F(X86WalkTest, FailsWithoutWhatItNeeds) {
  const X86Registers context{kEsp, kFs};
  auto step = [&](uint32_t machine, const X86Registers* registers, uint32_t frame_mode) {
    X86StackFrame frame;
    frame.pc = {kEip, 0, kX86AddrModeFlat};
    frame.frame = {kF0, 0, frame_mode};
    return StepX86Frame(machine, thread_, &frame, registers, kX86WalkChainThenScan);
  };
  EXPECT_TRUE(step(kMachineI386, &context, kX86AddrModeFlat));
  EXPECT_FALSE(step(0x8664, &context, kX86AddrModeFlat));
  EXPECT_FALSE(step(kMachineI386, nullptr, kX86AddrModeFlat));
  EXPECT_FALSE(step(kMachineI386, &context, 1));
  const X86Registers other_selector{kEsp, 0x53};
  EXPECT_FALSE(step(kMachineI386, &other_selector, kX86AddrModeFlat));
  thread_.SetSelector(0x53, 0x00900000);  // a TEB that cannot be read
  EXPECT_FALSE(step(kMachineI386, &other_selector, kX86AddrModeFlat));

  // A later call whose frame has left the stack fails.
  X86StackFrame frame;
  frame.pc = {kEip, 0, kX86AddrModeFlat};
  frame.frame = {kF0, 0, kX86AddrModeFlat};
  ASSERT_TRUE(StepX86Frame(kMachineI386, thread_, &frame, &context, kX86WalkChainThenScan));
  frame.frame.offset = kBase + 4;
  EXPECT_FALSE(StepX86Frame(kMachineI386, thread_, &frame, &context, kX86WalkChainThenScan));
}

}  // namespace
}  // namespace pavoke::reporter
