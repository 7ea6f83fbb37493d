/*
 * Sends the text to the Windows debugger, without adding a newline.
 */
#include "ui/qvRender/detail/debug_output.h"

#include "platform/win32.h"

namespace qvr::detail {

void DebugOutput(const std::string& text) { OutputDebugStringA(text.c_str()); }

}  // namespace qvr::detail
