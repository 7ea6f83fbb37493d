/*
 * Checks how COptionUI and CCheckBoxUI change their selection and what a change sets off: the
 * clearing of other group members, the notifications, the painted images and colours, and the
 * accessibility node and events. Groups are kept by name in the fake manager, so options made by
 * Make find each other through manager_. A click, a key, an attribute or a direct call changes the
 * selection, and the tests then drain the notifications or the recorded GDI calls, so that a check
 * sees only what came after the last one.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "ui/UiLib/Core/ax/ax_node_data.h"
#include "ui/UiLib/Core/base/dpi.h"
#include "ui/UiLib/Core/layout/horizontal_layout_ui.h"
#include "ui/controls/check_box.h"
#include "ui/controls/option.h"
#include "ui/controls/testing/control_test_support.h"

namespace UiLib {
namespace {

using testing::At;
using testing::FakePaintManager;
using testing::Key;
using testing::OneFontHost;
using testing::RecordingGdi;
using testing::Surface;
using Calls = std::vector<std::string>;

class Option : public ::testing::Test {
 protected:
  void SetUp() override { CDPI::GetInstance()->InitWithScreenDpi(96, 96); }
  // The manager is set before the group, so the option joins at once; with a null group it stands
  // alone and toggles. The option must be destroyed while manager_ is alive, because its
  // destruction takes it out of the manager's group.
  std::unique_ptr<COptionUI> Make(const char16_t* group) {
    auto option = std::make_unique<COptionUI>();
    option->SetManager(&manager_, nullptr, false);
    option->SetPos({0, 0, 40, 20});
    if (group != nullptr) option->SetGroup(group);
    return option;
  }
  // One click is a press and a release, both at (5, 5), inside the 40 x 20 rectangle that Make
  // gives.
  void Click(COptionUI* option) {
    UiEvent down = At(kEventButtonDown, 5, 5);
    option->Event(down);
    UiEvent up = At(kEventButtonUp, 5, 5);
    option->Event(up);
  }
  // "type@name" for each notification since the last call.
  std::vector<std::string> Notes() {
    std::vector<std::string> out;
    // The sender's name is read through the stored pointer, so Notes must be called while the
    // senders are still alive.
    for (const auto& [sender, type, w] : manager_.notifications) {
      out.push_back(CUiString(type.c_str()).ToUtf8() + "@" + sender->GetName().ToUtf8());
    }
    manager_.notifications.clear();
    return out;
  }

  FakePaintManager manager_;
};

TEST_F(Option, GroupsSelectOneAndOnlyTheNewOneReports) {
  auto a = Make(u"g");
  auto b = Make(u"g");
  a->SetName(u"a");
  b->SetName(u"b");
  a->Selected(true);
  // Selecting by code reports the change too, but without a click before it.
  EXPECT_EQ(Notes(), (std::vector<std::string>{"selectchanged@a"}));

  // A is cleared silently; B reports, after its click.
  Click(b.get());
  EXPECT_FALSE(a->IsSelected());
  EXPECT_TRUE(b->IsSelected());
  EXPECT_EQ(Notes(), (std::vector<std::string>{"click@b", "selectchanged@b"}));

  // Clicking the selected member of a group only clicks.
  Click(b.get());
  EXPECT_TRUE(b->IsSelected());
  EXPECT_EQ(Notes(), (std::vector<std::string>{"click@b"}));

  // Clearing the selected member by code sends nothing and leaves no member selected.
  b->Selected(false);
  EXPECT_FALSE(a->IsSelected());
  EXPECT_FALSE(b->IsSelected());
  EXPECT_TRUE(Notes().empty());
  EXPECT_EQ(b->GetButtonState() & CButtonUI::kStateSelected, 0u);

  // A member that leaves for another group is no longer cleared by this one.
  a->Selected(true);
  // A is still selected when it moves, so selecting B would clear it if it were still listed in
  // "g".
  a->SetGroup(u"other");
  b->Selected(true);
  EXPECT_TRUE(a->IsSelected());
  EXPECT_EQ(manager_.GetOptionGroup(u"g")->GetSize(), 1);
  // B was the last member, and its destruction removes the group itself, not just the entry.
  b.reset();
  EXPECT_EQ(manager_.GetOptionGroup(u"g"), nullptr);
}

TEST_F(Option, AloneItToggles) {
  auto o = Make(nullptr);
  o->SetName(u"o");
  Click(o.get());
  EXPECT_TRUE(o->IsSelected());
  Click(o.get());
  EXPECT_FALSE(o->IsSelected());
  EXPECT_EQ(Notes(),
            (std::vector<std::string>{"click@o", "selectchanged@o", "click@o", "selectchanged@o"}));
  // Return is swallowed; Space toggles.
  UiEvent ret = Key(VK_RETURN);
  o->Event(ret);
  EXPECT_TRUE(Notes().empty());
  // Two clicks have left the option clear, so Space turns it on and reports as a mouse click does.
  UiEvent space = Key(VK_SPACE);
  o->Event(space);
  EXPECT_TRUE(o->IsSelected());
  EXPECT_EQ(Notes(), (std::vector<std::string>{"click@o", "selectchanged@o"}));
  // "selected" in the attributes works through the same path.
  o->SetAttribute(u"selected", u"false");
  EXPECT_EQ(Notes(), (std::vector<std::string>{"selectchanged@o"}));
}

TEST_F(Option, JoinsItsGroupWhenInitialised) {
  COptionUI parent;
  auto o = std::make_unique<COptionUI>();
  // With no manager there is nowhere to register, so the name is only kept. The SetManager call
  // below, with true as its last argument, does the joining.
  o->SetGroup(u"late");
  EXPECT_EQ(manager_.GetOptionGroup(u"late"), nullptr);
  o->SetManager(&manager_, &parent, true);
  ASSERT_NE(manager_.GetOptionGroup(u"late"), nullptr);
  EXPECT_EQ(manager_.GetOptionGroup(u"late")->GetAt(0), o.get());
  o.reset();
  EXPECT_EQ(manager_.GetOptionGroup(u"late"), nullptr);
}

TEST_F(Option, CheckBoxSetCheckReportsOnlyChanges) {
  CCheckBoxUI box;
  box.SetManager(&manager_, nullptr, false);
  box.SetName(u"box");
  EXPECT_EQ(std::u16string(box.GetClass()), u"CheckBoxUI");
  EXPECT_EQ(box.GetInterface(u"Option"), &box);
  EXPECT_FALSE(box.SupportsCanvasDraw());
  box.SetCheck(true);
  EXPECT_TRUE(box.GetCheck());
  EXPECT_EQ(Notes(), (std::vector<std::string>{"selectchanged@box"}));
  // Setting the value the box already has is silent, while clearing it below reports just as
  // checking it did.
  box.SetCheck(true);
  EXPECT_TRUE(Notes().empty());
  box.SetCheck(false);
  EXPECT_FALSE(box.GetCheck());
  EXPECT_EQ(Notes(), (std::vector<std::string>{"selectchanged@box"}));
}

TEST_F(Option, DisablingKeepsOnlyTheSelectedBit) {
  RecordingGdi gdi;
  auto o = Make(nullptr);
  o->ApplyAttributeList(
      u"selected=\"true\" selectedimage=\"sel\" selectedhotimage=\"selhot\" "
      u"normalimage=\"normal\" foreimage=\"optfore\"");
  UiEvent enter = At(kEventMouseEnter, 5, 5);
  o->Event(enter);
  o->DoPaint(nullptr, {0, 0, 40, 20});
  EXPECT_EQ(gdi.TakeCalls(), (Calls{"image:selhot", "image:optfore"}));
  o->SetEnabled(false);
  // Equality, rather than a test of one bit, shows that the hot bit is gone. The paint below
  // accordingly falls back from "selhot" to "sel".
  EXPECT_EQ(o->GetButtonState(), uint32_t(CButtonUI::kStateSelected));
  o->DoPaint(nullptr, {0, 0, 40, 20});
  EXPECT_EQ(gdi.TakeCalls(), (Calls{"image:sel", "image:optfore"}));
}

TEST_F(Option, SelectedStateImages) {
  RecordingGdi gdi;
  auto o = Make(nullptr);
  o->ApplyAttributeList(u"normalimage=\"normal\" selectedbkcolor=\"#FF102030\"");
  auto paint = [&] {
    o->DoPaint(nullptr, {0, 0, 40, 20});
    return gdi.TakeCalls();
  };
  // The option's "foreimage" is its own: the button's fore image stays unset.
  o->SetAttribute(u"foreimage", u"optfore");
  EXPECT_EQ(paint(), (Calls{"image:normal", "image:optfore"}));
  o->Selected(true);
  // The selected colour stops the step: no fore image.
  EXPECT_EQ(paint(), (Calls{"color:FF102030"}));
  // This image is tried and fails, so that one paint goes on to the normal image and the fore
  // image and does not use the selected colour.
  o->SetAttribute(u"selectedimage", u"missing-sel");
  EXPECT_EQ(paint(), (Calls{"image:missing-sel", "image:normal", "image:optfore"}));
  // The paint before dropped the failed name, so the selected colour applies again.
  EXPECT_EQ(paint(), (Calls{"color:FF102030"}));
  // Never the pushed state on GDI.
  o->SetAttribute(u"pushedimage", u"pushed");
  // Cleared first, since a selected option would paint its selected colour alone and the check
  // could not tell whether the pushed image is skipped.
  o->Selected(false);
  UiEvent down = At(kEventButtonDown, 5, 5);
  o->Event(down);
  EXPECT_EQ(paint(), (Calls{"image:normal", "image:optfore"}));
}

TEST_F(Option, SelectedTextColourForThePaintOnly) {
  OneFontHost host;
  manager_.gdi_host = &host;
  auto o = Make(nullptr);
  o->ApplyAttributeList(u"textcolor=\"#FF0000FF\" selectedtextcolor=\"#FFFF0000\"");
  o->Selected(true);
  o->SetText(u"On");
  // Each call paints on a new surface, so pixels from an earlier paint in the other colour are not
  // counted.
  auto count = [&](uint32_t rgb) {
    Surface s(40, 20);
    o->DoPaint(s.dc(), {0, 0, 40, 20});
    return s.Count(rgb, {0, 0, 40, 20});
  };
  EXPECT_GT(count(0xFF0000), 5);
  EXPECT_EQ(count(0x0000FF), 0);
  // The stored colour is still blue after a red paint, so the selected colour has not overwritten
  // it.
  EXPECT_EQ(o->GetTextColor().GetColor(), 0xFF0000FFu);
  o->Selected(false);
  o->SetText(u"Off");
  EXPECT_GT(count(0x0000FF), 5);
  EXPECT_EQ(count(0xFF0000), 0);
}

TEST_F(Option, AccessibilityNode) {
  // Fills a new AxNodeData on each call, so no state or name lingers from an earlier query.
  auto node = [](CControlUI* control) {
    AxNodeData data;
    control->GetAxNodeData(&data);
    return data;
  };
  // The option and the check box answer alike: a check button, checked while selected, named
  // as the button is.
  auto option = Make(nullptr);
  CCheckBoxUI check;
  check.SetManager(&manager_, nullptr, false);
  check.SetPos({0, 0, 40, 20});
  // The cast gives both elements the same type, without which the loop could not deduce the type
  // of the list.
  for (COptionUI* control : {option.get(), static_cast<COptionUI*>(&check)}) {
    const std::string where = CUiString(control->GetClass()).ToUtf8();
    control->SetToolTip(u"Remember me");
    AxNodeData data = node(control);
    EXPECT_EQ(data.role, kAxRoleCheckButton) << where;
    EXPECT_EQ(data.GetStringAttribute(kAxStrName), u"Remember me") << where;
    EXPECT_FALSE(data.HasState(kAxStateChecked)) << where;
    // The tooltip stays set, yet the text now gives the name. CImageButtonUI has it the other way
    // round, with the tooltip first.
    control->SetText(u"Remember");
    Click(control);
    data = node(control);
    EXPECT_TRUE(data.HasState(kAxStateChecked)) << where;
    EXPECT_EQ(data.GetStringAttribute(kAxStrName), u"Remember") << where;
    // Pressed shows only while the mouse is held down; checked stays.
    UiEvent down = At(kEventButtonDown, 5, 5);
    control->Event(down);
    EXPECT_TRUE(node(control).HasState(kAxStatePressed)) << where;
    UiEvent up = At(kEventButtonUp, 5, 5);
    // This release completes a second click, so the option toggles back and each pass ends
    // unchecked.
    control->Event(up);
    data = node(control);
    EXPECT_FALSE(data.HasState(kAxStatePressed)) << where;
    EXPECT_FALSE(data.HasState(kAxStateChecked)) << where;
  }
  check.SetCheck(true);
  EXPECT_TRUE(node(&check).HasState(kAxStateChecked));
  // Disabled, a selected option stays checked but is no longer focusable.
  check.SetEnabled(false);
  // The mask has one bit per state number, and comparing all of it also rules out the focusable
  // and pressed bits.
  EXPECT_EQ(node(&check).states, 1u << kAxStateChecked);
}

TEST_F(Option, EachSelectionChangeIsAStateChange) {
  CHorizontalLayoutUI root;
  auto* a = new COptionUI;
  auto* b = new COptionUI;
  root.Add(a);
  root.Add(b);
  root.SetManager(&manager_, nullptr, false);
  a->SetGroup(u"g");
  b->SetGroup(u"g");
  // The watch starts after the groups are set up, so the list it is checked against holds only the
  // selection changes below.
  testing::StateChangeWatch watch(&manager_, &root);
  ASSERT_TRUE(watch.Ready());
  a->Selected(true);
  a->Selected(true);  // unchanged: silent
  // The member that is cleared reports before the one selected.
  b->Selected(true);
  b->Selected(false);
  const LONG ida = a->GetAccessibilityId();
  const LONG idb = b->GetAccessibilityId();
  // With equal ids the order checked below would prove nothing.
  EXPECT_NE(ida, idb);
  // The four events are A on, A off, B on and B off. Unlike the manager's notifications, they
  // include a group member that is cleared, whether by another member's selection or by code.
  EXPECT_EQ(watch.Take(4, 5000), (std::vector<LONG>{ida, ida, idb, idb}));
}

}  // namespace
}  // namespace UiLib
