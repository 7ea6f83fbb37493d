/*
 * Checks which programs may be started again after a crash: the crashed image itself or something
 * below its folder. Paths are compared as text, ignoring case and the kind of slash, and nothing
 * is resolved.
 */
#include "reporter/core/restart_check.h"

#include <gtest/gtest.h>

#include <string>

namespace pavoke::reporter {
namespace {

TEST(RestartCheck, OnlyTheImageOrAProgramInItsFolder) {
  constexpr std::u16string_view kImage = u"C:\\Program Files\\Pavoke\\PavokeUpdate.exe";
  const struct {
    std::u16string_view program;
    bool allowed;
  } cases[] = {
      {u"C:\\Program Files\\Pavoke\\PavokeUpdate.exe", true},
      {u"c:/program files/pavoke/PAVOKEUPDATE.EXE", true},
      {u"C:\\Program Files\\Pavoke\\helper.exe", true},
      {u"C:\\Program Files\\Pavoke\\update\\1.2\\setup.exe", true},
      {u"C:\\Program Files\\Pavoke\\..\\Other\\evil.exe", false},
      {u"C:\\Program Files\\Pavoke\\.\\helper.exe", false},
      {u"C:\\Program Files\\Pavoke2\\helper.exe", false},
      {u"C:\\Program Files\\helper.exe", false},
      {u"C:\\Program Files\\Pavoke", false},
      {u"D:\\Program Files\\Pavoke\\helper.exe", false},
      {u"helper.exe", false},
      {u"Program Files\\Pavoke\\helper.exe", false},
      {u"\\\\?\\C:\\Program Files\\Pavoke\\helper.exe", false},
      {u"C:\\Program Files\\\\Pavoke\\helper.exe", false},
      {u"", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(RestartTargetAllowed(c.program, kImage), c.allowed)
        << std::string(c.program.begin(), c.program.end());
  }
  EXPECT_TRUE(
      RestartTargetAllowed(u"\\\\server\\share\\app\\b.exe", u"\\\\server\\share\\app\\a.exe"));
  // An image without a folder gives nothing to compare with, so everything is refused.
  EXPECT_FALSE(RestartTargetAllowed(u"C:\\a.exe", u""));
  EXPECT_FALSE(RestartTargetAllowed(u"C:\\a.exe", u"a.exe"));
}

}  // namespace
}  // namespace pavoke::reporter
