// The calling thread's environment block, the process's, and a move to another stack (x64).
#pragma once

namespace pavoke::app::detail {

// The thread environment block: its own address at gs:[0x30].
void* ReadCurrentTeb();
// The process environment block, at gs:[0x60].
void* ReadCurrentPeb();

// Moves the stack pointer to `stack_top` (16-byte aligned) and calls `continuation(argument)`
// there. The continuation must not return: the frames of the old stack are not used again.
[[noreturn]] void SwitchToStack(void* stack_top, void (*continuation)(void*), void* argument);

}  // namespace pavoke::app::detail
