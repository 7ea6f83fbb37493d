/*
 * Checks on strings alone how an entry name is joined to its folder. Each name is tried with the
 * folder written with and without a trailing backslash, and both must give the same path.
 */
#include <gtest/gtest.h>

#include <string>

#include "app/zip/zip_utils.h"

namespace pavoke::app {
namespace {

// Two dots are refused only in a piece made of nothing but dots and blanks: "..c" passes, "... "
// does not.
TEST(ZipEntryTarget, JoinsInsideTheFolderAndRefusesEveryWayOut) {
  const struct {
    // Holds its own length, as one name has a null after its first character and ten units in all.
    std::u16string name;
    const char16_t* target;  // null: refused
  } cases[] = {
      {u"a.txt", u"C:\\d\\v1\\a.txt"},
      {u"a/b/c.txt", u"C:\\d\\v1\\a\\b\\c.txt"},
      {u"a\\b/", u"C:\\d\\v1\\a\\b\\"},
      {u"a..b/..c", u"C:\\d\\v1\\a..b\\..c"},
      {u"./a", u"C:\\d\\v1\\.\\a"},
      {u"../x", nullptr},
      {u"..\\x", nullptr},
      {u"sub/../../x", nullptr},
      {u"sub\\..\\..\\x", nullptr},
      {u"a/ ../x", nullptr},
      {u"a/... /x", nullptr},
      {u"..", nullptr},
      {u"/abs.txt", nullptr},
      {u"\\abs.txt", nullptr},
      {u"\\\\host\\share\\x", nullptr},
      {u"C:\\x.txt", nullptr},
      {u"C:x.txt", nullptr},
      {u"c:/x.txt", nullptr},
      {u"a.txt:hidden", nullptr},
      {std::u16string(u"a\0/../../x", 10), nullptr},
      {u"", nullptr},
  };
  for (const char16_t* folder : {u"C:\\d\\v1", u"C:\\d\\v1\\"}) {
    for (const auto& c : cases) {
      // Filled beforehand to show that a refusal leaves the target as it was.
      ime::WideString target(u"unchanged");
      const bool ok = ZipEntryTarget(ime::WideString(folder), c.name, &target);
      const std::string name = ime::WideString(c.name.c_str()).ToUtf8();
      EXPECT_EQ(ok, c.target != nullptr) << name;
      EXPECT_EQ(target.ToStdWString(), c.target ? c.target : u"unchanged") << name;
    }
  }
}

// The entry name is harmless here, so the refusal can come only from the folder.
TEST(ZipEntryTarget, FolderThatClimbsIsRefused) {
  ime::WideString target;
  EXPECT_FALSE(ZipEntryTarget(ime::WideString(u"C:\\d\\..\\v1"), u"a.txt", &target));
}

}  // namespace
}  // namespace pavoke::app
