/*
 * Runs the layout builder on files held in memory and checks the trees, the log lines and the
 * calls the window's manager receives. The fixture supplies the file reader, registers the test
 * controls as built-in tags and routes the engine log into a list; it takes these back afterwards,
 * because they are process-wide. Most tests store their texts with File, call Build and compare
 * the result. Destruction is checked through a shared count of live probes, often after the
 * manager's cleanup has run. The later tests push builds past their limits on depth, work, files
 * and resources, and the last one feeds in mutated documents.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "ui/UiLib/Core/layout/child_layout_ui.h"
#include "ui/UiLib/Core/layout/control_register.h"
#include "ui/UiLib/Core/layout/control_tags.h"
#include "ui/UiLib/Core/base/dpi.h"
#include "ui/UiLib/Core/base/engine_log.h"
#include "ui/UiLib/Core/layout/fragment_register.h"
#include "ui/UiLib/Core/layout/horizontal_layout_ui.h"
#include "ui/UiLib/Core/layout/layout_builder.h"
#include "ui/UiLib/Core/layout/layout_builder_document.h"
#include "ui/UiLib/Core/resources/res_package.h"
#include "ui/UiLib/Core/resources/res_package_writer.h"
#include "testing/test_support.h"
#include "ui/UiLib/Core/testing/fake_paint_manager.h"
#include "ui/UiLib/Core/testing/paint_manager_test_support.h"
#include "ui/UiLib/Core/testing/virtual_file_set.h"
#include "ui/UiLib/Core/layout/simple_fragment.h"

namespace UiLib {
namespace {

std::string Utf8(const CUiString& s) { return s.ToUtf8(); }

// Records every attribute it is given, the class default style call and its own end.
class Probe : public CControlUI {
 public:
  Probe() { ++alive; }
  ~Probe() override { --alive; }
  const char16_t* GetClass() const override { return u"ProbeUI"; }
  void SetAttribute(const char16_t* name, const char16_t* value) override {
    // Logged before the base class acts on it, so the list holds the attributes in the order the
    // builder passed them, unknown names included.
    log.push_back(CUiString(name).ToUtf8() + "=" + CUiString(value).ToUtf8());
    CControlUI::SetAttribute(name, value);
  }
  void ApplyClassDefaultStyle() override {
    log.push_back("<default style>");
    CControlUI::ApplyClassDefaultStyle();
  }
  std::vector<std::string> log;
  // Shared by the probes of a test, so a control that was refused or rolled back and yet not
  // destroyed shows as a count above zero.
  static inline int alive = 0;
};

// Answers "CompositionBox" and records when its content is asked for.
class Box : public CContainerUI, public ICompositionBoxUI {
 public:
  void* GetInterface(const char16_t* name) override {
    // The cast to the interface has to happen before the pointer becomes a void pointer: the
    // interface is a second base, and its address need not equal that of the Box.
    if (std::u16string_view(name) == u"CompositionBox")
      return static_cast<ICompositionBoxUI*>(this);
    return CContainerUI::GetInterface(name);
  }
  void BuildContent(CPaintManagerUI* manager) override {
    // The child count and the manager are written down at the moment of the call, so the text
    // shows whether the content was requested before the children were added.
    events.push_back(std::string("content, children ") + std::to_string(GetCount()) +
                     (manager != nullptr ? ", manager" : ""));
  }
  void SetAttribute(const char16_t* name, const char16_t* value) override {
    events.push_back("attribute " + CUiString(name).ToUtf8());
    CContainerUI::SetAttribute(name, value);
  }
  // Static, since the box is made inside the build and a test has no pointer to it until the build
  // is over. SetUp empties the list.
  static inline std::vector<std::string> events;
};

// A tree node of the tests: its first child is the row container.
class TestTreeNode : public CContainerUI, public ITreeNodeUI {
 public:
  TestTreeNode() {
    // Made in the constructor, so the row is at index 0 before the builder can add a nested node
    // behind it.
    row_ = new CHorizontalLayoutUI;
    row_->SetName(u"row");
    Add(row_);
  }
  const char16_t* GetClass() const override { return u"TreeNodeUI"; }
  void* GetInterface(const char16_t* name) override {
    if (std::u16string_view(name) == u"TreeNode") return static_cast<ITreeNodeUI*>(this);
    return CContainerUI::GetInterface(name);
  }
  IContainerUI* GetRowContainer() override { return row_; }

 private:
  CHorizontalLayoutUI* row_;
};

class TestTreeView : public CContainerUI, public ITreeViewUI {
 public:
  const char16_t* GetClass() const override { return u"TreeViewUI"; }
  void* GetInterface(const char16_t* name) override {
    if (std::u16string_view(name) == u"TreeView") return static_cast<ITreeViewUI*>(this);
    return CContainerUI::GetInterface(name);
  }
  // A false return tells the builder that the node was not taken. With refuse set, Add is not
  // called, so the node remains without a parent.
  bool AddNode(CControlUI* node) override { return !refuse && Add(node); }
  // Static because the builder makes the view itself and a test can't reach it beforehand. SetUp
  // resets it to false.
  static inline bool refuse = false;
};

// Takes every child but probes.
class Picky : public CContainerUI {
 public:
  bool Add(CControlUI* control) override {
    // A probe is turned away before the base class sees it; other controls follow the normal path.
    return std::u16string_view(control->GetClass()) != u"ProbeUI" && CContainerUI::Add(control);
  }
};

class Callback : public IDialogBuilderCallback {
 public:
  CControlUI* CreateControl(const char16_t* tag) override {
    asked.push_back(CUiString(tag).ToUtf8());
    // Null means that this callback has no control for the tag either. The tag has been recorded
    // by then, so a test can see which ones came this far.
    return std::u16string_view(tag) == u"Custom" ? new Probe : nullptr;
  }
  std::vector<std::string> asked;
};

// Gives each test class a plain function with the signature RegisterBuiltInControl takes.
template <typename T>
CControlUI* Make() {
  return new T;
}

// The log callback is a plain function without a context argument, so the current fixture's list
// has to be reached through a global. It is null between tests.
std::vector<std::string>* g_log_lines = nullptr;
void CaptureLog(int, const char*, int, const char*, const char* tag, const char* message) {
  if (g_log_lines != nullptr) g_log_lines->push_back(std::string(tag) + ": " + message);
}

// Holds the in-memory files, a fake manager and the captured log for one test. Tests that register
// further tags, factories or sources remove those themselves, as TearDown undoes just what SetUp
// did.
class LayoutBuilderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // At 96 DPI one layout unit is one pixel, so expected positions equal the numbers in the
    // layout text. Doing it here also undoes the 144 DPI some tests leave behind.
    CDPI::GetInstance()->InitWithScreenDpi(96, 96);
    // The lambda holds the fixture's address, so TearDown has to clear the reader before the
    // fixture is destroyed.
    SetLayoutFileReader([this](const CUiString& name, std::string* bytes) {
      // Counted before the lookup, so a request for a missing file counts as well. The lookup is
      // by exact spelling: unlike the build stack, this map tells a.xml from A.XML.
      ++reads_[name.GetData()];
      auto it = files_.find(name.GetData());
      if (it == files_.end()) return false;
      *bytes = it->second;
      return true;
    });
    RegisterBuiltInControl(u"Probe", &Make<Probe>);
    RegisterBuiltInControl(u"Box", &Make<Box>);
    RegisterBuiltInControl(u"TreeNode", &Make<TestTreeNode>);
    RegisterBuiltInControl(u"TreeView", &Make<TestTreeView>);
    RegisterBuiltInControl(u"Picky", &Make<Picky>);
    g_log_lines = &log_lines_;
    EngineLogSink::Get()->SetCallback(&CaptureLog);
    // These two are statics and would otherwise carry the previous test's state into this one.
    Box::events.clear();
    TestTreeView::refuse = false;
  }
  void TearDown() override {
    SetLayoutFileReader(nullptr);
    // A null maker takes the registration back, so the tags of this fixture don't reach tests
    // outside it.
    for (const char16_t* tag : {u"Probe", u"Box", u"TreeNode", u"TreeView", u"Picky"}) {
      RegisterBuiltInControl(tag, nullptr);
    }
    EngineLogSink::Get()->SetCallback(nullptr);
    g_log_lines = nullptr;
  }

  // Storing a name again replaces its text, which is how tests build main.xml several times with
  // different content.
  void File(const char16_t* name, std::string text) { files_[name] = std::move(text); }

  // Makes a fresh builder for the call. Without a parent the result belongs to the test, which
  // deletes it; with one, the controls hang below that parent and go with it.
  CControlUI* Build(const char16_t* name, CControlUI* parent = nullptr,
                    IDialogBuilderCallback* callback = nullptr) {
    CLayoutBuilder builder;
    return builder.Create(name, nullptr, callback, &pm_, parent);
  }

  static std::vector<std::string> Names(CContainerUI* container) {
    std::vector<std::string> names;
    for (int i = 0; i < container->GetCount(); ++i) {
      names.push_back(Utf8(container->GetItemAt(i)->GetName()));
    }
    return names;
  }

  std::map<std::u16string, std::string> files_;
  // Calls of the reader by name, used to prove that repeated includes don't read a file again.
  std::map<std::u16string, int> reads_;
  testing::FakePaintManager pm_;
  std::vector<std::string> log_lines_;
};

// Writes one line per control, two blanks of indent per level, then the class, the name and the
// rectangle. Comparing one string checks structure, order and layout together.
void Dump(CControlUI* control, int depth, std::string* out) {
  const RECT& r = control->GetPos();
  *out += std::string(static_cast<size_t>(depth) * 2, ' ') + Utf8(control->GetClass()) + " " +
          Utf8(control->GetName()) + " " + std::to_string(r.left) + "," + std::to_string(r.top) +
          "," + std::to_string(r.right) + "," + std::to_string(r.bottom) + "\n";
  for (int i = 0; i < control->GetChildCount(); ++i) Dump(control->GetChildAt(i), depth + 1, out);
}

TEST_F(LayoutBuilderTest, NestedContainersBuildTheExpectedTree) {
  File(u"main.xml", R"(<?xml version="1.0" encoding="utf-8"?>
<Window size="400,300">
  <VerticalLayout name="root">
    <HorizontalLayout name="bar" height="40">
      <Control name="icon" width="40"/>
      <Control name="title"/>
      <Control name="close" width="30"/>
    </HorizontalLayout>
    <Container name="body" inset="10,10,10,10">
      <Control name="content"/>
    </Container>
    <Control name="status" height="20"/>
  </VerticalLayout>
</Window>)");
  CControlUI* root = Build(u"main.xml");
  ASSERT_NE(root, nullptr);
  // The tree gets its manager before it is given a size, as the loop at the end checks for the
  // children of the root.
  pm_.InitControls(root, nullptr);
  root->SetPos({0, 0, 400, 300});
  std::string dump;
  Dump(root, 0, &dump);
  EXPECT_EQ(dump, R"(VerticalLayoutUI root 0,0,400,300
  HorizontalLayoutUI bar 0,0,400,40
    ControlUI icon 0,0,40,40
    ControlUI title 40,0,370,40
    ControlUI close 370,0,400,40
  ContainerUI body 0,40,400,280
    ControlUI content 10,50,390,270
  ControlUI status 0,280,400,300
)");
  for (int i = 0; i < root->GetChildCount(); ++i) {
    EXPECT_EQ(root->GetChildAt(i)->GetParent(), root);
    EXPECT_EQ(root->GetChildAt(i)->GetManager(), &pm_);
  }
  delete root;
}

// The reader as the start-up backs it: files out of a resource package, whose names ignore
// case and take '\\' and '/' alike.
TEST_F(LayoutBuilderTest, LayoutsAndTheirIncludesComeOutOfAResourcePackage) {
  auto bytes = [](const std::string& text) {
    return std::vector<uint8_t>(text.begin(), text.end());
  };
  zp::PackageWriter writer;
  ASSERT_TRUE(writer.AddFile(
      u"skin/main.xml",
      bytes(R"(<Window><HorizontalLayout name="row"><Control name="a"/>)"
            R"(<Include source="Skin\Item.XML" count="2"/></HorizontalLayout></Window>)"),
      true));
  ASSERT_TRUE(
      writer.AddFile(u"skin/item.xml", bytes(R"(<Window><Control name="i"/></Window>)"), false));
  const std::vector<uint8_t> image = writer.Finish();
  zp::Package package(
      zp::PackageSource{zp::PackageSource::Kind::kMemory, image.data(), nullptr, image.size()});
  ASSERT_TRUE(package.IsOpen());
  // Takes the place of the fixture's in-memory reader for this test; TearDown clears it like the
  // other.
  SetLayoutFileReader([&package](const CUiString& name, std::string* out) {
    zp::IReadFile* file = package.OpenFile(name.GetData());
    if (file == nullptr) return false;
    out->resize(file->Size());
    // A short read counts as a failure. The result is kept in a variable so that the file is
    // closed on both outcomes.
    const bool whole =
        file->Read(reinterpret_cast<uint8_t*>(out->data()), file->Size()) == out->size();
    package.CloseFile(file);
    return whole;
  });
  CControlUI* root = Build(u"SKIN\\main.xml");
  ASSERT_NE(root, nullptr);
  // Both the name given to Build and the one in the Include differ from the stored names in case
  // and slashes, and both are found. The count of 2 gives the item twice after a.
  EXPECT_EQ(Names(static_cast<CContainerUI*>(root)), (std::vector<std::string>{"a", "i", "i"}));
  delete root;
  EXPECT_EQ(Build(u"skin/none.xml"), nullptr);
}

TEST_F(LayoutBuilderTest, TopLevelControlsGoToTheParentAndTheFirstIsReturned) {
  File(u"two.xml", R"(<Window><Control name="a"/><Control name="b"/></Window>)");
  // A readable layout with resources and no control: the build returns null here just as it does
  // for the malformed and the missing file below.
  File(u"none.xml", R"(<Window><Font name="x"/><Image name="i.png"/></Window>)");
  File(u"bad.xml", R"(<Window><Control></Window>)");
  CContainerUI parent;
  CControlUI* first = Build(u"two.xml", &parent);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(Utf8(first->GetName()), "a");
  EXPECT_EQ(Names(&parent), (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(Build(u"none.xml", &parent), nullptr);
  EXPECT_EQ(Build(u"bad.xml", &parent), nullptr);
  EXPECT_EQ(Build(u"missing.xml", &parent), nullptr);
  // The two controls of the first build are still there, and the three builds that returned null
  // added nothing.
  EXPECT_EQ(parent.GetCount(), 2);
}

TEST_F(LayoutBuilderTest, WithoutAParentOnlyTheFirstTopLevelControlLives) {
  File(u"three.xml", R"(<Window><Probe name="a"/><Probe name="b"/><Probe name="c"/></Window>)");
  CControlUI* first = Build(u"three.xml");
  ASSERT_NE(first, nullptr);
  // With no parent there is just the return value to hold a control, so the builder destroys b and
  // c instead of leaving them without an owner.
  EXPECT_EQ(Probe::alive, 1);
  delete first;
  EXPECT_EQ(Probe::alive, 0);
}

TEST_F(LayoutBuilderTest, RefusedChildrenAreDestroyed) {
  // A refused child is skipped; a parent without a child list ends its level.
  File(u"main.xml", R"(<Window><VerticalLayout>
      <Picky name="picky"><Probe/><Control name="kept"/><Probe/></Picky>
      <Probe name="leaf"><Probe/><Control name="lost"/></Probe>
    </VerticalLayout></Window>)");
  CControlUI* root = Build(u"main.xml");
  ASSERT_NE(root, nullptr);
  auto* layout = static_cast<CContainerUI*>(root);
  ASSERT_EQ(Names(layout), (std::vector<std::string>{"picky", "leaf"}));
  // The control after a refused probe is still added, so a refusal ends that child and not the
  // whole level.
  EXPECT_EQ(Names(static_cast<CContainerUI*>(layout->GetItemAt(0))),
            (std::vector<std::string>{"kept"}));
  // The survivor is the probe named leaf. The two that Picky refused are gone, and nothing below
  // leaf was kept, since a plain control has no child list.
  EXPECT_EQ(Probe::alive, 1);
  delete root;
  EXPECT_EQ(Probe::alive, 0);
}

TEST_F(LayoutBuilderTest, IncludeBuildsItsCountIntoTheCurrentParent) {
  File(u"item.xml", R"(<Window><Control name="a"/><Control name="b"/></Window>)");
  File(u"one.xml", R"(<Window><Control name="x"/></Window>)");
  File(u"main.xml", R"(<Window><HorizontalLayout name="row">
      <Include source="item.xml" count="3"><Control name="ignored"/></Include>
      <Include/><Include count="2"/>
      <Include source="one.xml"/><Include source="one.xml" count="0"/>
      <Include source="one.xml" count="-4"/>
    </HorizontalLayout></Window>)");
  CControlUI* root = Build(u"main.xml");
  ASSERT_NE(root, nullptr);
  // Three rounds of a and b, then one x, because a missing count means one. An Include without a
  // source does nothing, counts of 0 and -4 add nothing, and the element nested in an Include is
  // ignored.
  EXPECT_EQ(Names(static_cast<CContainerUI*>(root)),
            (std::vector<std::string>{"a", "b", "a", "b", "a", "b", "x"}));
  delete root;
}

TEST_F(LayoutBuilderTest, IncludeCountIsCappedAtOneThousand) {
  File(u"one.xml", R"(<Window><Control/></Window>)");
  File(
      u"main.xml",
      R"(<Window><HorizontalLayout><Include source="one.xml" count="5000"/></HorizontalLayout></Window>)");
  CControlUI* root = Build(u"main.xml");
  ASSERT_NE(root, nullptr);
  // The 5000 asked for is cut to the cap and the build still succeeds: the cap is no failure,
  // unlike the budgets tested further down.
  EXPECT_EQ(static_cast<CContainerUI*>(root)->GetCount(), kMaxIncludeCount);
  delete root;
}

TEST_F(LayoutBuilderTest, ASelfIncludingLayoutFailsTheWholeBuild) {
  File(u"self.xml",
       R"(<Window><VerticalLayout><Include source="self.xml"/></VerticalLayout></Window>)");
  // Indirect, and under another spelling of the same file.
  File(u"a.xml",
       R"(<Window><Probe name="a1"/><Include source="b.xml"/><Probe name="a2"/></Window>)");
  File(u"b.xml", R"(<Window><Probe name="b1"/><Include source="Sub/../A.XML"/></Window>)");
  // The reader needs the file under this spelling too; otherwise the build would meet a missing
  // file instead of a cycle.
  File(u"Sub/../A.XML", files_[u"a.xml"]);
  File(u"ok.xml", R"(<Window><Control name="fine"/></Window>)");
  EXPECT_EQ(Build(u"self.xml"), nullptr);
  // The failure is reported once, however many levels it passes through on the way out.
  ASSERT_EQ(log_lines_.size(), 1u);
  EXPECT_NE(log_lines_[0].find("self.xml is already being built"), std::string::npos)
      << log_lines_[0];
  // Sub/../A.XML is not a.xml by name, so the cycle closes one round later.
  CContainerUI parent;
  // The stack grows to a.xml, b.xml, Sub/../A.XML, and then b.xml comes up a second time and is
  // refused. By then a1, b1 and another a1 have been made, and the failed build has to take them
  // back.
  EXPECT_EQ(Build(u"a.xml", &parent), nullptr);
  // Controls taken out of a tree can be destroyed late, by the manager's cleanup. Without this
  // call the probe count below could still include them.
  pm_.ProcessCleanup();
  EXPECT_EQ(parent.GetCount(), 0);
  EXPECT_EQ(Probe::alive, 0);
  // The list still holds the line of the first failed build, so the second one added exactly one.
  EXPECT_EQ(log_lines_.size(), 2u);
  // The stack is clean again for the next build.
  EXPECT_NE(Build(u"ok.xml", &parent), nullptr);
  EXPECT_EQ(parent.GetCount(), 1);
}

TEST_F(LayoutBuilderTest, AChildLayoutThatLoadsItsOwnFileFailsWithALogLine) {
  // Lets child layouts load their files through the builder itself, so that they share its stack.
  // The setting is process-wide and is taken back at the end of the test.
  SetChildLayoutSource(&BuildChildLayout);
  File(u"panel.xml", R"(<Window><VerticalLayout><Probe name="p1"/></VerticalLayout></Window>)");
  File(u"self.xml",
       R"(<Window><VerticalLayout><ChildLayout xmlfile="SELF.xml"/></VerticalLayout></Window>)");
  // Same text under the other spelling, so that the refusal can't be blamed on a file the reader
  // doesn't have.
  File(u"SELF.xml", files_[u"self.xml"]);
  File(u"outer.xml", R"(<Window><VerticalLayout><ChildLayout xmlfile="panel.xml"/>)"
                     R"(<ChildLayout xmlfile="self.xml"/></VerticalLayout></Window>)");
  CControlUI* root = Build(u"outer.xml");
  ASSERT_NE(root, nullptr);
  auto* outer = static_cast<CContainerUI*>(root);
  // Building outer.xml makes the two child layouts but doesn't load their files. That happens in
  // Init, which the test calls on each in turn to tell the outcomes apart.
  ASSERT_EQ(outer->GetCount(), 2);
  // Attaching the tree to its window initialises the child layouts.
  auto* panel = static_cast<CChildLayoutUI*>(outer->GetItemAt(0));
  auto* self = static_cast<CChildLayoutUI*>(outer->GetItemAt(1));
  panel->Init();
  ASSERT_EQ(panel->GetCount(), 1);
  EXPECT_EQ(Probe::alive, 1);
  EXPECT_TRUE(log_lines_.empty());
  // Init builds self.xml, whose own child layout asks for SELF.xml while self.xml is still on the
  // stack. The names match without regard to case, so the inner build is refused and the outer one
  // fails with it.
  self->Init();
  EXPECT_EQ(self->GetCount(), 0) << "the build of the child layout fails as a whole";
  ASSERT_EQ(log_lines_.size(), 1u);
  EXPECT_NE(log_lines_[0].find("SELF.xml is already being built"), std::string::npos)
      << log_lines_[0];
  // The shared stack has to be empty after a failure, or the next build would start at a wrong
  // depth and still be marked as failed.
  EXPECT_EQ(LayoutBuildStack::Get().GetDepth(), 0);
  // The stack is clean again: the next child layout builds.
  self->SetChildLayoutXML(u"panel.xml");
  self->Init();
  EXPECT_EQ(self->GetCount(), 1);
  delete root;
  pm_.ProcessCleanup();
  EXPECT_EQ(Probe::alive, 0);
  SetChildLayoutSource(nullptr);
}

TEST_F(LayoutBuilderTest, IncludesNestAtMostThirtyTwoFilesDeep) {
  // Each file holds one control and includes the next one: d0 leads to d1, d1 to d2 and so on. The
  // chain is longer than the limit, and the test then cuts it at d31.
  for (int i = 0; i < 40; ++i) {
    const std::string name = "d" + std::to_string(i) + ".xml";
    files_[std::u16string(name.begin(), name.end())] =
        "<Window><Control name=\"c" + std::to_string(i) + "\"/><Include source=\"d" +
        std::to_string(i + 1) + ".xml\"/></Window>";
  }
  // d31 ends the chain of 32 files; d32 makes it 33.
  File(u"d31.xml", R"(<Window><Control name="last"/></Window>)");
  CContainerUI parent;
  EXPECT_NE(Build(u"d0.xml", &parent), nullptr);
  // One control from each of d0 to d31, added straight to the parent because the includes sit at
  // the top level.
  EXPECT_EQ(parent.GetCount(), 32);
  EXPECT_TRUE(log_lines_.empty());
  File(u"d31.xml", R"(<Window><Include source="d32.xml"/></Window>)");
  File(u"d32.xml", R"(<Window><Control/></Window>)");
  // A new parent, so the count below shows just what the failing build left behind.
  CContainerUI other;
  EXPECT_EQ(Build(u"d0.xml", &other), nullptr);
  pm_.ProcessCleanup();
  EXPECT_EQ(other.GetCount(), 0);
  ASSERT_EQ(log_lines_.size(), 1u);
  EXPECT_NE(log_lines_[0].find("d32.xml nests more than 32 files deep"), std::string::npos);
}

// Remembers the lowest stack address any of them was made at.
class StackProbe : public CControlUI {
 public:
  StackProbe() {
    // The frame address stands for the stack depth at which the builder made this control. The
    // stack grows downwards, so the lowest address belongs to the deepest call; 0 means that no
    // probe has been made yet.
    const auto here = reinterpret_cast<uintptr_t>(__builtin_frame_address(0));
    if (lowest == 0 || here < lowest) lowest = here;
  }
  static inline uintptr_t lowest = 0;
};

// `levels` containers nested in one file, `inner` at the bottom.
std::string NestedFile(int levels, const std::string& inner) {
  std::string text = "<Window>";
  for (int i = 0; i < levels; ++i) text += "<VerticalLayout>";
  text += inner;
  for (int i = 0; i < levels; ++i) text += "</VerticalLayout>";
  return text + "</Window>";
}

// From the reservation the stack lives in up to its top.
size_t ThreadStackSize() {
  MEMORY_BASIC_INFORMATION info{};
  // The query is about a local variable, so the region it describes is this thread's stack.
  // AllocationBase is the low end of the whole reservation, not just of the pages in use, and
  // StackBase in the thread block is the high end.
  VirtualQuery(&info, &info, sizeof info);
  const auto* tib = reinterpret_cast<const NT_TIB*>(NtCurrentTeb());
  return reinterpret_cast<uintptr_t>(tib->StackBase) -
         reinterpret_cast<uintptr_t>(info.AllocationBase);
}

// The deepest build the budget allows, measured: its levels fit in a quarter of the stack.
// Two files of 250 levels each once overflowed it; now the build fails with a line.
TEST_F(LayoutBuilderTest, ElementLevelsAddUpAcrossIncludesUpToTheBudget) {
  RegisterBuiltInControl(u"StackProbe", &Make<StackProbe>);
  // The containers of both files together come to at least four below the limit, which leaves room
  // for the elements around them, so this build has to succeed.
  constexpr int kHalf = LayoutBuildStack::kMaxLevels / 2 - 2;
  StackProbe::lowest = 0;
  File(u"flat.xml", "<Window><StackProbe/></Window>");
  // The flat file gives the stack address of a probe at the top level. The depth of the nested
  // build is measured from there, so the frames of the test itself drop out.
  delete Build(u"flat.xml");
  const uintptr_t top_level = StackProbe::lowest;
  File(u"top.xml", NestedFile(kHalf, R"(<StackProbe/><Include source="bottom.xml"/>)"));
  File(u"bottom.xml", NestedFile(kHalf, "<StackProbe/>"));
  // Reset, so that the next lowest address comes from the nested build.
  StackProbe::lowest = 0;
  CControlUI* deepest = Build(u"top.xml");
  ASSERT_NE(deepest, nullptr);
  delete deepest;
  const size_t used = top_level - StackProbe::lowest;
  const size_t levels = 2 * kHalf + 1;  // below the flat file's probe
  const size_t per_level = used / levels;
  std::printf("builder stack: %zu bytes over %zu levels, %zu per level, stack %zu\n", used, levels,
              per_level, ThreadStackSize());
  // The measured build stays a little under the limit, so the cost per level is multiplied up to
  // the full number of levels before it is compared with a quarter of the stack.
  EXPECT_LE(per_level * LayoutBuildStack::kMaxLevels, ThreadStackSize() / 4);
  EXPECT_TRUE(log_lines_.empty());

  // Levels are added up across the include: the 250 containers of bottom.xml come on top of the
  // 250 already open in top.xml, which makes 500.
  File(u"top.xml", NestedFile(250, R"(<Probe/><Include source="bottom.xml"/>)"));
  File(u"bottom.xml", NestedFile(250, "<Probe/>"));
  CContainerUI parent;
  EXPECT_EQ(Build(u"top.xml", &parent), nullptr);
  pm_.ProcessCleanup();
  EXPECT_EQ(parent.GetCount(), 0);
  EXPECT_EQ(Probe::alive, 0);
  ASSERT_EQ(log_lines_.size(), 1u);
  const std::string line =
      "more than " + std::to_string(LayoutBuildStack::kMaxLevels) + " element levels";
  EXPECT_NE(log_lines_[0].find(line), std::string::npos) << log_lines_[0];
  // TearDown doesn't know this tag, so the test removes it itself.
  RegisterBuiltInControl(u"StackProbe", nullptr);
}

// Includes with counts multiply across files; one build does at most its budget's units of
// work (controls made, bytes parsed) and reads at most so many files, then fails as a whole
// with one line, and the next build has its budget afresh.
TEST_F(LayoutBuilderTest, ABuildPastItsBudgetFailsAsAWhole) {
  std::string many = "<Window>";
  for (int i = 0; i < 200; ++i) many += "<Probe/>";
  many += "</Window>";
  struct Case {
    std::string leaf;
    // Part of the one log line expected from the failing build; it tells which of the limits was
    // hit.
    const char* line;
    int fine_count;  // leaf copies that stay within the budget
  } cases[] = {
      {many, "more than 200000000 units of work", 80},  // 1,000 x 200
      {R"(<Window><Include source="x.xml" count="1000"/></Window>)", "more than 2000 file reads",
       1},
      // One probe in 1 MB of text, parsed once per include.
      {"<Window><Probe/>" + std::string(1 << 20, ' ') + "</Window>",
       "more than 200000000 units of work", 15},
      // A small one, 40 KB, parsed a thousand times.
      {"<Window><Probe/>" + std::string(40 << 10, ' ') + "</Window>",
       "more than 200000000 units of work", 500},
  };
  // Each case is built twice, with 1000 copies to fail and with fine_count to pass. For the 40 KB
  // leaf that is about 41 million bytes against 20 million, so a byte must cost several units for
  // the limit of 200 million to fall between. The case with x.xml asks for a million includes; its
  // limit counts includes and not calls of the reader, which gets a file once per build.
  for (const Case& c : cases) {
    log_lines_.clear();
    File(
        u"main.xml",
        R"(<Window><HorizontalLayout><Include source="leaf.xml" count="1000"/></HorizontalLayout></Window>)");
    File(u"leaf.xml", c.leaf);
    // An empty window adds no control and hardly any text, so the number of files is what stops
    // that case.
    File(u"x.xml", "<Window/>");
    CContainerUI parent;
    EXPECT_EQ(Build(u"main.xml", &parent), nullptr) << c.line;
    pm_.ProcessCleanup();
    EXPECT_EQ(parent.GetCount(), 0);
    EXPECT_EQ(Probe::alive, 0);
    ASSERT_EQ(log_lines_.size(), 1u) << c.line;
    EXPECT_NE(log_lines_[0].find(c.line), std::string::npos) << log_lines_[0];
    // The same leaf with fewer copies has to build right after the failure, which shows that the
    // charges start again with each outermost build.
    File(u"main.xml", R"(<Window><HorizontalLayout><Include source="leaf.xml" count=")" +
                          std::to_string(c.fine_count) + R"("/></HorizontalLayout></Window>)");
    CControlUI* fine = Build(u"main.xml");
    ASSERT_NE(fine, nullptr) << c.line;
    delete fine;
    pm_.ProcessCleanup();
  }
}

// A default attribute list of the root is copied into every control of its tag: the text the
// controls of one build are given is capped, the lists' and styles' included.
TEST_F(LayoutBuilderTest, TheTextGivenToABuildsControlsIsCapped) {
  const std::string list =
      R"(<Default name="Probe" value="text=&quot;)" + std::string(64 << 10, 'x') + R"(&quot;"/>)";
  File(u"leaf.xml", "<Window><Probe/></Window>");
  // The list holds 65,536 letters. Copied into 800 probes that is about 52 million, into 500 about
  // 33 million, and the budget lies between the two. The leaf itself is tiny, so the copied text
  // is what makes the difference.
  for (const auto& [count, fails] : {std::pair{800, true}, std::pair{500, false}}) {
    SCOPED_TRACE(count);
    log_lines_.clear();
    File(u"main.xml", "<Window>" + list +
                          R"(<HorizontalLayout><Include source="leaf.xml" count=")" +
                          std::to_string(count) + R"("/></HorizontalLayout></Window>)");
    CContainerUI parent;
    CControlUI* root = Build(u"main.xml", &parent);
    EXPECT_EQ(root == nullptr, fails);
    if (fails) {
      EXPECT_EQ(parent.GetCount(), 0);
      ASSERT_EQ(log_lines_.size(), 1u);
      EXPECT_NE(log_lines_[0].find("more than 200000000 units of work"), std::string::npos)
          << log_lines_[0];
    }
    // In the passing case the tree hangs below the parent. It is emptied here so that the probe
    // count can be checked while the parent still exists.
    parent.RemoveAll();
    pm_.ProcessCleanup();
    EXPECT_EQ(Probe::alive, 0);
  }
}

// Every kind of element counts in the build's budget, each as kTextUnitUnits for each unit of
// its attribute text, kAttributeUnits for each attribute and kControlUnits for the element, its
// file's bytes kParseUnitsPerByte each at every parse: tree nodes and
// fragments with long attributes, plain controls and tree nodes by their number, controls of
// many short attributes. Each comes in two counts, one within the budget and one past it (the
// whole build fails with one line).
TEST_F(LayoutBuilderTest, EveryKindOfElementCountsInTheBudget) {
  FragmentRegister fragments;
  fragments.Register<SimpleFragment>(CUiString(u"SimpleFragment"));
  // The factory is a local object registered by address, so it has to be removed before the test
  // returns.
  CPaintManagerUI::AddFragmentFactory(&fragments);
  const std::string long_text(64 << 10, 'x');
  auto times = [](int n, const std::string& element) {
    std::string out;
    for (int i = 0; i < n; ++i) out += element;
    return out;
  };
  std::string short_attributes = "<Probe";
  // Gives a0 to a19, twenty attributes with one letter each. The text is negligible, so the charge
  // for each attribute is what counts.
  for (int i = 0; i < 20; ++i) short_attributes += " a" + std::to_string(i) + "=\"1\"";
  short_attributes += "/>";
  const char* kText = "more than 200000000 units of work";
  const char* kControls = kText;
  const struct {
    const char* what;
    const char* container;
    std::string leaf;
    // The counts sit on both sides of the limit. Plain controls: 600 x 100 = 60,000 pass and
    // 70,000 fail. With 64 KB of text, 300 copies are too many, although the list test above
    // passes with 500; here the text is in the leaf and is charged for parsing at each include as
    // well.
    int within, past;
    const char* line;
  } cases[] = {
      {"tree nodes of 64 KB", "TreeView", "<TreeNode text=\"" + long_text + "\"/>", 200, 300,
       kText},
      {"fragments of 64 KB", "FragmentContainer",
       "<Fragment class=\"SimpleFragment\" title=\"" + long_text + "\"/>", 200, 300, kText},
      {"plain controls", "HorizontalLayout", times(100, "<Probe/>"), 600, 700, kControls},
      {"tree nodes", "TreeView", times(100, "<TreeNode/>"), 600, 700, kControls},
      {"short attributes", "HorizontalLayout", times(100, short_attributes), 60, 100, kText},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    File(u"leaf.xml", "<Window>" + c.leaf + "</Window>");
    for (const int count : {c.within, c.past}) {
      log_lines_.clear();
      File(u"main.xml", std::string("<Window><") + c.container +
                            R"(><Include source="leaf.xml" count=")" + std::to_string(count) +
                            "\"/></" + c.container + "></Window>");
      CControlUI* root = Build(u"main.xml");
      if (count == c.within) {
        EXPECT_NE(root, nullptr);
        // The message is evaluated only when the expectation fails, and then the list has a first
        // line, so the index is valid.
        EXPECT_TRUE(log_lines_.empty()) << log_lines_[0];
      } else {
        EXPECT_EQ(root, nullptr);
        ASSERT_EQ(log_lines_.size(), 1u);
        EXPECT_NE(log_lines_[0].find(c.line), std::string::npos) << log_lines_[0];
      }
      // Null after a failed build, for which delete does nothing.
      delete root;
      pm_.ProcessCleanup();
      EXPECT_EQ(Probe::alive, 0);
    }
  }
  CPaintManagerUI::RemoveFragmentFactory(&fragments);
}

// Resource elements count in the build's budget wherever they sit: a small layout that
// includes a file of a hundred fonts a thousand times fails at the budget with one log line,
// and the window's manager can still make fonts afterwards.
TEST_F(LayoutBuilderTest, ResourceElementsOfIncludesCountInTheBuildBudget) {
  std::string fonts = "<Window>";
  // A hundred different sizes make a hundred different fonts, so they can't collapse into one.
  for (int size = 1; size <= 100; ++size) {
    fonts += R"(<Font name="Tahoma" size=")" + std::to_string(size) + R"("/>)";
  }
  File(u"fonts.xml", fonts + "<Probe/></Window>");
  File(u"main.xml", R"(<Window><HorizontalLayout><Include source="fonts.xml" count="1000"/>)"
                    R"(</HorizontalLayout></Window>)");
  // A real window with its own manager in place of the fake one, as the test has to see whether
  // fonts can still be made after the failed build.
  testing::HostWnd wnd;
  ASSERT_NE(wnd.Create(nullptr, u"fonts", WS_POPUP, 0, 0, 0, 100, 100), nullptr);
  CLayoutBuilder builder;
  EXPECT_EQ(builder.Create(u"main.xml", nullptr, nullptr, &wnd.pm, nullptr), nullptr);
  ASSERT_EQ(log_lines_.size(), 1u);
  // At 100 fonts a copy, the eleventh include passes 1000. The 10 copies further down make exactly
  // 1000, which is still allowed.
  EXPECT_NE(log_lines_[0].find("more than 1000 resource elements"), std::string::npos)
      << log_lines_[0];
  EXPECT_NE(wnd.pm.AddFont(u"Tahoma", 200, false, false, false), nullptr);
  // Within the budget the same file builds.
  File(u"main.xml", R"(<Window><HorizontalLayout><Include source="fonts.xml" count="10"/>)"
                    R"(</HorizontalLayout></Window>)");
  CControlUI* root = builder.Create(u"main.xml", nullptr, nullptr, &wnd.pm, nullptr);
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(static_cast<CContainerUI*>(root)->GetCount(), 10);
  // Hands the tree to the window's manager, which is why this test doesn't delete the root.
  wnd.pm.AttachDialog(root);
}

// Includes at the top level add straight to the caller's parent; when the build fails later,
// what the finished includes added goes too, two include levels down included.
TEST_F(LayoutBuilderTest, AFailedBuildTakesBackWhatItsFinishedIncludesAdded) {
  std::string leaf = "<Window>";
  for (int i = 0; i < 200; ++i) leaf += "<Probe/>";
  File(u"leaf.xml", leaf + "</Window>");
  // Each copy brings 1 + 3 x 200 = 601 probes, most of them from two includes down. A rollback
  // that knew just the direct children of main.xml would miss them.
  File(u"mid.xml", R"(<Window><Probe/><Include source="leaf.xml" count="3"/></Window>)");
  for (const char* main :
       {R"(<Window><Include source="leaf.xml" count="1000"/></Window>)",
        R"(<Window><Probe/><Include source="mid.xml" count="1000"/></Window>)"}) {
    SCOPED_TRACE(main);
    log_lines_.clear();
    File(u"main.xml", main);
    CContainerUI parent;
    // Belongs to the parent from before the build. The rollback has to remove what the build added
    // and nothing else, so this control must still be there at the end.
    CControlUI* kept = new CControlUI;
    parent.Add(kept);
    EXPECT_EQ(Build(u"main.xml", &parent), nullptr);
    pm_.ProcessCleanup();
    ASSERT_EQ(parent.GetCount(), 1);
    EXPECT_EQ(parent.GetItemAt(0), kept);
    EXPECT_EQ(Probe::alive, 0);
    ASSERT_EQ(log_lines_.size(), 1u);
    EXPECT_NE(log_lines_[0].find("more than 200000000 units of work"), std::string::npos)
        << log_lines_[0];
  }
}

// A file is read once per outermost build, however often it is included; the next build
// reads it again.
TEST_F(LayoutBuilderTest, EachFileIsReadOncePerBuild) {
  File(u"main.xml", R"(<Window><HorizontalLayout><Include source="leaf.xml" count="5"/>)"
                    R"(<Include source="leaf.xml"/></HorizontalLayout></Window>)");
  File(u"leaf.xml", "<Window><Probe/></Window>");
  for (int build = 1; build <= 2; ++build) {
    CControlUI* root = Build(u"main.xml");
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(static_cast<CContainerUI*>(root)->GetCount(), 6);
    // Six includes of the file cost one call of the reader per build. The count rises by one with
    // the second build, so the text isn't kept from one build to the next.
    EXPECT_EQ(reads_[u"leaf.xml"], build);
    delete root;
    pm_.ProcessCleanup();
  }
}

TEST_F(LayoutBuilderTest, AttributesApplyDefaultListThenStyleThenDocumentOrder) {
  // For one tag the first list counts and a later one is dropped, and a list without a name is
  // ignored. Where an attribute is repeated within a Default, the last one holds, so the fourth
  // line is a list for Probe2 and not for Control.
  File(u"main.xml", R"(<Window>
    <Default name="Probe" value="a=&quot;1&quot; b=&quot;2&quot;"/>
    <Default name="Probe" value="lost=&quot;1&quot;"/>
    <Default value="x=&quot;1&quot;"/>
    <Default name="Control" value="first=&quot;1&quot;" name="Probe2" value="last=&quot;1&quot;"/>
    <VerticalLayout>
      <Probe name="p" x="1" style="s" y="2" style="t"/>
      <Probe/>
      <Probe2/>
    </VerticalLayout></Window>)");
  RegisterBuiltInControl(u"Probe2", &Make<Probe>);
  CControlUI* root = Build(u"main.xml");
  // Removed right after the build and before the first assertion, so a failed check can't leave
  // the tag behind.
  RegisterBuiltInControl(u"Probe2", nullptr);
  ASSERT_NE(root, nullptr);
  auto* layout = static_cast<CContainerUI*>(root);
  // The first style is pulled ahead of the other attributes, so that name, x and y can override
  // it. The second style stays at its place in the document and comes last.
  EXPECT_EQ(static_cast<Probe*>(layout->GetItemAt(0))->log,
            (std::vector<std::string>{"a=1", "b=2", "<default style>", "style=s", "name=p", "x=1",
                                      "y=2", "style=t"}));
  // No attributes: the tag's list still applies, the class default style does not.
  EXPECT_EQ(static_cast<Probe*>(layout->GetItemAt(1))->log,
            (std::vector<std::string>{"a=1", "b=2"}));
  EXPECT_EQ(static_cast<Probe*>(layout->GetItemAt(2))->log, (std::vector<std::string>{"last=1"}));
  EXPECT_EQ(pm_.default_attributes.count(u"Control"), 0u);
  delete root;
}

TEST_F(LayoutBuilderTest, UnknownTagsAreSkippedWithTheirSubtrees) {
  File(u"main.xml", R"(<Window><VerticalLayout>
      <Unknown name="u"><Control name="inner"/></Unknown>
      <Control name="after"/>
      <Custom name="custom"/>
      <Registered name="reg"/>
      <Control name="builtin"/>
      <Color name="c" value="#FFFFFFFF"/><Style name="s"/><IncludeTheme source="t.xml"/>
      <Image name="deep.png"/><Font name="deep"/><Default name="Control" value="x=&quot;1&quot;"/>
    </VerticalLayout></Window>)");
  ControlRegister registry;
  registry.Register<Probe>(CUiString(u"Registered"));
  registry.Register<Probe>(CUiString(u"Control"));  // the built-in table wins
  ASSERT_TRUE(CPaintManagerUI::AddControlFactory(&registry));
  Callback callback;
  CControlUI* root = Build(u"main.xml", nullptr, &callback);
  // The registry is a local object known by address, so it goes before an assertion can leave the
  // test early.
  CPaintManagerUI::RemoveControlFactory(&registry);
  ASSERT_NE(root, nullptr);
  auto* layout = static_cast<CContainerUI*>(root);
  EXPECT_EQ(Names(layout), (std::vector<std::string>{"after", "custom", "reg", "builtin"}));
  EXPECT_EQ(Utf8(layout->GetItemAt(2)->GetClass()), "ProbeUI");
  EXPECT_EQ(Utf8(layout->GetItemAt(3)->GetClass()), "ControlUI");
  // The callback is the last one asked: Registered was found in the factory and doesn't appear
  // here. Neither does the control inside Unknown, since its subtree is skipped, nor do the
  // resource tags.
  EXPECT_EQ(callback.asked, (std::vector<std::string>{"Unknown", "Custom"}));
  // Resource elements placed inside a layout leave no trace in the manager here, unlike those
  // directly below the root.
  EXPECT_TRUE(pm_.setup.empty());
  EXPECT_TRUE(pm_.default_attributes.empty());
  delete root;
}

// The engine's own tags; those that hold children get one, so a missing tag shows as a lost
// subtree.
TEST_F(LayoutBuilderTest, TheEngineTagsBuildTheirClassesWithTheirChildren) {
  const struct {
    const char* tag;
    const char* cls;
    bool holds_children;
  } cases[] = {
      {"Control", "ControlUI", false},
      {"Container", "ContainerUI", true},
      {"VerticalLayout", "VerticalLayoutUI", true},
      {"HorizontalLayout", "HorizontalLayoutUI", true},
      {"TabLayout", "TabLayoutUI", true},
      {"TileLayout", "TileLayoutUI", true},
      {"ChildLayout", "ChildLayoutUI", false},
      {"RelativeLayout", "CRelativeLayoutUI", true},
      {"FragmentContainer", "FragmentPagerUI", true},
      {"FragmentPager", "FragmentPagerUI", true},
  };
  std::string xml = "<Window><VerticalLayout>";
  for (const auto& c : cases) {
    const std::string tag = c.tag;
    xml += "<" + tag + " name=\"" + tag + "\">" +
           (c.holds_children ? "<Control name=\"inner\"/>" : "") + "</" + tag + ">";
  }
  File(u"main.xml", xml + "</VerticalLayout></Window>");
  CControlUI* root = Build(u"main.xml");
  ASSERT_NE(root, nullptr);
  auto* layout = static_cast<CContainerUI*>(root);
  // A tag that made nothing would shift the later entries, so the number is checked before the
  // loop matches controls to cases by index.
  ASSERT_EQ(layout->GetCount(), static_cast<int>(std::size(cases)));
  for (int i = 0; i < layout->GetCount(); ++i) {
    CControlUI* made = layout->GetItemAt(i);
    EXPECT_EQ(Utf8(made->GetName()), cases[i].tag);
    // The class names don't simply follow the tags: both fragment tags make a FragmentPagerUI, and
    // RelativeLayout reports a name with a leading C.
    EXPECT_EQ(Utf8(made->GetClass()), cases[i].cls) << cases[i].tag;
    if (cases[i].holds_children) {
      EXPECT_EQ(made->GetChildCount(), 1) << cases[i].tag;
    }
  }
  delete root;
}

TEST_F(LayoutBuilderTest, RootResourcesAreRegisteredInDocumentOrder) {
  // The image and the font without a name are skipped. Flags want the word true, so underline with
  // yes stays off, and the short mask ff is read as 000000FF.
  File(u"main.xml", R"(<Page alpha="10">
    <Image name="a.png" restype="PNG" mask="#FF00FF00"/>
    <Image name="b.png" mask="ff"/>
    <Image restype="x"/>
    <Font name="Sans" size="14" bold="true" underline="yes"/>
    <Font name="Serif" italic="true" default="true"/>
    <Font size="9"/>
  </Page>)");
  // At 144 DPI sizes grow by half: 14 becomes 21. The font without a size comes out as 18, which
  // is 12 before scaling.
  CDPI::GetInstance()->InitWithScreenDpi(144, 144);
  // A made-up handle is enough, because the fake manager has only to look as if it had a window.
  pm_.window = reinterpret_cast<HWND>(1);
  EXPECT_EQ(Build(u"main.xml"), nullptr);
  // A root that is not "Window" keeps its attributes to itself.
  EXPECT_EQ(pm_.setup, (std::vector<std::string>{
                           "image a.png PNG FF00FF00",
                           "image b.png - 000000FF",
                           "addfont Sans 21 1 0 0",
                           "addfont Serif 18 0 0 1",
                           "defaultfont Serif 18 0 0 1",
                       }));
}

TEST_F(LayoutBuilderTest, WindowAttributesApplyInDocumentOrderOnlyWithAWindow) {
  // Some attributes appear twice on purpose: each occurrence is applied in its turn, which the
  // expected list shows for alpha, noactivate and theme.
  File(u"main.xml", R"(<Window size="100,50px" caption="0,1,2,30" sizebox="4,4,4,4px"
      roundcorner="6,8" mininfo="10,20" maxinfo="1000,800" showdirty="true" alpha="300"
      bktrans="false" disabledfontcolor="#FFA0A0A0" defaultfontcolor="@color:text"
      linkfontcolor="FF0000FF" linkhoverfontcolor="#FFD3215F" selectedcolor="#FFBAE4FF"
      centerwindow="true" enablepaintlayer="True" onlyrenderoffscreen="true"
      noactivate="false" noactivate="yes" noactivate="true" theme="Dark" theme="dark"
      unknown="1" alpha="-5"/>)");
  CDPI::GetInstance()->InitWithScreenDpi(144, 144);
  // Without a window the attributes are left alone, so the recorded list stays empty until the
  // handle is set.
  EXPECT_EQ(Build(u"main.xml"), nullptr);
  EXPECT_TRUE(pm_.setup.empty());
  pm_.window = reinterpret_cast<HWND>(1);
  Build(u"main.xml");
  // Scaled by 1.5 and rounded, caption 0,1,2,30 becomes 0,2,3,45, while px values stay. Alpha is
  // held between 0 and 255, so 300 and -5 end at the bounds. Words are matched by case: True and
  // Dark read as off. The noactivate attribute is passed on inverted, so just the exact true gives
  // activatable 0.
  EXPECT_EQ(pm_.setup, (std::vector<std::string>{
                           "size 150 50",
                           "caption 0 2 3 45",
                           "sizebox 6 6 6 4",
                           "roundcorner 9 12",
                           "mininfo 15 30",
                           "maxinfo 1500 1200",
                           "showdirty 1",
                           "alpha 255",
                           "bktrans 0",
                           "disabledfontcolor FFA0A0A0",
                           "defaultfontcolor @text",
                           "linkfontcolor FF0000FF",
                           "linkhoverfontcolor FFD3215F",
                           "selectedcolor FFBAE4FF",
                           "centerwindow 1",
                           "enablepaintlayer 0",
                           "onlyrenderoffscreen 1",
                           "activatable 1",
                           "activatable 1",
                           "activatable 0",
                           "dark 0",
                           "dark 1",
                           "alpha 0",
                       }));
}

TEST_F(LayoutBuilderTest, TreeNodeControlsGoToTheRowContainer) {
  File(u"main.xml", R"(<Window><TreeView name="view">
      <TreeNode name="n1" text="one">
        <Control name="icon"/>
        <TreeNode name="n11"><Control name="leaf"/></TreeNode>
      </TreeNode>
      <TreeNode name="n2"/>
    </TreeView>
    <TreeNode name="orphan"/></Window>)");
  // The view is the first top-level control and so the one returned. The orphan node beside it has
  // no parent to go to.
  CControlUI* root = Build(u"main.xml");
  ASSERT_NE(root, nullptr);
  auto* view = static_cast<CContainerUI*>(root);
  ASSERT_EQ(Names(view), (std::vector<std::string>{"n1", "n2"}));
  auto* n1 = static_cast<CContainerUI*>(view->GetItemAt(0));
  EXPECT_EQ(Utf8(n1->GetText()), "one");
  // A nested node goes next to the row, while a plain control goes into it, so the icon is missing
  // at this level and turns up in the row below.
  EXPECT_EQ(Names(n1), (std::vector<std::string>{"row", "n11"}));
  EXPECT_EQ(Names(static_cast<CContainerUI*>(n1->GetItemAt(0))),
            (std::vector<std::string>{"icon"}));
  auto* n11 = static_cast<CContainerUI*>(n1->GetItemAt(1));
  EXPECT_EQ(Names(static_cast<CContainerUI*>(n11->GetItemAt(0))),
            (std::vector<std::string>{"leaf"}));
  delete root;

  // A tree view that refuses its nodes gets none, and the refused nodes are gone.
  TestTreeView::refuse = true;
  File(u"refused.xml", R"(<Window><TreeView><TreeNode><Probe/></TreeNode></TreeView></Window>)");
  root = Build(u"refused.xml");
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(static_cast<CContainerUI*>(root)->GetCount(), 0);
  // The probe sat inside the refused node, so destroying the node has to take its subtree along.
  EXPECT_EQ(Probe::alive, 0);
  delete root;
}

TEST_F(LayoutBuilderTest, ACompositionBoxGetsTheManagerBeforeItsChildrenAndAttributes) {
  File(u"main.xml", R"(<Window><Box name="box"><Control/></Box></Window>)");
  CControlUI* root = Build(u"main.xml");
  ASSERT_NE(root, nullptr);
  // One entry per call, in order: the content comes first, with the manager and no children yet,
  // and then the attribute.
  EXPECT_EQ(Box::events,
            (std::vector<std::string>{"content, children 0, manager", "attribute name"}));
  EXPECT_EQ(static_cast<CContainerUI*>(root)->GetCount(), 1);
  delete root;
}

// Counts the control itself and everything below it. The fuzz test calls it for the walk alone,
// which touches each control left in the tree.
int CountTree(CControlUI* control) {
  int count = 1;
  for (int i = 0; i < control->GetChildCount(); ++i) count += CountTree(control->GetChildAt(i));
  return count;
}

// The fuzz seeds and a few thousand of their mutations through the whole builder (with the
// simple fragment registered), each document a set of files as the fuzz target reads it,
// bounded by nothing but the build's budget: no fault, no build left on the stack.
TEST_F(LayoutBuilderTest, SeedsAndTheirMutationsBuildCleanly) {
  std::vector<std::string> seeds;
  for (const auto& entry : std::filesystem::directory_iterator(
           pavoke::testing::SourceDir() / "ui/UiLib/Core/layout/fuzz/corpus/layout_builder")) {
    seeds.push_back(pavoke::testing::ReadFile(entry.path()));
  }
  // Keeps the test from passing on an empty or nearly empty corpus, where the loops below would
  // check next to nothing.
  ASSERT_GE(seeds.size(), 5u);
  std::string document;
  std::unique_ptr<testing::VirtualFileSet> files;
  // The lambda refers to the pointer variable and not to one set of files, so it reads from
  // whichever set the current round has put there.
  SetLayoutFileReader(
      [&](const CUiString& name, std::string* bytes) { return files->Read(name, bytes); });
  ControlRegister registry;
  registry.Register<Probe>(CUiString(u"Registered"));
  CPaintManagerUI::AddControlFactory(&registry);
  FragmentRegister fragments;
  fragments.Register<SimpleFragment>(CUiString(u"SimpleFragment"));
  CPaintManagerUI::AddFragmentFactory(&fragments);
  Callback callback;
  // With a window set, the builder also applies the window attributes of the mutated documents.
  pm_.window = reinterpret_cast<HWND>(1);
  // A fixed start gives the same sequence of numbers in every run.
  uint32_t state = 12345;
  auto next = [&state] {
    state = state * 1103515245u + 12345u;
    // The low bits of such a generator repeat after short periods, so the lowest eight are
    // dropped. The unsigned arithmetic wraps by definition.
    return state >> 8;
  };
  const char kPieces[] = "<>/=\" a&;#Include source count TreeNode 0123456789";
  int built = 0;
  double worst = 0;
  for (const std::string& seed : seeds) {
    for (int round = 0; round < 400; ++round) {
      document = seed;
      // One to eight edits. They stop once the text is empty, as the position is taken modulo its
      // length.
      for (int edits = 1 + static_cast<int>(next() % 8); edits > 0 && !document.empty(); --edits) {
        const size_t at = next() % document.size();
        switch (next() % 4) {
          case 0:
            // Can be any byte value, so zero bytes and broken UTF-8 reach the parser too.
            document[at] = static_cast<char>(next());
            break;
          case 1:
            // The subtraction leaves out the terminating zero of the array.
            document.insert(at, 1, kPieces[next() % (sizeof kPieces - 1)]);
            break;
          case 2:
            // Removes 1 to 16 bytes, fewer near the end of the text, where erase stops by itself.
            document.erase(at, 1 + next() % 16);
            break;
          default:
            // Repeats up to 63 bytes from elsewhere in the document. substr returns a copy, so
            // inserting into the same string is well defined.
            document.insert(at, document.substr(next() % document.size(), next() % 64));
            break;
        }
      }
      files = std::make_unique<testing::VirtualFileSet>(document, u"layout.xml");
      CContainerUI parent;
      CLayoutBuilder builder;
      const auto start = std::chrono::steady_clock::now();
      if (builder.Create(u"layout.xml", nullptr, &callback, &pm_, &parent) != nullptr) ++built;
      const double ns =
          std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start)
              .count();
      // Builds charged a million units or more tell the time a unit takes.
      const uint64_t units = LayoutBuildStack::Get().GetCharges().units;
      // Small builds are left out, because their fixed costs would swamp the time per unit. The
      // charges are read after Create has returned, so they outlast the build.
      if (units >= 1000000) worst = std::max(worst, ns / static_cast<double>(units));
      // These hold after successful and failed builds alike: no file or level remains open, and
      // the failure mark is gone once the outermost build has left.
      ASSERT_EQ(LayoutBuildStack::Get().GetDepth(), 0);
      ASSERT_EQ(LayoutBuildStack::Get().GetLevels(), 0);
      ASSERT_FALSE(LayoutBuildStack::Get().HasFailed());
      ASSERT_LE(files->reads(), LayoutBuildStack::kMaxFiles);
      CountTree(&parent);
      parent.RemoveAll();
      pm_.ProcessCleanup();
      // Prints the document, so that a leaking mutation can be built again by itself.
      ASSERT_EQ(Probe::alive, 0) << document;
    }
  }
  CPaintManagerUI::RemoveControlFactory(&registry);
  CPaintManagerUI::RemoveFragmentFactory(&fragments);
  // At least one document has to yield a control; otherwise the rounds would have exercised
  // nothing but refusals.
  EXPECT_GT(built, 0);
  // Wall time, so a measure and not a check.
  RecordProperty("worst_ns_per_unit", std::to_string(worst));
  std::printf("worst wall time a unit of the budget over the builds: %.2f ns\n", worst);
}

}  // namespace
}  // namespace UiLib
