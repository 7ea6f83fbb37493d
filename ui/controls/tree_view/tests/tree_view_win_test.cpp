// Tree views built from XML in a real skinned window: the flat rows of a three-level tree and
// their indentation, folders that collapse and expand whole subtrees while keeping collapsed
// ones closed, check boxes that check a subtree, removal of a subtree row by row, and children
// added to a tree that is already shown.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "testing/screen_capture_win.h"
#include "ui/controls/testing/control_test_support.h"
#include "ui/controls/testing/skin_window_test_support.h"
#include "ui/controls/tree_view/tree_view.h"

namespace UiLib {
namespace {

class TreeWindow : public testing::SkinWindow {
 public:
  using SkinWindow::SkinWindow;
  void Notify(UiNotification& msg) override {
    if (msg.sType == u"itemremoving") {
      removed.push_back(reinterpret_cast<CControlUI*>(msg.lParam)->GetName().ToUtf8());
    }
    SkinWindow::Notify(msg);
  }
  std::vector<std::string> removed;
};

constexpr char kTree[] = R"(<Window size="300,220"><Font name="微软雅黑" size="13" default="true"/>
  <VerticalLayout bkcolor="#FFFFFFFF" inset="8,8,8,8">
  <TreeView name="tree" vscrollbar="true" height="200" itemselectedbkcolor="#FFCFE3FF">
    <TreeNode name="a" text="A">
      <TreeNode name="a1" text="A1">
        <TreeNode name="a1x" text="A1x"/>
        <TreeNode name="a1y" text="A1y"/>
      </TreeNode>
      <TreeNode name="a2" text="A2"/>
    </TreeNode>
    <TreeNode name="b" text="B"/>
  </TreeView></VerticalLayout></Window>)";

class Tree : public ::testing::Test {
 protected:
  void SetUp() override {
    wnd_ = std::make_unique<TreeWindow>(kTree);
    ASSERT_NE(wnd_->Open(), nullptr);
    tree_ = wnd_->Find<CTreeViewUI>(u"tree");
    ASSERT_NE(tree_, nullptr);
  }
  CTreeNodeUI* Node(const char16_t* name) { return wnd_->Find<CTreeNodeUI>(name); }
  // The names of the rows, in order, with the hidden ones in brackets.
  std::string Rows() {
    std::string out;
    for (int i = 0; i < tree_->GetCount(); ++i) {
      CControlUI* row = tree_->GetItemAt(i);
      const std::string name = row->GetName().ToUtf8();
      out += (out.empty() ? "" : " ") + (row->IsVisible() ? name : "[" + name + "]");
    }
    return out;
  }
  void Layout() {
    InvalidateRect(wnd_->GetHWND(), nullptr, FALSE);
    UpdateWindow(wnd_->GetHWND());
  }

