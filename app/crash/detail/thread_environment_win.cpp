#include "app/crash/detail/thread_environment.h"

extern "C" [[noreturn]] void pavoke_switch_to_stack(void* stack_top, void (*continuation)(void*),
                                                    void* argument);

// System V arguments: rdi the new top, rsi the continuation, rdx its argument. The call pushes
// a return address, so the continuation starts with the stack aligned as the ABI expects.
asm(R"(
    .text
    .globl pavoke_switch_to_stack
    .type pavoke_switch_to_stack, @function
pavoke_switch_to_stack:
    movq %rdi, %rsp
    andq $-16, %rsp
    movq %rdx, %rdi
    call *%rsi
    ud2
    .size pavoke_switch_to_stack, .-pavoke_switch_to_stack
)");

namespace pavoke::app::detail {

void* ReadCurrentTeb() {
  void* teb;
  asm volatile("movq %%gs:0x30, %0" : "=r"(teb));
  return teb;
}

void* ReadCurrentPeb() {
  void* peb;
  asm volatile("movq %%gs:0x60, %0" : "=r"(peb));
  return peb;
}

void SwitchToStack(void* stack_top, void (*continuation)(void*), void* argument) {
  pavoke_switch_to_stack(stack_top, continuation, argument);
}

}  // namespace pavoke::app::detail
