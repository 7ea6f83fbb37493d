/*
 * Gives logging its process id, kernel thread id and fatal exit through POSIX and Linux calls.
 */
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdlib>

#include "ime/base/logging_p.h"

namespace sorq::detail {

uint32_t CurrentProcessId() { return static_cast<uint32_t>(getpid()); }

uint32_t CurrentThreadId() { return static_cast<uint32_t>(syscall(SYS_gettid)); }

void RaiseFatalException() { std::abort(); }

}  // namespace sorq::detail
