#include <gtest/gtest.h>

#include "ui/UiLib/Core/paint/paint_manager.h"
#include "ui/UiLib/Core/base/theme_value.h"

namespace UiLib {
namespace {

TEST(ThemeReferencesWin, StringReferencesWithAndWithoutANameLoadTheSameString) {
  CPaintManagerUI::SetInstance(GetModuleHandleW(nullptr));
  CPaintManagerUI::SetResourceLanguageChinese();
  CUiString named, plain;
  ASSERT_TRUE(named.LoadString(static_cast<uint32_t>(ResolveStringId(u"@str:title:100"))));
  ASSERT_TRUE(plain.LoadString(static_cast<uint32_t>(ResolveStringId(u"@str:100"))));
  EXPECT_EQ(named, plain);
  EXPECT_EQ(named, u"中文 100");
  // A name alone gives no id, so the text stays as written.
  EXPECT_EQ(ResolveStringId(u"@str:title"), 0);
}

}  // namespace
}  // namespace UiLib
