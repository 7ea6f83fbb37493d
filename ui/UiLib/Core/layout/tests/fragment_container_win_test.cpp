/*
 * Tests how fragment containers and pagers build, attach, notify and delete their fragments. The
 * fixture serves layout files from memory and counts each read, which shows whether content was
 * built, built again or left alone. Recorder fragments count their live instances and attachments
 * and note the notifications they hear. Fragments are attached once their container has a manager
 * and is initialised, so most tests first put the container into the host. Removed roots wait in
 * the fake manager until ProcessCleanup.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "ui/UiLib/Core/base/dpi.h"
#include "ui/UiLib/Core/base/engine_log.h"
#include "ui/UiLib/Core/layout/fragment_container_ui.h"
#include "ui/UiLib/Core/layout/fragment_pager_ui.h"
#include "ui/UiLib/Core/layout/fragment_register.h"
#include "ui/UiLib/Core/layout/layout_builder.h"
#include "ui/UiLib/Core/layout/layout_builder_document.h"
#include "ui/UiLib/Core/testing/fake_paint_manager.h"
#include "ui/UiLib/Core/layout/vertical_layout_ui.h"
#include "ui/UiLib/Core/layout/simple_fragment.h"

namespace UiLib {
namespace {

// Records what the container and the manager do with it; its layout file is settable.
class Recorder : public WindowFragment {
 public:
  Recorder() { ++alive; }
  // Delegates to the default constructor, so the instance is counted once.
  explicit Recorder(const char16_t* file) : Recorder() { file_ = file; }
  ~Recorder() override { --alive; }
  void Notify(UiNotification& msg) override { heard.push_back(msg.sType.ToUtf8()); }
  CUiString GetLayoutFile() const override { return file_; }
  void OnAttached() override {
    ++attached;
    root_at_attach = GetRoot();
  }

  CUiString file_ = u"page.xml";
  int attached = 0;
  // A value no real root has, so a test can tell an attachment with a null root from no attachment
  // at all.
  CControlUI* root_at_attach = reinterpret_cast<CControlUI*>(1);
  std::vector<std::string> heard;
  static inline int alive = 0;
};

// The log callback is a plain function and cannot capture the fixture, so it finds the current
// test's log through this pointer.
std::vector<std::string>* g_log = nullptr;
void CaptureLog(int, const char*, int, const char*, const char* tag, const char* message) {
  if (g_log != nullptr) g_log->push_back(std::string(tag) + ": " + message);
}

class FragmentTest : public ::testing::Test {
 protected:
  void SetUp() override {
    CDPI::GetInstance()->InitWithScreenDpi(96, 96);
    File(u"page.xml", R"(<Window><VerticalLayout name="page"><Control name="inner"/>
                         </VerticalLayout></Window>)");
    SetLayoutFileReader([this](const CUiString& name, std::string* bytes) {
      // Counted before the lookup, so a request for a missing file shows up as a read too.
      ++reads_[name.ToUtf8()];
      auto it = files_.find(name.GetData());
      if (it == files_.end()) return false;
      *bytes = it->second;
      return true;
    });
    g_log = &log_;
    EngineLogSink::Get()->SetCallback(&CaptureLog);
    // The counter is shared by all tests, so each one starts it from zero.
    Recorder::alive = 0;
  }
  void TearDown() override {
    // The reader captures this fixture and must not outlive it.
    SetLayoutFileReader(nullptr);
    EngineLogSink::Get()->SetCallback(nullptr);
    g_log = nullptr;
  }

  void File(const char16_t* name, std::string text) { files_[name] = std::move(text); }
  int Reads(const std::string& name) { return reads_[name]; }
  // A container that is in the window: it has the manager and is initialised.
  template <typename T>
  T* LiveInHost() {
    // The box joins the host before the controls are initialised, so fragments added afterwards
    // are attached at once.
    auto* box = new T;
    host_.Add(box);
    pm_.InitControls(&host_, nullptr);
    return box;
  }

  std::map<std::u16string, std::string> files_;
  std::map<std::string, int> reads_;
  std::vector<std::string> log_;
  testing::FakePaintManager pm_;
  CVerticalLayoutUI host_;
};

// A fragment added too early is listed but not built. The container's Init builds it later, and by
// then its root exists when OnAttached runs.
TEST_F(FragmentTest, AddedBeforeTheWindowIsBuiltAtInitAndOnlyOnce) {
  auto* box = new CFragmentContainerUI;
  host_.Add(box);
  auto* fragment = new Recorder;
  box->AddFragment(fragment);
  EXPECT_EQ(fragment->GetContainer(), box);
  EXPECT_EQ(fragment->GetManager(), nullptr);
  EXPECT_EQ(fragment->GetRoot(), nullptr);
  EXPECT_EQ(box->GetCount(), 0);
  EXPECT_EQ(fragment->attached, 0);
  EXPECT_EQ(Reads("page.xml"), 0) << "nothing is built without a manager";

  pm_.InitControls(&host_, nullptr);
  ASSERT_NE(fragment->GetRoot(), nullptr);
  EXPECT_EQ(fragment->GetRoot()->GetName(), u"page");
  EXPECT_EQ(box->GetCount(), 1);
  EXPECT_EQ(box->GetItemAt(0), fragment->GetRoot());
  EXPECT_EQ(fragment->attached, 1);
  // The root was already in place when the fragment was told of its attachment.
  EXPECT_EQ(fragment->root_at_attach, fragment->GetRoot());
  EXPECT_EQ(fragment->GetManager(), &pm_);
  ASSERT_NE(fragment->FindControl(u"inner"), nullptr);
  EXPECT_EQ(fragment->FindControl(u"inner")->GetParent(), fragment->GetRoot());
  EXPECT_EQ(fragment->FindControl(u"missing"), nullptr);

  // The same fragment again, and a second initialisation: listed twice, built once.
  box->AddFragment(fragment);
  box->Init();
  EXPECT_EQ(box->GetFragmentCount(), 2);
  EXPECT_EQ(box->GetFragmentAt(1), fragment);
  EXPECT_EQ(box->GetFragmentAt(2), nullptr);
  EXPECT_EQ(box->GetFragmentAt(-1), nullptr);
  EXPECT_EQ(box->GetCount(), 1);
  EXPECT_EQ(fragment->attached, 1);
  EXPECT_EQ(Reads("page.xml"), 1);

  // Destroying the container deletes the doubly listed fragment once.
  host_.RemoveAll();
  // The removed controls are destroyed here, and the container takes its fragments with it. A
  // second delete of the doubly listed fragment would push the counter below zero.
  pm_.ProcessCleanup();
  EXPECT_EQ(Recorder::alive, 0);
}

// Being attached and having content are separate: an empty file name or a missing file gives a
// null root, yet OnAttached still runs once.
TEST_F(FragmentTest, EmptyOrMissingContentStillAttaches) {
  auto* box = LiveInHost<CFragmentContainerUI>();
  auto* empty = new Recorder(u"");
  auto* missing = new Recorder(u"missing.xml");
  box->AddFragment(empty);
  box->AddFragment(missing);
  for (Recorder* fragment : {empty, missing}) {
    EXPECT_EQ(fragment->GetRoot(), nullptr);
    EXPECT_EQ(fragment->attached, 1);
    EXPECT_EQ(fragment->root_at_attach, nullptr);
  }
  EXPECT_EQ(box->GetCount(), 0) << "the child list refused the null roots";
  EXPECT_EQ(Reads("missing.xml"), 1);
  // A second Init must not retry the missing file, so the read count stays at 1.
  box->Init();
  EXPECT_EQ(Reads("missing.xml"), 1) << "attached, even without content";
  EXPECT_EQ(box->AttachFragment(nullptr, -1), nullptr);
}

TEST_F(FragmentTest, RemovingDeletesTheRootAndTheFragment) {
  auto* box = LiveInHost<CFragmentContainerUI>();
  auto* first = new Recorder;
  auto* second = new Recorder;
  box->AddFragment(first);
  box->AddFragment(second);
  CControlUI* first_root = first->GetRoot();
  ASSERT_EQ(box->GetCount(), 2);

  // A fragment the container does not list, like a null one, must be left alone. This one lives on
  // the stack, so deleting it would be an error.
  Recorder stranger;
  box->RemoveFragment(&stranger);
  box->RemoveFragment(nullptr);
  EXPECT_EQ(box->GetFragmentCount(), 2);
  EXPECT_EQ(stranger.GetContainer(), nullptr);

  box->RemoveFragment(first);
  // Three recorders were alive, and the removal takes one.
  EXPECT_EQ(Recorder::alive, 2) << "first went (the stranger lives on the stack)";
  EXPECT_EQ(box->GetFragmentCount(), 1);
  EXPECT_EQ(box->GetFragmentAt(0), second);
  ASSERT_EQ(box->GetCount(), 1);
  EXPECT_EQ(box->GetItemAt(0), second->GetRoot());
  ASSERT_EQ(pm_.pending_cleanup.size(), 1u);
  EXPECT_EQ(pm_.pending_cleanup[0], first_root) << "through the delayed clean-up";

  // A detached fragment keeps no root, and attaching builds it anew.
  box->DetachFragment(second);
  // Detaching drops the root but leaves the fragment itself alive, so it can be attached again
  // below.
  EXPECT_EQ(second->GetRoot(), nullptr);
  EXPECT_EQ(box->GetCount(), 0);
  box->AttachFragment(second, 0);
  EXPECT_NE(second->GetRoot(), nullptr);
  // One read for each of the two fragments, and a third for the second one built anew.
  EXPECT_EQ(Reads("page.xml"), 3);
  box->RemoveAllFragments();
  EXPECT_EQ(box->GetFragmentCount(), 0);
  // The stranger is the one left.
  EXPECT_EQ(Recorder::alive, 1);
}

// The fragment list and the child list have their own positions, because the container may also
// hold plain controls.
TEST_F(FragmentTest, AddAtPlacesTheFragmentAndItsRoot) {
  auto* box = LiveInHost<CFragmentContainerUI>();
  box->Add(new CControlUI);
  auto* last = new Recorder;
  auto* first = new Recorder;
  box->AddFragment(last);
  box->AddFragmentAt(first, 0);
  EXPECT_EQ(box->GetFragmentAt(0), first);
  EXPECT_EQ(box->GetFragmentAt(1), last);
  // The plain control came first, then the root of last was appended, and the root of first went
  // in at 0. The plain control therefore ends up between the two roots.
  ASSERT_EQ(box->GetCount(), 3);
  EXPECT_EQ(box->GetItemAt(0), first->GetRoot());
  EXPECT_EQ(box->GetItemAt(2), last->GetRoot());

  // A child index past the end: the refused root is deleted, the fragment stays listed.
  auto* beyond = new Recorder;
  // Index 9 lies past both lists. The fragment list takes it as 2, while the child list refuses
  // it.
  box->AddFragmentAt(beyond, 9);
  EXPECT_EQ(box->GetFragmentAt(2), beyond) << "the list index is clamped";
  EXPECT_EQ(beyond->GetRoot(), nullptr);
  EXPECT_EQ(beyond->attached, 1);
  EXPECT_EQ(box->GetCount(), 3);
}

// A click reaches a fragment when its sender lies below the fragment's root. Focus changes reach
// every fragment in the container, even one without content.
TEST_F(FragmentTest, NotificationsReachTheFragmentOfTheirSubtree) {
  auto* box = LiveInHost<CFragmentContainerUI>();
  auto* fragment = new Recorder;
  box->AddFragment(fragment);
  auto* empty = new Recorder(u"");
  box->AddFragment(empty);
  auto* outside = new CControlUI;
  host_.Add(outside);
  auto send = [this](CControlUI* sender, const char16_t* type) {
    UiNotification msg;
    msg.pSender = sender;
    msg.sType = type;
    static_cast<CPaintManagerUI&>(pm_).SendNotify(msg, false);
  };
  send(fragment->FindControl(u"inner"), u"click");
  send(fragment->GetRoot(), u"click");  // the root itself is not below the root
  send(outside, u"click");
  send(outside, u"setfocus");
  send(outside, u"killfocus");
  // One click out of three arrives, the one from the inner control. The two focus messages come
  // from outside and arrive all the same.
  EXPECT_EQ(fragment->heard, (std::vector<std::string>{"click", "setfocus", "killfocus"}));
  EXPECT_EQ(empty->heard, (std::vector<std::string>{"setfocus", "killfocus"}));

  box->RemoveAllFragments();
  send(outside, u"setfocus");  // no deleted fragment is called
  EXPECT_EQ(Recorder::alive, 0);
}

// The file names itself through a nested fragment, which would build without end. The build stack
// refuses the inner copy, and that failure discards the outer content as well.
TEST_F(FragmentTest, ContentThatHoldsItselfAgainIsRefused) {
  FragmentRegister registry;
  registry.Register<SimpleFragment>(u"SimpleFragment");
  CPaintManagerUI::AddFragmentFactory(&registry);
  File(u"self.xml", R"(<Window><FragmentContainer name="again">
                         <Fragment class="SimpleFragment" file="self.xml"/>
                       </FragmentContainer></Window>)");
  auto* box = LiveInHost<CFragmentContainerUI>();
  auto* fragment = new Recorder(u"self.xml");
  box->AddFragment(fragment);
  EXPECT_EQ(fragment->GetRoot(), nullptr);
  EXPECT_EQ(fragment->attached, 1);
  EXPECT_EQ(box->GetCount(), 0);
  EXPECT_EQ(Reads("self.xml"), 1) << "the nested copy is refused before it is read";
  // The stack must be back at its starting state, or later builds would be refused too.
  EXPECT_EQ(LayoutBuildStack::Get().GetDepth(), 0);
  EXPECT_FALSE(LayoutBuildStack::Get().HasFailed());
  ASSERT_EQ(log_.size(), 1u);
  EXPECT_NE(log_[0].find("self.xml is already being built"), std::string::npos) << log_[0];
  pm_.ProcessCleanup();
  // The manager's list is static and holds a pointer to the local registry, so the registry is
  // taken off before it goes out of scope.
  CPaintManagerUI::RemoveFragmentFactory(&registry);
}

// A pager puts off building until a page is selected, then keeps the page and switches its
// visibility.
TEST_F(FragmentTest, PagerBuildsAPageOnItsFirstSelection) {
  auto* pager = LiveInHost<CFragmentPagerUI>();
  EXPECT_EQ(pager->GetInterface(u"FragmentPager"), pager);
  EXPECT_EQ(pager->GetInterface(u"FragmentContainer"), static_cast<CFragmentContainerUI*>(pager));
  EXPECT_EQ(std::u16string_view(pager->GetClass()), u"FragmentPagerUI");
  // Both classes report the same class name, so the interface query is what tells a pager from a
  // plain container.
  CFragmentContainerUI plain;
  EXPECT_EQ(std::u16string_view(plain.GetClass()), u"FragmentPagerUI");
  EXPECT_EQ(plain.GetInterface(u"FragmentPager"), nullptr);

  Recorder* pages[3];
  for (Recorder*& page : pages) {
    page = new Recorder;
    pager->AddFragment(page);
  }
  // A container would build its listed fragments here, but the pager does not.
  pager->Init();
  EXPECT_EQ(pager->GetCount(), 0) << "nothing is built before its page is selected";
  EXPECT_EQ(Reads("page.xml"), 0);

  // Three pages give the indexes 0 to 2, and a refused index builds nothing.
  EXPECT_FALSE(pager->SelectPage(3));
  EXPECT_FALSE(pager->SelectPage(-1));
  EXPECT_EQ(pager->GetCount(), 0);

  EXPECT_TRUE(pager->SelectPage(0));
  EXPECT_TRUE(pager->SelectPage(1));
  ASSERT_EQ(pager->GetCount(), 2);
  // Pages 0 and 1 were built when selected, and page 2 has not been read.
  EXPECT_EQ(Reads("page.xml"), 2);
  EXPECT_EQ(pages[2]->GetRoot(), nullptr);
  EXPECT_FALSE(pages[0]->GetRoot()->IsVisible());
  EXPECT_TRUE(pages[1]->GetRoot()->IsVisible());

  pager->SetAttribute(u"selectedid", u"0");
  EXPECT_EQ(Reads("page.xml"), 2) << "selecting again only changes visibility";
  EXPECT_TRUE(pages[0]->GetRoot()->IsVisible());
  EXPECT_FALSE(pages[1]->GetRoot()->IsVisible());
  EXPECT_EQ(pages[0]->attached, 1);

  // A page without content is attached once and shows nothing.
  auto* empty = new Recorder(u"");
  pager->AddFragment(empty);
  // This is the fourth page, at index 3. Selecting it reports false for want of a root, but still
  // attaches it and hides the page shown before.
  EXPECT_FALSE(pager->SelectPage(3));
  EXPECT_FALSE(pager->SelectPage(3));
  EXPECT_EQ(empty->attached, 1);
  EXPECT_FALSE(pages[0]->GetRoot()->IsVisible());
}

// A layout's fragment elements through the registries, and the registries' order.
TEST_F(FragmentTest, FragmentElementsCreateTheRegisteredClass) {
  FragmentRegister first;
  first.Register<SimpleFragment>(u"SimpleFragment");
  first.Register<Recorder>(u"Recorder");
  FragmentRegister second;
  // Both registries know this name but create different classes, so the type of the result shows
  // which one answered.
  second.Register<SimpleFragment>(u"Recorder");
  second.Register<SimpleFragment>(u"OnlySecond");
  CPaintManagerUI::AddFragmentFactory(&first);
  CPaintManagerUI::AddFragmentFactory(&second);
  EXPECT_FALSE(CPaintManagerUI::AddFragmentFactory(&first)) << "listed once";

  WindowFragment* made = CreateFragmentFromCallbacks(u"Recorder");
  EXPECT_NE(dynamic_cast<Recorder*>(made), nullptr) << "the first registry wins";
  // The caller owns a fragment made this way.
  delete made;
  made = CreateFragmentFromCallbacks(u"OnlySecond");
  EXPECT_NE(dynamic_cast<SimpleFragment*>(made), nullptr);
  delete made;
  EXPECT_EQ(CreateFragmentFromCallbacks(u"recorder"), nullptr) << "names keep their case";

  // Of the five fragments inside the container, two name a registered class. The others have an
  // unknown class or none, and the last fragment stands outside any container.
  File(u"main.xml", R"(<Window><VerticalLayout>
    <FragmentContainer name="box">
      <Fragment name="first" class="SimpleFragment" file="page.xml"/>
      <Fragment class="NoSuchFragment" name="unknown"/>
      <Fragment name="classless"/>
      <Fragment/>
      <Fragment class="Recorder" name="second"/>
    </FragmentContainer>
    <Fragment class="Recorder" name="outside"/>
  </VerticalLayout></Window>)");
  CLayoutBuilder builder;
  CControlUI* root = builder.Create(u"main.xml", nullptr, nullptr, &pm_, &host_);
  ASSERT_NE(root, nullptr);
  auto* box = static_cast<CFragmentContainerUI*>(
      pm_.FindSubControlByName(root, u"box")->GetInterface(u"FragmentContainer"));
  ASSERT_NE(box, nullptr);
  ASSERT_EQ(box->GetFragmentCount(), 2);
  auto* simple = dynamic_cast<SimpleFragment*>(box->GetFragmentAt(0));
  ASSERT_NE(simple, nullptr);
  EXPECT_EQ(simple->GetName(), u"first");
  EXPECT_EQ(simple->GetLayoutFile(), u"page.xml");
  EXPECT_EQ(box->GetFragmentAt(1)->GetName(), u"second");
  // The recorder named second is the one left. The simple fragment is not counted.
  EXPECT_EQ(Recorder::alive, 1) << "the fragment outside a container went";
  // The unknown class is logged, while the elements without a class are passed over silently.
  ASSERT_EQ(log_.size(), 1u);
  EXPECT_EQ(log_[0], "layout: no fragment registry knows the class NoSuchFragment");
  // Parsing the elements creates the fragments, but their content waits for the initialisation
  // below.
  EXPECT_EQ(Reads("page.xml"), 0);

  pm_.InitControls(&host_, nullptr);
  ASSERT_EQ(box->GetCount(), 2);
  EXPECT_EQ(box->GetItemAt(0), simple->GetRoot());
  EXPECT_EQ(simple->GetRoot()->GetName(), u"page");
  // Both fragments use page.xml, the recorder by its default, and each reads it for itself.
  EXPECT_EQ(Reads("page.xml"), 2);

  host_.RemoveAll();
  pm_.ProcessCleanup();
  EXPECT_EQ(Recorder::alive, 0);
  // The registries are locals, so both leave the static list before the test returns.
  CPaintManagerUI::RemoveFragmentFactory(&first);
  CPaintManagerUI::RemoveFragmentFactory(&second);
  EXPECT_TRUE(CPaintManagerUI::GetFragmentFactories().IsEmpty());
}

}  // namespace
}  // namespace UiLib
