/*
 * Checks three parts of a layout build without making a control: the stack of files under
 * construction, the reader of include counts and the decoder of window attributes. The stack tests
 * use a stack of their own. The window test changes the shared DPI object and puts it back to 96
 * at its end.
 */
#include <gtest/gtest.h>

#include <string>

#include "ui/UiLib/Core/base/dpi.h"
#include "ui/UiLib/Core/layout/layout_builder_document.h"

namespace UiLib {
namespace {

TEST(LayoutBuildStack, RefusesAFileOnTheStackUnderAnySpellingAndMarksTheBuildFailed) {
  LayoutBuildStack stack;
  ASSERT_TRUE(stack.Enter(CUiString(u"Skin/Main.xml")));
  ASSERT_TRUE(stack.Enter(CUiString(u"skin/part.xml")));
  EXPECT_FALSE(stack.HasFailed());
  // Case is folded and a backslash counts as a slash, so this is the first entry again. The
  // refusal pushes nothing, so two Leave calls still empty the stack.
  EXPECT_FALSE(stack.Enter(CUiString(u"SKIN\\main.XML")));
  EXPECT_TRUE(stack.HasFailed());
  EXPECT_EQ(stack.GetDepth(), 2);
  // Failed until the outermost build leaves.
  stack.Leave();
  EXPECT_TRUE(stack.HasFailed());
  stack.Leave();
  EXPECT_FALSE(stack.HasFailed());
  EXPECT_TRUE(stack.Enter(CUiString(u"skin/main.xml")));
}

TEST(LayoutBuildStack, HoldsAtMostThirtyTwoFiles) {
  LayoutBuildStack stack;
  for (int i = 0; i < LayoutBuildStack::kMaxDepth; ++i) {
    ASSERT_TRUE(stack.Enter(CUiString(std::u16string(1, static_cast<char16_t>(u'a' + i)).c_str())))
        << i;
  }
  EXPECT_FALSE(stack.HasFailed());
  EXPECT_FALSE(stack.Enter(CUiString(u"one more")));
  EXPECT_TRUE(stack.HasFailed());
  EXPECT_EQ(stack.GetDepth(), LayoutBuildStack::kMaxDepth);
}

TEST(LayoutBuilderDocument, IncludeCountIsDecimalAndCapped) {
  struct Case {
    const char16_t* text;
    int count;
  } const cases[] = {{u"3", 3},       {u" 7x", 7},     {u"", 0},
                     {u"abc", 0},     {u"-2", 0},      {u"999", 999},
                     {u"1000", 1000}, {u"1001", 1000}, {u"99999999999", 1000},
                     {nullptr, 0}};
  // Leading blanks are skipped and reading stops at the first non-digit. The last number exceeds
  // 32 bits and must cap rather than wrap.
  for (const Case& c : cases) {
    EXPECT_EQ(ParseIncludeCount(c.text), c.count) << CUiString(c.text).ToUtf8();
  }
}

TEST(LayoutBuilderDocument, WindowLengthsReadAsManyValuesAsThereAre) {
  // Horizontal values double and vertical ones stay: caption 1,2,3,4,5 gives 2,2,6,4 and the fifth
  // is dropped. A px value is not scaled.
  CDPI::GetInstance()->InitWithScreenDpi(192, 96);
  struct Case {
    const char16_t* name;
    const char16_t* value;
    int32_t numbers[4];
  } const cases[] = {
      {u"size", u"10,20", {20, 20, 0, 0}},
      {u"size", u"10", {20, 0, 0, 0}},
      {u"size", u"", {0, 0, 0, 0}},
      {u"size", u"5px;7dp", {5, 7, 0, 0}},
      {u"caption", u"1,2,3,4,5", {2, 2, 6, 4}},
      {u"sizebox", u"1,,3", {2, 0, 6, 0}},
      {u"alpha", u"128", {128, 0, 0, 0}},
      {u"alpha", u"x", {0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    WindowAttributeValue a;
    ASSERT_TRUE(DecodeWindowAttribute(c.name, c.value, &a));
    for (int i = 0; i < 4; ++i) {
      EXPECT_EQ(a.numbers[i], c.numbers[i]) << CUiString(c.value).ToUtf8() << " #" << i;
    }
  }
  WindowAttributeValue a;
  EXPECT_FALSE(DecodeWindowAttribute(u"Size", u"1,2", &a));
  EXPECT_FALSE(DecodeWindowAttribute(nullptr, u"1", &a));
  CDPI::GetInstance()->InitWithScreenDpi(96, 96);
}

}  // namespace
}  // namespace UiLib
