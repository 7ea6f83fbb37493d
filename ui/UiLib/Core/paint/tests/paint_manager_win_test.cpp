/*
 * Exercises the paint manager through its public calls, partly on bare managers and partly inside
 * real popup windows from HostWnd. Each case builds its own managers, but the msimg32 load count
 * and the manager list are process-wide, so the first two cases also depend on what other managers
 * exist or existed. Cases with a window stop at once if Create fails, since the later checks need
 * it. Work that waits for messages or a paint is driven by PumpMessages and PaintNow.
 */
#include <gtest/gtest.h>

#include <memory>

#include "ui/UiLib/Core/ax/ax_control.h"
#include "ui/UiLib/Core/window/region_selection_manager.h"
#include "ui/UiLib/Core/testing/paint_manager_test_support.h"

namespace UiLib {
namespace {

using testing::HostWnd;
using testing::Probe;

TEST(PaintManager, OnlyTheFirstManagerLoadsMsimg32AndItStaysLoaded) {
  // 0 in a process of its own; 1 when earlier cases of the same process made managers.
  EXPECT_LE(CPaintManagerUI::GetMsimg32LoadCount(), 1);
  {
    CPaintManagerUI first;
    CPaintManagerUI second;
    EXPECT_EQ(CPaintManagerUI::GetMsimg32LoadCount(), 1);
    EXPECT_NE(CPaintManagerUI::GetMsimg32Module(), nullptr);
  }
  CPaintManagerUI later;
  // A load for each manager would have brought the count to 3 here; 1 shows that even the moment
  // with no manager alive caused no second load.
  EXPECT_EQ(CPaintManagerUI::GetMsimg32LoadCount(), 1);
  // The GDI helpers' pointers into it stay valid after every manager has gone.
  EXPECT_EQ(GetModuleHandleW(u"msimg32.dll"), CPaintManagerUI::GetMsimg32Module());
}

TEST(PaintManager, ManagersAreListedInInitOrderUntilDestroyed) {
  auto a = std::make_unique<HostWnd>();
  auto b = std::make_unique<HostWnd>();
  ASSERT_NE(a->Create(nullptr, u"a", WS_POPUP, 0, 0, 0, 50, 50), nullptr);
  ASSERT_NE(b->Create(nullptr, u"b", WS_POPUP, 0, 0, 0, 50, 50), nullptr);
  // A reference to the live list, so the same variable sees a.reset() shrink it from 2 to 1 and b
  // move from index 1 to 0.
  const CUiPtrArray& managers = CPaintManagerUI::GetPaintManagers();
  ASSERT_EQ(managers.GetSize(), 2);
  EXPECT_EQ(managers[0], &a->pm);
  EXPECT_EQ(managers[1], &b->pm);
  a.reset();
  ASSERT_EQ(managers.GetSize(), 1);
  EXPECT_EQ(managers[0], &b->pm);
}

TEST(PaintManager, OpacityOutsideTheRangeMakesTheWindowOpaqueAgain) {
  HostWnd wnd;
  ASSERT_NE(wnd.Create(nullptr, u"o", WS_POPUP, 0, 0, 0, 50, 50), nullptr);
  auto layered = [&] { return (GetWindowLongW(wnd, GWL_EXSTYLE) & WS_EX_LAYERED) != 0; };
  wnd.pm.SetOpacity(128);
  EXPECT_EQ(wnd.pm.GetOpacity(), 128);
  EXPECT_TRUE(layered());
  // 300 is past 255, so it reads back as 255, and the layered style that 128 switched on has to
  // go.
  wnd.pm.SetOpacity(300);
  EXPECT_EQ(wnd.pm.GetOpacity(), 255);
  EXPECT_FALSE(layered());
}

TEST(PaintManager, DuplicateNamesKeepTheFirstControl) {
  CPaintManagerUI pm;
  auto* root = new CHorizontalLayoutUI();
  root->SetDelayedDestroy(false);
  auto* first = new Probe();
  auto* second = new Probe();
  first->SetName(u"twin");
  second->SetName(u"twin");
  root->Add(first);
  root->Add(second);
  ASSERT_TRUE(pm.AttachDialog(root));
  EXPECT_EQ(pm.FindControl(u"twin"), first);
  EXPECT_EQ(pm.FindSubControlByName(nullptr, u"TWIN"), first);
  // A deleted control leaves the name map; the second of the name was never entered.
  root->Remove(first);
  EXPECT_EQ(pm.FindControl(u"twin"), nullptr);
  // The tree search reads the controls themselves, so it finds the second twin that the name map
  // lacks.
  EXPECT_EQ(pm.FindSubControlByName(nullptr, u"twin"), second);
}

TEST(PaintManager, OptionGroupsHoldEachControlOnceAndVanishWhenEmpty) {
  CPaintManagerUI pm;
  // The group gets bare pointers to these stack objects, so both are removed before they go out of
  // scope.
  Probe a, b;
  const CUiString group(u"g");
  EXPECT_TRUE(pm.AddOptionGroup(group, &a));
  EXPECT_FALSE(pm.AddOptionGroup(group, &a));
  EXPECT_TRUE(pm.AddOptionGroup(group, &b));
  ASSERT_NE(pm.GetOptionGroup(group), nullptr);
  EXPECT_EQ(pm.GetOptionGroup(group)->GetSize(), 2);
  pm.RemoveOptionGroup(group, &a);
  pm.RemoveOptionGroup(group, &b);
  EXPECT_EQ(pm.GetOptionGroup(group), nullptr);
}

TEST(PaintManager, ANewRootSendsTheOldOneToDelayedCleanupAndFocusesTheFirstTabStop) {
  HostWnd wnd;
  ASSERT_NE(wnd.Create(nullptr, u"r", WS_POPUP | WS_VISIBLE, 0, 0, 0, 200, 100), nullptr);
  bool old_destroyed = false;
  auto* old_root = new CHorizontalLayoutUI();
  // The unary plus turns the lambda into a plain function pointer, which can capture nothing, so
  // the flag's address travels in the control's tag.
  old_root->OnDestroy += MakeDelegate(+[](void* p) {
    *static_cast<bool*>(static_cast<CControlUI*>(p)->GetTag()) = true;
    return true;
  });
  old_root->SetTag(&old_destroyed);
  wnd.pm.AttachDialog(old_root);
  auto* root = new CHorizontalLayoutUI();
  auto* plain = new Probe();
  auto* stop = new Probe(1);
  root->Add(plain);
  root->Add(stop);
  wnd.pm.AttachDialog(root);
  // Being replaced only queues the old root: it is alive and still tied to its manager until
  // PumpMessages delivers the clean-up message.
  EXPECT_FALSE(old_destroyed);
  EXPECT_EQ(old_root->GetManager(), &wnd.pm);
  testing::PumpMessages();
  EXPECT_TRUE(old_destroyed);
  // Focus is read after a paint; plain comes first in the tree but is passed over for stop.
  testing::PaintNow(wnd);
  EXPECT_EQ(wnd.pm.GetFocus(), stop);
}

TEST(PaintManager, ResourceParentsCannotFormACycleAndLendTheirDefaults) {
  CPaintManagerUI parent, child;
  ASSERT_TRUE(child.SetResourceParent(&parent));
  // child already points to parent, so this link would close a loop that a lookup climbing the
  // parents could never leave.
  EXPECT_FALSE(parent.SetResourceParent(&child));
  EXPECT_FALSE(child.SetResourceParent(&child));
  // Set after the link was made, so the child must ask its parent at lookup time; a copy taken by
  // SetResourceParent would miss both values.
  parent.SetDefaultFontColor(ThemeColorValue(0xFF123456u));
  parent.AddDefaultAttributeList(u"Button", u"width=\"10\"");
  EXPECT_EQ(child.GetDefaultFontColor().GetColor(), 0xFF123456u);
  EXPECT_EQ(std::u16string(child.GetDefaultAttributeList(u"Button")), u"width=\"10\"");
  EXPECT_EQ(child.GetDefaultAttributeList(u"Label"), nullptr);
  EXPECT_GT(child.GetDefaultFontHeight(), 0);
}

TEST(PaintManager, LayoutFontsAreRealFontsFoundThroughTheResourceParents) {
  CPaintManagerUI parent, child;
  ASSERT_TRUE(child.SetResourceParent(&parent));
  HFONT font = parent.AddFont(u"DejaVu Sans", 20, true, false, true);
  ASSERT_NE(font, nullptr);
  LOGFONTW lf{};
  ASSERT_NE(GetObjectW(font, sizeof(lf), &lf), 0);
  // A negative lfHeight asks GDI for a character height, without internal leading, so size 20
  // becomes -20.
  EXPECT_EQ(lf.lfHeight, -20);
  EXPECT_EQ(lf.lfWeight, FW_BOLD);
  EXPECT_TRUE(lf.lfItalic);
  EXPECT_FALSE(lf.lfUnderline);
  EXPECT_EQ(std::u16string(lf.lfFaceName), u"DejaVu Sans");
  EXPECT_EQ(child.FindFont(u"dejavu sans", 20, true, false, true), font);
  EXPECT_EQ(child.FindFont(u"DejaVu Sans", 21, true, false, true), nullptr);
  EXPECT_EQ(child.FindFont(u"DejaVu Sans", 20, false, false, true), nullptr);

  parent.SetDefaultFont(u"DejaVu Sans", 30, false, false, false);
  // Text height adds internal leading to the 30 asked for, hence at least 30 and not exactly 30.
  EXPECT_GE(child.GetDefaultFontHeight(), 30);
  ASSERT_NE(GetObjectW(parent.GetDefaultFont(), sizeof(lf), &lf), 0);
  EXPECT_EQ(lf.lfHeight, -30);
  // Without the drawing layer's GDI helpers no image can be loaded.
  EXPECT_EQ(parent.AddImage(u"any.png", nullptr, 0), nullptr);
}

TEST(PaintManager, AccessibilityTurnsOnWithTheRootObjectAndFindsControlsById) {
  HostWnd wnd;
  ASSERT_NE(wnd.Create(nullptr, u"ax", WS_POPUP, 0, 0, 0, 50, 50), nullptr);
  EXPECT_FALSE(wnd.pm.IsAxActive());
  AxNode* root = wnd.pm.GetAxRootNode();
  ASSERT_NE(root, nullptr);
  EXPECT_TRUE(wnd.pm.IsAxActive());
  EXPECT_EQ(wnd.pm.GetAxRootNode(), root);
  EXPECT_EQ(wnd.pm.GetAxWindowRole(), 10);

  auto* control = new Probe();
  ASSERT_TRUE(wnd.pm.AttachDialog(control));
  AxControl* ax = control->GetAxControl();
  ASSERT_NE(ax, nullptr);
  const int id = control->GetAccessibilityId();
  EXPECT_EQ(wnd.pm.FindAxNode(id), ax);
  control->ReleaseAxControl();
  EXPECT_EQ(wnd.pm.FindAxNode(id), nullptr);
}

TEST(PaintManager, AttachDialogReleasesTheAccessibilityObjectTheNewRootHeld) {
  HostWnd first;
  HostWnd second;
  ASSERT_NE(first.Create(nullptr, u"ax1", WS_POPUP, 0, 0, 0, 50, 50), nullptr);
  ASSERT_NE(second.Create(nullptr, u"ax2", WS_POPUP, 0, 0, 0, 50, 50), nullptr);
  auto* control = new Probe();
  control->SetManager(&first.pm, nullptr, false);
  AxControl* ax = control->GetAxControl();
  ASSERT_NE(ax, nullptr);
  const int id = control->GetAccessibilityId();
  ASSERT_EQ(first.pm.FindAxNode(id), ax);
  ASSERT_TRUE(second.pm.AttachDialog(control));
  // The first window no longer answers for it; its new window makes its own object.
  EXPECT_EQ(first.pm.FindAxNode(id), nullptr);
  EXPECT_EQ(control->GetAccessibilityId(), 0);
  // Not compared with ax, because a new object may get the address of the released one.
  AxControl* again = control->GetAxControl();
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(second.pm.FindAxNode(control->GetAccessibilityId()), again);
}

TEST(PaintManager, TheRegionSelectionIsMadeOnceOnFirstRequest) {
  CPaintManagerUI pm;
  // Asked before the getter, which creates the object; the query itself must not.
  EXPECT_FALSE(pm.HasRegionSelectionManager());
  RegionSelectionManager* selection = pm.GetRegionSelectionManager();
  ASSERT_NE(selection, nullptr);
  EXPECT_TRUE(pm.HasRegionSelectionManager());
  EXPECT_EQ(pm.GetRegionSelectionManager(), selection);
}

}  // namespace
}  // namespace UiLib
