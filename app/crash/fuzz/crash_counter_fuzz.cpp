// The crash counter file as a damaged disk or another program may have left it.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "app/crash/crash_counter.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const int32_t next = pavoke::app::NextCrashCount(&text);
  // A plain count below the maximum is counted on by one.
  if (!text.empty() && text.size() <= 9 &&
      text.find_first_not_of("0123456789") == std::string::npos && next != std::stoi(text) + 1) {
    abort();
  }
  if (pavoke::app::NextCrashCount(nullptr) != 1) abort();
  return 0;
}
