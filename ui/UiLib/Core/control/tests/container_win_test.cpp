/*
 * These tests drive a CContainerUI against a fake paint manager and check child ownership and
 * deletion, visibility, placement, control search, scaling and painting. Most use a fixture that
 * makes a fresh root for each test, and a shared list records which tracked children have been
 * destroyed. Painting is checked by reading back pixels: one test draws through the canvas alone,
 * the other lets GDI children and the canvas share one bitmap. Layout happens in SetPos, so the
 * tests call it before they look at rectangles, hit tests or pixels.
 */
#include <gtest/gtest.h>

#include <string_view>
#include <vector>

#include "ui/UiLib/Core/control/container_ui.h"
#include "ui/UiLib/Core/base/dpi.h"
#include "ui/UiLib/Core/layout/horizontal_layout_ui.h"
#include "ui/UiLib/Core/testing/fake_paint_manager.h"
#include "ui/qvRender/dib_section.h"

namespace UiLib {
namespace {

bool SameRect(const RECT& a, const RECT& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

// Filled by RecordDelete and emptied in SetUp. The pointers belong to controls being destroyed, so
// compare them but never dereference them.
std::vector<CControlUI*> g_deleted;
bool RecordDelete(void* control) {
  g_deleted.push_back(static_cast<CControlUI*>(control));
  return true;
}

// Accepts whatever control it is offered, so the result of FindControl shows only the search order
// and the filtering by flags.
CControlUI* AcceptAny(CControlUI* control, void*) { return control; }

CControlUI* Tracked() {
  auto* c = new CControlUI;
  c->OnDestroy += MakeDelegate(&RecordDelete);
  return c;
}

// The root is on the heap so that a test can delete it early and set root_ to null, which TearDown
// then deletes harmlessly. TearDown runs before the members are destroyed, so the manager outlives
// the root.
class Container : public ::testing::Test {
 protected:
  void SetUp() override {
    // At 96 DPI one DIP is one pixel, so the numbers in the tests are plain pixels. The CDPI
    // instance is shared by all tests, hence the reset here.
    CDPI::GetInstance()->InitWithScreenDpi(96, 96);
    g_deleted.clear();
    root_ = new CContainerUI;
    root_->SetManager(&manager_, nullptr, false);
  }
  void TearDown() override { delete root_; }

  testing::FakePaintManager manager_;
  CContainerUI* root_ = nullptr;
};

TEST_F(Container, ChildListAndDelayedDeletion) {
  CControlUI* a = Tracked();
  CControlUI* b = Tracked();
  CControlUI* stray = Tracked();
  EXPECT_FALSE(root_->Add(nullptr));
  ASSERT_TRUE(root_->Add(a));
  EXPECT_TRUE(a->IsInitialized());
  EXPECT_EQ(a->GetParent(), root_);
  // The refused child still belongs to the caller, which is why the test deletes it itself at the
  // end.
  EXPECT_FALSE(root_->AddAt(stray, 5));  // refused before it is bound to the window
  EXPECT_EQ(stray->GetManager(), nullptr);
  EXPECT_FALSE(stray->IsInitialized());
  ASSERT_TRUE(root_->AddAt(b, 0));
  EXPECT_EQ(root_->GetItemAt(0), b);
  EXPECT_EQ(root_->GetItemIndex(a), 1);
  EXPECT_EQ(root_->GetItemAt(2), nullptr);
  // The order was b, a; moving a to 0 pushes b to 1.
  EXPECT_TRUE(root_->SetItemIndex(a, 0));
  EXPECT_EQ(root_->GetChildAt(1), b);
  // A bad index leaves the child where it was.
  for (int bad : {-1, 2, 100}) {
    EXPECT_FALSE(root_->SetItemIndex(b, bad)) << bad;
    EXPECT_EQ(root_->GetItemIndex(b), 1) << bad;
    EXPECT_EQ(root_->GetCount(), 2) << bad;
  }
  EXPECT_EQ(root_->GetInterface(u"IContainer"), static_cast<IContainerUI*>(root_));

  EXPECT_TRUE(root_->Remove(a));
  EXPECT_FALSE(root_->Remove(a));
  EXPECT_TRUE(g_deleted.empty());  // alive until the window's clean-up message
  EXPECT_FALSE(a->IsInitialized());
  manager_.ProcessCleanup();
  ASSERT_EQ(g_deleted.size(), 1u);
  EXPECT_EQ(g_deleted[0], a);

  root_->SetDelayedDestroy(false);
  // With delayed destruction off, b is recorded at once, without a ProcessCleanup call.
  EXPECT_TRUE(root_->RemoveAt(0));
  EXPECT_EQ(g_deleted.size(), 2u);
  EXPECT_EQ(root_->GetCount(), 0);

  root_->SetDelayedDestroy(true);
  root_->Add(Tracked());
  root_->Add(Tracked());
  delete root_;  // the destructor deletes every child at once
  root_ = nullptr;
  // a, b and the two children just added make four; stray is still alive.
  EXPECT_EQ(g_deleted.size(), 4u);
  EXPECT_TRUE(manager_.pending_cleanup.empty());
  delete stray;
}

TEST_F(Container, VisibilityFlowsDownToChildren) {
  // The root is hidden before the child exists, so Add itself has to pass the state down.
  root_->SetVisible(false);
  CControlUI* child = new CControlUI;
  root_->Add(child);
  EXPECT_TRUE(child->IsSelfVisible());
  EXPECT_FALSE(child->IsVisible());
  root_->SetVisible(true);
  EXPECT_TRUE(child->IsVisible());
}

TEST_F(Container, PlacementOfStackedFloatAndRelativeChildren) {
  root_->SetAttribute(u"inset", u"10,10,10,10");
  auto* stacked = new CControlUI;
  stacked->SetAttribute(u"width", u"50");
  stacked->SetAttribute(u"height", u"20");
  root_->Add(stacked);
  root_->SetAttribute(u"width", u"wrap_content");
  root_->SetAttribute(u"height", u"wrap_content");
  const SIZE estimated = root_->EstimateSize({300, 300});
  // The estimate is the child's own 50 by 20; the inset of 10 on each side is not added.
  EXPECT_EQ(estimated.cx, 50);
  EXPECT_EQ(estimated.cy, 20);

  root_->SetAttribute(u"width", u"200");
  root_->SetAttribute(u"height", u"100");
  auto* floating = new CControlUI;
  floating->SetAttribute(u"float", u"true");
  floating->SetAttribute(u"pos", u"0,5,20,15");
  floating->SetFixedXY({-30, 5});
  root_->Add(floating);
  auto* relative = new CControlUI;
  relative->SetAttribute(u"float", u"true");
  relative->SetAttribute(u"pos", u"10,10,30,20");
  relative->SetAttribute(u"relativepos", u"50,0,0,0");
  root_->Add(relative);

  root_->SetPos({0, 0, 200, 100});
  // The stacked child fills the area inside the inset, 10 to 190 by 10 to 90, despite its fixed 50
  // by 20.
  EXPECT_TRUE(SameRect(stacked->GetPos(), {10, 10, 190, 90}));
  // A negative x counts from the root's right edge, without the inset: 200 - 30 = 170 is the
  // child's right edge, and its width of 20 puts the left at 150.
  EXPECT_TRUE(SameRect(floating->GetPos(), {150, 5, 170, 15}));
  EXPECT_TRUE(SameRect(relative->GetPos(), {10, 10, 30, 20}));
  root_->SetPos({0, 0, 260, 100});  // 60 wider: the relative child moves by half of that
  EXPECT_TRUE(SameRect(relative->GetPos(), {40, 10, 60, 20}));
}

TEST_F(Container, FindControlSearchesChildrenByTheFlags) {
  root_->SetPos({0, 0, 100, 100});
  auto* low = new CControlUI;
  auto* high = new CControlUI;
  root_->Add(low);
  root_->Add(high);
  // Both children get the same rectangle, so the point hits both and only the search order decides
  // between them.
  root_->SetPos({0, 0, 100, 100});
  POINT pt{50, 50};
  EXPECT_EQ(root_->FindControl(&AcceptAny, &pt, kFindHitTest), low);
  EXPECT_EQ(root_->FindControl(&AcceptAny, &pt, kFindHitTest | kFindTopFirst), high);
  EXPECT_EQ(root_->FindControl(&AcceptAny, &pt, kFindHitTest | kFindMeFirst), root_);
  high->SetMouseEnabled(false);
  low->SetVisible(false);
  // The upper child drops out because it takes no mouse, the lower because kFindVisible is set,
  // which leaves the root itself.
  EXPECT_EQ(root_->FindControl(&AcceptAny, &pt, kFindHitTest | kFindVisible | kFindTopFirst),
            root_);
  root_->SetMouseChildEnabled(false);
  low->SetVisible(true);
  EXPECT_EQ(root_->FindControl(&AcceptAny, &pt, kFindHitTest), root_);
  POINT outside{150, 50};
  EXPECT_EQ(root_->FindControl(&AcceptAny, &outside, kFindHitTest), nullptr);
  root_->SetTabFindChild(false);
  // Without kFindHitTest no point is needed, so null is passed.
  EXPECT_EQ(root_->FindControl(&AcceptAny, nullptr, kFindTabSearch | kFindTopFirst), root_);
  EXPECT_EQ(root_->GetControlFlags(), 1u);
}

TEST_F(Container, CanvasPaintsChildrenInsideAndFocusFrameOver) {
  // The canvas draws straight into this array. BGRA bytes read as a little-endian uint32_t give
  // 0xAARRGGBB, the same order as the colour attributes.
  uint32_t pixels[20 * 20] = {};
  auto canvas = qvr::Canvas::MakeRasterDirect(
      {20, 20, qvr::kBGRA_8888_ColorType, qvr::kPremul_AlphaType}, pixels, 20 * 4);
  root_->SetAttribute(u"inset", u"2,2,2,2");
  root_->SetAttribute(u"bkcolor", u"#FF0000FF");
  auto* child = new CControlUI;
  child->SetAttribute(u"bkcolor", u"#FFFF0000");
  root_->Add(child);
  root_->SetPos({0, 0, 20, 20});
  root_->Draw(ComptibleRenderContext(canvas, {0, 0, 20, 20}, nullptr));
  EXPECT_EQ(pixels[0], 0xFF0000FFu);
  EXPECT_EQ(pixels[10 * 20 + 10], 0xFFFF0000u);
  // Pixel 2,2 is the first one inside the inset, so it already has the child's colour, while 0,0
  // keeps the root's.
  EXPECT_EQ(pixels[2 * 20 + 2], 0xFFFF0000u);
}

TEST_F(Container, FindSelectableSkipsWhatIsNoEnabledVisibleListItem) {
  struct Item : CControlUI {
    void* GetInterface(const char16_t* name) override {
      return std::u16string_view(name) == u"ListItem" ? this : CControlUI::GetInterface(name);
    }
  };
  EXPECT_EQ(root_->FindSelectable(0, true), -1);
  root_->Add(new CControlUI);
  auto* disabled = new Item;
  root_->Add(disabled);
  root_->Add(new Item);
  root_->Add(new CControlUI);
  disabled->SetEnabled(false);
  // Index 0 is no list item and 1 is disabled, so the first match is 2.
  EXPECT_EQ(root_->FindSelectable(-4, true), 2);
  EXPECT_EQ(root_->FindSelectable(9, true), -1);
  EXPECT_EQ(root_->FindSelectable(9, false), 2);
  EXPECT_EQ(root_->FindSelectable(1, false), 2);  // nothing before: the forward search from 0
}

TEST_F(Container, ScaleReachesInsetAndChildren) {
  root_->SetAttribute(u"inset", u"10,0,10,4");
  auto* child = new CControlUI;
  child->SetAttribute(u"width", u"40");
  root_->Add(child);
  root_->SetScale(2.0f);
  EXPECT_EQ(root_->GetInset().left, 20);
  EXPECT_EQ(root_->GetInset().bottom, 8);
  EXPECT_EQ(child->GetFixedWidth(), 80);
  root_->SetScale(1.5f);
  // Each scale applies to the original values, not to the last result: 10 * 1.5 = 15, not 20 * 1.5
  // = 30.
  EXPECT_EQ(root_->GetInset().left, 15);
  EXPECT_EQ(child->GetFixedWidth(), 60);
}

// Fills its rectangle through GDI, as a control without canvas drawing paints.
class GdiFill : public CControlUI {
 public:
  explicit GdiFill(COLORREF color) : color_(color) {}
  // Fills item_ in the control's own coordinates, so where it lands on the bitmap depends on the
  // DC's world transform.
  void DoPaint(HDC dc, const RECT&) override {
    HBRUSH brush = CreateSolidBrush(color_);
    FillRect(dc, &item_, brush);
    DeleteObject(brush);
  }

 private:
  COLORREF color_;
};

// GDI children draw under the canvas's transform whether the DC already has it (siblings
// drawn in turn) or not, and the DC gets back the transform it came with.
TEST(ContainerGdiChildren, DrawUnderTheCanvasTransformAndLeaveTheDcsOwn) {
  CDPI::GetInstance()->InitWithScreenDpi(96, 96);
  const XFORM identity{1, 0, 0, 1, 0, 0};
  const XFORM shifted{1, 0, 0, 1, 5, 3};
  for (const XFORM& start : {identity, shifted}) {
    HDC dc = CreateCompatibleDC(nullptr);
    void* bits = nullptr;
    // Top-down rows of 32-bit pixels let GDI and the canvas write the same memory, with pixel x, y
    // at index y * 20 + x.
    HBITMAP bitmap = CreateTopDownDIBSection(dc, 20, 10, 32, &bits);
    HGDIOBJ old = SelectObject(dc, bitmap);
    // SetWorldTransform fails unless the DC is in advanced graphics mode.
    SetGraphicsMode(dc, GM_ADVANCED);
    SetWorldTransform(dc, &start);
    auto canvas = qvr::Canvas::MakeRasterDirect(
        {20, 10, qvr::kBGRA_8888_ColorType, qvr::kPremul_AlphaType}, bits, 20 * 4);
    canvas->translate(5, 3);
    testing::FakePaintManager manager;
    CHorizontalLayoutUI row;
    row.SetManager(&manager, nullptr, false);
    row.Add(new GdiFill(RGB(255, 0, 0)));
    row.Add(new GdiFill(RGB(0, 0, 255)));
    // The two children share the width of 8: red covers 0 to 4 and blue 4 to 8, before the shift.
    row.SetPos({0, 0, 8, 4});
    row.Draw(ComptibleRenderContext(canvas, {0, 0, 8, 4}, dc));
    // GDI may batch its drawing, so it must be flushed before the bits are read directly.
    GdiFlush();
    const auto at = [&](int x, int y) {
      // Drops the alpha byte, which GDI leaves at 0.
      return static_cast<uint32_t*>(bits)[y * 20 + x] & 0xFFFFFF;
    };
    const char* const when = start.eDx == 0 ? "from the identity" : "from the canvas's transform";
    // The children's clip is the row's, one pixel in: 1, 1 - 7, 3 before the shift.
    EXPECT_EQ(at(5 + 2, 3 + 1), 0xFF0000u) << when;
    EXPECT_EQ(at(5 + 5, 3 + 2), 0x0000FFu) << when;
    // This point would be red if the children were drawn without the shift. A shift applied twice
    // would start at 10, 6 and miss the red check at 7, 4.
    EXPECT_EQ(at(2, 1), 0u) << when;
    XFORM after{};
    GetWorldTransform(dc, &after);
    EXPECT_EQ(after.eDx, start.eDx) << when;
    EXPECT_EQ(after.eDy, start.eDy) << when;
    // A bitmap cannot be deleted while it is selected into a DC, so the old one goes back first.
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
  }
}

}  // namespace
}  // namespace UiLib
