/*
 * Compares the security descriptor text built for each object kind with the full expected string.
 * The text is put together from the kind, a user SID, a group SID and a Windows 8 switch, so both
 * system variants can be checked on any machine.
 */
#include "ime/base/security_descriptor.h"

#include <gtest/gtest.h>

namespace sorq::WinSandbox {
namespace {

// Cutting each unit to one byte is lossless here because the text is plain ASCII.
std::string Narrow(const std::u16string& s) { return std::string(s.begin(), s.end()); }

TEST(WinSandbox, BuildSddlForEveryKind) {
  const std::string head = "O:S-1-5-21-9G:S-1-5-21-513";
  // The OW entry grants nothing; its presence takes away the rights an owner otherwise has
  // implicitly.
  const std::string owner = "(A;;;;;OW)(A;;GA;;;SY)(A;;GA;;;BA)";
  const std::string user = "(A;;GA;;;S-1-5-21-9)";
  // The AC entry appears just with `win8` set, since older systems do not know that SID. The NU
  // denial stands before the grants because entries are evaluated in order. Kinds 7 and -1 get the
  // same text as kind 0.
  struct Case {
    int kind;
    bool win8;
    std::string sddl;
  } cases[] = {
      {0, true, head + "D:" + owner + user},
      {1, true,
       head + "D:(A;;;;;OW)(D;;GA;;;NU)(A;;GA;;;SY)(A;;GA;;;BA)(A;;GA;;;AC)" + user +
           "S:(ML;;NX;;;LW)"},
      {1, false,
       head + "D:(A;;;;;OW)(D;;GA;;;NU)(A;;GA;;;SY)(A;;GA;;;BA)" + user + "S:(ML;;NX;;;LW)"},
      {2, true,
       head + "D:(A;;;;;OW)(D;;GA;;;NU)(A;;GA;;;SY)(A;;GA;;;BA)(A;;GA;;;AC)" + user +
           "(A;;GA;;;RC)S:(ML;;NX;;;LW)"},
      {2, false,
       head + "D:(A;;;;;OW)(D;;GA;;;NU)(A;;GA;;;SY)(A;;GA;;;BA)" + user +
           "(A;;GA;;;RC)S:(ML;;NX;;;LW)"},
      {3, true, head + "D:" + owner + "(A;;GX;;;AC)" + user + "(A;;GX;;;RC)S:(ML;;NX;;;LW)"},
      {3, false, head + "D:" + owner + user + "(A;;GX;;;RC)S:(ML;;NX;;;LW)"},
      {4, true, head + "D:" + owner + "(A;;GX;;;AC)" + user + "(A;;GX;;;RC)S:(ML;;NX;;;LW)"},
      {4, false, head + "D:" + owner + user + "(A;;GX;;;RC)S:(ML;;NX;;;LW)"},
      {5, true, head + "D:" + owner + "(A;;GR;;;AC)" + user + "(A;;GR;;;RC)S:(ML;;NWNX;;;LW)"},
      {5, false, head + "D:" + owner + user + "(A;;GR;;;RC)S:(ML;;NWNX;;;LW)"},
      {6, true, head + "D:" + owner + "(A;;0x1000;;;AC)" + user + "(A;;0x1000;;;RC)"},
      {6, false, head + "D:" + owner + user + "(A;;0x1000;;;RC)"},
      {7, true, head + "D:" + owner + user},
      {-1, true, head + "D:" + owner + user},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Narrow(BuildSddl(c.kind, u"S-1-5-21-9", u"S-1-5-21-513", c.win8)), c.sddl)
        << "kind " << c.kind << (c.win8 ? " on Windows 8" : " before Windows 8");
  }
}

// The placeholders U and G show that both SIDs are inserted as given.
TEST(WinSandbox, MutexDescriptorAsPublished) {
  EXPECT_EQ(BuildSddl(kSecurityObjectMutex, u"U", u"G", true),
            u"O:UG:GD:(A;;;;;OW)(A;;GA;;;SY)(A;;GA;;;BA)(A;;GX;;;AC)(A;;GA;;;U)(A;;GX;;;RC)"
            u"S:(ML;;NX;;;LW)");
}

}  // namespace
}  // namespace sorq::WinSandbox
