/*
 * Runs the template filler on whole strings and compares what comes out. One object gets three
 * values and then fills every case in turn, so text left over from an earlier Fill would show up
 * in a later one. A second test covers null arguments and repeated names in SetValue.
 */
#include "reporter/analysis/text_template.h"

#include <gtest/gtest.h>

namespace pavoke::reporter {
namespace {

TEST(TextTemplate, FillsByTheStateTable) {
  struct Case {
    const char16_t* text;
    const char16_t* want;
  } cases[] = {
      {u"Hello $AppCallName$!", u"Hello Pavoke!"},
      {u"a$Unset$b", u"ab"},
      {u"cost $$5", u"cost $5"},
      {u"one$12<two$>three", u"onetwothree"},
      {u"before$ after", u"before"},
      {u"keep $AppCallName", u"keep "},
      {u"x$12a rest", u"x"},
      {u"x$_a.b9$y", u"x[dotted]y"},
      {u"end$", u"end"},
      {u"mark$3", u"mark"},
      {u"bad$>ok$-no", u"badok"},
      {u"$CrashSignature$", u"ABC"},
      {u"case $appcallname$.", u"case ."},
      {u"wide $\u00e9t\u00e9$ text", u"wide "},  // names are ASCII
  };
  TextTemplate t;
  ASSERT_TRUE(t.SetValue(u"AppCallName", u"Pavoke"));
  ASSERT_TRUE(t.SetValue(u"_a.b9", u"[dotted]"));
  ASSERT_TRUE(t.SetValue(u"CrashSignature", u"ABC"));
  for (const Case& c : cases) {
    // A failure prints the input's length as a hint to which case it was.
    EXPECT_EQ(t.Fill(c.text), c.want) << std::u16string(c.text).size();
    EXPECT_EQ(t.result(), c.want);
  }
}

TEST(TextTemplate, SetValueRefusesNullNameAndEmptiesNullValue) {
  TextTemplate t;
  EXPECT_FALSE(t.SetValue(nullptr, u"x"));
  ASSERT_TRUE(t.SetValue(u"N", u"first"));
  ASSERT_TRUE(t.SetValue(u"N", u"second"));
  EXPECT_EQ(t.Fill(u"[$N$]"), u"[second]");
  // Null is accepted as a value and replaces "second", leaving nothing between the brackets.
  ASSERT_TRUE(t.SetValue(u"N", nullptr));
  EXPECT_EQ(t.Fill(u"[$N$]"), u"[]");
}

}  // namespace
}  // namespace pavoke::reporter
