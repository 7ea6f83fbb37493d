// Lists built from XML in a real skinned window: selection by keys and wheel over disabled and
// hidden elements, removal with its notifications in order, the header's columns (also when
// the header is hidden), keeping a tall element in view, the header separator's drag limits
// and the text element's eight link slots.
#include <gtest/gtest.h>

#include <climits>

#include <string>
#include <vector>

#include "ui/controls/list/list.h"
#include "ui/controls/list/list_element.h"
#include "ui/controls/list/list_header_item.h"
#include "ui/controls/testing/control_test_support.h"
#include "ui/controls/testing/skin_window_test_support.h"
#include "ui/controls/testing/shadow_test_support.h"
#include "ui/qvRender/gdi/control_gdi_adapter.h"
#include "ui/qvRender/gdi/gdi_renderer.h"

namespace UiLib {
namespace {

using testing::At;
using testing::Key;

// Records "type wParam lParam" of the list notifications; lParam as the element's name for
// "itemremoving".
class ListWindow : public testing::SkinWindow {
 public:
  using SkinWindow::SkinWindow;
  void Notify(UiNotification& msg) override {
    const std::string type = msg.sType.ToUtf8();
    if (type == "itemselect") {
      events.push_back(type + " " + std::to_string(int(msg.wParam)) + " " +
                       std::to_string(int(msg.lParam)));
    } else if (type == "itemremoving") {
      events.push_back(type + " " + std::to_string(int(msg.wParam)) + " " +
                       reinterpret_cast<CControlUI*>(msg.lParam)->GetName().ToUtf8());
    }
    SkinWindow::Notify(msg);
  }
  std::vector<std::string> Take() { return std::move(events); }

  std::vector<std::string> events;
};

// `count` label elements e0.. of height 20 in a list 120 high under a 24-high header of two
// columns; "d" marks a disabled element and "h" a hidden one in `states`.
std::string Layout(int count, const std::string& states = "", const std::string& list_attrs = "") {
  std::string rows;
  for (int i = 0; i < count; ++i) {
    const char state = i < int(states.size()) ? states[i] : '.';
    rows += "<ListLabelElement name=\"e" + std::to_string(i) + "\" text=\"row " +
            std::to_string(i) + "\" height=\"20\"" + (state == 'd' ? " enabled=\"false\"" : "") +
            (state == 'h' ? " visible=\"false\"" : "") + "/>";
  }
  return R"(<Window size="300,200"><VerticalLayout>
    <List name="list" height="144" vscrollbar="true" )" +
         list_attrs + R"(>
      <ListHeader height="24">
        <ListHeaderItem name="h0" text="Name" width="100"/>
        <ListHeaderItem name="h1" text="Size" width="60"/>
      </ListHeader>)" +
         rows + "</List></VerticalLayout></Window>";
}

class List : public ::testing::Test {
 protected:
  CListUI* Open(const std::string& layout) {
    // The old window goes first: its destruction takes the layout reader with it.
    wnd_.reset();
    wnd_ = std::make_unique<ListWindow>(layout);
    if (wnd_->Open() == nullptr) return nullptr;
    list_ = wnd_->Find<CListUI>(u"list");
    wnd_->Take();
    return list_;
  }
  void Send(UiEvent e) { list_->Event(e); }
  static UiEvent Wheel(bool down) {
    UiEvent e{kEventScrollWheel};
    e.wParam = down ? 1 : 0;
    return e;
  }

  std::unique_ptr<ListWindow> wnd_;
  CListUI* list_ = nullptr;
};

TEST_F(List, KeysOnAnEmptyListSelectNothingAndSendNothing) {
  ASSERT_NE(Open(Layout(0, "", "scrollselect=\"true\"")), nullptr);
  for (UiEvent e :
       {Key(VK_HOME), Key(VK_END), Key(VK_UP), Key(VK_DOWN), Wheel(true), Wheel(false)}) {
    Send(e);
    EXPECT_EQ(list_->GetCurSel(), -1);
  }
  EXPECT_TRUE(wnd_->Take().empty());
}

