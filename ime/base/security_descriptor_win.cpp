/*
 * Supplies BuildSddl with the caller's identity and turns its text into a binary descriptor. The
 * effective token is opened first, its user and primary group SIDs are read as text, and the
 * system converts the SDDL built from them. A failure at one of these steps ends the chain before
 * the caller's attributes are written.
 */
#include <string>

#include "ime/base/logging.h"
#include "ime/base/security_descriptor.h"
#include "ime/base/system_util.h"
#include "ime/base/win_util_p.h"
#include "platform/win32.h"

namespace sorq::WinSandbox {
namespace {

using detail::ScopedHandle;

// The process token is used only after ERROR_NO_TOKEN, which means that the thread is not
// impersonating. Another error ends the call, so an impersonating thread is not described by the
// process's identity by mistake.
bool OpenEffectiveToken(ScopedHandle* token) {
  HANDLE raw = nullptr;
  // TRUE makes the access check use the process's security context; the impersonated user may lack
  // the right to open the token.
  if (OpenThreadToken(GetCurrentThread(), TOKEN_QUERY, TRUE, &raw)) {
    token->reset(raw);
    return true;
  }
  if (GetLastError() != ERROR_NO_TOKEN) return false;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &raw)) return false;
  token->reset(raw);
  return true;
}

// The SID of `info_class` (TokenUser or TokenPrimaryGroup) as text.
bool GetTokenSidString(HANDLE token, TOKEN_INFORMATION_CLASS info_class, std::u16string* out) {
  DWORD size = 0;
  // The call without a buffer has to fail with ERROR_INSUFFICIENT_BUFFER, which is how the needed
  // size is learned.
  if (GetTokenInformation(token, info_class, nullptr, 0, &size) ||
      GetLastError() != ERROR_INSUFFICIENT_BUFFER) {
    return false;
  }
  detail::ScopedLocal<void> buffer;
  *buffer.out() = LocalAlloc(LPTR, size);
  if (buffer.get() == nullptr) return false;
  if (!GetTokenInformation(token, info_class, buffer.get(), size, &size)) return false;
  // The SID lies inside the buffer, which must therefore live until the conversion below is done.
  PSID sid = info_class == TokenUser
                 ? static_cast<TOKEN_USER*>(buffer.get())->User.Sid
                 : static_cast<TOKEN_PRIMARY_GROUP*>(buffer.get())->PrimaryGroup;
  detail::ScopedLocal<char16_t> text;
  if (!ConvertSidToStringSidW(sid, reinterpret_cast<LPWSTR*>(text.out()))) return false;
  out->assign(text.get());
  return true;
}

}  // namespace

bool GetEffectiveTokenSids(std::u16string* user_sid, std::u16string* group_sid) {
  user_sid->clear();
  group_sid->clear();
  ScopedHandle token;
  if (!OpenEffectiveToken(&token)) {
    LOG(ERROR) << "OpenEffectiveToken failed " << GetLastError();
    return false;
  }
  if (!GetTokenSidString(token.get(), TokenUser, user_sid)) {
    LOG(ERROR) << "GetTokenUserSidStringW failed " << GetLastError();
    user_sid->clear();
    return false;
  }
  if (!GetTokenSidString(token.get(), TokenPrimaryGroup, group_sid)) {
    LOG(ERROR) << "GetTokenPrimaryGroupSidStringW failed " << GetLastError();
    user_sid->clear();
    group_sid->clear();
    return false;
  }
  return true;
}

bool MakeObjectSecurityAttributes(SecurityObjectKind kind, _SECURITY_ATTRIBUTES* attributes) {
  if (attributes == nullptr) return false;
  std::u16string user_sid, group_sid;
  if (!GetEffectiveTokenSids(&user_sid, &group_sid)) return false;
  const std::u16string sddl = BuildSddl(kind, user_sid, group_sid, SystemUtil::IsWindows8OrLater());
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl.c_str(), SDDL_REVISION_1,
                                                            &descriptor, nullptr)) {
    // Read before LocalFree, which may change the last error.
    const DWORD error = GetLastError();
    if (descriptor != nullptr) LocalFree(descriptor);
    LOG(ERROR) << "ConvertStringSecurityDescriptorToSecurityDescriptorW failed: " << error;
    return false;
  }
  attributes->nLength = sizeof(SECURITY_ATTRIBUTES);  // 24
  attributes->lpSecurityDescriptor = descriptor;
  attributes->bInheritHandle = FALSE;
  return true;
}

}  // namespace sorq::WinSandbox
