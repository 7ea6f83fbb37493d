/*
 * Checks the same descriptors against the running system. The user and group come from the token
 * in effect, Windows converts the descriptor, and the result is read back as text and used to
 * create an object. Another case repeats the token lookup on an impersonating thread.
 */
#include <gtest/gtest.h>

#include "ime/base/security_descriptor.h"
#include "ime/base/system_util.h"
#include "ime/base/util.h"
// clang-format off
#include "platform/win32.h"
// clang-format on

namespace sorq::WinSandbox {
namespace {

std::string Utf8(const std::u16string& wide) {
  std::string out;
  Util::WideToUtf8(wide.c_str(), &out);
  return out;
}

// The descriptor written back as SDDL by the system.
std::string AsSddl(PSECURITY_DESCRIPTOR sd) {
  LPWSTR text = nullptr;
  if (!ConvertSecurityDescriptorToStringSecurityDescriptorW(
          sd, SDDL_REVISION_1,
          OWNER_SECURITY_INFORMATION | GROUP_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION |
              LABEL_SECURITY_INFORMATION,
          &text, nullptr)) {
    // This text lacks the "O:" start the caller looks for, so a failed conversion fails the test
    // there.
    return "conversion failed";
  }
  std::string out = Utf8(text);
  LocalFree(text);
  return out;
}

TEST(WinSandboxWin, EffectiveTokenSidsAreTheProcessUsers) {
  std::u16string user, group;
  ASSERT_TRUE(GetEffectiveTokenSids(&user, &group));
  // The same SID obtained through two different functions.
  EXPECT_EQ(Utf8(user), SystemUtil::GetUserSidText());
  EXPECT_EQ(group.rfind(u"S-1-", 0), 0u) << Utf8(group);
}

TEST(WinSandboxWin, DescriptorsConvertAndServeTheirObjects) {
  for (SecurityObjectKind kind :
       {kSecurityObjectEvent, kSecurityObjectMutex, kSecurityObjectServerProcess, 0, 9}) {
    SCOPED_TRACE(kind);
    SECURITY_ATTRIBUTES sa = {};
    ASSERT_TRUE(MakeObjectSecurityAttributes(kind, &sa));
    // The structure's size in a 64-bit build: 4 bytes length, 4 padding, 8 pointer, 4 flag and 4
    // padding.
    EXPECT_EQ(sa.nLength, 24u);
    EXPECT_FALSE(sa.bInheritHandle);
    ASSERT_NE(sa.lpSecurityDescriptor, nullptr);
    const std::string sddl = AsSddl(sa.lpSecurityDescriptor);
    // The owner must be followed directly by the group, which pins the whole user SID and not just
    // its beginning.
    EXPECT_EQ(sddl.rfind("O:" + SystemUtil::GetUserSidText() + "G:", 0), 0u) << sddl;
    EXPECT_NE(sddl.find("D:"), std::string::npos) << sddl;
    // Events and mutexes carry the low mandatory label; the server process has no SACL.
    BOOL present = FALSE, defaulted = FALSE;
    PACL sacl = nullptr;
    ASSERT_TRUE(GetSecurityDescriptorSacl(sa.lpSecurityDescriptor, &present, &sacl, &defaulted));
    const bool labelled = kind == kSecurityObjectEvent || kind == kSecurityObjectMutex;
    EXPECT_EQ(present != FALSE, labelled);
    if (labelled && sacl != nullptr) {
      ASSERT_EQ(sacl->AceCount, 1);
      ACE_HEADER* ace = nullptr;
      ASSERT_TRUE(GetAce(sacl, 0, reinterpret_cast<void**>(&ace)));
      EXPECT_EQ(ace->AceType, SYSTEM_MANDATORY_LABEL_ACE_TYPE);
    }
    // An unnamed object made with the descriptor.
    HANDLE mutex = CreateMutexW(&sa, FALSE, nullptr);
    EXPECT_NE(mutex, nullptr);
    CloseHandle(mutex);
    // The descriptor belongs to the caller and is released with LocalFree, after the last use of
    // `sa`.
    LocalFree(sa.lpSecurityDescriptor);
  }
  EXPECT_FALSE(MakeObjectSecurityAttributes(kSecurityObjectMutex, nullptr));
}

TEST(WinSandboxWin, ImpersonatingThreadUsesItsToken) {
  ASSERT_TRUE(ImpersonateSelf(SecurityImpersonation));
  HANDLE token = nullptr;
  // TRUE checks access against the process token instead of the impersonated one. The result
  // proves that a thread token existed, without which the lookup would not be tested under
  // impersonation.
  const bool has_thread_token = OpenThreadToken(GetCurrentThread(), TOKEN_QUERY, TRUE, &token);
  if (token != nullptr) CloseHandle(token);
  std::u16string user, group;
  const bool ok = GetEffectiveTokenSids(&user, &group);
  // Reverts before the first check, because a failing ASSERT leaves the function and would keep
  // the thread impersonating.
  RevertToSelf();
  EXPECT_TRUE(has_thread_token);
  ASSERT_TRUE(ok);
  EXPECT_EQ(Utf8(user), SystemUtil::GetUserSidText());
}

}  // namespace
}  // namespace sorq::WinSandbox
