#include <gtest/gtest.h>

#include <ctime>
#include <string>

#include "app/base/install_utils.h"
#include "platform/win32.h"

namespace pavoke::app {
namespace {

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

TEST(InstallUtilsWin, CopyPutsUnicodeTextOnTheClipboard) {
  TextViewTextCopyFeatureImpl* copy = TextViewTextCopyFeatureImpl::getInstance();
  EXPECT_EQ(copy, TextViewTextCopyFeatureImpl::getInstance());
  const std::u16string selection = u"选中 text";
  copy->OnCopy(selection.data(), 2);  // only the given length
  EXPECT_EQ(ClipboardText(), u"选中");
  copy->OnCopy(selection.data(), 0);
  EXPECT_EQ(ClipboardText(), u"");
  copy->OnCopy(nullptr, 5);
  EXPECT_EQ(ClipboardText(), u"");
}

}  // namespace
}  // namespace pavoke::app
