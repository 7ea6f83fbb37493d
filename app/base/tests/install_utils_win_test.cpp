/*
 * Tests the clock, the UTF-8 conversion and copying against the real system clipboard. A second
 * thread plays a program that keeps the clipboard open, and two events order its steps with those
 * of the test.
 */
#include <gtest/gtest.h>

#include <ctime>
#include <string>

#include "app/base/install_utils.h"
#include "platform/win32.h"

namespace pavoke::app {
namespace {

// The texts in angle brackets keep a failed read apart from a clipboard that holds an empty text.
std::u16string ClipboardText() {
  std::u16string text;
  if (!OpenClipboard(nullptr)) return u"<no clipboard>";
  if (HANDLE data = GetClipboardData(CF_UNICODETEXT)) {
    if (const auto* units = static_cast<const char16_t*>(GlobalLock(data))) {
      text = units;
      GlobalUnlock(data);
    }
  } else {
    text = u"<no text>";
  }
  CloseClipboard();
  return text;
}

TEST(InstallUtilsWin, UnixTimeAndUtf8) {
  const uint64_t before = static_cast<uint64_t>(time(nullptr));
  const uint64_t now = UnixTimeNow();
  EXPECT_GE(now, before);
  EXPECT_LE(now, before + 2);
  EXPECT_EQ(Utf8ToWString("a\xE4\xB8\xAD"), u"a\u4E2D");
  EXPECT_EQ(Utf8ToWString(""), u"");
}

// Holds the clipboard open from another thread until told to let go.
struct ClipboardHolder {
  // Both events are manual-reset and stay set, so a wait that starts after the signal still
  // returns at once.
  HANDLE opened = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  HANDLE release = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  static DWORD WINAPI Run(void* param) {
    auto* self = static_cast<ClipboardHolder*>(param);
    // The thread opens the clipboard for a window of its own, so an attempt made for another
    // window fails meanwhile.
    HWND window =
        CreateWindowExW(0, u"STATIC", u"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
    const BOOL ok = window != nullptr && OpenClipboard(window);
    // Signalled even when opening failed, so the test does not sit out its wait; the exit code
    // reports the outcome.
    SetEvent(self->opened);
    WaitForSingleObject(self->release, 10000);
    if (ok) CloseClipboard();
    if (window != nullptr) DestroyWindow(window);
    return ok ? 0 : 1;
  }
};

// One case, as the clipboard is shared by every process of the session.
TEST(InstallUtilsWin, CopyPutsUnicodeTextOnTheClipboardAndLeavesABusyOneAsItWas) {
  TextViewTextCopyFeatureImpl* copy = TextViewTextCopyFeatureImpl::getInstance();
  EXPECT_EQ(copy, TextViewTextCopyFeatureImpl::getInstance());
  const std::u16string selection = u"选中 text";
  copy->OnCopy(std::u16string_view(selection).substr(0, 2));  // only the given length
  EXPECT_EQ(ClipboardText(), u"选中");
  copy->OnCopy(u"");
  EXPECT_EQ(ClipboardText(), u"");

  copy->OnCopy(u"before");
  ASSERT_EQ(ClipboardText(), u"before");
  ClipboardHolder holder;
  HANDLE thread = CreateThread(nullptr, 0, &ClipboardHolder::Run, &holder, 0, nullptr);
  ASSERT_NE(thread, nullptr);
  WaitForSingleObject(holder.opened, 10000);
  copy->OnCopy(u"while busy");
  SetEvent(holder.release);
  WaitForSingleObject(thread, 10000);
  // Starts as the failure code, so a failed query cannot pass for success. The check matters
  // because the unchanged text means something only if the copy met a held clipboard.
  DWORD held = 1;
  GetExitCodeThread(thread, &held);
  CloseHandle(thread);
  CloseHandle(holder.opened);
  CloseHandle(holder.release);
  ASSERT_EQ(held, 0u) << "the other thread had the clipboard";
  EXPECT_EQ(ClipboardText(), u"before");
  copy->OnCopy(u"after");  // nothing was left open
  EXPECT_EQ(ClipboardText(), u"after");
}

}  // namespace
}  // namespace pavoke::app
