#include "ime/base/run_level.h"

#include <gtest/gtest.h>

#include "platform/win32.h"

namespace sorq {
namespace {

constexpr char16_t kPolicyKey[] = u"Software\\Policies\\Pavoke Project\\Pavoke\\Preferences";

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
  RevertToSelf();
}

TEST(RunLevel, PolicyDeniesOnlyAFullyElevatedToken) {
  // Wine 8 runs programs with a fully elevated token of high integrity.
  const bool elevated = ProcessTokenIsElevated();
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
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PolicyValue policy(c.type, &c.value, c.size);
    EXPECT_EQ(RunLevel::GetRunLevel(), c.level);
  }
  EXPECT_EQ(RunLevel::GetRunLevel(), RunLevel::NORMAL);  // no key
}

TEST(RunLevel, NullTokenCountsAsElevated) { EXPECT_TRUE(RunLevel::IsElevatedToken(nullptr)); }

}  // namespace
}  // namespace sorq
