// The report dialog (resource dialog 131): the apology, the crash signature and, on request,
// the faulting module and the report files; the account and description; the server's offer;
// the restart choice. OK and Cancel send the details (CMD4) and the user's choices (CMD5).
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "reporter/analysis/call_stack.h"
#include "reporter/common/server_config.h"
#include "reporter/dialogs/dialog_object_win.h"
#include "reporter/dialogs/report_layout.h"
#include "reporter/trust/trust_win.h"

namespace pavoke::reporter {

inline constexpr int kReportDialogId = 131;

// What the dialog shows of the report in hand.
struct ReportDialogInput {
  uint32_t flags = 0;  // the crash block's (app::kCrashFlag...)
  uint32_t account_number = 0;
  uint32_t send_locked = 0;
  // major * 1000000 + minor * 10000 + build of the crashed program
  uint64_t version = 0;
  std::u16string program_path;     // the crashed program's own path
  std::u16string display_name;     // "AppCallName"
  std::u16string crash_signature;  // "CrashSignature"
  ErrorModuleInfo module_info;
  bool internal_mode = false;
  // Full paths; empty when there is no such file.
  std::u16string text_report;
  std::u16string inventory;
  std::u16string mid_dump;
  std::u16string full_dump;
};

// What the dialog asks of the rest of the reporter.
struct ReportDialogServices {
  // Called once the user has answered (OK or cancel), before the work the answer asks for (the
  // updater, the helper tool, the uploads): from here the reporter's own time is bounded.
  std::function<void()> answered;
  // Whether the summary's acknowledgement has been handled (polled on the UI thread).
  std::function<bool()> acknowledged;
  // A copy of the server configuration.
  std::function<ReportConfig()> config;
  // CMD4 with the user's description and account.
  std::function<void(const std::u16string& description, const std::u16string& account,
                     bool details_wanted)>
      send_details;
  // CMD5; actions of 0xFFFFFFFF are left out of the message.
  std::function<void(const uint32_t (&actions)[5])> send_actions;
  // Downloads the helper tool into `tool`; false when nothing was downloaded.
  std::function<bool(HelperTool& tool)> download_helper_tool;
  // The text of a "BR_" key.
  std::function<std::u16string(const std::u16string& key)> text;
};

class ReportDialog : public DialogObject {
 public:
  ReportDialog(bool restart_default, ReportDialogInput input, ReportDialogServices services);
  ~ReportDialog() override;

  INT_PTR OnMessage(UINT message, WPARAM wparam, LPARAM lparam) override;
  void OnInitDialog(WPARAM wparam, LPARAM lparam) override;
  void OnCommand(UINT code, UINT id, HWND control) override;

  void OnOK();
  void OnCancel();
  void Layout();
  void SetTexts();
  void OnPaint();
  void OnCheckAck();
  bool ApplyServerConfig();
  bool OpenOfferLink();

  // The report-file list (control 1010).
  void FillFileList();
  void CopyFilesToClipboard();
  void DragFiles();
  void ShowFileMenu(HWND list, int x, int y);

  // Read after the dialog ends: restart when it ended with IDOK and this is true.
  bool restart;

 private:
  bool UpdateCrashApp();
  // The signature shown whole: in a smaller size of the dialog's font when it is too wide.
  void FitSignature();
  // The 12-pixel bold message font of the Song face, or its size and weight on the dialog's
  // face where the system has no Song face and would hand back a light font of its choice.
  HFONT CreateMessageFont() const;
  bool DownloadAssistTools();
  std::u16string Text(const char16_t* key) const;
  std::u16string Filled(const char16_t* key) const;
  bool Checked(int id) const;
  std::vector<std::u16string> SelectedPaths() const;
  INT_PTR OnNotify(const NMHDR* header);
  INT_PTR OnEditColour(HDC dc, HWND control);
  INT_PTR OnStaticColour(HDC dc, HWND control);

  bool details_shown_ = false;
  bool account_edited_ = false;
  bool show_account_row_ = false;
  bool description_edited_ = false;
  bool details_wanted_ = false;
  bool module_info_present_ = false;
  bool show_product_row_ = true;
  bool show_company_row_ = true;
  HIMAGELIST file_images_ = nullptr;
  HICON app_icon_ = nullptr;
  HICON collapsed_icon_ = nullptr;
  HICON expanded_icon_ = nullptr;
  HFONT message_font_ = nullptr;
  HFONT hash_font_ = nullptr;  // a smaller face of the dialog's font when the signature needs it
  int message_height_ = 0;
  std::u16string server_message_;
  std::u16string offer_text_;
  std::u16string offer_link_;

  ReportDialogInput input_;
  ReportDialogServices services_;
  std::vector<std::u16string*> item_paths_;
  WNDPROC list_procedure_ = nullptr;
};

// The width in pixels of `text` in the control's font.
int TextWidthIn(HWND control, std::u16string_view text);

// Greedy wrap by characters into `rect`, one line per `line_height` pixels; the line count.
int DrawWrappedText(HDC dc, const std::u16string& text, const RECT& rect, int line_height);

// Runs the dialog; true when it ended with IDOK and the restart box ticked.
bool ShowReportDialog(bool restart_default, ReportDialogInput input, ReportDialogServices services);

}  // namespace pavoke::reporter
