#pragma once

#include <string>

namespace qvr::detail {

// The platform's debugger output (stderr natively).
void DebugOutput(const std::string& text);

}  // namespace qvr::detail
