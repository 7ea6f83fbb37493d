/*
 * Places three children in a relative layout of 200 by 100 and checks that gravity, size and
 * padding, all given as attribute strings, lead to the expected rectangles.
 */
#include <gtest/gtest.h>

#include <string>

#include "ui/UiLib/Core/base/dpi.h"
#include "ui/UiLib/Core/layout/relative_layout_ui.h"
#include "ui/UiLib/Core/testing/fake_paint_manager.h"

namespace UiLib {
namespace {

// Comparing as text makes a failed check print both rectangles.
std::string Show(const RECT& r) {
  return std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) +
         "," + std::to_string(r.bottom);
}

TEST(RelativeLayout, ChildrenGoWhereTheirGravitySays) {
  CDPI::GetInstance()->InitWithScreenDpi(96, 96);
  testing::FakePaintManager manager;
  CRelativeLayoutUI layout;
  layout.SetManager(&manager, nullptr, false);
  // Centred: (200 - 40) / 2 = 80. On the right, padding 6 ends the child at 194 and its width
  // starts it at 144. A width of 0 fills from the left padding to 200.
  struct Case {
    const char16_t* gravity;
    const char16_t* width;
    const char16_t* height;
    const char16_t* padding;
    const char* expected;
  } cases[] = {
      {u"hcenter|bottom", u"40", u"20", u"0,0,0,0", "80,80,120,100"},
      {u"right|vcenter", u"50", u"30", u"0,0,6,0", "144,35,194,65"},
      {u"left|top", u"0", u"300", u"3,0,0,0", "3,0,200,100"},  // clipped to the inner area
  };
  std::vector<CControlUI*> children;
  for (const Case& c : cases) {
    auto* child = new CControlUI;
    child->SetAttribute(u"layout_gravity", c.gravity);
    child->SetAttribute(u"width", c.width);
    child->SetAttribute(u"height", c.height);
    child->SetAttribute(u"padding", c.padding);
    layout.Add(child);
    children.push_back(child);
  }
  layout.SetPos({0, 0, 200, 100});
  for (size_t i = 0; i < children.size(); ++i) {
    EXPECT_EQ(Show(children[i]->GetPos()), cases[i].expected) << i;
  }
  // Unlike the linear layouts, this class name carries the leading C.
  EXPECT_EQ(std::u16string(layout.GetClass()), u"CRelativeLayoutUI");
}

}  // namespace
}  // namespace UiLib
