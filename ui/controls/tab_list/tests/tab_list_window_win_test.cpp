// The tab list in a real window: clicks and keys posted to it and run through the engine.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "testing/screen_capture_win.h"
#include "ui/controls/tab_list/tab_list.h"
#include "ui/controls/testing/skin_window_test_support.h"

namespace UiLib {
namespace {

using testing::SkinWindow;

constexpr char kLayout[] = R"(<?xml version="1.0" encoding="utf-8"?>
<Window size="360,120">
  <Font name="DejaVu Sans" size="14" default="true"/>
  <VerticalLayout bkcolor="#FFFFFFFF" inset="20,20,20,20" childpadding="12">
    <TabList name="tabs" height="36" itemtextpadding="12,0,12,0" itemalign="center" itemtextcolor="#FF1F2329" itemselectedtextcolor="#FFFFFFFF" itemselectedbkcolor="#FF3370FF" itemhotbkcolor="#FFE5E6EB">
      <TabListLabelElement name="general" text="General"/>
      <TabListLabelElement name="keys" text="Keys"/>
      <TabListLabelElement name="about" text="About"/>
    </TabList>
    <Button name="ok" height="28" width="80" text="OK"/>
  </VerticalLayout>
</Window>)";

std::vector<std::string> Notes(SkinWindow& wnd) {
  std::vector<std::string> out;
  for (const testing::Note& n : wnd.notes) {
    if (n.type.rfind("item", 0) == 0) out.push_back(n.type + "@" + n.sender);
  }
  wnd.notes.clear();
  return out;
}

TEST(TabListInWindow, ClicksKeysAndTheLook) {
  SkinWindow wnd(kLayout);
  HWND hwnd = wnd.OpenAt(40, 700);
  ASSERT_NE(hwnd, nullptr);
  auto* tabs = wnd.Find<CTabListUI>(u"tabs");
  ASSERT_NE(tabs, nullptr);
  // Selected at initialisation; the label items measure their texts.
  EXPECT_EQ(tabs->GetCurSel(), 0);
  Notes(wnd);
  const RECT general = wnd.Find(u"general")->GetPos();
  const RECT keys = wnd.Find(u"keys")->GetPos();
  EXPECT_GT(general.right - general.left, keys.right - keys.left);
  EXPECT_EQ(keys.left, general.right);

  // A click on the second item: the item reports the click, then the list the selection.
  wnd.Click(wnd.Find(u"keys"));
  EXPECT_EQ(tabs->GetCurSel(), 1);
  EXPECT_EQ(Notes(wnd), (std::vector<std::string>{"itemclick@keys", "itemselect@tabs"}));
  // A double click activates.
  const RECT about = wnd.Find(u"about")->GetPos();
  const LPARAM at = MAKELPARAM((about.left + about.right) / 2, (about.top + about.bottom) / 2);
  PostMessageW(hwnd, WM_LBUTTONDOWN, MK_LBUTTON, at);
  PostMessageW(hwnd, WM_LBUTTONUP, 0, at);
  PostMessageW(hwnd, WM_LBUTTONDBLCLK, MK_LBUTTON, at);
  PostMessageW(hwnd, WM_LBUTTONUP, 0, at);
  SkinWindow::Pump();
  EXPECT_EQ(Notes(wnd),
            (std::vector<std::string>{"itemclick@about", "itemselect@tabs", "itemactivate@about"}));
  // Keys of the list's orientation move the selection and the focus.
  wnd.Press(VK_LEFT);
  EXPECT_EQ(tabs->GetCurSel(), 1);
  EXPECT_EQ(wnd.Focused(), "keys");
  wnd.Press(VK_DOWN);
  EXPECT_EQ(tabs->GetCurSel(), 1);
  wnd.Press(VK_HOME);
  EXPECT_EQ(tabs->GetCurSel(), 0);
  wnd.Press(VK_RIGHT);
  EXPECT_EQ(Notes(wnd),
            (std::vector<std::string>{"itemselect@tabs", "itemselect@tabs", "itemselect@tabs"}));

  InvalidateRect(hwnd, nullptr, FALSE);
  SkinWindow::Pump();
  ASSERT_TRUE(pavoke::testing::WaitForWindowOnScreen("the tab list on the screen", hwnd, 360, 120));
  const auto shot = pavoke::testing::ScreenCapture::OfWindow(hwnd, 360, 120);
  const auto file = shot.SaveArtefact("tab_list.png");
  // The selected item is filled blue; the others are not.
  int blue = 0;
  for (int y = keys.top; y < keys.bottom; ++y) {
    for (int x = keys.left; x < keys.right; ++x) blue += (shot.at(x, y) & 0xFFFFFF) == 0x3370FF;
  }
  EXPECT_GT(blue, (keys.right - keys.left) * (keys.bottom - keys.top) / 2) << file;
  int other = 0;
  for (int x = general.left; x < general.right; ++x) {
    other += (shot.at(x, (general.top + general.bottom) / 2) & 0xFFFFFF) == 0x3370FF;
  }
  EXPECT_EQ(other, 0) << file;
}

}  // namespace
}  // namespace UiLib
