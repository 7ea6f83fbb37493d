// The drop-down text edit in a window of the shipped packages: typed text opens the
// suggestion window under the edit and keeps it in step, emptying the text, Escape, a focus
// change and a click on the window's frame close it, the Down arrow moves in the list and not
// in the edit, and an edit destroyed while its window is open is reached by nothing after.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "testing/wait.h"
#include "ui/LumoComponents/src/dropdown/dropdown_fragments.h"
#include "ui/LumoComponents/src/dropdown/dropdown_text_rich_edit.h"
#include "ui/UiLib/Core/layout/layout_builder_document.h"
#include "ui/UiLib/Core/resources/res_loader.h"
#include "ui/UiLib/Core/window/window_impl_base.h"
#include "ui/controls/list/list.h"
#include "ui/controls/list/list_element.h"
#include "ui/controls/testing/packaged_skin_window.h"

namespace UiLib {
namespace {

using lumo::DropdownTextRichEdit;
using lumo::DropdownTextRichEditFragment;
using lumo::DropdownWindow;
using pavoke::testing::WaitFor;

constexpr char kLayout[] = R"(<?xml version="1.0" encoding="utf-8"?>
<Window size="260,120">
  <Font name="微软雅黑" size="13" default="true"/>
  <VerticalLayout bkcolor="#FFFFFFFF" inset="10,10,10,10">
    <DropdownTextRichEdit name="edit" height="28" multiline="false" bkcolor="#FFF5F6F7"
                          bordersize="1" bordercolor="#FFC8CDD4" textpadding="6,5,6,0"/>
    <Button name="other" height="28" text="other" padding="0,10,0,0"/>
  </VerticalLayout>
</Window>)";

class DropdownEdit : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(window_.HasPackages());
    ASSERT_NE(window_.Open(kLayout, {1000, 190}), nullptr);
    edit_ = window_.window().Find<DropdownTextRichEdit>(u"edit");
    ASSERT_NE(edit_, nullptr);
    edit_->SetFragmentFactory(
        std::make_unique<lumo::TemplateDropdownFragmentFactory<DropdownTextRichEditFragment>>());
    Foreground();
  }
  bool TypedTextScenario();
  void Foreground() {
    SetForegroundWindow(window_.hwnd());
    edit_->SetFocus();
    WaitFor("the window in the foreground", std::chrono::milliseconds(3000), [&] {
      testing::SkinWindow::Pump();
      return GetForegroundWindow() == window_.hwnd();
    });
  }
  // Typed until the window opens: another program's window taking the focus can close it
  // at once, as it should.
  ::testing::AssertionResult TypeOpen(const char* text) {
    for (int attempt = 0; attempt < 8; ++attempt) {
      edit_->SetText(u"");
      Foreground();
      Type(text);
      if (edit_->GetDropdownWindow() != nullptr) return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << "no drop-down after typing " << text;
  }
  void Type(const char* text) {
    for (const char* p = text; *p != 0; ++p) window_.window().Press(toupper(*p));
  }
  std::vector<std::string> Items() const {
    std::vector<std::string> texts;
    DropdownWindow* popup = edit_->GetDropdownWindow();
    if (popup == nullptr) return texts;
    auto* fragment = static_cast<DropdownTextRichEditFragment*>(popup->GetFragment());
    CListUI* list = fragment->GetResultList();
    if (list == nullptr) return texts;
    for (int i = 0; i < list->GetCount(); ++i)
      texts.push_back(list->GetItemAt(i)->GetText().ToUtf8());
    return texts;
  }
  ::testing::AssertionResult WaitClosed(HWND popup) {
    return WaitFor("the drop-down to close", std::chrono::milliseconds(3000), [&] {
      testing::SkinWindow::Pump();
      return edit_->GetDropdownWindow() == nullptr && !IsWindow(popup);
    });
  }

  testing::PackagedSkinWindow window_;
  DropdownTextRichEdit* edit_ = nullptr;
};

