/*
 * Checks which run level the process gets under its own token, under impersonation and under
 * different policy values. The policy cases redirect HKEY_CURRENT_USER to a private key, write one
 * value there, ask for the level and remove the key again. The redirection has to be in place
 * before a policy value is written and must outlast it, or the real user's settings would be
 * changed.
 */
#include "ime/base/run_level.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/win32.h"

namespace sorq {
namespace {

// Relative to a root, so the same text names the private key through HKEY_CURRENT_USER and the
// real one through `real_`.
constexpr char16_t kPolicyKey[] = u"Software\\Policies\\Pavoke Project\\Pavoke\\Preferences";

// The policy key is shared by every process of the prefix (a client in another test would be
// denied), so the cases write it under a private root that stands in for HKEY_CURRENT_USER in
// this process only.
class PrivateUserRoot {
 public:
  // The process id in the path keeps test processes running side by side apart. Both handles are
  // taken before the override, while HKEY_CURRENT_USER still leads to the real user.
  PrivateUserRoot() : path_(u"Software\\Pavoke Tests\\run_level-" + Pid()) {
    RegCreateKeyExW(HKEY_CURRENT_USER, path_.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                    &root_, nullptr);
    RegOpenCurrentUser(KEY_READ, &real_);
    RegOverridePredefKey(HKEY_CURRENT_USER, root_);
  }
  // The override goes first: `path_` is relative to the real user's root and would otherwise be
  // looked up inside the private key.
  ~PrivateUserRoot() {
    RegOverridePredefKey(HKEY_CURRENT_USER, nullptr);
    RegCloseKey(root_);
    RegCloseKey(real_);
    RegDeleteTreeW(HKEY_CURRENT_USER, path_.c_str());
    RegDeleteKeyW(HKEY_CURRENT_USER, u"Software\\Pavoke Tests");  // fails while others use it
  }

  // Goes through `real_`, which the override does not touch, and so shows whether a policy value
  // leaked out of the private root.
  bool RealUserHasPolicyKey() const {
    HKEY key = nullptr;
    if (RegOpenKeyExW(real_, kPolicyKey, 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
    RegCloseKey(key);
    return true;
  }

 private:
  static std::u16string Pid() {
    std::u16string pid;
    for (char c : std::to_string(GetCurrentProcessId())) pid += static_cast<char16_t>(c);
    return pid;
  }

  std::u16string path_;
  HKEY root_ = nullptr;
  HKEY real_ = nullptr;
};

// Holds one policy value for the length of a scope. It writes through HKEY_CURRENT_USER, so a
// PrivateUserRoot must be alive around it. The destructor deletes just the last key of the path;
// the parents stay until the root deletes its tree.
class PolicyValue {
 public:
  PolicyValue(DWORD type, const void* data, DWORD size) {
    HKEY key = nullptr;
    RegCreateKeyExW(HKEY_CURRENT_USER, kPolicyKey, 0, nullptr, 0, KEY_WRITE, nullptr, &key,
                    nullptr);
    RegSetValueExW(key, u"elevated_process_disabled", 0, type, static_cast<const BYTE*>(data),
                   size);
    RegCloseKey(key);
  }
  ~PolicyValue() { RegDeleteKeyW(HKEY_CURRENT_USER, kPolicyKey); }
};

// If the token cannot be opened it stays null, which IsElevatedToken counts as elevated.
bool ProcessTokenIsElevated() {
  HANDLE token = nullptr;
  OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token);
  const bool elevated = RunLevel::IsElevatedToken(token);
  CloseHandle(token);
  return elevated;
}

TEST(RunLevel, NormalPrefixIsNormal) { EXPECT_EQ(RunLevel::GetRunLevel(), RunLevel::NORMAL); }

TEST(RunLevel, ThreadImpersonatingItsOwnUserIsNormal) {
  ASSERT_TRUE(ImpersonateSelf(SecurityImpersonation));
  EXPECT_EQ(RunLevel::GetRunLevel(), RunLevel::NORMAL);
  // The thread would carry the impersonation token into later tests without this; the check above
  // is an EXPECT, so a failure still gets here.
  RevertToSelf();
}

TEST(RunLevel, PolicyDeniesOnlyAFullyElevatedToken) {
  // Wine 8 runs programs with a fully elevated token of high integrity.
  const bool elevated = ProcessTokenIsElevated();
  // A denial takes an elevated token and a REG_DWORD of 4 bytes holding 1. "too short" stores just
  // the first 2 bytes of that 1 and is ignored.
  struct Case {
    const char* name;
    DWORD type;
    DWORD value;
    DWORD size;
    int level;
  } cases[] = {
      {"value 1", REG_DWORD, 1, 4, elevated ? RunLevel::DENY : RunLevel::NORMAL},
      {"value 0", REG_DWORD, 0, 4, RunLevel::NORMAL},
      {"not a DWORD", REG_BINARY, 1, 4, RunLevel::NORMAL},
      {"too short", REG_DWORD, 1, 2, RunLevel::NORMAL},
  };
  PrivateUserRoot root;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PolicyValue policy(c.type, &c.value, c.size);
    EXPECT_FALSE(root.RealUserHasPolicyKey());
    EXPECT_EQ(RunLevel::GetRunLevel(), c.level);
  }
  EXPECT_EQ(RunLevel::GetRunLevel(), RunLevel::NORMAL);  // no key
}

TEST(RunLevel, NullTokenCountsAsElevated) { EXPECT_TRUE(RunLevel::IsElevatedToken(nullptr)); }

}  // namespace
}  // namespace sorq
