// The x86 walker with the system stack walker's parameters for 32-bit stacks, plus a mode
// (x86_stack_walk.h). Built for x86 only.
#pragma once

#include "platform/win32.h"

#include <dbghelp.h>

namespace pavoke::reporter {

// Moves `frame` to the next frame. Mode 0 hands everything to the system's StackWalk; modes 1
// to 3 are the own walker's, which reads the crashed process through `read_memory` (null:
// ReadProcessMemory), the thread's descriptor table for its TEB and calls `module_base` for
// each frame. The function-table and address-translation routines serve mode 0 only.
bool StackWalkFallbackX86(DWORD machine, HANDLE process, HANDLE thread, LPSTACKFRAME frame,
                          PVOID context, PREAD_PROCESS_MEMORY_ROUTINE read_memory,
                          PFUNCTION_TABLE_ACCESS_ROUTINE function_table_access,
                          PGET_MODULE_BASE_ROUTINE module_base,
                          PTRANSLATE_ADDRESS_ROUTINE translate_address, int mode);

}  // namespace pavoke::reporter
