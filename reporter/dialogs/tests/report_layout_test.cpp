// The report dialog's layout pass: where each row goes for each thing the dialog shows.
#include "reporter/dialogs/report_layout.h"

#include <gtest/gtest.h>

#include <map>

namespace pavoke::reporter {
namespace {

namespace id = report_id;

// The last step for each control: its top, or -1 when hidden.
std::map<int, int> Final(const ReportLayout& layout) {
  // A later step overwrites an earlier one for the same control. Callers read with operator[],
  // which gives 0 for a control without a step; no test expects 0, so a missing step fails too.
  std::map<int, int> tops;
  for (const LayoutStep& step : layout.steps) tops[step.id] = step.hide ? -1 : step.top;
  return tops;
}

TEST(ReportLayout, ClosedDetailsWithoutServerTextsOrModule) {
  const ReportLayout layout = ComputeReportLayout({});
  std::map<int, int> tops = Final(layout);
  EXPECT_EQ(tops[id::kApology], 15);
  EXPECT_EQ(tops[id::kOffer], -1);
  EXPECT_EQ(tops[id::kAppIcon], 4);  // (28 + 10) / 2 - 15
  EXPECT_EQ(tops[id::kHeadSeparator], 38);
  EXPECT_EQ(tops[id::kPrivacy], 43);
  EXPECT_EQ(tops[id::kSend], 62);
  EXPECT_EQ(tops[id::kAccount], -1);
  EXPECT_EQ(tops[id::kDescription], 77);
  for (int c : {id::kHash, id::kHashLabel, id::kDetailsArrow, id::kDetailsToggle}) {
    EXPECT_EQ(tops[c], 127) << c;
  }
  EXPECT_EQ(tops[id::kModule], -1);
  EXPECT_EQ(tops[id::kFileList], -1);
  EXPECT_EQ(tops[id::kButtonSeparator], 142);
  EXPECT_EQ(tops[id::kRestart], 147);
  EXPECT_EQ(tops[id::kOk], 147);
  // The buttons' top of 147 plus 16.
  EXPECT_EQ(layout.client_height, 163);
}

TEST(ReportLayout, OpenDetailsStackTheModuleRowsAndTheList) {
  // Each module row takes 15 units. Without the product row everything below moves up by 15 (the
  // list from 202 to 187); without a module four rows go, and the list starts at 202 - 60 = 142.
  // The buttons stay 52 below the list's top, and the height is 16 more.
  struct Case {
    const char* name;
    ReportLayoutState state;
    int path, product, company, list, ok, height;
  } cases[] = {
      {"all rows", {.module_info = true, .details_shown = true}, 157, 172, 187, 202, 254, 270},
      {"no product",
       {.module_info = true, .details_shown = true, .product_row = false},
       157,
       -1,
       172,
       187,
       239,
       255},
      {"no module", {.module_info = false, .details_shown = true}, -1, -1, -1, 142, 194, 210},
  };
  for (const Case& c : cases) {
    std::map<int, int> tops = Final(ComputeReportLayout(c.state));
    EXPECT_EQ(tops[id::kPath], c.path) << c.name;
    EXPECT_EQ(tops[id::kPathLabel], c.path) << c.name;
    EXPECT_EQ(tops[id::kProduct], c.product) << c.name;
    EXPECT_EQ(tops[id::kCompany], c.company) << c.name;
    EXPECT_EQ(tops[id::kFileList], c.list) << c.name;
    // With the details open the separator above the buttons is hidden.
    EXPECT_EQ(tops[id::kButtonSeparator], -1) << c.name;
    EXPECT_EQ(tops[id::kOk], c.ok) << c.name;
    EXPECT_EQ(ComputeReportLayout(c.state).client_height, c.height) << c.name;
  }
}

TEST(ReportLayout, ServerMessageAndOfferPushTheRowsDown) {
  // A message of 2 lines is 2 * 8 + 6 = 22 units high. The offer stands at 25 alone and at 25 + 22
  // = 47 below the message. The account row leaves everything down to the send box in place and
  // moves the description by 15, from 77 to 92.
  struct Case {
    const char* name;
    ReportLayoutState state;
    int apology, offer, icon, send, description;
  } cases[] = {
      {"offer only", {.offer = true}, 12, 25, 7, 69, 84},
      {"message of 2 lines", {.server_message = true, .message_height = 22}, 12, -1, 13, 81, 96},
      {"both", {.server_message = true, .message_height = 22, .offer = true}, 12, 47, 18, 91, 106},
      {"account row", {.account_row = true}, 15, -1, 4, 62, 92},
  };
  for (const Case& c : cases) {
    std::map<int, int> tops = Final(ComputeReportLayout(c.state));
    EXPECT_EQ(tops[id::kApology], c.apology) << c.name;
    EXPECT_EQ(tops[id::kOffer], c.offer) << c.name;
    EXPECT_EQ(tops[id::kAppIcon], c.icon) << c.name;
    EXPECT_EQ(tops[id::kSend], c.send) << c.name;
    EXPECT_EQ(tops[id::kDescription], c.description) << c.name;
  }
  std::map<int, int> account = Final(ComputeReportLayout({.account_row = true}));
  EXPECT_EQ(account[id::kAccount], 75);
  // The label sits 2 units below the top of its field.
  EXPECT_EQ(account[id::kAccountLabel], 77);
}

TEST(ReportLayout, ALockedSendBoxIsNeverPlaced) {
  // Looks at all steps, not just the last for each control: even a step that hides the box would
  // fail.
  for (const LayoutStep& step : ComputeReportLayout({.send_locked = true}).steps) {
    EXPECT_NE(step.id, id::kSend);
  }
}

}  // namespace
}  // namespace pavoke::reporter
