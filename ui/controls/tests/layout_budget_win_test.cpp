#include <gtest/gtest.h>

#include <map>
#include <string>

#include "ui/UiLib/Core/base/dpi.h"
#include "ui/UiLib/Core/layout/layout_builder.h"
#include "ui/UiLib/Core/layout/layout_builder_document.h"
#include "ui/UiLib/Core/testing/paint_manager_test_support.h"
#include "ui/controls/register_controls.h"

namespace UiLib {
namespace {

// Layouts ten times the largest the companion ships, with the standard controls: a settings
// page of 4,000 rows of a caption, a switch, a value and a button, and a list of 15,000 rows of
// a text and a height, build and open (attached, shown, laid out and painted) with room in the
// budget; the same rows past it are refused as a whole.
TEST(LayoutBudget, ASettingsPageOf4000RowsAndAListOf15000LabelledRowsOpen) {
  CDPI::GetInstance()->InitWithScreenDpi(96, 96);
  RegisterStandardControls();
  std::map<std::u16string, std::string> files;
  SetLayoutFileReader([&files](const CUiString& name, std::string* bytes) {
    auto it = files.find(name.GetData());
    if (it == files.end()) return false;
    *bytes = it->second;
    return true;
  });
  const struct {
    const char* what;
    const char* container;
    const char* row;
    int rows;
  } cases[] = {
      {"settings", "VerticalLayout",
       R"(<HorizontalLayout height="32"><Label text="Setting name" width="200"/>)"
       R"(<CheckBox text="On" width="60"/><Edit text="value" width="120"/>)"
       R"(<Button text="Reset" width="60"/></HorizontalLayout>)",
       4000},
      {"labelled rows", "List",
       R"(<ListLabelElement text="A labelled row of the list" height="24"/>)", 15000},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::string hundred = "<Window>";
    for (int i = 0; i < 100; ++i) hundred += c.row;
    files[u"hundred.xml"] = hundred + "</Window>";
    for (const int rows : {c.rows, 10 * c.rows}) {
      files[u"main.xml"] = std::string("<Window><") + c.container +
                           R"(><Include source="hundred.xml" count=")" +
                           std::to_string(rows / 100) + "\"/></" + c.container + "></Window>";
      testing::HostWnd wnd;
      ASSERT_NE(wnd.Create(nullptr, u"budget", WS_POPUP, 0, 0, 0, 400, 300), nullptr);
      CLayoutBuilder builder;
      CControlUI* root = builder.Create(u"main.xml", nullptr, nullptr, &wnd.pm, nullptr);
      const LayoutBuildStack::Charges charged = LayoutBuildStack::Get().GetCharges();
      if (rows == c.rows) {
        ASSERT_NE(root, nullptr);
        EXPECT_EQ(static_cast<CContainerUI*>(root->GetInterface(u"Container"))->GetCount(), rows);
        // With room: under two thirds of the budget.
        EXPECT_LT(charged.units, static_cast<uint64_t>(LayoutBuildStack::kMaxUnits) * 2 / 3);
        wnd.pm.AttachDialog(root);
        ShowWindow(wnd.GetHWND(), SW_SHOWNOACTIVATE);
        testing::PaintNow(wnd.GetHWND());
        EXPECT_GT(root->GetPos().right, 0);
      } else {
        EXPECT_EQ(root, nullptr);
      }
    }
  }
  SetLayoutFileReader(nullptr);
}

}  // namespace
}  // namespace UiLib
