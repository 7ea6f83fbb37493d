/*
 * Writes the text to stderr unchanged, without adding a newline.
 */
#include <cstdio>

#include "ui/qvRender/detail/debug_output.h"

namespace qvr::detail {

void DebugOutput(const std::string& text) { std::fputs(text.c_str(), stderr); }

}  // namespace qvr::detail
