/*
 * Assembles an SDDL string from small ACE formatters and a switch over the object kind. The DACL
 * and SACL texts grow separately and are joined behind the owner and group at the end. No system
 * call is made: both SIDs and the Windows version come from the caller.
 */
#include "ime/base/security_descriptor.h"

namespace sorq::WinSandbox {
namespace {

// The flags and the two GUID fields stay empty, so Allow(u"GA", u"SY") gives "(A;;GA;;;SY)".
std::u16string Ace(const char16_t* type, const std::u16string& access, const std::u16string& sid) {
  return u"(" + std::u16string(type) + u";;" + access + u";;;" + sid + u")";
}
std::u16string Allow(const std::u16string& access, const std::u16string& sid) {
  return Ace(u"A", access, sid);
}
std::u16string Deny(const std::u16string& access, const std::u16string& sid) {
  return Ace(u"D", access, sid);
}
std::u16string Label(const std::u16string& access, const std::u16string& sid) {
  return Ace(u"ML", access, sid);
}

}  // namespace

std::u16string BuildSddl(SecurityObjectKind kind, const std::u16string& user_sid,
                         const std::u16string& group_sid, bool windows8_or_later) {
  std::u16string dacl;
  std::u16string sacl;
  // Events and mutexes may be used by packaged and restricted processes; the server
  // process may only be queried by them.
  const auto shared_with_sandboxes = [&](const std::u16string& access) {
    // The OW entry with empty rights takes away the READ_CONTROL and WRITE_DAC that an owner
    // otherwise holds implicitly.
    dacl += Allow(u"", u"OW") + Allow(u"GA", u"SY") + Allow(u"GA", u"BA");
    if (windows8_or_later) dacl += Allow(access, u"AC");
    dacl += Allow(u"GA", user_sid) + Allow(access, u"RC");
  };
  switch (kind) {
    case 1:
    case 2:
      // ACEs are checked in order, so the denial for network logons must stand before the entries
      // that allow.
      dacl += Allow(u"", u"OW") + Deny(u"GA", u"NU") + Allow(u"GA", u"SY") + Allow(u"GA", u"BA");
      if (windows8_or_later) dacl += Allow(u"GA", u"AC");
      dacl += Allow(u"GA", user_sid);
      if (kind == 2) dacl += Allow(u"GA", u"RC");
      // The low label lets low-integrity processes write to the object; an unlabelled one counts
      // as medium.
      sacl = Label(u"NX", u"LW");
      break;
    case 3:
    case 4:
      shared_with_sandboxes(u"GX");
      sacl = Label(u"NX", u"LW");
      break;
    case 5:
      shared_with_sandboxes(u"GR");
      sacl = Label(u"NWNX", u"LW");
      break;
    case 6:
      shared_with_sandboxes(u"0x1000");  // query-limited information
      break;
    default:
      dacl = Allow(u"", u"OW") + Allow(u"GA", u"SY") + Allow(u"GA", u"BA") + Allow(u"GA", user_sid);
  }
  std::u16string sddl = u"O:" + user_sid + u"G:" + group_sid;
  if (!dacl.empty()) sddl += u"D:" + dacl;
  if (!sacl.empty()) sddl += u"S:" + sacl;
  return sddl;
}

}  // namespace sorq::WinSandbox
