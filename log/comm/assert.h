// Assertion reporters of the base library: a failed check logs a Fatal line under the tag
// "kesk::comm" and the program goes on.
#pragma once

namespace kesk::comm {

void assert_fail(const char* file, int line, const char* function, const char* expression);
void assert_fail_format(const char* file, int line, const char* function, const char* expression,
                        const char* format, ...) __attribute__((format(printf, 5, 6)));

}  // namespace kesk::comm

#define KESK_ASSERT(e) \
  ((e) ? (void)0 : ::kesk::comm::assert_fail(__FILE__, __LINE__, __PRETTY_FUNCTION__, #e))
#define KESK_ASSERT2(e, ...)                                                           \
  ((e) ? (void)0                                                                       \
       : ::kesk::comm::assert_fail_format(__FILE__, __LINE__, __PRETTY_FUNCTION__, #e, \
                                          __VA_ARGS__))
