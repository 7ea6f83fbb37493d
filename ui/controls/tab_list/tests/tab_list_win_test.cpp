#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ui/UiLib/Core/ax/ax_node_data.h"
#include "ui/UiLib/Core/base/dpi.h"
#include "ui/controls/label/label.h"
#include "ui/controls/tab_list/tab_list.h"
#include "ui/controls/testing/control_test_support.h"

namespace UiLib {
namespace {

using testing::At;
using testing::FakePaintManager;
using testing::Key;
using testing::OneFontHost;
using testing::RecordingGdi;
using Calls = std::vector<std::string>;

// The manager with the lParam of each notification too: "itemselect" carries the previous
// index there.
class NotesManager : public FakePaintManager {
 public:
  void SendNotify(CControlUI* sender, const char16_t* type, WPARAM wparam, LPARAM lparam,
                  bool) override {
    notes.push_back(CUiString(type).ToUtf8() + "@" + sender->GetName().ToUtf8() + "(" +
                    std::to_string(wparam) + "," + std::to_string(lparam) + ")");
  }
  std::vector<std::string> Take() { return std::move(notes); }
  std::vector<std::string> notes;
};

class TabList : public ::testing::Test {
 protected:
  void SetUp() override {
    CDPI::GetInstance()->InitWithScreenDpi(96, 96);
    list_ = new CTabListUI;
    list_->SetName(u"tabs");
    list_->SetManager(&manager_, nullptr, false);
  }
  void TearDown() override {
    delete list_;
    manager_.ProcessCleanup();
  }
  // `count` label items named "0", "1", ...; the list is initialised afterwards, so item 0 is
  // selected, and the notes so far are dropped.
  void Fill(int count) {
    for (int i = 0; i < count; ++i) {
      auto* item = new CTabListLabelElementUI;
      item->SetName(std::u16string(1, char16_t(u'0' + i)).c_str());
      item->SetText(u"Tab");
      item->SetFixedWidth(50);
      list_->Add(item);
    }
    list_->Init();
    manager_.Take();
  }
  CTabListElementUI* Item(int i) { return static_cast<CTabListElementUI*>(list_->GetItemAt(i)); }
  std::vector<std::string> Notes() { return manager_.Take(); }

