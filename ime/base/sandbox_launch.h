// Starting a program under restricted tokens with a chosen integrity level, optionally inside
// a locked-down job object. Windows build only.
#pragma once

#include <cstdint>
#include <string>

namespace sorq {
namespace WinSandbox {

// What each level takes away from the token it is made from ("normal groups" have neither
// the logon-id nor the integrity flag):
//   0 lockdown: user and normal groups deny-only, every privilege, restricted to NULL SID;
//   1 restricted: as 0 but keeps SeChangeNotifyPrivilege, restricted to RESTRICTED;
//   2 limited: normal groups but Users, Everyone and INTERACTIVE deny-only, restricted to
//     Users, Everyone, RESTRICTED and the logon groups;
//   3 interactive: as 2 but Authenticated Users kept, and the user among the restricting SIDs;
//   4 non-admin: the deny-only SIDs and privileges of 3, no restricting SIDs;
//   5 same access: restricted to the user and the groups without the integrity flag;
//   6 unprotected: nothing taken.
enum TokenLevel {
  USER_LOCKDOWN = 0,
  USER_RESTRICTED = 1,
  USER_LIMITED = 2,
  USER_INTERACTIVE = 3,
  USER_NON_ADMIN = 4,
  USER_RESTRICTED_SAME_ACCESS = 5,
  USER_UNPROTECTED = 6,
};

// The mandatory label given to the tokens; INTEGRITY_LEVEL_LAST leaves it unchanged.
enum IntegrityLevel {
  INTEGRITY_LEVEL_SYSTEM = 0,       // S-1-16-16384
  INTEGRITY_LEVEL_HIGH = 1,         // S-1-16-12288
  INTEGRITY_LEVEL_MEDIUM_PLUS = 2,  // S-1-16-8448
  INTEGRITY_LEVEL_MEDIUM = 3,       // S-1-16-8192
  INTEGRITY_LEVEL_LOW = 4,          // S-1-16-4096
  INTEGRITY_LEVEL_UNTRUSTED = 5,    // S-1-16-0
  INTEGRITY_LEVEL_LAST = 6,
};

struct SandboxedLaunchSettings {
  int primary_token_level = USER_LOCKDOWN;
  // Put on the new process's first thread.
  int impersonation_token_level = USER_LOCKDOWN;
  int integrity_level = INTEGRITY_LEVEL_LOW;
  // Added to CREATE_SUSPENDED (and CREATE_BREAKAWAY_FROM_JOB with use_job).
  uint32_t creation_flags = 0;
  // A new job: one active process, killed on an unhandled exception, breakaway allowed.
  bool use_job = false;
  // Leaves the job's UI restrictions off.
  bool allow_ui = false;
  bool start_in_system_folder = false;
};

// Starts "<path>" <argument> (UTF-8) suspended under the sandbox tokens, puts it in its job,
// then lets it run. Stores the process id and returns true on success; on failure nothing is
// left running. Failures are not logged.
bool LaunchInSandbox(const std::string& path, const std::string& argument,
                     const SandboxedLaunchSettings& settings, uint32_t* process_id);

// The steps of LaunchInSandbox, for its tests. Tokens are Windows handles; `*out` receives a
// new handle owned by the caller (any handle it held is closed first).
bool MakeRestrictedToken(void* token, int token_level, void** out);
bool MakeSandboxToken(void* token, int token_level, int integrity_level, void** out);
bool GrantSidInDefaultDacl(void* token, void* sid);

}  // namespace WinSandbox
}  // namespace sorq
