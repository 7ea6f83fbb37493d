// A list with a header and text cells in a real window, its first column's separator dragged
// with the system's mouse input (SendInput): the column and every cell follow, and a drag far
// to the left stops above the minimum width. Screenshots before and after go to the
// artefacts.
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>

#include "testing/mouse_input_win.h"
#include "testing/screen_capture_win.h"
#include "testing/test_support.h"
#include "testing/wait.h"
#include "ui/controls/list/list.h"
#include "ui/controls/list/list_element.h"
#include "ui/controls/list/list_header_item.h"
#include "ui/controls/testing/skin_window_test_support.h"

namespace UiLib {
namespace {

using pavoke::testing::SendMouse;
using pavoke::testing::WaitFor;

constexpr int kWidth = 360, kHeight = 180;
// A place of its own, clear of the screen's centre where the pointer rests.
constexpr POINT kAt{860, 516};

constexpr char kLayout[] = R"(<?xml version="1.0" encoding="utf-8"?>
<Window size="360,180">
  <Font name="微软雅黑" size="13" default="true"/>
  <VerticalLayout bkcolor="#FFFFFFFF" inset="10,10,10,10">
    <List name="list" vscrollbar="true" bordersize="1" bordercolor="#FFC8CDD4"
          itemtextpadding="6,0,6,0" itemaltbk="true" itembkcolor="#FFF7F9FC"
          itemselectedbkcolor="#FFCFE3FF" itemhotbkcolor="#FFEAF2FF"
          itemlinecolor="#FFE3E6EA" itemlineheight="1" itemtextcolor="#FF20242C">
      <ListHeader height="26" bkcolor="#FFEEF1F5">
        <ListHeaderItem name="name" text="名称 Name" width="120" align="left" textpadding="6,0,4,0"
                        textcolor="#FF404650" rightbordersize="1" bordercolor="#FFC8CDD4"/>
        <ListHeaderItem name="size" text="大小 Size" width="90" textcolor="#FF404650"
                        rightbordersize="1" bordercolor="#FFC8CDD4"/>
        <ListHeaderItem name="date" text="日期 Date" width="110" textcolor="#FF404650"/>
      </ListHeader>
      <ListTextElement height="24"/>
      <ListTextElement height="24"/>
      <ListTextElement height="24"/>
      <ListTextElement height="24"/>
      <ListTextElement height="24"/>
      <ListTextElement height="24"/>
      <ListTextElement height="24"/>
      <ListTextElement height="24"/>
    </List>
  </VerticalLayout>
</Window>)";

class Cells : public IListTextSourceUI {
 public:
  const char16_t* GetItemText(CControlUI*, int row, int column) override {
    static const char16_t* const kRows[][3] = {
        {u"词库 dict.bin", u"12.4 MB", u"2026-12-01"},
        {u"皮肤 skin.zip", u"3.1 MB", u"2026-11-20"},
        {u"用户词 user.db", u"640 KB", u"2026-12-15"},
        {u"日志 log.txt", u"88 KB", u"2026-12-16"},
        {u"设置 config.ini", u"4 KB", u"2026-10-02"},
        {u"表情 emoji.pak", u"7.9 MB", u"2026-09-30"},
        {u"更新 update.exe", u"1.2 MB", u"2026-12-10"},
        {u"备份 backup.zip", u"22 MB", u"2026-12-12"},
    };
    return row >= 0 && row < 8 && column < 3 ? kRows[row][column] : u"";
  }
};

TEST(ListInWindow, AHeaderSeparatorDraggedByTheMouseResizesTheColumn) {
  testing::SkinWindow wnd(kLayout);
  HWND hwnd = wnd.Open();
  ASSERT_NE(hwnd, nullptr);
  SetWindowPos(hwnd, HWND_TOPMOST, kAt.x, kAt.y, kWidth, kHeight, SWP_NOACTIVATE);
  auto* list = wnd.Find<CListUI>(u"list");
  auto* name = wnd.Find<CListHeaderItemUI>(u"name");
  ASSERT_NE(list, nullptr);
  ASSERT_NE(name, nullptr);
  Cells cells;
  list->SetTextCallback(&cells);
  ASSERT_TRUE(list->SelectItem(2, false));
  auto paint = [&] {
    InvalidateRect(hwnd, nullptr, FALSE);
    UpdateWindow(hwnd);
    testing::SkinWindow::Pump();
  };
  auto shoot = [&](const char* file) {
    paint();
    EXPECT_TRUE(pavoke::testing::WaitForWindowOnScreen(file, hwnd, kWidth, kHeight));
    return pavoke::testing::ScreenCapture::OfWindow(hwnd, kWidth, kHeight).SaveArtefact(file);
  };
  shoot("list_header_before_drag.png");
  const ListInfo* info = list->GetListInfo();
  ASSERT_EQ(info->column_count, 3);
  EXPECT_EQ(info->columns[0].right - info->columns[0].left, 120);
  const int size_left = info->columns[1].left;

  struct PointerBack {
    POINT was{};
    PointerBack() { GetCursorPos(&was); }
    ~PointerBack() { SetCursorPos(was.x, was.y); }
  } pointer_back;
  const RECT thumb = name->GetThumbRect();
  POINT at{(thumb.left + thumb.right) / 2, (thumb.top + thumb.bottom) / 2};
  ClientToScreen(hwnd, &at);
  // Every step stays over the window: released elsewhere, the button-up belongs to whatever
  // window is there.
  auto drag = [&](std::initializer_list<int> steps) {
    SendMouse(at, 0);
    ASSERT_TRUE(WaitFor("the pointer over the thumb", std::chrono::milliseconds(2000), [&] {
      testing::SkinWindow::Pump();
      POINT p{};
      GetCursorPos(&p);
      return p.x == at.x && p.y == at.y;
    }));
    SendMouse(at, MOUSEEVENTF_LEFTDOWN);
    ASSERT_TRUE(WaitFor("the drag to start", std::chrono::milliseconds(2000), [&] {
      testing::SkinWindow::Pump();
      return (name->GetButtonState() & CListHeaderItemUI::kDragging) != 0;
    }));
    for (int dx : steps) {
      at.x += dx;
      SendMouse(at, 0);
      testing::SkinWindow::Pump();
      paint();
    }
    SendMouse(at, MOUSEEVENTF_LEFTUP);
    ASSERT_TRUE(WaitFor("the drag to end", std::chrono::milliseconds(2000), [&] {
      testing::SkinWindow::Pump();
      return (name->GetButtonState() & CListHeaderItemUI::kDragging) == 0;
    }));
    paint();
  };
  drag({10, 10, 10, 10, 10, 10});
  EXPECT_EQ(name->GetFixedWidth(), 180);
  EXPECT_EQ(info->columns[0].right - info->columns[0].left, 180);
  // The next column and its cells moved with the separator.
  EXPECT_EQ(info->columns[1].left, size_left + 60);
  shoot("list_header_after_drag.png");

  // Far to the left: 30 pixels is the last width above the minimum of 16; the step to 10 is
  // dropped.
  drag({-50, -50, -50, -20});
  EXPECT_GT(name->GetFixedWidth(), 16);
  EXPECT_EQ(name->GetFixedWidth(), 30);
  shoot("list_header_dragged_narrow.png");
}

}  // namespace
}  // namespace UiLib
