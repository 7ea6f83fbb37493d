// Security descriptors of the kernel objects shared with the input method's other processes,
// built as SDDL text from a fixed table per kind of object.
#pragma once

#include <string>

struct _SECURITY_ATTRIBUTES;

namespace sorq {

// Selects a row of the table; 3, 4 and 6 are the kinds in use. Values outside 1..6 get the
// plain owner-only descriptor of kind 0.
using SecurityObjectKind = int;
inline constexpr SecurityObjectKind kSecurityObjectEvent = 3;
inline constexpr SecurityObjectKind kSecurityObjectMutex = 4;
inline constexpr SecurityObjectKind kSecurityObjectServerProcess = 6;

// A namespace rather than a class: the sandboxed launch adds its own operations to it.
namespace WinSandbox {

// "O:<user>G:<group>D:<DACL>S:<SACL>", each list only when it is not empty. The ACEs for all
// application packages (AC) are added only on Windows 8 or later.
std::u16string BuildSddl(SecurityObjectKind kind, const std::u16string& user_sid,
                         const std::u16string& group_sid, bool windows8_or_later);

#ifdef PAVOKE_WINELIB
// The SID texts of the user and primary group of the calling thread's effective token (its
// impersonation token, else the process token). False, with both cleared, on failure.
bool GetEffectiveTokenSids(std::u16string* user_sid, std::u16string* group_sid);

// Fills `attributes` (length 24, not inheritable) with the converted descriptor for `kind`;
// the caller frees attributes->lpSecurityDescriptor with LocalFree. False, leaving
// `attributes` untouched, on failure.
bool MakeObjectSecurityAttributes(SecurityObjectKind kind, _SECURITY_ATTRIBUTES* attributes);
#endif

}  // namespace WinSandbox
}  // namespace sorq
