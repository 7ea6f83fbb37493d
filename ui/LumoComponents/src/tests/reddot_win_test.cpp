/*
 * Exercises the badge control by setting attribute strings and reading the badge back: its text,
 * its switch between small dot and text form, its order among the children and its place in the
 * box. The controls are built directly on the stack, without a window. The fixture sets the scale
 * to 96 dpi before each test, so the sizes expected below are plain unscaled pixels.
 */
#include <gtest/gtest.h>

#include <string>

#include "ui/UiLib/Core/base/dpi.h"
#include "ui/controls/label/label.h"
#include "ui/LumoComponents/src/reddot.h"
#include "ui/controls/testing/control_test_support.h"

namespace lumo {
namespace {

using UiLib::CControlUI;

class RedDot : public ::testing::Test {
 protected:
  void SetUp() override {
    UiLib::CDPI::GetInstance()->InitWithScreenDpi(96, 96);
    manager_.gdi_host = &host_;
  }
  std::u16string BadgeText(const Reddot& dot) { return dot.GetBadge()->GetText().GetData(); }

  UiLib::testing::OneFontHost host_;
  UiLib::testing::FakePaintManager manager_;
};

TEST_F(RedDot, NumberShowsDotsFromOneHundred) {
  ReddotNumber dot;
  struct Case {
    const char16_t* number;
    const char16_t* text;
    int bottom_padding;
  } cases[] = {{u"99", u"99", 0}, {u"100", u"...", 6}, {u"-3", u"-3", 0}};
  // One control takes the three numbers in turn, so the last case also proves that the dots'
  // bottom padding of 6 goes back to 0.
  for (const Case& c : cases) {
    dot.SetAttribute(u"number", c.number);
    EXPECT_EQ(BadgeText(dot), c.text);
    EXPECT_EQ(dot.GetBadge()->GetTextPadding().bottom, c.bottom_padding);
  }
  EXPECT_EQ(std::u16string(dot.GetClass()), u"ContainerUI");
}

TEST_F(RedDot, TextBringsBackTheNormalBadge) {
  Reddot dot;
  dot.SetAttribute(u"smalldot", u"true");
  EXPECT_TRUE(dot.IsSmallDot());
  EXPECT_EQ(dot.GetBadge()->GetFixedWidth(), 8);
  dot.SetAttribute(u"dottext", u"new");
  EXPECT_FALSE(dot.IsSmallDot());
  EXPECT_EQ(dot.GetBadge()->GetFixedHeight(), 16);
  EXPECT_EQ(dot.GetBadge()->GetMinWidth(), 16);
  EXPECT_EQ(BadgeText(dot), u"new");
  EXPECT_FALSE(dot.GetBadge()->IsVisible());  // hidden until asked for
  dot.SetAttribute(u"dotvisible", u"true");
  EXPECT_TRUE(dot.GetBadge()->IsVisible());

  // The text badge is as wide as its text, at least 16, at the top right.
  dot.SetManager(&manager_, nullptr, false);
  dot.SetPos({0, 0, 200, 60});
  const RECT badge = dot.GetBadge()->GetPos();
  EXPECT_EQ(badge.right, 200);
  EXPECT_EQ(badge.top, 0);
  EXPECT_GE(badge.right - badge.left, 16);
  EXPECT_EQ(badge.bottom - badge.top, 16);
}

TEST_F(RedDot, ContentGoesBeforeTheBadge) {
  Reddot dot;
  auto* content = new CControlUI;
  // The badge is a child from the start, which makes the count 2 after one Add; new content must
  // slip in ahead of it.
  ASSERT_TRUE(dot.Add(content));
  ASSERT_EQ(dot.GetCount(), 2);
  EXPECT_EQ(dot.GetItemAt(0), content);
  EXPECT_EQ(dot.GetItemAt(1), dot.GetBadge());  // painted last, on top
  dot.SetPos({0, 0, 100, 50});
  EXPECT_EQ(content->GetPos().right, 100);
  EXPECT_EQ(content->GetPos().bottom, 50);
}

TEST_F(RedDot, BadgePositions) {
  Reddot dot;
  dot.SetAttribute(u"smalldot", u"true");
  dot.SetAttribute(u"dotpadding", u"2,3,4,5");
  // The box is 100 by 50, the dot 8, the padding 2,3,4,5. Right is 100 - 4 - 8 = 88 and bottom 50
  // - 5 - 8 = 37. Centring uses the whole box and then adds the left or top padding: 46 + 2 = 48
  // and 21 + 3 = 24. An unknown word gives the top right, not the position set before it.
  struct Case {
    const char16_t* word;
    int x, y;
  } cases[] = {
      {u"topright", 88, 3},     {u"bottomright", 88, 37},  {u"bottomleft", 2, 37},
      {u"topleft", 2, 3},       {u"leftcenter", 2, 24},    {u"topcenter", 48, 3},
      {u"rightcenter", 88, 24}, {u"bottomcenter", 48, 37}, {u"elsewhere", 88, 3},
  };
  for (const Case& c : cases) {
    dot.SetAttribute(u"dotposition", c.word);
    dot.SetPos({0, 0, 100, 50});
    const RECT b = dot.GetBadge()->GetPos();
    EXPECT_EQ(b.left, c.x) << std::string(c.word, c.word + std::u16string_view(c.word).size());
    EXPECT_EQ(b.top, c.y);
    EXPECT_EQ(b.right - b.left, 8);
  }
  EXPECT_EQ(dot.GetBadge()->GetPadding().left, 2);
}

}  // namespace
}  // namespace lumo
