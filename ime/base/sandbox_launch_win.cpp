/*
 * Starts a program with reduced rights by deriving weaker tokens from the launcher's own.
 * LaunchInSandbox prepares the command line and the optional job, then has the process created
 * suspended. Two tokens are made through MakeSandboxToken: a primary one for the process and one
 * its first thread impersonates. Each goes through MakeRestrictedToken, which applies the lists of
 * ComputeLists, and then gets its default DACL and integrity level. The process is resumed only
 * after its thread token and job are in place, so none of its code runs before the restrictions
 * apply. Scoped wrappers own the intermediate handles.
 */
#include "ime/base/sandbox_launch.h"

#include <vector>

#include "ime/base/logging.h"
#include "ime/base/process.h"
#include "ime/base/security_descriptor.h"
#include "ime/base/system_util.h"
#include "ime/base/win_util_p.h"
#include "platform/win32.h"

namespace sorq::WinSandbox {
namespace {

using detail::ScopedHandle;
using detail::ScopedLocal;

// The flag has two bits, so a test must compare the masked value with the whole flag; a nonzero
// result alone could come from just one of them.
constexpr DWORD kLogonIdFlag = SE_GROUP_LOGON_ID;  // all bits of 0xC0000000
constexpr DWORD kIntegrityFlag = SE_GROUP_INTEGRITY;
constexpr size_t kMaxSidSize = SECURITY_MAX_SID_SIZE;  // 68 bytes

// A SID kept in a fixed buffer.
struct Sid {
  // The bytes are part of the object, so copying a Sid copies the SID itself. A pointer from get()
  // is valid only while the object stays where it is, so a vector of them must not grow while such
  // pointers are in use.
  alignas(SID) BYTE bytes[kMaxSidSize] = {};
  PSID get() { return bytes; }
};

Sid WellKnown(WELL_KNOWN_SID_TYPE type) {
  Sid sid;
  DWORD size = sizeof(sid.bytes);
  CreateWellKnownSid(type, nullptr, sid.get(), &size);
  return sid;
}

// Detaches the SID from the token information block it points into, since those blocks are locals
// that go away when the reading function returns.
Sid Copy(PSID source) {
  Sid sid;
  CopySid(sizeof(sid.bytes), sid.get(), source);
  return sid;
}

// A token information block read into memory of its own.
std::vector<BYTE> ReadTokenInformation(HANDLE token, TOKEN_INFORMATION_CLASS info_class) {
  DWORD size = 0;
  // The first call has no buffer and is expected to fail; it only reports the size needed. The
  // second fills the buffer, and a failure of either yields an empty vector.
  GetTokenInformation(token, info_class, nullptr, 0, &size);
  if (size == 0) return {};
  std::vector<BYTE> buffer(size);
  if (!GetTokenInformation(token, info_class, buffer.data(), size, &size)) return {};
  return buffer;
}

bool TokenUserSid(HANDLE token, Sid* out) {
  const std::vector<BYTE> user = ReadTokenInformation(token, TokenUser);
  if (user.empty()) return false;
  *out = Copy(reinterpret_cast<const TOKEN_USER*>(user.data())->User.Sid);
  return true;
}

bool IsAnyOf(PSID sid, std::vector<Sid>& list) {
  for (Sid& s : list) {
    if (EqualSid(sid, s.get())) return true;
  }
  return false;
}

// What CreateRestrictedToken is to take away. A deny-only SID still matches entries that deny
// access but no longer those that grant it. With restricting SIDs present, an access check must
// also succeed for that list alone. The API receives pointers into these vectors.
struct TokenLists {
  std::vector<Sid> deny_only;
  std::vector<LUID> deleted_privileges;
  std::vector<Sid> restricting;
};

// The three lists of a token level.
TokenLists ComputeLists(HANDLE token, int level) {
  TokenLists lists;
  Sid user;
  const bool has_user = TokenUserSid(token, &user);
  const std::vector<BYTE> groups_buffer = ReadTokenInformation(token, TokenGroups);
  std::vector<Sid> normal_groups, logon_groups, non_integrity_groups;
  if (!groups_buffer.empty()) {
    const auto* groups = reinterpret_cast<const TOKEN_GROUPS*>(groups_buffer.data());
    for (DWORD i = 0; i < groups->GroupCount; ++i) {
      const SID_AND_ATTRIBUTES& g = groups->Groups[i];
      const bool logon = (g.Attributes & kLogonIdFlag) == kLogonIdFlag;
      // Integrity labels appear among the groups but are not accounts, so they enter none of the
      // three group lists; SetIntegrityLevel deals with the label.
      const bool integrity = (g.Attributes & kIntegrityFlag) != 0;
      if (logon) logon_groups.push_back(Copy(g.Sid));
      if (!logon && !integrity) normal_groups.push_back(Copy(g.Sid));
      if (!integrity) non_integrity_groups.push_back(Copy(g.Sid));
    }
  }

  // Privileges: level 0 deletes all, 1 to 4 all but SeChangeNotifyPrivilege, 5 and 6 none.
  if (level <= USER_NON_ADMIN) {
    LUID change_notify = {};
    LookupPrivilegeValueW(nullptr, u"SeChangeNotifyPrivilege", &change_notify);
    const std::vector<BYTE> privileges_buffer = ReadTokenInformation(token, TokenPrivileges);
    if (!privileges_buffer.empty()) {
      const auto* privileges = reinterpret_cast<const TOKEN_PRIVILEGES*>(privileges_buffer.data());
      for (DWORD i = 0; i < privileges->PrivilegeCount; ++i) {
        const LUID luid = privileges->Privileges[i].Luid;
        // A privilege is known in the token only by its LUID, so the name is looked up once and
        // both halves are compared.
        const bool is_change_notify =
            luid.LowPart == change_notify.LowPart && luid.HighPart == change_notify.HighPart;
        if (level == USER_LOCKDOWN || !is_change_notify) lists.deleted_privileges.push_back(luid);
      }
    }
  }

  std::vector<Sid> kept;  // normal groups that stay usable
  switch (level) {
    case USER_LOCKDOWN:
    case USER_RESTRICTED:
      // Neither the user nor a normal group can grant access any more. Logon groups are in neither
      // list here and keep their state.
      if (has_user) lists.deny_only.push_back(user);
      lists.deny_only.insert(lists.deny_only.end(), normal_groups.begin(), normal_groups.end());
      lists.restricting.push_back(
          WellKnown(level == USER_LOCKDOWN ? WinNullSid : WinRestrictedCodeSid));
      break;
    case USER_LIMITED:
    case USER_INTERACTIVE:
    case USER_NON_ADMIN:
      kept = {WellKnown(WinBuiltinUsersSid), WellKnown(WinWorldSid), WellKnown(WinInteractiveSid)};
      if (level != USER_LIMITED) kept.push_back(WellKnown(WinAuthenticatedUserSid));
      for (Sid& g : normal_groups) {
        if (!IsAnyOf(g.get(), kept)) lists.deny_only.push_back(g);
      }
      // Leaving here keeps the restricting list empty, so level 4 has no second access check and
      // its limits are the deny-only groups and deleted privileges.
      if (level == USER_NON_ADMIN) break;
      lists.restricting = {WellKnown(WinBuiltinUsersSid), WellKnown(WinWorldSid),
                           WellKnown(WinRestrictedCodeSid)};
      // With the user in the list, objects that grant access to the user alone can pass the second
      // check too, which they cannot at USER_LIMITED.
      if (level == USER_INTERACTIVE && has_user) lists.restricting.push_back(user);
      lists.restricting.insert(lists.restricting.end(), logon_groups.begin(), logon_groups.end());
      break;
    case USER_RESTRICTED_SAME_ACCESS:
      if (has_user) lists.restricting.push_back(user);
      // Unlike the normal groups, this list includes the logon groups, so objects opened to the
      // logon session pass the second check.
      lists.restricting.insert(lists.restricting.end(), non_integrity_groups.begin(),
                               non_integrity_groups.end());
      break;
    // USER_UNPROTECTED ends here with three empty lists, which MakeRestrictedToken takes as a
    // request for a plain duplicate.
    default:
      break;
  }
  return lists;
}

const char16_t* IntegrityLevelSid(int level) {
  switch (level) {
    case INTEGRITY_LEVEL_SYSTEM:
      return u"S-1-16-16384";
    case INTEGRITY_LEVEL_HIGH:
      return u"S-1-16-12288";
    case INTEGRITY_LEVEL_MEDIUM_PLUS:
      return u"S-1-16-8448";
    case INTEGRITY_LEVEL_MEDIUM:
      return u"S-1-16-8192";
    case INTEGRITY_LEVEL_LOW:
      return u"S-1-16-4096";
    case INTEGRITY_LEVEL_UNTRUSTED:
      return u"S-1-16-0";
    default:
      return nullptr;
  }
}

bool SetIntegrityLevel(HANDLE token, int level) {
  const char16_t* text = IntegrityLevelSid(level);
  // No text means that no level was asked for, so the token keeps the label it has and this counts
  // as success.
  if (text == nullptr) return true;
  ScopedLocal<void> sid;
  if (!ConvertStringSidToSidW(text, sid.out())) return false;
  TOKEN_MANDATORY_LABEL label = {};
  label.Label.Sid = sid.get();
  label.Label.Attributes = SE_GROUP_INTEGRITY;
  // The length covers the label structure and the SID it points to, not the structure alone.
  return SetTokenInformation(token, TokenIntegrityLevel, &label,
                             sizeof(label) + GetLengthSid(sid.get())) != FALSE;
}

// Closes whatever handle the slot held, so the variable behind `out` must start as null or as a
// handle the caller owns. It is called only once the new handle exists, so a failure leaves the
// old one in place.
void Replace(void** out, HANDLE handle) {
  if (*out != nullptr) CloseHandle(*out);
  *out = handle;
}

// Owns the handles of the process created suspended. Closing them does not end it, so a failure
// path has to terminate the process explicitly.
struct SuspendedProcess {
  ScopedHandle process;
  ScopedHandle thread;
  DWORD id = 0;
};

// Creates the process with its first thread still halted and fills `out` only with a process that
// exists. The caller must either resume or terminate it.
bool CreateSandboxedProcessSuspended(std::vector<char16_t>* command_line,
                                     const SandboxedLaunchSettings& settings,
                                     SuspendedProcess* out) {
  HANDLE raw = nullptr;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_ALL_ACCESS, &raw)) return false;
  ScopedHandle process_token(raw);

