/*
 * Drives the crash report dialog, from filling its controls to acting on the user's answer.
 * Initialisation takes over the server's configuration if it has been acknowledged, or polls for
 * it with a timer, and a layout pass then places the rows from the current flags; whatever changes
 * those flags needs another pass to show. OK sends what the user agreed to, then tries the
 * updater, the helper tool and the link in turn until one succeeds. Network and configuration work
 * is reached through service callbacks, most of which may be empty and are tested before use.
 */
#include "reporter/dialogs/report_dialog_win.h"

#include <atomic>
#include <cstdlib>

#include "reporter/analysis/crash_text.h"
#include "reporter/analysis/text_template.h"
#include "reporter/common/registry_values_win.h"
#include "reporter/common/report_files_win.h"
#include "app/crash/block/crash_block.h"
#include "platform/utf.h"
#include "reporter/common/text_helpers.h"
#include "reporter/logger/report_logger.h"

namespace pavoke::reporter {
namespace {

namespace id = report_id;

constexpr char16_t kModule[] = u"bugreport";
// Polls for the server's acknowledgement every 500 ms and is killed by the first one.
constexpr UINT_PTR kAckTimer = 200;
constexpr UINT_PTR kIdleTimer = 100;
// Fills the four action entries for which this dialog has no answer; the first entry carries 1 for
// sending and 0 for not sending.
constexpr uint32_t kLeftOut = 0xFFFFFFFFu;
constexpr COLORREF kGrey = 0x808080;
// A COLORREF is 0x00BBGGRR, so this is red 0x2F, green 0xB3, blue 0xE3.
constexpr COLORREF kToggleBlue = 0xE3B32F;

// The message's measured height takes effect once per process.
std::atomic<bool> g_message_laid_out{false};

bool IsBlank(char16_t c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n'; }

// The end is cut first and then bounds the search for the start, so a text of nothing but blanks
// gives an empty string.
std::u16string Trimmed(std::u16string text) {
  size_t end = text.size();
  while (end > 0 && IsBlank(text[end - 1])) --end;
  size_t start = 0;
  while (start < end && IsBlank(text[start])) ++start;
  return text.substr(start, end - start);
}

std::u16string ItemText(HWND dialog, int control) {
  HWND item = GetDlgItem(dialog, control);
  const int length = GetWindowTextLengthW(item);
  // One unit more than the length, for the terminator GetWindowTextW writes. The text is then cut
  // to the units really copied, which is 0 for a missing or empty control.
  std::u16string text(static_cast<size_t>(length) + 1, u'\0');
  const int copied = GetWindowTextW(item, W(text.data()), length + 1);
  text.resize(copied > 0 ? static_cast<size_t>(copied) : 0);
  return text;
}

void SetItemText(HWND dialog, int control, const std::u16string& text) {
  SetDlgItemTextW(dialog, control, W(text.c_str()));
}

void Log(const std::string& line) { LogWrite(kModule, u"%s", platform::Utf8ToUtf16(line)); }

// Blocks until the started program exits; its exit code is not looked at. The error is written
// only when the start fails.
bool StartAndWait(std::u16string command_line, DWORD* error) {
  STARTUPINFOW startup{};
  startup.cb = sizeof(startup);
  startup.dwFlags = STARTF_USESHOWWINDOW;
  startup.wShowWindow = SW_SHOWNORMAL;
  PROCESS_INFORMATION started{};
  // CreateProcessW may write into the command line, hence the parameter by value. With no
  // application name it takes the program from the first token, so callers quote a path that may
  // hold spaces.
  if (!CreateProcessW(nullptr, W(command_line.data()), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                      &startup, &started)) {
    *error = GetLastError();
    return false;
  }
  WaitForSingleObject(started.hProcess, INFINITE);
  CloseHandle(started.hThread);
  CloseHandle(started.hProcess);
  return true;
}

}  // namespace

ReportDialog::ReportDialog(bool restart_default, ReportDialogInput input,
                           ReportDialogServices services)
    : restart(restart_default), input_(std::move(input)), services_(std::move(services)) {}

// The window is closed by now. The paths behind the file list are owned here through raw pointers,
// as are the icons, the image list and the two fonts.
ReportDialog::~ReportDialog() {
  for (std::u16string* path : item_paths_) delete path;
  if (file_images_ != nullptr) ImageList_Destroy(file_images_);
  for (HICON icon : {app_icon_, collapsed_icon_, expanded_icon_}) {
    if (icon != nullptr) DestroyIcon(icon);
  }
  for (HFONT font : {message_font_, hash_font_}) {
    if (font != nullptr) DeleteObject(font);
  }
}

std::u16string ReportDialog::Text(const char16_t* key) const {
  return services_.text ? services_.text(key) : std::u16string();
}

// Both values are set for each text, so a string resource can use either, both or none of them.
std::u16string ReportDialog::Filled(const char16_t* key) const {
  TextTemplate filler;
  filler.SetValue(u"AppCallName", input_.display_name.c_str());
  filler.SetValue(u"CrashSignature", input_.crash_signature.c_str());
  return filler.Fill(Text(key));
}

bool ReportDialog::Checked(int control) const {
  return IsDlgButtonChecked(window, control) == BST_CHECKED;
}

// The order matters: the configuration, the file list and the module flag are set before Layout
// reads them, and the send box is ticked before its state decides whether the description is
// enabled.
void ReportDialog::OnInitDialog(WPARAM, LPARAM) {
  HINSTANCE module = DialogModule();
  SendMessageW(window, WM_SETICON, ICON_BIG,
               reinterpret_cast<LPARAM>(LoadIconW(module, MAKEINTRESOURCEW(128))));
  if (input_.account_number == 0 && IsKXApp(input_.program_path)) show_account_row_ = true;
  message_font_ = CreateMessageFont();
  // If the server has already answered, its message and offer are part of the first layout;
  // otherwise OnCheckAck adds them later.
  if (services_.acknowledged && services_.acknowledged()) {
    ApplyServerConfig();
  } else {
    LogWrite(kModule, u"CMD3 ACK还未返回，设置定时器定时查询返回结果");
    SetTimer(window, kAckTimer, 500, nullptr);
  }
  FillFileList();
  module_info_present_ = input_.module_info.valid;
  Layout();
  CheckDlgButton(window, id::kSend, BST_CHECKED);
  // In internal mode the box stays ticked but cannot be changed, so OnOK will send.
  EnableWindow(GetDlgItem(window, id::kSend), input_.internal_mode ? FALSE : TRUE);
  EnableWindow(GetDlgItem(window, id::kDescription), Checked(id::kSend) ? TRUE : FALSE);
  auto icon = [&](int resource) {
    return static_cast<HICON>(
        LoadImageW(module, MAKEINTRESOURCEW(resource), IMAGE_ICON, 0, 0, LR_DEFAULTCOLOR));
  };
  app_icon_ = icon(129);
  collapsed_icon_ = icon(158);
  expanded_icon_ = icon(159);
  if (input_.send_locked != 0) {
    EnableWindow(GetDlgItem(window, id::kSend), FALSE);
    ShowWindow(GetDlgItem(window, id::kSend), SW_HIDE);
    HMENU menu = GetSystemMenu(window, FALSE);
    // Guards the position below: with no menu, count - 1 would be -1. The last entry of a standard
    // system menu is Close.
    const int count = menu != nullptr ? GetMenuItemCount(menu) : 0;
    if (count > 0) EnableMenuItem(menu, count - 1, MF_BYPOSITION | MF_GRAYED);
  }
  SetTexts();
  // Its only effect is that it is killed when it fires.
  if (!input_.internal_mode) SetTimer(window, kIdleTimer, 5000, nullptr);
}

// Runs after the first Layout, so a product or company row switched off here disappears with the
// next one.
void ReportDialog::SetTexts() {
  const struct {
    int control;
    const char16_t* key;
  } texts[] = {
      {id::kOk, u"BR_OK"},
      {id::kApology, u"BR_TIP1"},
      {id::kPrivacy, u"BR_TIP2"},
      {id::kSend, u"BR_SEND"},
      {id::kAccountLabel, u"BR_KXACOUNT"},
      {id::kAccount, u"BR_INPUTACCOUNT"},
      {id::kDescription, u"BR_REASON"},
      {id::kHashLabel, u"BR_HASH1"},
      {id::kHash, u"BR_HASH2"},
      {id::kDetailsToggle, u"BR_ERROR_INFO"},
      {id::kModuleLabel, u"BR_ERROR_MODULE"},
      {id::kPathLabel, u"BR_MODULE_PATH"},
      {id::kProductLabel, u"BR_MODULE_PRODUCT"},
      {id::kCompanyLabel, u"BR_MODULE_COMPANY"},
      {id::kRestart, u"BR_RESTART"},
  };
  for (const auto& t : texts) SetItemText(window, t.control, Filled(t.key));
  if (input_.account_number != 0) {
    SetItemText(window, id::kAccount, DecimalText(uint64_t{input_.account_number}));
    // Marks the number as real input. Otherwise the field would count as a placeholder: drawn
    // grey, cleared on focus and left out by OnOK.
    account_edited_ = true;
  }
  if (module_info_present_) {
    const ErrorModuleInfo& m = input_.module_info;
    SetItemText(window, id::kModule, m.file_name);
    SetItemText(window, id::kPath, m.path);
    // An empty name drops the whole row instead of leaving a label with nothing beside it.
    if (m.product_name.empty()) {
      show_product_row_ = false;
    } else {
      SetItemText(window, id::kProduct, m.product_name);
    }
    if (m.company_name.empty()) {
      show_company_row_ = false;
    } else {
      SetItemText(window, id::kCompany, m.company_name);
    }
  }
  CheckDlgButton(window, id::kOffer, BST_CHECKED);
  SetWindowTextW(window, W(Text(u"BR_APP_TITLE").c_str()));
  // Comes last because it measures the signature text set above.
  FitSignature();
}

// Shrinks the signature's font until the text fits on the control's one line. A text that fits, or
// a control without a usable rectangle, keeps the dialog's font.
void ReportDialog::FitSignature() {
  HWND hash = GetDlgItem(window, id::kHash);
  RECT area{};
  SendMessageW(hash, EM_GETRECT, 0, reinterpret_cast<LPARAM>(&area));
  const int room = area.right - area.left;
  const int length = GetWindowTextLengthW(hash);
  std::u16string text(static_cast<size_t>(length) + 1, u'\0');
  GetWindowTextW(hash, W(text.data()), length + 1);
  text.resize(static_cast<size_t>(length));
  const int needed = TextWidthIn(hash, text);
  if (room <= 0 || needed <= room) return;
  LOGFONTW face{};
  auto current = reinterpret_cast<HFONT>(SendMessageW(hash, WM_GETFONT, 0, 0));
  if (current == nullptr || GetObjectW(current, sizeof(face), &face) == 0) return;
  // Width follows the height closely enough; one pixel less until it fits, down to 8.
  for (LONG height = std::abs(face.lfHeight) - 1; height >= 8; --height) {
    face.lfHeight = -height;
    // Width 0 lets the font mapper choose the width that suits the new height.
    face.lfWidth = 0;
    HFONT smaller = CreateFontIndirectW(&face);
    if (smaller == nullptr) return;
    // The control gets the new font before the previous one is deleted, so it never refers to a
    // dead handle. hash_font_ holds just the fonts made here; the dialog's own is not deleted.
    SendMessageW(hash, WM_SETFONT, reinterpret_cast<WPARAM>(smaller), TRUE);
    if (hash_font_ != nullptr) DeleteObject(hash_font_);
    hash_font_ = smaller;
    if (TextWidthIn(hash, text) <= room) return;
  }
}

// Returns a font the caller must delete. CreateFontW succeeds even for a face that is not
// installed, so the face really chosen is read back from a device context; if it differs, the
// dialog's own face is used at the same height and weight.
HFONT ReportDialog::CreateMessageFont() const {
  HFONT font = CreateFontW(12, 0, 0, 0, 700, 0, 0, 0, 134, 0, 0, 0, 0, W(u"宋体"));
  HDC dc = GetDC(window);
  HGDIOBJ old = SelectObject(dc, font);
  WCHAR face_name[LF_FACESIZE] = {};
  GetTextFaceW(dc, LF_FACESIZE, face_name);
  // A font must not be deleted while it is selected, so the old one goes back before the fallback
  // can replace it.
  SelectObject(dc, old);
  ReleaseDC(window, dc);
  if (std::u16string_view(reinterpret_cast<const char16_t*>(face_name)) == u"宋体") return font;
  LOGFONTW face{};
  auto dialog_font = reinterpret_cast<HFONT>(SendMessageW(window, WM_GETFONT, 0, 0));
  if (dialog_font == nullptr || GetObjectW(dialog_font, sizeof(face), &face) == 0) return font;
  face.lfHeight = 12;
  face.lfWidth = 0;
  face.lfWeight = 700;
  HFONT fallback = CreateFontIndirectW(&face);
  if (fallback == nullptr) return font;
  DeleteObject(font);
  return fallback;
}

// Shows or hides each control and sets its top edge from ComputeReportLayout, then fits the
// window's height to the result. It can run any number of times, since positions come from the
// state and not from where the controls stand.
void ReportDialog::Layout() {
  ReportLayoutState state;
  state.server_message = !server_message_.empty();
  state.message_height = message_height_;
  state.offer = !offer_text_.empty();
  state.send_locked = input_.send_locked != 0;
  state.account_row = show_account_row_;
  state.module_info = module_info_present_;
  state.details_shown = details_shown_;
  state.product_row = show_product_row_;
  state.company_row = show_company_row_;
  if (state.offer) SetItemText(window, id::kOffer, offer_text_);
  const ReportLayout layout = ComputeReportLayout(state);
  for (const LayoutStep& step : layout.steps) {
    HWND control = GetDlgItem(window, step.id);
    if (step.hide) {
      ShowWindow(control, SW_HIDE);
      continue;
    }
    // The layout is in dialog units; MapDialogRect turns them into pixels for the dialog's font.
    // Only the top is converted, as the left edge and the size stay as they are.
    RECT units{0, step.top, 0, step.top};
    MapDialogRect(window, &units);
    RECT now{};
    GetWindowRect(control, &now);
    POINT left_top{now.left, now.top};
    ScreenToClient(window, &left_top);
    SetWindowPos(control, nullptr, left_top.x, units.top, 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    ShowWindow(control, SW_SHOW);
  }
  RECT client_units{0, 0, 0, layout.client_height};
  MapDialogRect(window, &client_units);
  RECT outer{};
  RECT client{};
  GetWindowRect(window, &outer);
  GetClientRect(window, &client);
  // SetWindowPos takes the outer height, so title bar and borders are added: an outer height of
  // 300 with a client height of 270 gives 30, and a wanted client height of 400 becomes 430.
  const int frame = (outer.bottom - outer.top) - (client.bottom - client.top);
  SetWindowPos(window, nullptr, 0, 0, outer.right - outer.left, client_units.bottom + frame,
               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  // The server message is painted on the dialog itself, not held in a control, so it has to be
  // drawn again after a move.
  InvalidateRect(window, nullptr, TRUE);
  CheckDlgButton(window, id::kRestart, restart ? BST_CHECKED : BST_UNCHECKED);
  if ((input_.flags & app::kCrashFlagHideRestartBox) != 0) {
    // Unticked as well as hidden, because OnOK reads the box even when it cannot be seen.
    CheckDlgButton(window, id::kRestart, BST_UNCHECKED);
    ShowWindow(GetDlgItem(window, id::kRestart), SW_HIDE);
  }
}

// Measures with the control's own font, which must be selected first since a fresh device context
// carries the system font. Without a device context the width is 0, which FitSignature takes as
// fitting.
int TextWidthIn(HWND control, std::u16string_view text) {
  HDC dc = GetDC(control);
  if (dc == nullptr) return 0;
  HGDIOBJ old = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(control, WM_GETFONT, 0, 0)));
  SIZE size{};
  GetTextExtentPoint32W(dc, reinterpret_cast<const WCHAR*>(text.data()),
                        static_cast<int>(text.size()), &size);
  SelectObject(dc, old);
  ReleaseDC(control, dc);
  return size.cx;
}

// Breaks lines at any character, not between words, which suits text written without spaces.
// Returns the number of lines drawn; with 25 characters of 12 pixels and a width of 120 the lines
// take 10, 10 and 5, so 3.
int DrawWrappedText(HDC dc, const std::u16string& text, const RECT& rect, int line_height) {
  const int width = rect.right - rect.left;
  auto measure = [&](size_t start, size_t count) {
    RECT r{0, 0, 0, 0};
    DrawTextW(dc, W(text.c_str() + start), static_cast<int>(count), &r,
              DT_CALCRECT | DT_SINGLELINE | DT_NOPREFIX);
    return r.right - r.left;
  };
  auto draw = [&](size_t start, size_t count, int top) {
    // A line gets at least 12 pixels of height. OnPaint passes a rectangle with no height, so it
    // is this minimum that keeps the text from being clipped away.
    RECT r{rect.left, top, rect.right, rect.bottom > top + 12 ? rect.bottom : top + 12};
    DrawTextW(dc, W(text.c_str() + start), static_cast<int>(count), &r,
              DT_SINGLELINE | DT_NOPREFIX);
  };
  int lines = 0;
  int top = rect.top;
  size_t start = 0;
  while (start < text.size()) {
    // A line takes at least one character even if that is too wide; otherwise a narrow rectangle
    // would loop forever.
    size_t count = 1;
    while (start + count < text.size() && measure(start, count + 1) <= width) ++count;
    draw(start, count, top);
    ++lines;
    start += count;
    top += line_height;
  }
  return lines;
}

// Draws the server's message below the apology text. Its height is known only after wrapping, so
// the first paint measures it and has the rows below placed again.
void ReportDialog::OnPaint() {
  PAINTSTRUCT paint{};
  HDC dc = BeginPaint(window, &paint);
  if (dc != nullptr && !server_message_.empty()) {
    HGDIOBJ old_font = SelectObject(dc, message_font_);
    SetBkMode(dc, TRANSPARENT);
    RECT apology{};
    GetWindowRect(GetDlgItem(window, id::kApology), &apology);
    // Converts from screen to client coordinates; the rectangle is passed as its two corner
    // points.
    MapWindowPoints(nullptr, window, reinterpret_cast<POINT*>(&apology), 2);
    const RECT area{apology.left, apology.bottom + 6, apology.right, apology.bottom + 6};
    const int lines = DrawWrappedText(dc, server_message_, area, 15);
    // Kept for Layout, which hands it to ComputeReportLayout: three lines give 3 * 8 + 6 = 30.
    message_height_ = lines * 8 + 6;
    SelectObject(dc, old_font);
    EndPaint(window, &paint);
    // Layout invalidates the window and so causes another paint. The exchange lets one paint
    // through; without it each paint would cause the next.
    if (!g_message_laid_out.exchange(true)) Layout();
    return;
  }
  EndPaint(window, &paint);
}

void ReportDialog::OnCommand(UINT code, UINT control, HWND) {
  // Handles the placeholder of an edit field. Focus clears it, and leaving the field blank brings
  // it back. The flag, not the text, records whether the content is the user's, and both the
  // colouring and OnOK rely on it.
  auto edit_focus = [&](bool* edited, const char16_t* placeholder) {
    if (code == EN_SETFOCUS && !*edited) {
      *edited = true;
      SetItemText(window, static_cast<int>(control), u"");
    } else if (code == EN_KILLFOCUS) {
      if (Trimmed(ItemText(window, static_cast<int>(control))).empty()) {
        *edited = false;
        SetItemText(window, static_cast<int>(control), Text(placeholder));
      }
    }
  };
  switch (control) {
    case IDOK:
      // The handler runs before EndDialog, while the controls can still be read.
      OnOK();
      EndDialog(window, IDOK);
      break;
    case IDCANCEL:
      OnCancel();
      EndDialog(window, IDCANCEL);
      break;
    case id::kAccount:
      edit_focus(&account_edited_, u"BR_INPUTACCOUNT");
      break;
    case id::kDescription:
      edit_focus(&description_edited_, u"BR_REASON");
      break;
    case id::kDetailsToggle:
      // Notification code 0 is a click, for buttons and static controls alike.
      if (code == 0) {
        details_shown_ = !details_shown_;
        Layout();
      }
      break;
    case id::kSend:
      // A description has no use without a report, so it can be typed only while sending is
      // ticked.
      EnableWindow(GetDlgItem(window, id::kDescription), Checked(id::kSend) ? TRUE : FALSE);
      Layout();
      break;
    default:
      break;
  }
}

void ReportDialog::OnOK() {
  // Hidden first because the updater is waited for below; the user would otherwise look at a
  // dialog that does not respond. Hidden controls can still be read.
  ShowWindow(window, SW_HIDE);
  if (services_.answered) services_.answered();
  // A placeholder still in the field is not the user's text and goes out as an empty string.
  const std::u16string account =
      account_edited_ ? Trimmed(ItemText(window, id::kAccount)) : std::u16string();
  const std::u16string description =
      description_edited_ ? Trimmed(ItemText(window, id::kDescription)) : std::u16string();
  restart = Checked(id::kRestart);
  // What the user asked to send goes first: the updater and the helper tool run as long as
  // they like, and the reporter's life bound, counting from the answer, may end it meanwhile.
  if (Checked(id::kSend)) {
    if (services_.send_details) services_.send_details(description, account, details_wanted_);
    const uint32_t actions[5] = {1, kLeftOut, kLeftOut, kLeftOut, kLeftOut};
    if (services_.send_actions) services_.send_actions(actions);
  } else {
    const uint32_t actions[5] = {0, kLeftOut, kLeftOut, kLeftOut, kLeftOut};
    if (services_.send_actions) services_.send_actions(actions);
  }
  // The offers are tried in this order and the first that succeeds ends the chain; one that does
  // not apply or fails to start returns false and lets the next have its turn.
  if (!UpdateCrashApp() && !DownloadAssistTools()) OpenOfferLink();
}

void ReportDialog::OnCancel() {
  // With this flag closing the dialog counts as an answer like OK, and the send box still decides
  // what goes out. The dialog's result stays IDCANCEL, so ShowReportDialog returns false and no
  // restart follows.
  if ((input_.flags & app::kCrashFlagCancelSends) != 0) {
    OnOK();
    return;
  }
  ShowWindow(window, SW_HIDE);
  if (services_.answered) services_.answered();
  const uint32_t actions[5] = {0, kLeftOut, kLeftOut, kLeftOut, kLeftOut};
  if (services_.send_actions) services_.send_actions(actions);
}

// Returns true once the updater has run to its end. The user must have left the offer ticked and
// the configuration must ask for an update for this account and version.
bool ReportDialog::UpdateCrashApp() {
  if (!Checked(id::kOffer) || !services_.config ||
      !NeedUpdateForBug(services_.config(), input_.account_number, input_.version)) {
    return false;
  }
  DWORD error = 0;
  if (!StartAndWait(u"\"" + FindUpdaterPath() + u"\" /manual 0", &error)) {
    LogWrite(kModule, u"UpdateCrashApp: launch vxupd failed %lu", error);
    return false;
  }
  LogWrite(kModule, u"UpdateCrashApp: launch vxupd successfully.");
  return true;
}

// Fetches the helper tool and runs it with the account number and the crash signature. A missing
// service, a failed download or an empty path ends it quietly with false.
bool ReportDialog::DownloadAssistTools() {
  if (!Checked(id::kOffer) || !services_.config ||
      !NeedAssistToolForBug(services_.config(), input_.account_number)) {
    return false;
  }
  HelperTool tool;
  if (!services_.download_helper_tool || !services_.download_helper_tool(tool) ||
      tool.path().empty()) {
    return false;
  }
  std::u16string signer;
  // This check stands between the download and the start and has to stay there: a file that
  // IsTrusted rejects is not run.
  if (!tool.IsTrusted(signer)) {
    LogWrite(kModule, u"DownloadAssitTools: kxhelper is not trusted");
    return false;
  }
  // The path is quoted, the two arguments are not. For account 12345 the line is the quoted path,
  // 12345 and the signature, separated by spaces; an unknown account is passed as 0.
  const std::u16string command_line = u"\"" + tool.path() + u"\" " +
                                      DecimalText(uint64_t{input_.account_number}) + u" " +
                                      input_.crash_signature;
  DWORD error = 0;
  if (!tool.Run(command_line, &error)) {
    LogWrite(kModule, u"DownloadAssitTools: launch kxhelper failed %lu", error);
    return false;
  }
  LogWrite(kModule, u"DownloadAssistTools: launch kxhelper successfully.");
  return true;
}

// The configuration decides whether there is a link, but the address opened is the one
// ApplyServerConfig stored.
bool ReportDialog::OpenOfferLink() {
  if (!Checked(id::kOffer) || !services_.config || !HasUpdateLink(services_.config())) {
    return false;
  }
  OpenUrlWithDefBrowser(offer_link_, &Log);
  return true;
}

// Copies the server's answer into the dialog's fields and returns whether there was a usable one.
// Nothing is moved on screen here; the caller runs Layout afterwards.
bool ReportDialog::ApplyServerConfig() {
  if (!services_.config) return false;
  const ReportConfig config = services_.config();
  // Status 2 is the server's error: nothing is taken over and the dialog keeps its own texts.
  if (config.status == 2) {
    LogWrite(kModule, u"服务器返回配置信息出错(err:%lu)", 2u);
    return false;
  }
  // Only status 0 asks for the details, which OnOK passes on with the report. The other fields are
  // taken whatever the status, and an empty one leaves the present value alone.
  if (config.status == 0) details_wanted_ = true;
  if (!config.update.msg.empty()) server_message_ = platform::Utf8ToUtf16(config.update.msg);
  if (!config.update.chkmsg.empty()) offer_text_ = platform::Utf8ToUtf16(config.update.chkmsg);
  if (!config.update.link.empty()) offer_link_ = platform::Utf8ToUtf16(config.update.link);
  return true;
}

void ReportDialog::OnCheckAck() {
  if (!services_.acknowledged || !services_.acknowledged()) return;
  if (ApplyServerConfig()) Layout();
  // Polling ends with the first acknowledgement, even when its configuration could not be used.
  KillTimer(window, kAckTimer);
}

// Colours editable fields: grey on white for a placeholder, the default colours once the user has
// typed. The brushes are stock objects and need no deleting. Returning 0 leaves the colours to
// Windows.
INT_PTR ReportDialog::OnEditColour(HDC dc, HWND control) {
  const int which = GetDlgCtrlID(control);
  if ((which == id::kDescription && !description_edited_) ||
      (which == id::kAccount && !account_edited_)) {
    SetTextColor(dc, kGrey);
    return reinterpret_cast<INT_PTR>(GetStockObject(WHITE_BRUSH));
  }
  switch (which) {
    case id::kHash:
    case id::kModule:
    case id::kPath:
    case id::kProduct:
    case id::kCompany:
      SetBkMode(dc, TRANSPARENT);
      return reinterpret_cast<INT_PTR>(GetStockObject(NULL_BRUSH));
    default:
      return 0;
  }
}

// Windows sends this message for static texts and also for read-only or disabled edits, which is
// why the value fields appear here as well as in OnEditColour.
INT_PTR ReportDialog::OnStaticColour(HDC dc, HWND control) {
  switch (GetDlgCtrlID(control)) {
    case id::kHashLabel:
    case id::kModuleLabel:
    case id::kPathLabel:
    case id::kProductLabel:
    case id::kCompanyLabel:
      SetTextColor(dc, kGrey);
      SetBkMode(dc, TRANSPARENT);
      return reinterpret_cast<INT_PTR>(GetStockObject(NULL_BRUSH));
    case id::kDetailsToggle:
      SetTextColor(dc, kToggleBlue);
      SetBkMode(dc, TRANSPARENT);
      return reinterpret_cast<INT_PTR>(GetStockObject(NULL_BRUSH));
    case id::kHash:
    case id::kModule:
    case id::kPath:
    case id::kProduct:
    case id::kCompany:
      // Read-only edits draw their text on its own background: the dialog's face, not white.
      SetTextColor(dc, kGrey);
      SetBkMode(dc, TRANSPARENT);
      SetBkColor(dc, GetSysColor(COLOR_BTNFACE));
      return reinterpret_cast<INT_PTR>(GetSysColorBrush(COLOR_BTNFACE));
    default:
      return 0;
  }
}

// Returns 1 for a message dealt with here, a brush for the colour messages, and 0 for what is left
// to the default handling.
INT_PTR ReportDialog::OnMessage(UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_PAINT:
      OnPaint();
      return 1;
    case WM_DRAWITEM: {
      const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lparam);
      const RECT& r = item->rcItem;
      if (item->CtlID == id::kAppIcon) {
        // The item's top and bottom give x, its left and right y, as the dialog always drew it.
        if (app_icon_ != nullptr) {
          DrawIconEx(item->hDC, (r.top + r.bottom - 38) / 2, (r.left + r.right - 35) / 2, app_icon_,
                     0, 0, 0, nullptr, DI_NORMAL);
        }
        return 1;
      }
      if (item->CtlID == id::kDetailsArrow) {
        HICON arrow = details_shown_ ? expanded_icon_ : collapsed_icon_;
        if (arrow != nullptr) {
          // The arrow is drawn 8 by 8 at a fixed y of 5; an item 20 wide puts it at x (20 + 10) /
          // 2 = 15.
          DrawIconEx(item->hDC, (r.right - r.left + 10) / 2, 5, arrow, 8, 8, 0, nullptr, DI_NORMAL);
        }
        return 1;
      }
      return 0;
    }
    case WM_NOTIFY:
      return OnNotify(reinterpret_cast<const NMHDR*>(lparam));
    case WM_CONTEXTMENU:
      if (reinterpret_cast<HWND>(wparam) == GetDlgItem(window, id::kFileList)) {
        // The coordinates are signed 16-bit values: a monitor left of the primary one gives
        // negative x, and the keyboard's menu key sends -1, -1. Without the cast 0xFFFF would read
        // as 65535.
        ShowFileMenu(reinterpret_cast<HWND>(wparam), static_cast<short>(LOWORD(lparam)),
                     static_cast<short>(HIWORD(lparam)));
      }
      return 0;
    case WM_TIMER:
      if (wparam == kAckTimer) OnCheckAck();
      if (wparam == kIdleTimer) KillTimer(window, kIdleTimer);
      return 0;
    case WM_CTLCOLOREDIT:
      return OnEditColour(reinterpret_cast<HDC>(wparam), reinterpret_cast<HWND>(lparam));
    case WM_CTLCOLORSTATIC:
      return OnStaticColour(reinterpret_cast<HDC>(wparam), reinterpret_cast<HWND>(lparam));
    default:
      return 0;
  }
}

bool ShowReportDialog(bool restart_default, ReportDialogInput input,
                      ReportDialogServices services) {
  ReportDialog dialog(restart_default, std::move(input), std::move(services));
  const INT_PTR result = RunDialog(dialog, DialogModule(), kReportDialogId);
  // The restart wish counts only with OK, because OnOK is what reads the box; after a cancel the
  // member still holds the default or a value that must not apply.
  return result == IDOK && dialog.restart;
}

}  // namespace pavoke::reporter
