/*
 * Stores the write-step hook and turns steps into printable names. The hook is a plain pointer, so
 * set it before other threads pass steps.
 */
#include "QVKV/Core/WriteStep.h"

#include <cstddef>

namespace pavoke::qvkv {

namespace detail {
WriteStepHook g_writeStepHook = nullptr;
}

void setWriteStepHook(WriteStepHook hook) { detail::g_writeStepHook = hook; }

const char* writeStepName(WriteStep step) {
  static const char* const kNames[] = {
      "open-mapped",     "append-plain",         "append-encrypted", "size-word",
      "meta-crc",        "append-done",          "grow-filled",      "grow-mapped",
      "rewrite-journal", "rewrite-journal-sync", "rewrite-sequence", "rewrite-region-half",
      "rewrite-region",  "rewrite-meta-iv",      "rewrite-meta",     "rewrite-flushed",
      "rewrite-done",    "reset-aside",
  };
  // Checks the number of names only; their order must be kept equal to the enum's by hand, since
  // the step's value is the index.
  static_assert(sizeof(kNames) / sizeof(kNames[0]) == static_cast<size_t>(WriteStep::kCount));
  const auto i = static_cast<size_t>(step);
  return i < static_cast<size_t>(WriteStep::kCount) ? kNames[i] : "?";
}

}  // namespace pavoke::qvkv