  void* primary_raw = nullptr;
  if (!MakeSandboxToken(process_token.get(), settings.primary_token_level, settings.integrity_level,
                        &primary_raw)) {
    return false;
  }
  ScopedHandle primary(primary_raw);
  void* impersonation_raw = nullptr;
  // Built from the launcher's token, not from the primary one above, so the two levels are
  // independent of each other; the integrity level is shared.
  if (!MakeSandboxToken(process_token.get(), settings.impersonation_token_level,
                        settings.integrity_level, &impersonation_raw)) {
    return false;
  }
  ScopedHandle impersonation_primary(impersonation_raw);

  raw = nullptr;
  // MakeSandboxToken yields a primary token, but SetThreadToken accepts only an impersonation
  // token, so it is converted here.
  if (!DuplicateToken(impersonation_primary.get(), SecurityImpersonation, &raw)) return false;
  ScopedHandle impersonation_dup(raw);
  raw = nullptr;
  // DuplicateToken returns a handle with query and impersonate rights only. This second handle to
  // the same token has full access, which changing its DACL below requires.
  if (!DuplicateHandle(GetCurrentProcess(), impersonation_dup.get(), GetCurrentProcess(), &raw,
                       TOKEN_ALL_ACCESS, FALSE, 0)) {
    return false;
  }
  ScopedHandle impersonation(raw);