  std::unique_ptr<TreeWindow> wnd_;
  CTreeViewUI* tree_ = nullptr;
};

TEST_F(Tree, AThreeLevelTreeFromXmlShowsEveryNodeIndentedPerLevel) {
  EXPECT_EQ(Rows(), "a a1 a1x a1y a2 b");
  EXPECT_EQ(Node(u"a1x")->GetParentNode(), Node(u"a1"));
  EXPECT_EQ(Node(u"a")->GetCountChild(), 2);
  EXPECT_EQ(Node(u"a")->GetLastNode(), Node(u"a2"));
  EXPECT_EQ(Node(u"a1y")->GetTreeIndex(), 3);
  EXPECT_EQ(Node(u"a1")->GetItemText(), u"A1");
  // The strip before the folder: hidden at the top, 18 and 34 pixels below it.
  struct Case {
    const char16_t* node;
    bool strip_shown;
    int strip;
  } const cases[] = {{u"a", false, 2}, {u"a1", true, 18}, {u"a1x", true, 34}, {u"b", false, 2}};
  for (const Case& c : cases) {
    CTreeNodeUI* node = Node(c.node);
    EXPECT_EQ(node->GetDottedLine()->IsVisible(), c.strip_shown);
    EXPECT_EQ(node->GetDottedLine()->GetFixedWidth(), c.strip);
    EXPECT_EQ(node->GetPos().bottom - node->GetPos().top, 18);
  }
  const int level1 = Node(u"a1")->GetItemButton()->GetPos().left;
  const int level2 = Node(u"a1x")->GetItemButton()->GetPos().left;
  EXPECT_EQ(level2 - level1, 16);
  EXPECT_EQ(Node(u"a1x")->GetPos().top - Node(u"a1")->GetPos().top, 18);
  // The picture: a place of its own, clear of the screen's centre, on top.
  for (const char16_t* n : {u"a", u"a1", u"a1x", u"a1y", u"a2", u"b"}) {
    CCheckBoxUI* folder = Node(n)->GetFolderButton();
    folder->SetAttribute(u"padding", u"4,4,4,4");
    folder->SetAttribute(u"width", u"10");
    folder->SetAttribute(u"bkcolor", Node(n)->IsHasChild() ? u"#FF7A8CA5" : u"#FFD5DCE6");
    Node(n)->GetItemButton()->SetAttribute(u"textpadding", u"4,0,0,0");
  }
  Node(u"a1")->Select(true);
  HWND hwnd = wnd_->GetHWND();
  SetWindowPos(hwnd, HWND_TOPMOST, 60, 160, 300, 220, SWP_NOACTIVATE);
  Layout();
  testing::SkinWindow::Pump();
  ASSERT_TRUE(pavoke::testing::WaitForWindowOnScreen("the tree on the screen", hwnd, 300, 220));
  pavoke::testing::ScreenCapture::OfWindow(hwnd, 300, 220)
      .SaveArtefact("tree_view_three_levels.png");
}

TEST_F(Tree, FoldersCollapseSubtreesAndKeepCollapsedOnesClosed) {
  Node(u"a1")->GetFolderButton()->SetCheck(true);  // checked: collapsed
  EXPECT_EQ(Rows(), "a a1 [a1x] [a1y] a2 b");
  Node(u"a")->GetFolderButton()->SetCheck(true);
  EXPECT_EQ(Rows(), "a [a1] [a1x] [a1y] [a2] b");
  Node(u"a")->GetFolderButton()->SetCheck(false);
  EXPECT_EQ(Rows(), "a a1 [a1x] [a1y] a2 b");
  Node(u"a1")->GetFolderButton()->SetCheck(false);
  EXPECT_EQ(Rows(), "a a1 a1x a1y a2 b");
  // Hidden rows take no room.
  Layout();
  EXPECT_EQ(Node(u"b")->GetPos().top - Node(u"a")->GetPos().top, 5 * 18);
  Node(u"a")->GetFolderButton()->SetCheck(true);
  Layout();
  EXPECT_EQ(Node(u"b")->GetPos().top - Node(u"a")->GetPos().top, 18);
}

TEST_F(Tree, ADoubleClickTogglesTheFolderAndReports) {
  CTreeNodeUI* a1 = Node(u"a1");
  UiEvent dbl = testing::At(kEventDblClick, 40, a1->GetPos().top + 5);
  a1->Event(dbl);
  EXPECT_EQ(wnd_->Count("itemdbclick", "a1"), 1);
  EXPECT_TRUE(a1->GetFolderButton()->GetCheck());
  EXPECT_EQ(Rows(), "a a1 [a1x] [a1y] a2 b");
  a1->Event(dbl);
  EXPECT_EQ(Rows(), "a a1 a1x a1y a2 b");
}

TEST_F(Tree, CheckingABoxChecksItsSubtreeOnly) {
  tree_->SetAttribute(u"visiblecheckbtn", u"true");
  auto checks = [&] {
    std::string out;
    for (const char16_t* n : {u"a", u"a1", u"a1x", u"a1y", u"a2", u"b"}) {
      out += Node(n)->GetCheckBox()->GetCheck() ? '1' : '0';
    }
    return out;
  };
  for (const char16_t* n : {u"a", u"a1x", u"b"}) EXPECT_TRUE(Node(n)->GetCheckBox()->IsVisible());
  Node(u"a")->GetCheckBox()->SetCheck(true);
  EXPECT_EQ(checks(), "111110");
  // Down again from a middle node; nothing goes up to its parent.
  Node(u"a1")->GetCheckBox()->SetCheck(false);
  EXPECT_EQ(checks(), "100010");
  Node(u"a1y")->GetCheckBox()->SetCheck(true);
  EXPECT_EQ(checks(), "100110");
  tree_->SetItemCheckBox(true, nullptr);
  EXPECT_EQ(checks(), "111111");
  // A node added later shows its check box too.
  auto* late = new CTreeNodeUI;
  late->SetName(u"late");
  ASSERT_TRUE(Node(u"b")->AddChildNode(late));
  EXPECT_TRUE(late->GetCheckBox()->IsVisible());
}

TEST_F(Tree, RemovingANodeRemovesEveryDescendantRow) {
  ASSERT_TRUE(tree_->Remove(Node(u"a1")));
  EXPECT_EQ(wnd_->removed, (std::vector<std::string>{"a1x", "a1y", "a1"}));
  EXPECT_EQ(Rows(), "a a2 b");
  EXPECT_EQ(Node(u"a")->GetCountChild(), 1);
  wnd_->removed.clear();
  ASSERT_TRUE(tree_->RemoveAt(0));
  EXPECT_EQ(wnd_->removed, (std::vector<std::string>{"a2", "a"}));
  EXPECT_EQ(Rows(), "b");
  EXPECT_FALSE(tree_->RemoveAt(5));
}

TEST_F(Tree, ChildrenAddedToAShownTreeGoAfterTheParentsSubtree) {
  // The last subtree of the view: its row goes at the end of the rows.
  auto* b1 = new CTreeNodeUI;
  b1->SetName(u"b1");
  ASSERT_TRUE(Node(u"b")->AddChildNode(b1));
  EXPECT_EQ(Node(u"b")->GetCountChild(), 1);
  EXPECT_EQ(b1->GetTreeView(), tree_);
  auto* b1x = new CTreeNodeUI;
  b1x->SetName(u"b1x");
  ASSERT_TRUE(b1->AddChildNode(b1x));
  // Inside the tree: after the parent's last descendant.
  auto* a3 = new CTreeNodeUI;
  a3->SetName(u"a3");
  ASSERT_TRUE(Node(u"a")->AddChildNode(a3));
  // Before a given child.
  auto* a0 = new CTreeNodeUI;
  a0->SetName(u"a0");
  ASSERT_TRUE(Node(u"a")->AddAt(a0, 0));
  EXPECT_EQ(Rows(), "a a0 a1 a1x a1y a2 a3 b b1 b1x");
  EXPECT_EQ(b1x->GetDottedLine()->GetFixedWidth(), 34);
  EXPECT_EQ(Node(u"a")->GetChildNode(0), a0);
  // What is not a tree node is refused and not recorded.
  CLabelUI label;
  EXPECT_FALSE(Node(u"a")->AddChildNode(&label));
  EXPECT_EQ(Node(u"a")->GetCountChild(), 4);
  // A whole subtree built apart joins at an index, children right after it.
  auto* c = new CTreeNodeUI;
  c->SetName(u"c");
  auto* c1 = new CTreeNodeUI;
  c1->SetName(u"c1");
  ASSERT_TRUE(c->AddChildNode(c1));
  EXPECT_EQ(tree_->AddAt(c, 1), 3);
  EXPECT_EQ(Rows(), "a c c1 a0 a1 a1x a1y a2 a3 b b1 b1x");
  CTreeNodeUI stray;
  EXPECT_EQ(tree_->AddAt(&stray, 99), -1);
}

}  // namespace
}  // namespace UiLib
