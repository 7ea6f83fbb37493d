/*
 * Checks an event source that calls its delegates in the order they were added and stops at the
 * first one returning false. The handlers append to one global string, which shows who ran and in
 * what order, so it has to be cleared before each Invoke that is compared.
 */
#include "ui/UiLib/Core/base/event_source.h"

#include <gtest/gtest.h>

#include <string>

namespace UiLib {
namespace {

std::string g_calls;

bool First(void*) {
  g_calls += "first ";
  return true;
}
bool Stop(void*) {
  g_calls += "stop ";
  return false;
}

struct Handler {
  bool OnA(void* param) {
    // The parameter is read as a C string, so Invoke must be given a NUL-terminated char pointer
    // here.
    g_calls += name + ":" + static_cast<const char*>(param) + " ";
    return true;
  }
  bool OnB(void*) {
    g_calls += name + ":b ";
    return true;
  }
  std::string name;
};

TEST(CEventSource, KeepsOneCopyOfEqualDelegatesAndStopsAtFalse) {
  g_calls.clear();
  Handler h1{"h1"}, h2{"h2"};
  CEventSource source;
  EXPECT_FALSE(source.HasDelegates());
  source += MakeDelegate(&First);
  source += MakeDelegate(&First);  // equal: kept once
  source += MakeDelegate(&h1, &Handler::OnA);
  source += MakeDelegate(&h1, &Handler::OnA);
  source += MakeDelegate(&h2, &Handler::OnA);  // another object
  source += MakeDelegate(&h1, &Handler::OnB);  // another function
  char param[] = "p";
  EXPECT_TRUE(source.Invoke(param));
  EXPECT_EQ(g_calls, "first h1:p h2:p h1:b ");

  g_calls.clear();
  source -= MakeDelegate(&h2, &Handler::OnA);
  source += MakeDelegate(&Stop);
  source += MakeDelegate(&h2, &Handler::OnB);
  // Stop stands before h2's OnB, so that handler is not reached and Invoke returns false.
  EXPECT_FALSE(source.Invoke(param));
  EXPECT_EQ(g_calls, "first h1:p h1:b stop ");

  source -= MakeDelegate(&Stop);
  source -= MakeDelegate(&Stop);  // absent: nothing happens
  g_calls.clear();
  EXPECT_TRUE(source.Invoke(param));
  EXPECT_EQ(g_calls, "first h1:p h1:b h2:b ");
}

}  // namespace
}  // namespace UiLib
