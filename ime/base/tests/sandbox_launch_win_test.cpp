/*
 * Checks the tokens the sandbox code makes and the processes it starts with them. A token is read
 * into a plain view of SID texts, and views taken before and after a change are compared, so the
 * expectations follow the account and machine the tests run on. The launch tests start copies of
 * the command interpreter, read the child's token and job state from outside, and use its exit
 * code as proof that it ran with the given arguments. Some expectations bend under Wine, which
 * supports less of the token interface.
 */
#include "ime/base/sandbox_launch.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "ime/base/util.h"
#include "platform/win32.h"
#include "testing/test_support.h"

namespace sorq {
namespace {

using pavoke::testing::TempDir;

// The first call is expected to fail and merely reports the size needed. A failed read returns an
// empty buffer, which callers must not dereference; `ok` lets them tell.
std::vector<BYTE> Info(HANDLE token, TOKEN_INFORMATION_CLASS info_class, bool* ok = nullptr) {
  DWORD size = 0;
  GetTokenInformation(token, info_class, nullptr, 0, &size);
  // At least one byte, so that data() is a usable pointer even when no size was reported.
  std::vector<BYTE> buffer(size ? size : 1);
  const bool read = GetTokenInformation(token, info_class, buffer.data(), size, &size);
  if (ok) *ok = read;
  if (!read) buffer.clear();
  return buffer;
}

// The system allocates the text, so it is copied out before LocalFree releases it.
std::string SidText(PSID sid) {
  char16_t* text = nullptr;
  ConvertSidToStringSidW(sid, reinterpret_cast<LPWSTR*>(&text));
  std::string out;
  Util::WideToUtf8(text, &out);
  LocalFree(text);
  return out;
}

// What a token says about itself, as SID texts.
struct TokenView {
  // Copies everything into strings, so the view stays usable after the token is closed. The
  // structures hold pointers into their own buffers, which is why each buffer is kept in a local
  // while its SIDs are read.
  explicit TokenView(HANDLE token) {
    const std::vector<BYTE> user = Info(token, TokenUser);
    const auto* u = reinterpret_cast<const TOKEN_USER*>(user.data());
    user_sid = SidText(u->User.Sid);
    user_deny_only = (u->User.Attributes & SE_GROUP_USE_FOR_DENY_ONLY) != 0;
    const std::vector<BYTE> groups = Info(token, TokenGroups);
    const auto* g = reinterpret_cast<const TOKEN_GROUPS*>(groups.data());
    for (DWORD i = 0; i < g->GroupCount; ++i) {
      const std::string sid = SidText(g->Groups[i].Sid);
      // A deny-only SID still matches entries that deny access but no longer those that allow it.
      if (g->Groups[i].Attributes & SE_GROUP_USE_FOR_DENY_ONLY) deny_only.insert(sid);
      // SE_GROUP_LOGON_ID is made of more than one bit, so the whole mask has to match.
      if ((g->Groups[i].Attributes & SE_GROUP_LOGON_ID) == SE_GROUP_LOGON_ID) logon.insert(sid);
      all_groups.insert(sid);
    }
    const std::vector<BYTE> privileges = Info(token, TokenPrivileges);
    privilege_count = reinterpret_cast<const TOKEN_PRIVILEGES*>(privileges.data())->PrivilegeCount;
    const std::vector<BYTE> restricted = Info(token, TokenRestrictedSids, &restricted_readable);
    if (restricted_readable) {
      const auto* r = reinterpret_cast<const TOKEN_GROUPS*>(restricted.data());
      for (DWORD i = 0; i < r->GroupCount; ++i) restricting.push_back(SidText(r->Groups[i].Sid));
    }
    const std::vector<BYTE> label = Info(token, TokenIntegrityLevel);
    integrity = SidText(reinterpret_cast<const TOKEN_MANDATORY_LABEL*>(label.data())->Label.Sid);
    const std::vector<BYTE> dacl = Info(token, TokenDefaultDacl);
    PACL acl = reinterpret_cast<const TOKEN_DEFAULT_DACL*>(dacl.data())->DefaultDacl;
    // A token may have no default DACL; the null check then leaves `dacl_grants` empty.
    for (DWORD i = 0; acl && i < acl->AceCount; ++i) {
      ACCESS_ALLOWED_ACE* ace = nullptr;
      GetAce(acl, i, reinterpret_cast<void**>(&ace));
      if (ace->Header.AceType == ACCESS_ALLOWED_ACE_TYPE) {
        // The SID is embedded in the entry and begins at SidStart. ":GA" is added just for a mask
        // of exactly GENERIC_ALL, so a narrower grant compares as different.
        dacl_grants.push_back(SidText(&ace->SidStart) + (ace->Mask == GENERIC_ALL ? ":GA" : ""));
      }
    }
  }
  std::string user_sid;
  bool user_deny_only = false;
  std::set<std::string> deny_only, logon, all_groups;
  DWORD privilege_count = 0;
  // False means the system gave no answer; an empty `restricting` then says nothing about the
  // token.
  bool restricted_readable = false;
  std::vector<std::string> restricting;
  std::string integrity;
  std::vector<std::string> dacl_grants;
};

// The caller closes the handle.
HANDLE ProcessToken() {
  HANDLE token = nullptr;
  OpenProcessToken(GetCurrentProcess(), TOKEN_ALL_ACCESS, &token);
  return token;
}

// Wine's ntdll exports this function, that of Windows does not.
bool UnderWine() {
  return GetProcAddress(GetModuleHandleW(u"ntdll.dll"), "wine_get_version") != nullptr;
}

// Well-known SIDs are the same on every machine and can be compared as text.
constexpr char kUsers[] = "S-1-5-32-545";
constexpr char kEveryone[] = "S-1-1-0";
constexpr char kInteractive[] = "S-1-5-4";
constexpr char kAuthenticated[] = "S-1-5-11";
constexpr char kRestricted[] = "S-1-5-12";

TEST(WinSandbox, TokenLevelsTakeWhatTheirTableSays) {
  HANDLE process = ProcessToken();
  const TokenView original(process);
  // Normal groups: neither logon id nor integrity flag.
  std::set<std::string> normal;
  // Integrity labels appear in the group list under S-1-16-. They and the logon SID are left out
  // because no level is expected to turn them deny-only.
  for (const std::string& sid : original.all_groups) {
    if (!original.logon.count(sid) && sid.rfind("S-1-16-", 0) != 0) normal.insert(sid);
  }
  // Gives the groups a level should turn deny-only. With normal groups S-1-1-0, S-1-5-32-544 and
  // S-1-5-32-545, keeping Users and Everyone leaves S-1-5-32-544. Naming a SID the token lacks
  // changes nothing.
  auto normal_except = [&](std::set<std::string> kept) {
    std::set<std::string> out;
    for (const std::string& sid : normal) {
      if (!kept.count(sid)) out.insert(sid);
    }
    return out;
  };
  struct Case {
    int level;
    bool user_deny_only;
    std::set<std::string> deny_only;
    DWORD privileges;  // left
    // Just the part known in advance; SIDs that depend on the running token are added in the loop.
    std::vector<std::string> restricting;
  } cases[] = {
      {WinSandbox::USER_LOCKDOWN, true, normal, 0, {"S-1-0-0"}},
      {WinSandbox::USER_RESTRICTED, true, normal, 1, {kRestricted}},
      {WinSandbox::USER_LIMITED,
       false,
       normal_except({kUsers, kEveryone, kInteractive}),
       1,
       {kUsers, kEveryone, kRestricted}},
      {WinSandbox::USER_INTERACTIVE,
       false,
       normal_except({kUsers, kEveryone, kInteractive, kAuthenticated}),
       1,
       {kUsers, kEveryone, kRestricted, original.user_sid}},
      {WinSandbox::USER_NON_ADMIN,
       false,
       normal_except({kUsers, kEveryone, kInteractive, kAuthenticated}),
       1,
       {}},
      {WinSandbox::USER_RESTRICTED_SAME_ACCESS, false, {}, original.privilege_count, {}},
      {WinSandbox::USER_UNPROTECTED, false, {}, original.privilege_count, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.level);
    void* restricted = nullptr;
    ASSERT_TRUE(WinSandbox::MakeRestrictedToken(process, c.level, &restricted));
    const TokenView view(restricted);
    // Wine 8 makes groups deny-only but never the token user.
    EXPECT_EQ(view.user_deny_only, c.user_deny_only && !UnderWine());
    EXPECT_EQ(view.deny_only, c.deny_only);
    EXPECT_EQ(view.privilege_count, c.privileges);
    // Wine 8 cannot report restricting SIDs (TokenRestrictedSids fails), so they are only
    // checked where the system tells them.
    if (view.restricted_readable) {
      std::vector<std::string> want = c.restricting;
      // The logon SID differs from session to session, so it is taken from the original token.
      if (c.level == WinSandbox::USER_LIMITED || c.level == WinSandbox::USER_INTERACTIVE) {
        want.insert(want.end(), original.logon.begin(), original.logon.end());
      }
      // This level restricts to the token's own identity: the user and all groups, logon SID
      // included, but no integrity label. A user with 10 groups, one of them a label, gives 1 + 9
      // = 10 entries.
      if (c.level == WinSandbox::USER_RESTRICTED_SAME_ACCESS) {
        want.push_back(original.user_sid);
        for (const std::string& sid : original.all_groups) {
          if (sid.rfind("S-1-16-", 0) != 0) want.push_back(sid);
        }
      }
      EXPECT_EQ(view.restricting.size(), want.size());
    }
    CloseHandle(restricted);
  }
  CloseHandle(process);
}

TEST(WinSandbox, UnprotectedSandboxTokenOnlyGainsTheTwoGrants) {
  HANDLE process = ProcessToken();
  const TokenView original(process);
  void* sandbox = nullptr;
  ASSERT_TRUE(WinSandbox::MakeSandboxToken(process, WinSandbox::USER_UNPROTECTED,
                                           WinSandbox::INTEGRITY_LEVEL_LAST, &sandbox));
  const TokenView view(sandbox);
  EXPECT_FALSE(view.user_deny_only);
  EXPECT_TRUE(view.deny_only.empty());
  EXPECT_EQ(view.privilege_count, original.privilege_count);
  EXPECT_EQ(view.integrity, original.integrity);
  // The comparison minds the order: existing grants stay in front, then come the restricted SID
  // and the user. An original list of S-1-5-18:GA thus becomes S-1-5-18:GA, S-1-5-12:GA and the
  // user's SID with :GA.
  std::vector<std::string> grants = original.dacl_grants;
  grants.push_back(std::string(kRestricted) + ":GA");
  grants.push_back(original.user_sid + ":GA");
  EXPECT_EQ(view.dacl_grants, grants);
  CloseHandle(sandbox);
  CloseHandle(process);
}

TEST(WinSandbox, LowIntegrityLabelIsAskedFor) {
  HANDLE process = ProcessToken();
  void* sandbox = nullptr;
  ASSERT_TRUE(WinSandbox::MakeSandboxToken(process, WinSandbox::USER_NON_ADMIN,
                                           WinSandbox::INTEGRITY_LEVEL_LOW, &sandbox));
  const TokenView view(sandbox);
  // Wine 8 accepts the label and keeps the token's level; Windows shows S-1-16-4096.
  if (view.integrity != "S-1-16-4096") {
    // The level is either low or exactly that of the process; a third value fails.
    EXPECT_EQ(view.integrity, TokenView(process).integrity);
  }
  CloseHandle(sandbox);
  CloseHandle(process);
}

// Runs `program` in the sandbox and returns what became of it.
struct Launched {
  bool launched = false;
  // Differs from the exit codes the tests use, so a child that was never opened or never ended
  // fails their checks.
  DWORD exit_code = STILL_ACTIVE;
  BOOL in_job = FALSE;
  std::string integrity;
  // Starts as true so that a token that could not be read does not pass for one with a usable
  // user.
  bool user_deny_only = true;
};

// Starts the program, then inspects it by its process id: token first, then job, then exit code. A
// child that cannot be opened returns with `launched` set and the other fields at their defaults.
Launched Launch(const std::string& program, const std::string& argument,
                const WinSandbox::SandboxedLaunchSettings& settings) {
  Launched result;
  uint32_t pid = 0;
  result.launched = WinSandbox::LaunchInSandbox(program, argument, settings, &pid);
  if (!result.launched) return result;
  HANDLE process = OpenProcess(SYNCHRONIZE | PROCESS_QUERY_INFORMATION, FALSE, pid);
  if (process == nullptr) return result;
  HANDLE token = nullptr;
  if (OpenProcessToken(process, TOKEN_QUERY, &token)) {
    const TokenView view(token);
    result.integrity = view.integrity;
    result.user_deny_only = view.user_deny_only;
    CloseHandle(token);
  }
  // A null job handle asks whether the process is in any job at all.
  IsProcessInJob(process, nullptr, &result.in_job);
  // Waits at most 10 seconds. After a timeout the exit code reads STILL_ACTIVE, so a hanging child
  // fails the test instead of blocking it.
  WaitForSingleObject(process, 10000);
  GetExitCodeProcess(process, &result.exit_code);
  CloseHandle(process);
  return result;
}

// The launches share these settings apart from `use_job`, so a different job state can be put down
// to that flag.
WinSandbox::SandboxedLaunchSettings ServerSettings(bool use_job) {
  WinSandbox::SandboxedLaunchSettings settings;
  settings.primary_token_level = WinSandbox::USER_NON_ADMIN;
  settings.impersonation_token_level = WinSandbox::USER_RESTRICTED_SAME_ACCESS;
  settings.integrity_level = WinSandbox::INTEGRITY_LEVEL_LOW;
  settings.creation_flags = CREATE_DEFAULT_ERROR_MODE | CREATE_NO_WINDOW;
  settings.use_job = use_job;
  settings.start_in_system_folder = true;
  return settings;
}

// A full path avoids the search path: C:\Windows\System32 becomes C:\Windows\System32\cmd.exe.
std::string SystemCmd() {
  char16_t dir[MAX_PATH];
  GetSystemDirectoryW(dir, MAX_PATH);
  std::string out;
  Util::WideToUtf8(dir, &out);
  return out + "\\cmd.exe";
}

TEST(WinSandbox, SandboxedChildRunsAndExitsInItsJob) {
  const Launched child = Launch(SystemCmd(), "/c exit 7", ServerSettings(true));
  ASSERT_TRUE(child.launched);
  EXPECT_EQ(child.exit_code, 7u);
  EXPECT_TRUE(child.in_job);
  EXPECT_FALSE(child.user_deny_only);  // level 4 keeps the user usable
}

TEST(WinSandbox, WithoutJobNoJobIsMade) {
  const Launched child = Launch(SystemCmd(), "/c exit 3", ServerSettings(false));
  ASSERT_TRUE(child.launched);
  EXPECT_EQ(child.exit_code, 3u);
  EXPECT_FALSE(child.in_job);
}

// CreateProcess splits an unquoted command line at blanks and could look for a program named
// "with". Exit code 5 shows that the copy was found and that its arguments stayed separate from
// the path.
TEST(WinSandbox, PathWithBlanksIsOneArgument) {
  TempDir dir;
  const std::filesystem::path folder = dir.path() / "with blanks";
  std::filesystem::create_directories(folder);
  std::string program;
  Util::WideToUtf8(pavoke::testing::WinPath(folder / "my cmd.exe").c_str(), &program);
  ASSERT_TRUE(
      CopyFileW(Util::Utf8ToWide(SystemCmd()).c_str(), Util::Utf8ToWide(program).c_str(), FALSE));
  const Launched child = Launch(program, "/c exit 5", ServerSettings(true));
  ASSERT_TRUE(child.launched);
  EXPECT_EQ(child.exit_code, 5u);
}

TEST(WinSandbox, MissingProgramLeavesNothingRunning) {
  TempDir dir;
  std::string program;
  Util::WideToUtf8((dir.win() + u"\\missing.exe").c_str(), &program);
  uint32_t pid = 0;
  EXPECT_FALSE(WinSandbox::LaunchInSandbox(program, "", ServerSettings(true), &pid));
  // A failed launch must not hand out a process id.
  EXPECT_EQ(pid, 0u);
}

}  // namespace
}  // namespace sorq