  NotesManager manager_;
  CTabListUI* list_ = nullptr;
};

TEST_F(TabList, SelectsByIndexClampingAndRefusing) {
  Fill(3);
  EXPECT_EQ(list_->GetCurSel(), 0);
  EXPECT_TRUE(Item(0)->IsSelected());
  // The current index: true, nothing sent.
  EXPECT_TRUE(list_->SelectItem(0, false));
  EXPECT_TRUE(Notes().empty());
  // Past the end: the last item.
  EXPECT_TRUE(list_->SelectItem(7, false));
  EXPECT_EQ(list_->GetCurSel(), 2);
  EXPECT_FALSE(Item(0)->IsSelected());
  EXPECT_TRUE(Item(2)->IsSelected());
  EXPECT_EQ(Notes(), (Calls{"itemselect@tabs(2,0)"}));
  // A disabled or hidden item: false, and the old item is already deselected.
  Item(1)->SetEnabled(false);
  EXPECT_FALSE(list_->SelectItem(1, false));
  EXPECT_EQ(list_->GetCurSel(), -1);
  EXPECT_FALSE(Item(2)->IsSelected());
  EXPECT_EQ(list_->GetControlFlags() & 1, 1u);
  Item(1)->SetEnabled(true);
  Item(1)->SetVisible(false);
  EXPECT_FALSE(list_->SelectItem(1, true));
  EXPECT_EQ(manager_.focus, nullptr);
  EXPECT_TRUE(Notes().empty());
  // With focus, the item gets it; only the selected item is a tab stop.
  EXPECT_TRUE(list_->SelectItem(0, true));
  EXPECT_EQ(manager_.focus, Item(0));
  EXPECT_EQ(Item(0)->GetControlFlags(), 7u);
  EXPECT_EQ(Item(2)->GetControlFlags(), 6u);
  EXPECT_EQ(list_->GetControlFlags() & 1, 0u);
  EXPECT_EQ(Notes(), (Calls{"itemselect@tabs(0,-1)"}));
  // Hiding the selected item deselects it and sends nothing.
  Item(0)->SetVisible(false);
  EXPECT_EQ(list_->GetCurSel(), -1);
  EXPECT_FALSE(Item(0)->IsSelected());
  EXPECT_TRUE(Notes().empty());
}

TEST_F(TabList, SelectedAttributeSelectsWhateverItsValue) {
  Fill(3);
  Item(2)->SetAttribute(u"selected", u"false");
  EXPECT_EQ(list_->GetCurSel(), 2);
  EXPECT_EQ(Notes(), (Calls{"itemselect@tabs(2,0)"}));
  auto* box = new CTabListContainerElementUI;
  list_->Add(box);
  box->SetAttribute(u"selected", u"no");
  EXPECT_EQ(list_->GetCurSel(), 3);
}

TEST_F(TabList, KeysFollowTheOrientation) {
  struct Case {
    bool vertical;
    char16_t key;
    int from;
    int want;
  } const cases[] = {
      {false, VK_RIGHT, 0, 1}, {false, VK_LEFT, 2, 1}, {false, VK_DOWN, 0, 0},
      {false, VK_UP, 2, 2},    {true, VK_DOWN, 0, 1},  {true, VK_UP, 2, 1},
      {true, VK_RIGHT, 0, 0},  {true, VK_LEFT, 2, 2},  {false, VK_NEXT, 0, 1},
      {true, VK_PRIOR, 2, 1},  {false, VK_HOME, 3, 0}, {true, VK_END, 0, 3},
      {false, VK_RIGHT, 3, 3}, {false, VK_LEFT, 0, 0},
  };
  Fill(4);
  for (const Case& c : cases) {
    list_->SetAttribute(u"vertical", c.vertical ? u"true" : u"false");
    list_->SelectItem(c.from, false);
    UiEvent key = Key(c.key);
    list_->Event(key);
    EXPECT_EQ(list_->GetCurSel(), c.want)
        << "vertical " << c.vertical << " key " << int(c.key) << " from " << c.from;
  }
  // Keys move the focus with the selection; the wheel moves the selection only.
  manager_.focus = nullptr;
  list_->SetAttribute(u"vertical", u"false");
  list_->SelectItem(1, false);
  UiEvent wheel{kEventScrollWheel};
  wheel.wParam = (WPARAM(0xFF88) << 16) | SB_LINEDOWN;
  list_->Event(wheel);
  EXPECT_EQ(list_->GetCurSel(), 2);
  EXPECT_EQ(manager_.focus, nullptr);
  wheel.wParam = WPARAM(120) << 16;
  list_->Event(wheel);
  list_->Event(wheel);
  EXPECT_EQ(list_->GetCurSel(), 0);
  // End with the last item disabled: the forward search from the end finds nothing.
  Item(3)->SetEnabled(false);
  UiEvent end = Key(VK_END);
  list_->Event(end);
  EXPECT_EQ(list_->GetCurSel(), -1);
}

TEST_F(TabList, RemovingAndInsertingKeepTheSelectedItem) {
  Fill(4);
  list_->SelectItem(2, false);
  CControlUI* third = Item(2);
  // Inserting before the selection: the same item, one index higher.
  auto* inserted = new CTabListLabelElementUI;
  inserted->SetName(u"new");
  ASSERT_TRUE(list_->AddAt(inserted, 1));
  EXPECT_EQ(list_->GetCurSel(), 3);
  EXPECT_EQ(list_->GetItemAt(3), third);
  for (int i = 0; i < list_->GetCount(); ++i) EXPECT_EQ(Item(i)->GetIndex(), i);
  // Moving an item renumbers the stretch it crossed; the selection follows its item.
  ASSERT_TRUE(list_->SetItemIndex(inserted, 4));
  EXPECT_EQ(list_->GetCurSel(), 2);
  EXPECT_EQ(list_->GetItemAt(2), third);
  for (int i = 0; i < list_->GetCount(); ++i) EXPECT_EQ(Item(i)->GetIndex(), i);
  Notes();
  // Removing the selected item selects what now stands at its place, searching backwards.
  ASSERT_TRUE(list_->Remove(third));
  EXPECT_EQ(list_->GetCurSel(), 2);
  EXPECT_EQ(list_->GetItemAt(2)->GetName(), u"3");
  EXPECT_EQ(Notes(), (Calls{"itemselect@tabs(2,-1)"}));
  // Removing an item before the selection moves it down by one.
  ASSERT_TRUE(list_->RemoveAt(0));
  EXPECT_EQ(list_->GetCurSel(), 1);
  EXPECT_TRUE(Notes().empty());
  // Removing the last remaining item leaves nothing selected and sends nothing.
  list_->RemoveAt(2);
  list_->RemoveAt(0);
  Notes();
  ASSERT_EQ(list_->GetCount(), 1);
  ASSERT_TRUE(list_->RemoveAt(0));
  EXPECT_EQ(list_->GetCurSel(), -1);
  EXPECT_TRUE(Notes().empty());
}

TEST_F(TabList, ItemsReportClicksAndActivation) {
  Fill(2);
  auto* box = new CTabListContainerElementUI;
  box->SetName(u"box");
  list_->Add(box);
  list_->SetPos({0, 0, 300, 30});
  // The label item: a press clicks and selects; moves and releases are swallowed.
  UiEvent down = At(kEventButtonDown, 1, 1);
  Item(1)->Event(down);
  UiEvent up = At(kEventButtonUp, 1, 1);
  Item(1)->Event(up);
  EXPECT_EQ(Notes(), (Calls{"itemclick@1(0,0)", "itemselect@tabs(1,0)"}));
  // Double click and Space activate.
  UiEvent dbl = At(kEventDblClick, 1, 1);
  Item(0)->Event(dbl);
  EXPECT_EQ(Notes(), (Calls{"itemselect@tabs(0,1)", "itemactivate@0(0,0)"}));
  UiEvent space = Key(VK_SPACE);
  Item(1)->Event(space);
  EXPECT_EQ(Notes(), (Calls{"itemselect@tabs(1,0)", "itemactivate@1(0,0)"}));
  // The container item: a press and a release over it; a release after leaving does nothing.
  const RECT r = box->GetPos();
  UiEvent press = At(kEventButtonDown, r.left + 2, 5);
  box->Event(press);
  EXPECT_EQ(box->GetItemState(), 0x50u);
  UiEvent away = At(kEventMouseMove, r.left - 20, 5);
  box->Event(away);
  EXPECT_EQ(box->GetItemState(), 0x40u);
  UiEvent leave = At(kEventMouseLeave, r.left - 20, 5);
  box->Event(leave);
  UiEvent release = At(kEventButtonUp, r.left - 20, 5);
  box->Event(release);
  EXPECT_TRUE(Notes().empty());
  box->Event(press);
  box->Event(release);
  EXPECT_EQ(Notes(), (Calls{"itemclick@box(0,0)", "itemselect@tabs(2,1)"}));
  EXPECT_EQ(box->GetItemState(), 0u);
  // A disabled item is neither clicked nor activated.
  Item(0)->SetEnabled(false);
  Item(0)->Event(down);
  Item(0)->Event(dbl);
  EXPECT_TRUE(Notes().empty());
}

TEST_F(TabList, AdjustableItemsShareWhatTheFixedLeave) {
  Fill(0);
  auto* a = new CTabListElementUI;
  auto* b = new CTabListElementUI;
  a->SetFixedWidth(50);
  list_->Add(a);
  list_->Add(b);
  list_->SetPos({10, 0, 310, 30});
  EXPECT_EQ(a->GetPos().left, 10);
  EXPECT_EQ(a->GetPos().right - a->GetPos().left, 50);
  EXPECT_EQ(b->GetPos().left, 60);
  EXPECT_EQ(b->GetPos().right - b->GetPos().left, 250);
  EXPECT_EQ(b->GetPos().bottom, 30);
  // Three adjustables: the last one takes the remainder of the division.
  auto* c = new CTabListElementUI;
  auto* d = new CTabListElementUI;
  list_->Add(c);
  list_->Add(d);
  list_->SetPos({0, 0, 300, 30});
  // 250 for three: 83, 83, 84.
  EXPECT_EQ(b->GetPos().right - b->GetPos().left, 83);
  EXPECT_EQ(c->GetPos().right - c->GetPos().left, 83);
  EXPECT_EQ(d->GetPos().right - d->GetPos().left, 84);
  EXPECT_EQ(d->GetPos().right, 300);
  // Turned by a quarter: heights share, widths fill unless fixed.
  list_->SetAttribute(u"vertical", u"true");
  a->SetFixedHeight(40);
  list_->SetPos({0, 0, 100, 300});
  EXPECT_EQ(a->GetPos().bottom - a->GetPos().top, 40);
  EXPECT_EQ(a->GetPos().right - a->GetPos().left, 50);
  EXPECT_EQ(b->GetPos().right - b->GetPos().left, 100);
  EXPECT_EQ(b->GetPos().top, 40);
  EXPECT_EQ(d->GetPos().bottom, 300);
}

TEST_F(TabList, LabelItemMeasuresItsTextInTheListFont) {
  OneFontHost host;
  manager_.gdi_host = &host;
  HDC dc = CreateCompatibleDC(nullptr);
  manager_.paint_dc = dc;
  Fill(1);
  list_->SetAttribute(u"itemtextpadding", u"4,4,4,4");
  Item(0)->SetText(u"Settings");
  Item(0)->SetFixedWidth(0);
  SIZE text{};
  HGDIOBJ old = SelectObject(dc, host.Font());
  GetTextExtentPoint32W(dc, u"Settings", 8, &text);
  SelectObject(dc, old);
  const SIZE size = Item(0)->EstimateSize({300, 30});
  EXPECT_EQ(size.cx, text.cx + 8);
  EXPECT_EQ(size.cy, host.TextHeight() + 16);
  // A fixed size stands; without an owner the item measures nothing.
  Item(0)->SetFixedWidth(90);
  EXPECT_EQ(Item(0)->EstimateSize({300, 30}).cx, 90);
  CTabListLabelElementUI lone;
  EXPECT_EQ(lone.EstimateSize({300, 30}).cx, 0);
  manager_.paint_dc = nullptr;
  DeleteDC(dc);
}

TEST_F(TabList, ItemsPaintTheListStylesInStateOrder) {
  RecordingGdi gdi;
  Fill(2);
  list_->ApplyAttributeList(
      u"itemhotbkcolor=\"#FF00FF00\" itemselectedbkcolor=\"#FF0000FF\" "
      u"itemselectedimage=\"missing-sel\" itemhotimage=\"hot\" itembkimage=\"bk\" "
      u"itembkcolor=\"#FFFF0000\"");
  list_->SetPos({0, 0, 200, 30});
  auto paint = [&](CControlUI* c) {
    c->DoPaint(nullptr, c->GetPos());
    return gdi.TakeCalls();
  };
  // Unselected and cold: the list's background image, never its background colour.
  EXPECT_EQ(paint(Item(1)), (Calls{"image:bk"}));
  UiEvent enter = At(kEventMouseEnter, 150, 5);
  Item(1)->Event(enter);
  EXPECT_EQ(paint(Item(1)), (Calls{"color:FF00FF00", "image:hot"}));
  // Selected wins over hot; a failing selected image is tried once.
  list_->SelectItem(1, false);
  EXPECT_EQ(paint(Item(1)), (Calls{"color:FF0000FF", "image:missing-sel", "image:hot"}));
  EXPECT_EQ(paint(Item(1)), (Calls{"color:FF0000FF", "image:hot"}));
  // The container item: pushed wins over selected, and the pushed colour is none.
  auto* box = new CTabListContainerElementUI;
  list_->Add(box);
  list_->SetPos({0, 0, 300, 30});
  list_->SelectItem(2, false);
  EXPECT_EQ(paint(box), (Calls{"color:FF0000FF", "image:bk"}));
  UiEvent press = At(kEventButtonDown, box->GetPos().left + 1, 5);
  box->Event(press);
  EXPECT_EQ(paint(box), (Calls{"image:bk"}));
}

TEST_F(TabList, ContainerItemLabelsTakeTheItemTextColour) {
  Fill(1);
  list_->ApplyAttributeList(u"itemtextcolor=\"#FF111111\" itemselectedtextcolor=\"#FF2222FF\"");
  auto* box = new CTabListContainerElementUI;
  auto* label = new CLabelUI;
  box->Add(label);
  list_->Add(box);
  list_->SetPos({0, 0, 200, 30});
  box->DoPaint(nullptr, box->GetPos());
  EXPECT_EQ(label->GetTextColor().GetColor(), 0xFF111111u);
  list_->SelectItem(1, false);
  box->DoPaint(nullptr, box->GetPos());
  EXPECT_EQ(label->GetTextColor().GetColor(), 0xFF2222FFu);
}

TEST_F(TabList, NamesAndAccessibility) {
  Fill(2);
  struct Case {
    CControlUI* control;
    const char16_t* cls;
    const char16_t* iface;
  } const cases[] = {
      {list_, u"TabUI", u"TabList"},
      {Item(0), u"TabListLabelElementUI", u"TabListLabelElement"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(std::u16string(c.control->GetClass()), c.cls);
    EXPECT_EQ(c.control->GetInterface(c.iface), c.control);
  }
  CTabListElementUI plain;
  CTabListContainerElementUI box;
  EXPECT_EQ(std::u16string(plain.GetClass()), u"ListElementUI");
  EXPECT_EQ(std::u16string(box.GetClass()), u"ListContainerElementUI");
  EXPECT_NE(box.GetInterface(u"ListItem"), nullptr);
  EXPECT_EQ(box.GetInterface(u"ListContainerElement"), &box);
  EXPECT_NE(list_->GetInterface(u"IListOwner"), nullptr);
  AxNodeData node;
  list_->GetAxNodeData(&node);
  EXPECT_EQ(node.role, 58);
  EXPECT_EQ(node.GetIntAttribute(kAxIntSelectedChild), 0);
  AxNodeData tab;
  Item(0)->GetAxNodeData(&tab);
  EXPECT_EQ(tab.role, 57);
  EXPECT_TRUE(tab.HasState(kAxStateSelected));
}

}  // namespace
}  // namespace UiLib