  SECURITY_ATTRIBUTES security = {};
  const bool has_security = MakeObjectSecurityAttributes(kSecurityObjectServerProcess, &security);
  // Takes over the descriptor so that it is released on every way out. `security` keeps pointing
  // to it, so it has to live until the process has been created.
  ScopedLocal<void> descriptor;
  if (has_security) {
    *descriptor.out() = security.lpSecurityDescriptor;
    // The impersonation token gets the same DACL that the new process object receives below.
    if (!SetKernelObjectSecurity(impersonation.get(), DACL_SECURITY_INFORMATION,
                                 security.lpSecurityDescriptor)) {
      return false;
    }
  }

  DWORD flags = CREATE_SUSPENDED | settings.creation_flags;
  // If the launcher itself runs in a job, its child would join that job as well; this flag keeps
  // the child out of it. Creation fails when the launcher's job does not permit breaking away.
  if (settings.use_job) flags |= CREATE_BREAKAWAY_FROM_JOB;
  const char16_t* folder = settings.start_in_system_folder ? SystemUtil::GetSystemDir() : nullptr;
  STARTUPINFOW startup = {};
  startup.cb = sizeof(startup);
  PROCESS_INFORMATION info = {};
  if (!CreateProcessAsUserW(primary.get(), nullptr, command_line->data(),
                            has_security ? &security : nullptr, nullptr, FALSE, flags, nullptr,
                            folder, &startup, &info)) {
    return false;
  }
  out->process.reset(info.hProcess);
  out->thread.reset(info.hThread);
  out->id = info.dwProcessId;
  HANDLE thread = info.hThread;
  // The thread will start out impersonating this token. If it cannot be set, the process is ended
  // while still suspended, before any of its code has run.
  if (!SetThreadToken(&thread, impersonation.get())) {
    TerminateProcess(info.hProcess, 0);
    out->process.reset();
    out->thread.reset();
    return false;
  }
  return true;
}

}  // namespace

