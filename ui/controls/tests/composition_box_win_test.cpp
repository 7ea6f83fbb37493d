// The composition box builds its sub-layout as its one child when the layout builder makes it,
// runs its hook once, and replaces the content when loaded again; a plain box stays empty.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "ui/UiLib/Core/layout/control_tags.h"
#include "ui/UiLib/Core/layout/layout_builder_document.h"
#include "ui/UiLib/Core/paint/paint_manager.h"
#include "ui/controls/composition_box.h"
#include "ui/controls/testing/skin_window_test_support.h"

namespace UiLib {
namespace {

// Two boxes share one window: the built-in tag, which names no sub-layout, and a tag the test
// registers itself. The tests look both up by name.
constexpr char kLayout[] = R"(<?xml version="1.0" encoding="utf-8"?>
<Window size="200,80">
  <VerticalLayout>
    <CompositionBox name="plain"/>
    <TestComposition name="box" height="40"/>
  </VerticalLayout>
</Window>)";

// The Window element is only the wrapper: its inner layout, part_root, is what becomes the box's
// child.
constexpr char kPart[] = R"(<?xml version="1.0" encoding="utf-8"?>
<Window><HorizontalLayout name="part_root"><Label name="part_label" text="part"/></HorizontalLayout></Window>)";

class TestComposition : public CCompositionBoxUI {
 public:
  CUiString GetCompositionXml() override { return CUiString(u"part.xml"); }
  // Runs inside the load, so it records what it sees and the test checks the fields afterwards.
  // The upper-case name finds part_label because the lookup ignores case.
  void OnCompositionLoaded() override {
    ++loaded;
    had_manager = GetManager() != nullptr;
    label_found = FindPart(u"PART_LABEL") != nullptr;
  }
  int loaded = 0;
  bool had_manager = false;
  bool label_found = false;
};

CControlUI* MakeTestComposition() { return new TestComposition; }

TEST(CompositionBox, TheSubLayoutIsTheOneChildAndAReloadReplacesIt) {
  testing::SkinWindow wnd(kLayout);
  // The tag must be known before Open, which builds the layout and creates controls by tag name.
  RegisterBuiltInControl(u"TestComposition", &MakeTestComposition);
  // Static because the reader lambda captures nothing yet still has to reach the map. It serves
  // the window's skin as well as the part.
  static const std::map<std::u16string, std::string> files = {{u"skin.xml", kLayout},
                                                              {u"part.xml", kPart}};
  SetLayoutFileReader([](const CUiString& name, std::string* bytes) {
    auto it = files.find(name.GetData());
    if (it == files.end()) return false;
    *bytes = it->second;
    return true;
  });
  ASSERT_NE(wnd.Open(), nullptr);
  auto* plain = wnd.Find<CCompositionBoxUI>(u"plain");
  auto* box = wnd.Find<TestComposition>(u"box");
  ASSERT_NE(plain, nullptr);
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(plain->GetCount(), 0);
  EXPECT_TRUE(plain->GetCompositionName().IsEmpty());
  // With an empty composition name there is nothing to load, so the call reports false.
  EXPECT_FALSE(plain->LoadComposition(plain->GetManager()));

  ASSERT_EQ(box->GetCount(), 1);
  EXPECT_EQ(box->GetItemAt(0)->GetName(), u"part_root");
  EXPECT_EQ(box->GetCompositionName(), u"part.xml");
  EXPECT_EQ(box->loaded, 1);
  // The hook reached a manager and the parts before the box joined the window.
  EXPECT_TRUE(box->had_manager);
  EXPECT_TRUE(box->label_found);
  EXPECT_EQ(box->GetInterface(u"CompositionBox"), static_cast<ICompositionBoxUI*>(box));

  // Kept only to compare addresses: the reload replaces this control, so it must not be
  // dereferenced afterwards.
  CControlUI* first = box->GetContent();
  ASSERT_TRUE(box->LoadComposition(box->GetManager()));
  ASSERT_EQ(box->GetCount(), 1);
  EXPECT_NE(box->GetContent(), first);
  EXPECT_EQ(box->GetItemAt(0), box->GetContent());
  // The hook runs once per successful load: one from Open, one from the reload.
  EXPECT_EQ(box->loaded, 2);
  EXPECT_NE(wnd.Find(u"part_label"), nullptr);
}

class MissingComposition : public CCompositionBoxUI {
 public:
  CUiString GetCompositionXml() override { return CUiString(u"missing.xml"); }
};

// Here the box does name a sub-layout but the reader refuses it: the load fails, no child is
// added, and the name is still reported.
TEST(CompositionBox, AMissingSubLayoutLeavesTheBoxEmpty) {
  SetLayoutFileReader([](const CUiString&, std::string*) { return false; });
  MissingComposition box;
  EXPECT_FALSE(box.LoadComposition(nullptr));
  EXPECT_EQ(box.GetCount(), 0);
  EXPECT_EQ(box.GetCompositionName(), u"missing.xml");
  // The reader is set globally and outlives the box, so it is cleared here.
  SetLayoutFileReader(nullptr);
}

}  // namespace
}  // namespace UiLib