TEST_F(List, KeysSelectTheNearestEnabledShownElement) {
  struct Case {
    const char* states;
    int start;  // selected first; -1 for none
    char16_t key;
    int want;
  } const cases[] = {
      {"", -1, VK_UP, 0},      // no selection: from the top
      {"", -1, VK_DOWN, 0},    // no selection: the first selectable
      {"d", -1, VK_DOWN, 1},   // the first one disabled
      {"dh", -1, VK_HOME, 2},  // Home skips a disabled and a hidden element
      {"", 2, VK_HOME, 0},    {"....dh", 0, VK_END, 3}, {"..d", 1, VK_DOWN, 3},
      {"d.", 1, VK_UP, 1},  // nothing above: the forward search from the top
      {"", 5, VK_DOWN, 5},  // the last stays
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.states) + " from " + std::to_string(c.start) + " key " +
                 std::to_string(int(c.key)));
    ASSERT_NE(Open(Layout(6, c.states)), nullptr);
    if (c.start >= 0) {
      ASSERT_TRUE(list_->SelectItem(c.start, false));
    }
    wnd_->Take();
    Send(Key(c.key));
    EXPECT_EQ(list_->GetCurSel(), c.want);
    const auto* item = static_cast<CListLabelElementUI*>(list_->GetItemAt(c.want));
    EXPECT_TRUE(item->IsSelected());
    const auto events = wnd_->Take();
    if (c.start == c.want) {
      EXPECT_TRUE(events.empty());
    } else {
      EXPECT_EQ(events, (std::vector<std::string>{"itemselect " + std::to_string(c.want) + " " +
                                                  std::to_string(c.start)}));
    }
  }
}

TEST_F(List, TheWheelSelectsOnlyWithScrollSelectAndNeverWhenIgnored) {
  struct Case {
    const char* attrs;
    int want_sel;
    bool scrolled;
  } const cases[] = {
      {"scrollselect=\"true\"", 1, false},
      {"", 0, true},
      // Ignored by the list, and its body hands the wheel to the list: nothing moves.
      {"scrollselect=\"true\" ignorescrollwheel=\"true\"", 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.attrs);
    ASSERT_NE(Open(Layout(12, "", c.attrs)), nullptr);
    ASSERT_TRUE(list_->SelectItem(0, false));
    Send(Wheel(true));
    EXPECT_EQ(list_->GetCurSel(), c.want_sel);
    EXPECT_EQ(list_->GetScrollPos().cy > 0, c.scrolled);
  }
}

TEST_F(List, RemovingTheSelectedOrAnEarlierElementKeepsASelection) {
  ASSERT_NE(Open(Layout(5)), nullptr);
  ASSERT_TRUE(list_->SelectItem(3, false));
  wnd_->Take();
  // An earlier element: the same element stays selected, one index lower, silently.
  ASSERT_TRUE(list_->Remove(list_->GetItemAt(1)));
  EXPECT_EQ(list_->GetCurSel(), 2);
  EXPECT_EQ(list_->GetItemAt(2)->GetName(), u"e3");
  EXPECT_EQ(wnd_->Take(), (std::vector<std::string>{"itemremoving 1 e1"}));
  // The selected one: the neighbour at or before the old index, the previous index -1.
  ASSERT_TRUE(list_->RemoveAt(2));
  EXPECT_EQ(list_->GetCurSel(), 2);
  EXPECT_EQ(list_->GetItemAt(2)->GetName(), u"e4");
  EXPECT_EQ(wnd_->Take(), (std::vector<std::string>{"itemremoving 2 e3", "itemselect 2 -1"}));
  // Indices follow the positions.
  for (int i = 0; i < list_->GetCount(); ++i) {
    EXPECT_EQ(static_cast<CListElementUI*>(list_->GetItemAt(i))->GetIndex(), i);
  }
  // The last one: the one before it.
  ASSERT_TRUE(list_->RemoveAt(2));
  EXPECT_EQ(list_->GetCurSel(), 1);
  EXPECT_EQ(wnd_->Take(), (std::vector<std::string>{"itemremoving 2 e4", "itemselect 1 -1"}));
  EXPECT_FALSE(list_->RemoveAt(7));
  list_->RemoveAll();
  EXPECT_EQ(list_->GetCurSel(), -1);
  EXPECT_EQ(list_->GetCount(), 0);
}