bool MakeRestrictedToken(void* token, int token_level, void** out) {
  if (token_level < USER_LOCKDOWN || token_level > USER_UNPROTECTED) {
    // Only the launcher's fixed settings come here.
    LOG(FATAL) << "Unknown token level: " << token_level;
    return false;
  }
  TokenLists lists = ComputeLists(token, token_level);
  HANDLE result = nullptr;
  // Nothing to take away, so the token is copied as it is. The caller still gets a separate token,
  // whose DACL and label can be changed without touching the source.
  if (lists.deny_only.empty() && lists.deleted_privileges.empty() && lists.restricting.empty()) {
    if (!DuplicateTokenEx(token, TOKEN_ALL_ACCESS, nullptr, SecurityIdentification, TokenPrimary,
                          &result)) {
      return false;
    }
  } else {
    std::vector<SID_AND_ATTRIBUTES> deny(lists.deny_only.size());
    // These entries only point into `lists`, which therefore must stay alive and unchanged until
    // CreateRestrictedToken returns.
    for (size_t i = 0; i < deny.size(); ++i) deny[i] = {lists.deny_only[i].get(), 0};
    std::vector<LUID_AND_ATTRIBUTES> privileges(lists.deleted_privileges.size());
    for (size_t i = 0; i < privileges.size(); ++i) {
      privileges[i] = {lists.deleted_privileges[i], 0};
    }
    std::vector<SID_AND_ATTRIBUTES> restricting(lists.restricting.size());
    for (size_t i = 0; i < restricting.size(); ++i) {
      restricting[i] = {lists.restricting[i].get(), 0};
    }
    // A list without entries is passed as a count of 0 with a null pointer.
    if (!CreateRestrictedToken(token, SANDBOX_INERT, static_cast<DWORD>(deny.size()),
                               deny.empty() ? nullptr : deny.data(),
                               static_cast<DWORD>(privileges.size()),
                               privileges.empty() ? nullptr : privileges.data(),
                               static_cast<DWORD>(restricting.size()),
                               restricting.empty() ? nullptr : restricting.data(), &result)) {
      return false;
    }
  }
  Replace(out, result);
  return true;
}

// Objects the process creates without a descriptor of their own take the token's default DACL. The
// new entry is what lets the restricted process open such objects again.
bool GrantSidInDefaultDacl(void* token, void* sid) {
  if (token == nullptr) return false;
  const std::vector<BYTE> current = ReadTokenInformation(token, TokenDefaultDacl);
  if (current.empty()) return false;
  PACL old_dacl = reinterpret_cast<const TOKEN_DEFAULT_DACL*>(current.data())->DefaultDacl;

  // The old entries followed by one that grants the SID everything, without inheritance.
  ACL_SIZE_INFORMATION old_size = {0, sizeof(ACL), 0};
  // Without an old DACL the new one starts from an empty list: just the ACL header and this
  // revision.
  BYTE revision = ACL_REVISION;
  if (old_dacl != nullptr) {
    if (!GetAclInformation(old_dacl, &old_size, sizeof(old_size), AclSizeInformation)) {
      return false;
    }
    revision = old_dacl->AclRevision;
  }
  // The structure's last DWORD is already the start of the SID, so it is subtracted. With an empty
  // ACL of 8 bytes and the 12-byte RESTRICTED SID this is 8 + 12 - 4 + 12 = 28 bytes.
  const DWORD size =
      old_size.AclBytesInUse + sizeof(ACCESS_ALLOWED_ACE) - sizeof(DWORD) + GetLengthSid(sid);
  // DWORD elements give the ACL the alignment it needs; the size is rounded up to whole elements,
  // so 28 bytes take 7.
  std::vector<DWORD> storage((size + sizeof(DWORD) - 1) / sizeof(DWORD));
  PACL dacl = reinterpret_cast<PACL>(storage.data());
  if (!InitializeAcl(dacl, size, revision)) return false;
  for (DWORD i = 0; i < old_size.AceCount; ++i) {
    void* ace = nullptr;
    // MAXDWORD appends each entry at the end, so the old order, which decides how access is
    // evaluated, is preserved.
    if (!GetAce(old_dacl, i, &ace) ||
        !AddAce(dacl, revision, MAXDWORD, ace, static_cast<ACE_HEADER*>(ace)->AceSize)) {
      return false;
    }
  }
  if (!AddAccessAllowedAce(dacl, revision, GENERIC_ALL, sid)) return false;
  TOKEN_DEFAULT_DACL value = {dacl};
  return SetTokenInformation(token, TokenDefaultDacl, &value, sizeof(value)) != FALSE;
}

