/*
 * Checks that Init fills a child layout with what the installed source function builds for its
 * file. A file the source does not know leaves the layout empty, even of children added earlier,
 * and a layout without a file keeps its children and stays uninitialised.
 */
#include <gtest/gtest.h>

#include <string_view>

#include "ui/UiLib/Core/layout/child_layout_ui.h"
#include "ui/UiLib/Core/base/dpi.h"
#include "ui/UiLib/Core/testing/fake_paint_manager.h"

namespace UiLib {
namespace {

// Stands in for the real loader and knows one name, so any other file counts as missing.
CControlUI* BuildOnlyPanel(const CUiString& file, CPaintManagerUI*) {
  if (std::u16string_view(file.GetData()) != u"panel.xml") return nullptr;
  auto* root = new CControlUI;
  root->SetName(u"panel");
  return root;
}

TEST(ChildLayout, BuildsItsFileOrEndsWithoutChildren) {
  CDPI::GetInstance()->InitWithScreenDpi(96, 96);
  testing::FakePaintManager manager;
  SetChildLayoutSource(&BuildOnlyPanel);
  CChildLayoutUI found;
  found.SetManager(&manager, nullptr, false);
  found.SetAttribute(u"xmlfile", u"panel.xml");
  found.Init();
  ASSERT_EQ(found.GetCount(), 1);
  EXPECT_EQ(std::u16string_view(found.GetItemAt(0)->GetName().GetData()), u"panel");
  EXPECT_EQ(found.GetInterface(u"Container"), nullptr);
  EXPECT_EQ(found.GetInterface(u"ChildLayout"), &found);

  CChildLayoutUI missing;
  missing.SetManager(&manager, nullptr, false);
  missing.Add(new CControlUI);
  missing.SetAttribute(u"xmlfile", u"missing.xml");
  missing.Init();
  EXPECT_EQ(missing.GetCount(), 0);

  CChildLayoutUI unnamed;  // no file: nothing happens
  unnamed.Add(new CControlUI);
  unnamed.Init();
  EXPECT_EQ(unnamed.GetCount(), 1);
  EXPECT_FALSE(unnamed.IsInitialized());
  // The source is set for the whole process, so it is cleared before other tests run.
  SetChildLayoutSource(nullptr);
}

}  // namespace
}  // namespace UiLib