TEST_F(List, TheColumnsFollowTheHeaderItemsAlsoWhenTheHeaderIsHidden) {
  for (const char* header : {"", "header=\"hidden\""}) {
    SCOPED_TRACE(header);
    ASSERT_NE(Open(Layout(3, "", header)), nullptr);
    const ListInfo* info = list_->GetListInfo();
    ASSERT_EQ(info->column_count, 2);
    EXPECT_EQ(info->columns[0].left, 0);
    EXPECT_EQ(info->columns[0].right, 100);
    EXPECT_EQ(info->columns[1].left, 100);
    EXPECT_EQ(info->columns[1].right, 160);
    // The body starts under a shown header and at the top under a hidden one.
    EXPECT_EQ(list_->GetItemAt(0)->GetPos().top, *header == 0 ? 24 : 0);
  }
}

TEST_F(List, HorizontalScrollingMovesTheHeaderWithTheRowsAndVerticalScrollingDoesNot) {
  std::string rows;
  for (int i = 0; i < 12; ++i) rows += "<ListLabelElement text=\"r\" height=\"20\"/>";
  ASSERT_NE(Open(R"(<Window size="300,200"><VerticalLayout>
    <List name="list" height="160" vscrollbar="true" hscrollbar="true">
      <ListHeader height="24">
        <ListHeaderItem name="h0" text="A" width="200"/>
        <ListHeaderItem name="h1" text="B" width="200"/>
      </ListHeader>)" +
                 rows + "</List></VerticalLayout></Window>"),
            nullptr);
  auto* h1 = wnd_->Find<CListHeaderItemUI>(u"h1");
  ASSERT_GT(list_->GetScrollRange().cx, 0);
  ASSERT_GT(list_->GetScrollRange().cy, 0);
  const int header_left = h1->GetPos().left;
  const int row_left = list_->GetItemAt(0)->GetPos().left;
  list_->SetScrollPos({30, 0});
  EXPECT_EQ(list_->GetScrollPos().cx, 30);
  EXPECT_EQ(h1->GetPos().left, header_left - 30);
  EXPECT_EQ(list_->GetListInfo()->columns[1].left, header_left - 30);
  EXPECT_EQ(list_->GetItemAt(0)->GetPos().left, row_left - 30);
  const int header_top = h1->GetPos().top;
  const int row_top = list_->GetItemAt(0)->GetPos().top;
  list_->SetScrollPos({30, 40});
  EXPECT_EQ(h1->GetPos().top, header_top);
  EXPECT_EQ(h1->GetPos().left, header_left - 30);
  EXPECT_EQ(list_->GetItemAt(0)->GetPos().top, row_top - 40);
}

TEST_F(List, AnElementTallerThanTheBandEndsBottomAligned) {
  ASSERT_NE(Open(R"(<Window size="300,200"><VerticalLayout>
    <List name="list" height="124" vscrollbar="true" header="hidden">
      <ListLabelElement name="a" text="a" height="20"/>
      <ListLabelElement name="b" text="b" height="20"/>
      <ListLabelElement name="tall" text="tall" height="300"/>
      <ListLabelElement name="c" text="c" height="20"/>
    </List></VerticalLayout></Window>)"),
            nullptr);
  const RECT band = list_->GetList()->GetPos();
  // Nothing selected: nothing moves.
  list_->EnsureVisible(2);
  EXPECT_EQ(list_->GetScrollPos().cy, 0);
  ASSERT_TRUE(list_->SelectItem(2, false));
  EXPECT_EQ(list_->GetItemAt(2)->GetPos().bottom, band.bottom);
  // An element inside the band causes no scrolling; one above it comes to the top.
  const int pos = list_->GetScrollPos().cy;
  ASSERT_TRUE(list_->SelectItem(2, false));
  EXPECT_EQ(list_->GetScrollPos().cy, pos);
  ASSERT_TRUE(list_->SelectItem(0, false));
  EXPECT_EQ(list_->GetItemAt(0)->GetPos().top, band.top);
}

