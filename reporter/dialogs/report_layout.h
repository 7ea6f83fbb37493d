// Where the report dialog's rows go: the tops, in dialog units, that one layout pass gives its
// controls from what the dialog shows (server message, offer, account row, module rows and
// the details section). Portable: the dialog applies the steps with MapDialogRect.
#pragma once

#include <vector>

namespace pavoke::reporter {

// Control ids of the report dialog (resource dialog 131).
namespace report_id {
inline constexpr int kOk = 1;
inline constexpr int kAccountLabel = 1002;
inline constexpr int kAccount = 1003;
inline constexpr int kApology = 1006;
inline constexpr int kFileList = 1010;
inline constexpr int kHashLabel = 1012;
inline constexpr int kModuleLabel = 1013;
inline constexpr int kProductLabel = 1014;
inline constexpr int kCompanyLabel = 1015;
inline constexpr int kHash = 1016;
inline constexpr int kDetailsToggle = 1017;
inline constexpr int kModule = 1018;
inline constexpr int kPrivacy = 1019;
inline constexpr int kOffer = 1020;
inline constexpr int kHeadSeparator = 1021;
inline constexpr int kButtonSeparator = 1022;
inline constexpr int kProduct = 1023;
inline constexpr int kCompany = 1024;
inline constexpr int kPathLabel = 1026;
inline constexpr int kPath = 1027;
inline constexpr int kAppIcon = 1049;
inline constexpr int kSend = 1050;
inline constexpr int kRestart = 1051;
inline constexpr int kDescription = 1053;
inline constexpr int kDetailsArrow = 1056;
}  // namespace report_id

struct ReportLayoutState {
  bool server_message = false;  // the server's message is not empty
  int message_height = 0;       // its measured height, dialog units
  bool offer = false;           // the offer text is not empty
  bool send_locked = false;     // the block's send-locked word is not 0
  bool account_row = false;
  bool module_info = false;
  bool details_shown = false;
  bool product_row = true;
  bool company_row = true;
};

// One step of the pass, in order: move the control to `top` and show it, or hide it.
struct LayoutStep {
  int id = 0;
  bool hide = false;
  int top = 0;
  bool operator==(const LayoutStep&) const = default;
};

struct ReportLayout {
  std::vector<LayoutStep> steps;
  int client_height = 0;  // dialog units
};

ReportLayout ComputeReportLayout(const ReportLayoutState& state);

}  // namespace pavoke::reporter