// False when the drop-down went before its time: another program's window took the
// foreground, the edit's window lost the focus and the drop-down closed, as it should.
bool DropdownEdit::TypedTextScenario() {
  Type("ab");
  DropdownWindow* popup = edit_->GetDropdownWindow();
  if (popup == nullptr) return false;
  const HWND hwnd = popup->GetHWND();
  EXPECT_TRUE(IsWindowVisible(hwnd));
  EXPECT_EQ(Items(), (std::vector<std::string>{"[0]ab", "[1]ab", "[2]ab"}));
  // Under the edit: its top-left corner at the edit's bottom-left corner.
  POINT anchor{edit_->GetPos().left, edit_->GetPos().bottom};
  ClientToScreen(window_.hwnd(), &anchor);
  RECT frame{};
  GetWindowRect(hwnd, &frame);
  EXPECT_EQ(frame.left, anchor.x);
  EXPECT_EQ(frame.top, anchor.y);
  EXPECT_GE(frame.bottom - frame.top, 3 * DropdownTextRichEditFragment::kItemHeight);
  // As wide as the edit, and its list with it.
  EXPECT_EQ(frame.right - frame.left, edit_->GetPos().right - edit_->GetPos().left);
  if (auto* fragment = dynamic_cast<DropdownTextRichEditFragment*>(popup->GetFragment())) {
    const RECT list = fragment->GetResultList()->GetPos();
    EXPECT_GE(list.right - list.left, frame.right - frame.left - 16);
  }
  // Never activated: the focus stays out of it.
  EXPECT_NE(GetFocus(), hwnd);
  EXPECT_NE(GetActiveWindow(), hwnd);

  Type("c");
  if (edit_->GetDropdownWindow() == nullptr) return false;
  EXPECT_EQ(edit_->GetDropdownWindow(), popup);
  EXPECT_EQ(Items(), (std::vector<std::string>{"[0]abc", "[1]abc", "[2]abc"}));

  // The Down arrow moves in the list; the edit's text stays as it was.
  window_.window().Press(VK_DOWN);
  window_.window().Press(VK_DOWN);
  if (edit_->GetDropdownWindow() == nullptr) return false;
  auto* list = static_cast<DropdownTextRichEditFragment*>(popup->GetFragment())->GetResultList();
  EXPECT_NE(list, nullptr);
  if (list != nullptr) {
    EXPECT_EQ(list->GetCurSel(), 1);
  }
  EXPECT_EQ(edit_->GetText(), u"abc");

  // The shot takes a while, in which another program's window may close the drop-down: it
  // comes last.
  window_.Shoot("dropdown_edit_open.png", 280, 240);
  // Emptying the text closes it.
  edit_->SetText(u"");
  EXPECT_TRUE(WaitClosed(hwnd));
  return true;
}

TEST_F(DropdownEdit, TypedTextOpensTheSuggestionsUnderTheEditAndUpdatesThem) {
  bool done = false;
  for (int attempt = 0; attempt < 8 && !done; ++attempt) {
    edit_->SetText(u"");
    testing::SkinWindow::Pump();
    Foreground();
    done = TypedTextScenario();
  }
  EXPECT_TRUE(done);
}

TEST_F(DropdownEdit, EscapeClosesItAndIsConsumed) {
  ASSERT_TRUE(TypeOpen("ab"));
  const HWND hwnd = edit_->GetDropdownWindow()->GetHWND();
  const size_t notes = window_.window().notes.size();
  MSG msg{window_.hwnd(), WM_KEYDOWN, VK_ESCAPE, 1};
  // The engine's translation step is where the filter answers: consumed, nothing dispatched.
  EXPECT_TRUE(CPaintManagerUI::TranslateMessage(&msg));
  ASSERT_TRUE(WaitClosed(hwnd));
  EXPECT_EQ(edit_->GetText(), u"ab");
  EXPECT_EQ(window_.window().notes.size(), notes);
  // Once it is gone, Escape is the window's again.
  EXPECT_FALSE(CPaintManagerUI::TranslateMessage(&msg));
}

TEST_F(DropdownEdit, FocusMovingAwayOrAFrameClickClosesIt) {
  ASSERT_TRUE(TypeOpen("ab"));
  HWND hwnd = edit_->GetDropdownWindow()->GetHWND();
  window_.window().Find(u"other")->SetFocus();
  ASSERT_TRUE(WaitClosed(hwnd));

  ASSERT_TRUE(TypeOpen("d"));
  hwnd = edit_->GetDropdownWindow()->GetHWND();
  // HTNOWHERE: a caption hit would start the system move loop.
  SendMessageW(window_.hwnd(), WM_NCLBUTTONDOWN, HTNOWHERE, 0);
  ASSERT_TRUE(WaitClosed(hwnd));
}

// Text emptied and typed again before the closed window has ended: the new window stays the
// edit's when the old one's end comes.
TEST_F(DropdownEdit, AWindowOpenedWhileTheLastOneClosesStaysTheEdits) {
  edit_->SetText(u"ab");
  DropdownWindow* first = edit_->GetDropdownWindow();
  ASSERT_NE(first, nullptr);
  const HWND first_hwnd = first->GetHWND();
  edit_->SetText(u"");
  edit_->SetText(u"x");
  DropdownWindow* second = edit_->GetDropdownWindow();
  ASSERT_NE(second, nullptr);
  ASSERT_NE(second, first);
  const HWND second_hwnd = second->GetHWND();
  ASSERT_TRUE(WaitFor("the first window to end", std::chrono::milliseconds(3000), [&] {
    testing::SkinWindow::Pump();
    return !IsWindow(first_hwnd);
  }));
  if (IsWindow(second_hwnd)) {
    EXPECT_EQ(edit_->GetDropdownWindow(), second);
  }
  edit_->SetText(u"");
  ASSERT_TRUE(WaitClosed(second_hwnd));
}

