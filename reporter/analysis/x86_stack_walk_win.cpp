/*
 * Puts the system's types on the portable stack walker. StackWalkFallbackX86 either passes the
 * call on to StackWalk or copies the caller's STACKFRAME into an X86StackFrame, runs one
 * StepX86Frame on it and copies the outcome back. During that step SystemThread answers the
 * walker's requests for memory, regions, selectors and modules. No state is kept here between
 * steps: it travels in the caller's record, Virtual and Reserved included, so a walk must hand the
 * same record to each call.
 */
#include "reporter/analysis/x86_stack_walk_win.h"

#include "reporter/analysis/x86_stack_walk.h"

namespace pavoke::reporter {
namespace {

// The thread's TEB as its basic information names it (information class 0 of
// NtQueryInformationThread).
std::optional<uint32_t> ThreadTeb(HANDLE thread) {
  // The system fills this layout, so field order and sizes must stay as they are: on x86 it takes
  // 28 bytes, and the query is told that size.
  struct BasicInformation {
    LONG exit_status;
    void* teb;
    void* client_id[2];
    ULONG_PTR affinity;
    LONG priority;
    LONG base_priority;
  };
  using QueryFn = LONG(WINAPI*)(HANDLE, int, void*, ULONG, ULONG*);
  // Resolved at run time, so a missing export shows up as a null pointer, which the test below
  // turns into nullopt.
  const auto query = reinterpret_cast<QueryFn>(reinterpret_cast<void*>(
      GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "NtQueryInformationThread")));
  BasicInformation info{};
  if (query == nullptr || query(thread, 0, &info, sizeof info, nullptr) < 0) return std::nullopt;
  return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(info.teb));
}

class SystemThread : public X86Thread {
 public:
  SystemThread(HANDLE process, HANDLE thread, PREAD_PROCESS_MEMORY_ROUTINE read_memory,
               PGET_MODULE_BASE_ROUTINE module_base)
      : process_(process), thread_(thread), read_(read_memory), module_base_(module_base) {}

  size_t Read(uint32_t address, void* out, size_t size) override {
    if (read_ != nullptr) {
      DWORD copied = 0;
      return read_(process_, address, out, static_cast<DWORD>(size), &copied) ? copied : 0;
    }
    SIZE_T copied = 0;
    // A failed call counts as 0 bytes whatever `copied` holds, so a range that runs into an
    // unreadable page gives nothing rather than its first part.
    return ReadProcessMemory(process_, reinterpret_cast<LPCVOID>(static_cast<uintptr_t>(address)),
                             out, size, &copied)
               ? copied
               : 0;
  }
  std::optional<uint32_t> AllocationBase(uint32_t address) override {
    MEMORY_BASIC_INFORMATION region;
    if (VirtualQueryEx(process_, reinterpret_cast<LPCVOID>(static_cast<uintptr_t>(address)),
                       &region, sizeof region) != sizeof region) {
      return std::nullopt;
    }
    return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(region.AllocationBase));
  }
  std::optional<uint32_t> SegmentBase(uint16_t selector) override {
    LDT_ENTRY entry;
    if (!GetThreadSelectorEntry(thread_, selector, &entry)) return std::nullopt;
    // The descriptor stores the base in three pieces: BaseLow 0xD000, BaseMid 0xFD and BaseHi 0x7F
    // join to 0x7FFDD000.
    const uint32_t base = uint32_t{entry.BaseLow} | uint32_t{entry.HighWord.Bytes.BaseMid} << 16 |
                          uint32_t{entry.HighWord.Bytes.BaseHi} << 24;
    // Wine answers the entry of a GDT selector (FS is one there) with the calling thread's own
    // TEB, whatever the thread: the crashed thread's TEB is then the one its basic information
    // names.
    if (base == ThreadTeb(GetCurrentThread())) {
      if (const std::optional<uint32_t> teb = ThreadTeb(thread_)) return teb;
    }
    return base;
  }
  void LoadModuleAt(uint32_t address) override {
    // The returned base is dropped, as the call is made for its effect on the module's symbols;
    // without a routine the step is simply left out.
    if (module_base_ != nullptr) module_base_(process_, address);
  }

 private:
  HANDLE process_;
  HANDLE thread_;
  PREAD_PROCESS_MEMORY_ROUTINE read_;
  PGET_MODULE_BASE_ROUTINE module_base_;
};

X86Address FromSystem(const ADDRESS& a) {
  return X86Address{a.Offset, a.Segment, static_cast<uint32_t>(a.Mode)};
}
void ToSystem(const X86Address& a, ADDRESS* out) {
  out->Offset = a.offset;
  out->Segment = a.segment;
  out->Mode = static_cast<ADDRESS_MODE>(a.mode);
}

}  // namespace

bool StackWalkFallbackX86(DWORD machine, HANDLE process, HANDLE thread, LPSTACKFRAME frame,
                          PVOID context, PREAD_PROCESS_MEMORY_ROUTINE read_memory,
                          PFUNCTION_TABLE_ACCESS_ROUTINE function_table_access,
                          PGET_MODULE_BASE_ROUTINE module_base,
                          PTRANSLATE_ADDRESS_ROUTINE translate_address, int mode) {
  if (mode == kX86WalkSystem) {
    return StackWalk(machine, process, thread, frame, context, read_memory, function_table_access,
                     module_base, translate_address);
  }
  if (frame == nullptr) return false;
  X86StackFrame own;
  own.pc = FromSystem(frame->AddrPC);
  own.return_address = FromSystem(frame->AddrReturn);
  own.frame = FromSystem(frame->AddrFrame);
  for (int i = 0; i < 4; ++i) own.params[i] = frame->Params[i];
  own.far_call = frame->Far != FALSE;
  own.virtual_frame = frame->Virtual != FALSE;
  for (int i = 0; i < 3; ++i) own.reserved[i] = frame->Reserved[i];

  X86Registers registers;
  // A missing context is passed on as a null pointer, not as zeroed registers, so the walker can
  // tell it from a real ESP of 0.
  if (context != nullptr) {
    const CONTEXT* c = static_cast<const CONTEXT*>(context);
    registers.esp = c->Esp;
    registers.seg_fs = static_cast<uint16_t>(c->SegFs);
  }
  SystemThread target(process, thread, read_memory, module_base);
  const bool ok =
      StepX86Frame(machine, target, &own, context != nullptr ? &registers : nullptr, mode);

  // Copied back even when the step fails, so the caller sees whatever the step left in the record.
  // Fields without a mirror, such as AddrStack, keep their values.
  ToSystem(own.pc, &frame->AddrPC);
  ToSystem(own.return_address, &frame->AddrReturn);
  ToSystem(own.frame, &frame->AddrFrame);
  for (int i = 0; i < 4; ++i) frame->Params[i] = own.params[i];
  frame->Far = own.far_call;
  frame->Virtual = own.virtual_frame;
  for (int i = 0; i < 3; ++i) frame->Reserved[i] = own.reserved[i];
  return ok;
}

}  // namespace pavoke::reporter
