/*
 * Checks the readers and writers of one application's registry key under HKEY_CURRENT_USER. The
 * fixture derives an application name from the test's name, and tests either plant raw values with
 * the Win32 calls and read them through the code under test, or write a policy and look at the
 * values left behind. Internal mode is shared by the whole process and stays on once set, so tests
 * that need it off must run before the last one here.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "reporter/common/registry_values_win.h"  // after gtest: the Windows headers define StrDup

#include "platform/win32.h"

namespace pavoke::reporter {
namespace {

using ::testing::ElementsAre;

// The pointer lives only as long as the string. A temporary passed inside a call's arguments lasts
// until that call returns, so don't store the result of such a use.
const WCHAR* W(const std::u16string& s) { return reinterpret_cast<const WCHAR*>(s.c_str()); }

// Each test has its own application, so its key is its own.
class RegistryTest : public ::testing::Test {
 protected:
  // Dropping the key first clears what a run that never reached TearDown may have left.
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    for (const char* p = info->name(); *p; ++p) app_ += static_cast<char16_t>(*p);
    app_ = u"PavokeRegTest." + app_;
    Drop();
  }
  void TearDown() override { Drop(); }
  void Drop() { RegDeleteTreeW(HKEY_CURRENT_USER, W(GetBugReportRegKey(app_.c_str()))); }

  // Creates the key when it is missing, so a helper that uses it also brings the key into being.
  // The caller closes the handle.
  HKEY Open() {
    HKEY h = nullptr;
    RegCreateKeyExW(HKEY_CURRENT_USER, W(GetBugReportRegKey(app_.c_str())), 0, nullptr, 0,
                    KEY_ALL_ACCESS, nullptr, &h, nullptr);
    return h;
  }
  void SetDword(const char16_t* name, DWORD value) {
    HKEY h = Open();
    RegSetValueExW(h, W(name), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), 4);
    RegCloseKey(h);
  }
  void SetText(const char16_t* name, const std::u16string& value) {
    HKEY h = Open();
    // The size is in bytes and counts the terminator: "2" is (1 + 1) * 2 = 4 bytes.
    RegSetValueExW(h, W(name), 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                   static_cast<DWORD>((value.size() + 1) * 2));
    RegCloseKey(h);
  }
  // Opens without creating; going through Open() would make the answer always true.
  bool KeyExists() {
    HKEY h = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, W(GetBugReportRegKey(app_.c_str())), 0, KEY_READ, &h) !=
        ERROR_SUCCESS) {
      return false;
    }
    RegCloseKey(h);
    return true;
  }
  // Creates the key as a side effect, so check KeyExists() before this where absence matters.
  bool HasValue(const char16_t* name) {
    HKEY h = Open();
    const bool found =
        RegQueryValueExW(h, W(name), nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS;
    RegCloseKey(h);
    return found;
  }

  std::u16string app_;
};

constexpr const char16_t* kHash = u"0123456789ABCDEF0123456789ABCDEF";

TEST_F(RegistryTest, FullDumpPolicyFollowsTheRuleAndTheHash) {
  // With internal mode on, the first check below would get true for a missing key.
  ASSERT_EQ(IsInterMode(), 0u);
  EXPECT_FALSE(ReadFullDumpPolicy(kHash, app_.c_str()));  // no key
  struct Case {
    bool dword;
    DWORD value;
    const char16_t* hash;  // null: no "HASH"
    const char16_t* asked;
    bool want;
  } cases[] = {
      {true, 1, kHash, kHash, true},
      {true, 1, kHash, u"FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF", false},
      {true, 1, u"0123456789abcdef0123456789abcdef", kHash, false},  // exact case
      {true, 1, nullptr, kHash, false},
      {true, 2, u"FFFF", kHash, true},
      {true, 2, nullptr, kHash, true},
      {true, 0, kHash, kHash, false},
      {true, 3, kHash, kHash, false},
      {false, 2, kHash, kHash, false},  // "FullDump" stored as a string: no rule
  };
  for (const Case& c : cases) {
    // Without this, the "HASH" of one row would still be there for a following row that wants
    // none.
    Drop();
    if (c.dword) {
      SetDword(u"FullDump", c.value);
    } else {
      SetText(u"FullDump", u"2");
    }
    if (c.hash != nullptr) SetText(u"HASH", c.hash);
    EXPECT_EQ(ReadFullDumpPolicy(c.asked, app_.c_str()), c.want)
        << c.value << (c.dword ? " dword" : " string");
  }
}

TEST_F(RegistryTest, WritingNoRuleOnAMissingKeyCreatesNothing) {
  // Rule 0 on a missing key succeeds with nothing to do.
  EXPECT_TRUE(WriteFullDumpPolicy(0, kHash, app_.c_str()));
  EXPECT_FALSE(KeyExists());
}

// The writes build on each other with no Drop() between them: rule 2 must remove the hash rule 1
// stored, and rule 0 the one rule 3 stored.
TEST_F(RegistryTest, WrittenRulesKeepTheHashOnlyForRulesThatUseIt) {
  ASSERT_TRUE(WriteFullDumpPolicy(1, kHash, app_.c_str()));
  EXPECT_TRUE(HasValue(u"HASH"));
  EXPECT_TRUE(ReadFullDumpPolicy(kHash, app_.c_str()));
  EXPECT_FALSE(ReadFullDumpPolicy(u"FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF", app_.c_str()));

  ASSERT_TRUE(WriteFullDumpPolicy(2, kHash, app_.c_str()));
  EXPECT_FALSE(HasValue(u"HASH"));
  EXPECT_TRUE(ReadFullDumpPolicy(u"anything", app_.c_str()));

  ASSERT_TRUE(WriteFullDumpPolicy(3, kHash, app_.c_str()));
  EXPECT_TRUE(HasValue(u"HASH"));
  ASSERT_TRUE(WriteFullDumpPolicy(0, kHash, app_.c_str()));
  EXPECT_FALSE(HasValue(u"HASH"));
  EXPECT_FALSE(ReadFullDumpPolicy(kHash, app_.c_str()));
}

TEST_F(RegistryTest, ExtraReportFilesKeepAnEmptyLastEntry) {
  // The old entry must be gone after the successful read below.
  std::vector<std::u16string> list{u"stale"};
  EXPECT_FALSE(ReadExtRptFiles(list, app_.c_str()));  // no key
  EXPECT_FALSE(ReadExtRptFiles(list, nullptr));
  SetText(u"ExtRptFile", u"C:\\a.log;C:\\b.log;");
  ASSERT_TRUE(ReadExtRptFiles(list, app_.c_str()));
  EXPECT_THAT(list, ElementsAre(u"C:\\a.log", u"C:\\b.log", u""));
  // 400 units and the terminator take 802 bytes.
  SetText(u"ExtRptFile", std::u16string(400, u'x'));  // longer than the 780-byte buffer
  EXPECT_FALSE(ReadExtRptFiles(list, app_.c_str()));
}

TEST_F(RegistryTest, InstallDirsAndExcludedNames) {
  std::vector<std::u16string> install;
  std::vector<std::u16string> excluded;
  EXPECT_FALSE(ReadInstallDirs(install, excluded, app_.c_str()));
  SetText(u"ExcDir", u"cache;Temp");
  // Excluded names alone are not enough for success.
  EXPECT_FALSE(ReadInstallDirs(install, excluded, app_.c_str()));  // no "InstallDir"
  SetText(u"InstallDir", u"C:\\Pavoke;D:\\Data\\");
  ASSERT_TRUE(ReadInstallDirs(install, excluded, app_.c_str()));
  EXPECT_THAT(install, ElementsAre(u"C:\\Pavoke", u"D:\\Data\\"));
  EXPECT_THAT(excluded, ElementsAre(u"cache", u"Temp"));
}

TEST_F(RegistryTest, InternalModeTurnsOnOnlyForTheDwordOne) {
  SetText(u"bUseInterMod", u"1");
  ReadUseInterMod(app_.c_str());
  EXPECT_EQ(IsInterMode(), 0u);
  SetDword(u"bUseInterMod", 2);
  ReadUseInterMod(app_.c_str());
  EXPECT_EQ(IsInterMode(), 0u);
  SetDword(u"bUseInterMod", 1);
  ReadUseInterMod(app_.c_str());
  EXPECT_EQ(IsInterMode(), 1u);
  SetDword(u"bUseInterMod", 0);
  ReadUseInterMod(app_.c_str());
  EXPECT_EQ(IsInterMode(), 1u);  // kept for the process

  // Internal mode wants a full dump unless a rule says so; no key at all is no rule.
  SetDword(u"FullDump", 1);
  SetText(u"HASH", kHash);
  // The hash doesn't match, so rule 1 grants nothing here; the true comes from internal mode.
  EXPECT_TRUE(ReadFullDumpPolicy(u"FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF", app_.c_str()));
  Drop();
  EXPECT_TRUE(ReadFullDumpPolicy(kHash, app_.c_str()));
}

}  // namespace
}  // namespace pavoke::reporter
