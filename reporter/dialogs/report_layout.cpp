/*
 * Walks down the dialog once with a running top, to which each section shown adds its height, so a
 * hidden section leaves no gap. Steps must be applied in order, because the apology can be placed
 * twice and the later top counts. With the default state the description lands at 77, the hash row
 * at 127 and the buttons at 147, for a client height of 163.
 */
#include "reporter/dialogs/report_layout.h"

namespace pavoke::reporter {

ReportLayout ComputeReportLayout(const ReportLayoutState& s) {
  namespace id = report_id;
  ReportLayout layout;
  auto place = [&](int control, int top) { layout.steps.push_back({control, false, top}); };
  auto hide = [&](int control) { layout.steps.push_back({control, true, 0}); };

  place(id::kApology, 15);
  int a = 28;
  if (s.server_message) {
    place(id::kApology, 12);
    a = s.message_height + 25;
  }
  if (s.offer) {
    place(id::kApology, 12);
    a = s.server_message ? s.message_height + 25 : 25;
    place(id::kOffer, a);
    a += 10;
  } else {
    hide(id::kOffer);
  }
  // With the plain top of 28 this is 38 / 2 - 15 = 4.
  const int icon_top = (a + 10) / 2 - 15;
  place(id::kAppIcon, icon_top < 0 ? 0 : icon_top);
  place(id::kHeadSeparator, a + 10);
  place(id::kPrivacy, a + 15);
  // When locked, no step is given at all, so this pass neither moves nor hides the control.
  if (!s.send_locked) place(id::kSend, a + 34);

  int d = a + 47;
  if (s.account_row) {
    place(id::kAccount, d);
    place(id::kAccountLabel, d + 2);
    d += 15;
  } else {
    hide(id::kAccount);
    hide(id::kAccountLabel);
  }
  place(id::kDescription, d + 2);
  const int f = d + 52;
  for (int control : {id::kHash, id::kHashLabel, id::kDetailsArrow, id::kDetailsToggle}) {
    place(control, f);
  }
  int e = f + 15;
  if (s.module_info) {
    place(id::kModuleLabel, f + 15);
    place(id::kModule, f + 15);
    e = f + 30;
  } else {
    hide(id::kModuleLabel);
    hide(id::kModule);
  }
  if (s.details_shown) {
    // Only a shown row moves e on. With f at 127 and all three rows, they sit at 157, 172 and 187,
    // and the file list at 202.
    auto row = [&](bool shown, int label, int value) {
      if (shown) {
        place(label, e);
        place(value, e);
        e += 15;
      } else {
        hide(label);
        hide(value);
      }
    };
    row(s.module_info, id::kPathLabel, id::kPath);
    row(s.product_row && s.module_info, id::kProductLabel, id::kProduct);
    row(s.company_row && s.module_info, id::kCompanyLabel, id::kCompany);
    place(id::kFileList, e);
    hide(id::kButtonSeparator);
    e += 47;
  } else {
    for (int control : {id::kPathLabel, id::kPath, id::kProductLabel, id::kProduct,
                        id::kCompanyLabel, id::kCompany, id::kFileList}) {
      hide(control);
    }
    place(id::kButtonSeparator, e);
  }
  place(id::kRestart, e + 5);
  place(id::kOk, e + 5);
  layout.client_height = e + 21;
  return layout;
}

}  // namespace pavoke::reporter
