/*
 * Decides whether the current process may use the converter, by looking first at the process and
 * then at the calling thread. GetRunLevel rules out services, then elevated processes if the
 * policy forbids them, and last a thread impersonating a service account. Because the thread token
 * counts, the answer can differ between threads and change when impersonation starts or ends, so
 * nothing is cached.
 */
#include "ime/base/run_level.h"

#include "ime/base/win_util.h"
#include "ime/base/win_util_p.h"
#include "platform/win32.h"

namespace sorq {
namespace {

using detail::ScopedHandle;

constexpr char16_t kPolicyKey[] = u"Software\\Policies\\Pavoke Project\\Pavoke\\Preferences";
constexpr char16_t kElevatedProcessDisabled[] = u"elevated_process_disabled";

// The policy counts as set only for a DWORD above 0; a missing key or value, or a value of another
// type, leaves it off.
bool ElevatedProcessDisabled() {
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, kPolicyKey, 0, KEY_READ, &key) != ERROR_SUCCESS) {
    return false;
  }
  DWORD value = 0;
  DWORD type = 0;
  DWORD size = sizeof(value);
  const LSTATUS result = RegQueryValueExW(key, kElevatedProcessDisabled, nullptr, &type,
                                          reinterpret_cast<BYTE*>(&value), &size);
  RegCloseKey(key);
  return result == ERROR_SUCCESS && type == REG_DWORD && size == sizeof(value) && value > 0;
}

}  // namespace

bool RunLevel::IsElevatedToken(void* token) {
  TOKEN_ELEVATION_TYPE type = TokenElevationTypeDefault;
  DWORD size = 0;
  if (!GetTokenInformation(token, TokenElevationType, &type, sizeof(type), &size)) return true;
  // Full is the elevated half of a split administrator token. A token without such a split has the
  // default type and is not counted as elevated here.
  if (type != TokenElevationTypeFull) return false;
  // TOKEN_MANDATORY_LABEL followed by its SID.
  alignas(TOKEN_MANDATORY_LABEL) BYTE buffer[84];
  // The buffer holds the 16-byte label of a 64-bit build plus the longest SID, 68 bytes: 84 in
  // all.
  if (!GetTokenInformation(token, TokenIntegrityLevel, buffer, sizeof(buffer), &size)) {
    return true;
  }
  PSID sid = reinterpret_cast<TOKEN_MANDATORY_LABEL*>(buffer)->Label.Sid;
  if (!IsValidSid(sid) || *GetSidSubAuthorityCount(sid) == 0) return true;
  // The first sub-authority of an integrity SID is the level itself: high, 12288, is above medium,
  // 8192, while medium itself is not.
  return *GetSidSubAuthority(sid, 0) > SECURITY_MANDATORY_MEDIUM_RID;
}

int RunLevel::GetRunLevel() {
  bool is_service = false;
  if (!WinUtil::IsServiceProcess(&is_service) || is_service) return DENY;

  HANDLE raw = nullptr;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY | TOKEN_QUERY_SOURCE, &raw)) return DENY;
  ScopedHandle process_token(raw);
  if (ElevatedProcessDisabled() && IsElevatedToken(process_token.get())) return DENY;

  raw = nullptr;
  // TRUE opens the token with the rights of the process, not of the impersonated account, which
  // might lack access. ERROR_NO_TOKEN is the ordinary case of a thread that impersonates nobody.
  if (!OpenThreadToken(GetCurrentThread(), TOKEN_QUERY, TRUE, &raw)) {
    return GetLastError() == ERROR_NO_TOKEN ? NORMAL : DENY;
  }
  ScopedHandle thread_token(raw);
  TOKEN_STATISTICS stats = {};
  DWORD size = 0;
  if (!GetTokenInformation(thread_token.get(), TokenStatistics, &stats, sizeof(stats), &size)) {
    return DENY;
  }
  // Impersonating local system, local service or network service.
  const LUID id = stats.AuthenticationId;
  if (id.HighPart == 0 && (id.LowPart == 999 || id.LowPart == 997 || id.LowPart == 996)) {
    return DENY;
  }
  return NORMAL;
}

}  // namespace sorq