// Derives the restricted token, then adjusts its default DACL and its label, and hands out a
// handle only when all of it has worked. `*out` is left alone on failure.
bool MakeSandboxToken(void* token, int token_level, int integrity_level, void** out) {
  void* restricted_raw = nullptr;
  if (!MakeRestrictedToken(token, token_level, &restricted_raw)) return false;
  ScopedHandle restricted(restricted_raw);

  Sid restricted_code = WellKnown(WinRestrictedCodeSid);
  if (!GrantSidInDefaultDacl(restricted.get(), restricted_code.get())) return false;
  Sid user;
  if (!TokenUserSid(restricted.get(), &user)) return false;
  // Reads back the DACL written by the first grant and extends it, so the token ends up with
  // entries for both RESTRICTED and the user.
  if (!GrantSidInDefaultDacl(restricted.get(), user.get())) return false;
  if (!SetIntegrityLevel(restricted.get(), integrity_level)) return false;

  HANDLE result = nullptr;
  // The wrapper closes its own handle on return, so the caller gets a second one to the same
  // token, opened with full access.
  if (!DuplicateHandle(GetCurrentProcess(), restricted.get(), GetCurrentProcess(), &result,
                       TOKEN_ALL_ACCESS, FALSE, 0)) {
    return false;
  }
  Replace(out, result);
  return true;
}

bool LaunchInSandbox(const std::string& path, const std::string& argument,
                     const SandboxedLaunchSettings& settings, uint32_t* process_id) {
  const std::u16string line = Process::QuotedCommandLine(path, argument);
  // CreateProcessAsUserW may write into the command line.
  std::vector<char16_t> command_line(line.begin(), line.end());
  command_line.push_back(u'\0');

  // A job call that fails without an error code is let through.
  auto failed = [](BOOL ok) { return !ok && GetLastError() != 0; };
  ScopedHandle job;
  if (settings.use_job) {
    job.reset(CreateJobObjectW(nullptr, nullptr));
    if (job.get() == nullptr) return false;
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits = {};
    limits.BasicLimitInformation.ActiveProcessLimit = 1;
    // No kill-on-close limit is set, so the process outlives the job handle, which is closed when
    // this function returns; the limits go on applying to it.
    limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_ACTIVE_PROCESS |
                                              JOB_OBJECT_LIMIT_DIE_ON_UNHANDLED_EXCEPTION |
                                              JOB_OBJECT_LIMIT_BREAKAWAY_OK;
    if (failed(SetInformationJobObject(job.get(), JobObjectExtendedLimitInformation, &limits,
                                       sizeof(limits)))) {
      return false;
    }
    if (!settings.allow_ui) {
      JOBOBJECT_BASIC_UI_RESTRICTIONS ui = {};
      ui.UIRestrictionsClass = 0xFF;  // all eight classes
      if (failed(
              SetInformationJobObject(job.get(), JobObjectBasicUIRestrictions, &ui, sizeof(ui)))) {
        return false;
      }
    }
  }

  SuspendedProcess process;
  if (!CreateSandboxedProcessSuspended(&command_line, settings, &process)) return false;
  // Joined while the process is still suspended, so that it cannot run or start a child outside
  // the job. If that fails, it is terminated rather than left halted.
  if (job.get() != nullptr && failed(AssignProcessToJobObject(job.get(), process.process.get()))) {
    TerminateProcess(process.process.get(), 0);
    return false;
  }
  ResumeThread(process.thread.get());
  // The caller may pass null when it does not need the id.
  if (process_id != nullptr) *process_id = process.id;
  return true;
}

}  // namespace sorq::WinSandbox
