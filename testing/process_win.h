// Starting programs from tests under Wine, reading their full 32-bit exit codes (the shell
// sees only the low 8 bits).
#pragma once

#include <cstdint>
#include <string>

namespace pavoke::testing {

struct ProcessResult {
  bool started = false;
  bool timed_out = false;
  uint32_t exit_code = 0;
};

// Runs the command line (the program path quoted by the caller as needed) and waits up to
// timeout_ms; a program still running then is terminated and reported as timed out.
ProcessResult RunProcess(const std::u16string& command_line, uint32_t timeout_ms);

}  // namespace pavoke::testing