TEST_F(List, AHeaderDragStopsAboveTheMinimumWidth) {
  struct Case {
    int sep;
    int move;  // horizontal movement in steps of 10
    int want;  // width afterwards
  } const cases[] = {
      {4, 30, 130},  // right separator: right widens
      {4, -80, 20},  // 100 - 80 = 20 > 16
      {4, -84, 20},  // 16 is not above the minimum: the step is dropped
      {-4, 30, 70},  // left separator: right narrows
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.sep) + " " + std::to_string(c.move));
    ASSERT_NE(Open(Layout(2)), nullptr);
    auto* item = wnd_->Find<CListHeaderItemUI>(u"h0");
    item->SetAttribute(u"sepwidth", c.sep < 0 ? u"-4" : u"4");
    const RECT thumb = item->GetThumbRect();
    EXPECT_EQ(c.sep < 0 ? thumb.left : thumb.right, c.sep < 0 ? 0 : 100);
    POINT at{(thumb.left + thumb.right) / 2, 10};
    UiEvent down = At(kEventButtonDown, at.x, at.y);
    item->Event(down);
    ASSERT_NE(item->GetButtonState() & CListHeaderItemUI::kDragging, 0u);
    const int steps = c.move / 10;
    const int rest = c.move % 10;
    for (int i = 0; i < std::abs(steps); ++i) {
      at.x += steps > 0 ? 10 : -10;
      UiEvent move = At(kEventMouseMove, at.x, at.y);
      item->Event(move);
      testing::SkinWindow::Pump();
      UpdateWindow(wnd_->GetHWND());
    }
    if (rest != 0) {
      at.x += rest;
      UiEvent move = At(kEventMouseMove, at.x, at.y);
      item->Event(move);
    }
    UiEvent up = At(kEventButtonUp, at.x, at.y);
    item->Event(up);
    EXPECT_EQ(item->GetButtonState() & CListHeaderItemUI::kDragging, 0u);
    EXPECT_EQ(item->GetFixedWidth(), c.want);
  }
}

// Cells of five links each: the element keeps the first eight.
class LinkSource : public IListTextSourceUI {
 public:
  const char16_t* GetItemText(CControlUI*, int, int) override {
    return u"<a 1>a</a> <a 2>b</a> <a 3>c</a> <a 4>d</a> <a 5>e</a>";
  }
};

TEST_F(List, TenLinksInHtmlCellsGiveEight) {
  ASSERT_NE(Open(R"(<Window size="400,200"><VerticalLayout>
    <List name="list" itemshowhtml="true">
      <ListHeader height="24">
        <ListHeaderItem text="A" width="150"/>
        <ListHeaderItem text="B" width="150"/>
      </ListHeader>
      <ListTextElement name="links" height="24"/>
    </List></VerticalLayout></Window>)"),
            nullptr);
  LinkSource source;
  list_->SetTextCallback(&source);
  auto* element = wnd_->Find<CListTextElementUI>(u"links");
  InvalidateRect(wnd_->GetHWND(), nullptr, FALSE);
  UpdateWindow(wnd_->GetHWND());
  ASSERT_EQ(element->GetLinkCount(), 8);
  EXPECT_EQ(element->GetLinkText(4), u"5");
  EXPECT_EQ(element->GetLinkText(5), u"1");  // the second cell's first link
  EXPECT_GE(element->GetLinkRect(5).left, 150);
  EXPECT_EQ(element->GetControlFlags(), 6u);
  // A click on a link sends "link" with its slot.
  const RECT r = element->GetLinkRect(6);
  UiEvent up = At(kEventButtonUp, (r.left + r.right) / 2, (r.top + r.bottom) / 2);
  element->Event(up);
  EXPECT_EQ(wnd_->Count("link", "links"), 1);
  // Without a source the cells are empty and hold no links.
  list_->SetTextCallback(nullptr);
  InvalidateRect(wnd_->GetHWND(), nullptr, FALSE);
  UpdateWindow(wnd_->GetHWND());
  EXPECT_EQ(element->GetLinkCount(), 0);
}