TEST_F(DropdownEdit, WithoutAFactoryNoWindowOpens) {
  edit_->SetFragmentFactory(nullptr);
  Type("ab");
  EXPECT_EQ(edit_->GetDropdownWindow(), nullptr);
}

// The edit goes while its window is open: the window's later end must not reach it, and
// Escape in the edit's window is no longer taken by the window's filter.
TEST_F(DropdownEdit, AnEditDestroyedWhileItsWindowIsOpenIsDetachedFromIt) {
  ASSERT_TRUE(TypeOpen("ab"));
  DropdownWindow* popup = edit_->GetDropdownWindow();
  ASSERT_NE(popup, nullptr);
  const HWND hwnd = popup->GetHWND();
  auto* parent = static_cast<CContainerUI*>(edit_->GetParent()->GetInterface(u"Container"));
  ASSERT_NE(parent, nullptr);
  parent->SetDelayedDestroy(false);
  ASSERT_TRUE(parent->Remove(edit_));  // deletes the edit now
  edit_ = nullptr;
  EXPECT_EQ(popup->GetOwnerControl(), nullptr);
  EXPECT_EQ(popup->GetFragment()->GetOwnerControl(), nullptr);
  MSG msg{window_.hwnd(), WM_KEYDOWN, VK_ESCAPE, 1};
  EXPECT_FALSE(CPaintManagerUI::TranslateMessage(&msg));
  ASSERT_TRUE(WaitFor("the window to end", std::chrono::milliseconds(3000), [&] {
    testing::SkinWindow::Pump();
    return !IsWindow(hwnd);
  }));
  // The window's filters left the manager: its window still handles focus changes.
  SendMessageW(window_.hwnd(), WM_KILLFOCUS, 0, 0);
  testing::SkinWindow::Pump();
}

#if PAVOKE_TEST_HOOKS
int g_fragments_gone = 0;
std::vector<HWND> g_box_owners;

// A suggestion body whose end the test counts.
class CountedFragment : public DropdownTextRichEditFragment {
 public:
  explicit CountedFragment(CControlUI* owner) : DropdownTextRichEditFragment(owner) {}
  ~CountedFragment() override { ++g_fragments_gone; }
};

BOOL CALLBACK CountDropdownWindows(HWND hwnd, LPARAM count) {
  char16_t name[64] = {};
  GetClassNameW(hwnd, name, 64);
  const std::u16string_view cls(name);
  if (cls == u"DropdownWindow" || cls == u"UIShadow") ++*reinterpret_cast<int*>(count);
  return TRUE;
}

// The drop-down's own layout cannot be read (the engine's resource library missing), text
// after text: each time the window fails alone with one box on the edit's window, takes its
// body along and leaves no window, and the edit holds none; once the layout reads, the next
// text opens the drop-down as usual.
TEST_F(DropdownEdit, ADropdownWhoseLayoutCannotBeReadFailsAloneTimeAfterTime) {
  edit_->SetFragmentFactory(
      std::make_unique<lumo::TemplateDropdownFragmentFactory<CountedFragment>>());
  SetLayoutFileReader([](const CUiString& name, std::string* bytes) {
    if (name == DropdownWindow::kLayout) return false;
    return ReadResourceFile(name, true, 0.0f, bytes, nullptr);
  });
  WindowImplBase::SetMessageBoxForTest([](HWND owner, const char16_t*, const char16_t*, UINT) {
    g_box_owners.push_back(owner);
    return IDOK;
  });
  g_box_owners.clear();
  g_fragments_gone = 0;
  const char16_t* texts[] = {u"a", u"ab", u"abc", u"abcd"};
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE("text " + std::to_string(i));
    edit_->SetText(texts[i]);
    testing::SkinWindow::Pump();
    EXPECT_EQ(edit_->GetDropdownWindow(), nullptr);
    EXPECT_EQ(g_box_owners, std::vector<HWND>(i + 1, window_.hwnd()));
    EXPECT_EQ(g_fragments_gone, i + 1);
    int windows = 0;
    EnumThreadWindows(GetCurrentThreadId(), CountDropdownWindows,
                      reinterpret_cast<LPARAM>(&windows));
    EXPECT_EQ(windows, 0);
    EXPECT_TRUE(IsWindowEnabled(window_.hwnd()));
  }
  WindowImplBase::SetMessageBoxForTest(nullptr);
  SetLayoutFileReader([](const CUiString& name, std::string* bytes) {
    return ReadResourceFile(name, true, 0.0f, bytes, nullptr);
  });
  edit_->SetText(u"");
  edit_->SetText(u"ab");
  DropdownWindow* popup = edit_->GetDropdownWindow();
  ASSERT_NE(popup, nullptr);
  EXPECT_TRUE(IsWindowVisible(popup->GetHWND()));
  EXPECT_EQ(g_box_owners.size(), 4u);
}
#endif

}  // namespace
}  // namespace UiLib