TEST_F(List, ElementsSelectOnPressAndSelectedAlwaysSelects) {
  ASSERT_NE(Open(R"(<Window size="300,200"><VerticalLayout>
    <List name="list">
      <ListLabelElement name="a" text="a" height="20"/>
      <ListLabelElement name="b" text="b" height="20" selected="false"/>
      <ListContainerElement name="c" height="20"/>
    </List></VerticalLayout></Window>)"),
            nullptr);
  // "selected" with "false" still selects.
  EXPECT_EQ(list_->GetCurSel(), 1);
  // A right press on a label element clicks and selects it; on a container element nothing.
  CControlUI* a = list_->GetItemAt(0);
  UiEvent right = At(kEventRButtonDown, 5, a->GetPos().top + 5);
  a->Event(right);
  EXPECT_EQ(list_->GetCurSel(), 0);
  EXPECT_EQ(wnd_->Count("itemclick", "a"), 1);
  CControlUI* c = list_->GetItemAt(2);
  UiEvent right_c = At(kEventRButtonDown, 5, c->GetPos().top + 5);
  c->Event(right_c);
  EXPECT_EQ(list_->GetCurSel(), 0);
  EXPECT_EQ(wnd_->Count("itemclick", "c"), 0);
  // A container element clicks on release over it.
  UiEvent down = At(kEventButtonDown, 5, c->GetPos().top + 5);
  c->Event(down);
  UiEvent up = At(kEventButtonUp, 5, c->GetPos().top + 5);
  c->Event(up);
  EXPECT_EQ(list_->GetCurSel(), 2);
  EXPECT_EQ(wnd_->Count("itemclick", "c"), 1);
  // Hiding the selected element clears the selection.
  c->SetVisible(false);
  EXPECT_EQ(list_->GetCurSel(), -1);
}

TEST(ListHeaderItem, SeparatorWidthsReadAsClampedDecimals) {
  struct Case {
    const char16_t* value;
    int want;
  } const cases[] = {
      {u"12", 12}, {u"-7", -7}, {u"x", 0}, {u"99999999999", INT_MAX}, {u"-99999999999", INT_MIN}};
  for (const Case& c : cases) {
    CListHeaderItemUI item;
    item.SetAttribute(u"sepwidth", c.value);
    EXPECT_EQ(item.GetSepWidth(), c.want) << CUiString(c.value).ToUtf8();
  }
}

// A window's manager that serves one opaque blue image for every name, as the engine's
// manager serves its images.
class BlueImageManager : public testing::FakePaintManager, public testing::OneFontHost {
 public:
  BlueImageManager() {
    gdi_host = this;
    const std::vector<uint8_t> png =
        testing::MakePng(4, 4, std::vector<testing::Rgba>(16, {0, 0, 255, 255}));
    blue_ = CGdiRenderer::LoadImageFromMemory(png.data(), png.size(), false, 0, 0, 0, 0, 0, false);
  }
  ~BlueImageManager() override { CGdiRenderer::FreeImage(blue_); }
  const GdiImageRecord* GetImage(const CUiString&) override { return blue_; }
  const GdiImageRecord* AddImage(const CUiString&, const CUiString&, DWORD, DWORD, bool, int,
                                 int) override {
    return blue_;
  }

 private:
  GdiImageRecord* blue_ = nullptr;
};

// The separator image covers the thumb at the item's right edge, which is in pixels at every
// DPI: at 144 DPI a 150-pixel item's 4-pixel thumb.
TEST(ListHeaderItem, TheSeparatorImageCoversTheThumbAtEveryDpi) {
  RegisterControlGdiHelpers();
  for (int dpi : {96, 144}) {
    SCOPED_TRACE(dpi);
    CDPI::GetInstance()->InitWithScreenDpi(dpi, dpi);
    BlueImageManager manager;
    CListHeaderItemUI item;
    item.SetManager(&manager, nullptr, false);
    item.SetAttribute(u"sepwidth", u"4");
    item.SetAttribute(u"sepimage", u"file='sep.png'");
    item.SetPos({30, 10, 180, 40});
    testing::Surface surface(200, 50);
    item.DoPaint(surface.dc(), {0, 0, 200, 50});
    GdiFlush();
    auto blue = [&](int x, int y) { return (surface.pixels()[y * 200 + x] & 0xFFFFFF) == 0xFF; };
    for (int y : {10, 25, 39}) {
      for (int x = 176; x < 180; ++x) EXPECT_TRUE(blue(x, y)) << x << "," << y;
      EXPECT_FALSE(blue(175, y)) << y;
      EXPECT_FALSE(blue(180, y)) << y;
    }
  }
  SetControlGdiHelpers(nullptr);
  CDPI::GetInstance()->InitWithScreenDpi(96, 96);
}

}  // namespace
}  // namespace UiLib
