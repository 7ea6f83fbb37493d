/*
 * Runs the settings window: it reads the options from the server in one request and sends each
 * change as its own command. The message "windowinit" leads to InitControls, which finds the
 * controls and calls Refresh to fill them. Later clicks come through Notify, which matches the
 * control's name and passes the click to a handler. The tables kSymbolSwitches and kCheckBoxes
 * describe the options that share one pattern, while smart spelling and the status bar have their
 * own handlers. The flag config_read_ decides whether a click on an option has any effect.
 */
#include "app/windows/setting_window.h"

#include <cinttypes>
#include <cstdio>
#include <string>

#include "app/DictUpdate/dict_update_mgr.h"
#include "app/base/log.h"
#include "app/base/install_utils.h"
#include "app/hub/renderer_switch.h"
#include "app/hub/util_window.h"
#include "app/report/stat_report.h"
#include "app/windows/companion_services.h"
#include "app/windows/confirm_window.h"
#include "app/windows/debug_window.h"
#include "app/windows/fuzzy_pinyin_window.h"
#include "app/windows/switch_button.h"
#include "app/windows/symbol_auto_transfer_window.h"
#include "ui/LumoComponents/src/dialogs/common_dialog.h"
#include "ui/UiLib/Core/control/container_ui.h"
#include "ui/UiLib/Core/layout/vertical_layout_ui.h"
#include "ui/UiLib/Core/paint/paint_manager.h"
#include "ui/controls/button.h"
#include "ui/controls/check_box.h"
#include "ui/controls/label/label.h"
#include "ui/controls/text_view/text_view.h"

namespace pavoke::app {

namespace {

using sorq::commands::Input;
using sorq::commands::Output;

constexpr int32_t kScene = sorq::commands::pk_pc_app_scene_setting_panel;

// An option's control, its command and field, and its reports.
struct Option {
  const char16_t* name;
  Input::CommandType command;
  void (Input::*set)(bool);
  bool (Output::*read)() const;
  int32_t on_action;
  int32_t off_action;
  // The input method's renderer redraws with the new keys.
  bool refresh_renderer;
};

// The order matches symbol_switches_, and Notify passes the same index for both.
constexpr Option kSymbolSwitches[] = {
    {u"symbol_transfer_switch_btn", Input::IS_SYMBOL_TRANSFER, &Input::set_is_symbol_transfer,
     &Output::symbol_transfer, sorq::commands::pk_pc_app_action_open_symbol_auto_switch,
     sorq::commands::pk_pc_app_action_close_symbol_auto_switch, false},
    {u"symbol_pair_switch_btn", Input::IS_SYMBOL_PAIR, &Input::set_is_symbol_pair,
     &Output::symbol_pair, sorq::commands::pk_pc_app_action_open_symbol_auto_match,
     sorq::commands::pk_pc_app_action_close_symbol_auto_match, false},
};

// The order matches check_boxes_. The first three entries set refresh_renderer, so changing one of
// them also sends a renderer refresh.
constexpr Option kCheckBoxes[kSettingCheckBoxCount] = {
    {u"ch_en_radio_btn", Input::CH_EN_SWITCH, &Input::set_ch_en_switch, &Output::ch_en_switch,
     sorq::commands::pk_pc_app_action_open_switch_chinese_english,
     sorq::commands::pk_pc_app_action_close_chinese_switch_english, true},
    {u"half_full_radio_btn", Input::HALF_FULL_SWITCH, &Input::set_half_full_switch,
     &Output::half_full_switch, sorq::commands::pk_pc_app_action_open_switch_full_half,
     sorq::commands::pk_pc_app_action_close_switch_full_half, true},
    {u"use_en_punctuation_radio_btn", Input::USE_EN_PUNCTUATION_SWITCH,
     &Input::set_use_en_punctuation_switch, &Output::use_en_punctuation_switch,
     sorq::commands::pk_pc_app_action_open_english_symbol,
     sorq::commands::pk_pc_app_action_close_english_symbol, true},
    {u"minus_equal_radio_btn", Input::MINUS_EQUAL_SWITCH, &Input::set_minus_equal_switch,
     &Output::minus_equal_switch, sorq::commands::pk_pc_app_action_open_minus_to_flip,
     sorq::commands::pk_pc_app_action_close_minus_to_flip, false},
    {u"left_right_square_radio_btn", Input::LEFT_RIGHT_SQUARE_SWITCH,
     &Input::set_left_right_square_switch, &Output::left_right_square_switch,
     sorq::commands::pk_pc_app_action_open_brackets_to_flip,
     sorq::commands::pk_pc_app_action_close_brackets_to_flip, false},
    {u"comma_period_btn", Input::COMMA_PERIOD_SWITCH, &Input::set_comma_period_switch,
     &Output::comma_period_switch, sorq::commands::pk_pc_app_action_open_comma_to_flip,
     sorq::commands::pk_pc_app_action_close_comma_to_flip, false},
    {u"shift_tab_radio_btn", Input::SHIFT_TAB_SWITCH, &Input::set_shift_tab_switch,
     &Output::shift_tab_switch, sorq::commands::pk_pc_app_action_open_tab_to_flip,
     sorq::commands::pk_pc_app_action_close_tab_to_flip, false},
};

// Texts of the string table.
constexpr UINT kTextOk = 183;
constexpr UINT kTextSpellPlusTitle = 185;
constexpr UINT kTextSpellPlusContent = 186;
constexpr UINT kTextSpellPlusClose = 187;
constexpr UINT kTextSpellPlusCancel = 188;
constexpr char16_t kInstantReportText[] = u"开始立刻上报，不再积攒！";
// The common dialog's type with one answer across the bottom.
constexpr lumo::DialogType kOneAnswerDialog = 0;

// "%I64u" of the largest account number, and its end.
constexpr size_t kAccountTextSize = 25;

// Holds the open window or null. It does not own the window, which deletes itself in
// OnFinalMessage.
SettingWindow*& Holder() {
  static SettingWindow* holder = nullptr;
  return holder;
}

// The control and the labels of its row; the row's buttons (the symbol notes) work without
// the options.
void EnableWithItsLabels(UiLib::CControlUI* control, bool enabled) {
  control->SetEnabled(enabled);
  auto* row = dynamic_cast<UiLib::CContainerUI*>(control->GetParent());
  if (row == nullptr) return;
  for (int i = 0; i < row->GetCount(); ++i) {
    UiLib::CControlUI* item = row->GetItemAt(i);
    // A button can also pass the label cast, so buttons are ruled out by a second cast and keep
    // their state.
    if (dynamic_cast<UiLib::CLabelUI*>(item) != nullptr &&
        dynamic_cast<UiLib::CButtonUI*>(item) == nullptr) {
      item->SetEnabled(enabled);
    }
  }
}

// The command tells the server which option is meant and the setter fills the matching field, so
// both must come from the same table entry.
void SendOption(const Option& option, bool value) {
  Input input;
  input.set_type(option.command);
  (input.*option.set)(value);
  Output output;
  SendToServer(input, &output);
}

}  // namespace

SettingWindow::SettingWindow() : TableWindow(CompanionWindow::kSetting) {}

// The event center was given a pointer to this object in InitControls; without this it could call
// a deleted window.
SettingWindow::~SettingWindow() { EventHandler::unregEvents(registrations_); }

void SettingWindow::OnFinalMessage(HWND hwnd) {
  WindowImplBase::OnFinalMessage(hwnd);
  // Cleared before the deletion, so GetSettingWindow cannot return a dangling pointer.
  if (Holder() == this) Holder() = nullptr;
  // Must stay the last statement, as no member may be touched after it.
  delete this;
}

void SettingWindow::eventProc(int32_t id, int64_t, EventParam*) {
  // An unread switch shows nothing the menu's toggle could flip.
  if (id != kEventStatusBarSwitched || status_bar_switch_ == nullptr || !config_read_) return;
  // Flips the switch without sending a command, because the status bar has already been toggled by
  // the menu. SetCheck raises no click, so this does not come back through Notify.
  status_bar_switch_->SetCheck(!status_bar_switch_->GetCheck());
}

void SettingWindow::InitControls() {
  // Done here and not in the constructor, so no event arrives before the window is being
  // initialised. The entry in registrations_ is what the destructor uses to take it back.
  EventCenter::getInstance()->regEventProc(registrations_, kEventStatusBarSwitched, this);
  min_btn_ = FindControlOf<UiLib::CButtonUI>(pm_, u"min_btn");
  close_btn_ = FindControlOf<UiLib::CButtonUI>(pm_, u"close_btn");
  symbol_notice_btn_ = FindControlOf<UiLib::CButtonUI>(pm_, u"symbol_transfer_notice_btn");
  spell_plus_switch_ = FindControlOf<UiLib::qvSwitchButtonUI>(pm_, u"spell_plus_switch_btn");
  for (int i = 0; i < 2; ++i) {
    symbol_switches_[i] = FindControlOf<UiLib::qvSwitchButtonUI>(pm_, kSymbolSwitches[i].name);
  }
  status_bar_switch_ = FindControlOf<UiLib::qvSwitchButtonUI>(pm_, u"hide_status_bar_switch_btn");
  content_layout_ = FindControlOf<UiLib::CVerticalLayoutUI>(pm_, u"setting_content_layout");
  main_layout_ = FindControlOf<UiLib::CVerticalLayoutUI>(pm_, u"main_layout");
  for (int i = 0; i < kSettingCheckBoxCount; ++i) {
    check_boxes_[i] = FindControlOf<UiLib::CCheckBoxUI>(pm_, kCheckBoxes[i].name);
  }
  read_error_label_ = FindControlOf<UiLib::CLabelUI>(pm_, u"read_error_label");
  // Needs every control pointer set above, as a control that is still null is skipped.
  Refresh();
}

void SettingWindow::Refresh() {
  Input input;
  input.set_type(Input::GET_ALL_CONFIG);
  Output output;
  // Set before any control is touched, because the lambda and the status bar line below depend on
  // it.
  config_read_ = SendToServer(input, &output);
  // Unread options would look like options read as off: they are shown disabled instead,
  // with what their rows say of them dimmed.
  auto enable = [&](UiLib::CControlUI* control) {
    if (control != nullptr) EnableWithItsLabels(control, config_read_);
  };
  for (int i = 0; i < 2; ++i) {
    if (symbol_switches_[i] == nullptr) continue;
    symbol_switches_[i]->SetCheck((output.*kSymbolSwitches[i].read)());
    enable(symbol_switches_[i]);
  }
  if (status_bar_switch_ != nullptr) {
    // The server's field says the bar is shown; the switch is on while it is hidden.
    status_bar_switch_->SetCheck(config_read_ && !output.status_switch());
    enable(status_bar_switch_);
  }
  for (int i = 0; i < kSettingCheckBoxCount; ++i) {
    if (check_boxes_[i] == nullptr) continue;
    check_boxes_[i]->SetCheck((output.*kCheckBoxes[i].read)());
    enable(check_boxes_[i]);
  }
  if (spell_plus_switch_ != nullptr) {
    spell_plus_switch_->SetCheck(output.spell_plus_switch());
    enable(spell_plus_switch_);
  }
  if (read_error_label_ != nullptr) read_error_label_->SetVisible(!config_read_);
  ReportAppAction(kScene, sorq::commands::pk_pc_app_action_exposure);
}

// Sets the switch itself, so callers need not. Turning off is reported here, under the scene of
// the confirmation; turning on is reported by OnSpellPlusClick.
void SettingWindow::SetSpellPlus(bool on) {
  if (spell_plus_switch_ != nullptr) spell_plus_switch_->SetCheck(on);
  Input input;
  input.set_type(Input::SPELL_PLUS_SWITCH);
  input.set_spell_plus_switch(on);
  Output output;
  SendToServer(input, &output);
  if (!on) {
    ReportAppAction(sorq::commands::pk_pc_app_scene_subpage_plus_close_window,
                    sorq::commands::pk_pc_app_action_close_plus);
  }
}

// Static because the confirmation takes a plain function and a void pointer. The pointer must be
// the SettingWindow that OnSpellPlusClick put in info.context. Any answer but the first button
// leaves the option on.
void SettingWindow::OnSpellPlusConfirm(bool first_button, void* window) {
  if (first_button) static_cast<SettingWindow*>(window)->SetSpellPlus(false);
}

void SettingWindow::OnSpellPlusClick() {
  if (spell_plus_switch_ == nullptr) return;
  // Turning on needs no question. Turning off asks first, and the switch stays on meanwhile, so a
  // cancelled question has nothing to restore.
  if (!spell_plus_switch_->GetCheck()) {
    SetSpellPlus(true);
    ReportAppAction(kScene, sorq::commands::pk_pc_app_action_open_plus);
    return;
  }
  ConfirmInfo info;
  info.title = LoadText(kTextSpellPlusTitle);
  info.content = LoadText(kTextSpellPlusContent);
  info.first_button = LoadText(kTextSpellPlusClose);
  info.second_button = LoadText(kTextSpellPlusCancel);
  info.callback = &SettingWindow::OnSpellPlusConfirm;
  info.context = this;
  // Returns once the question is closed; the owner stays disabled until then.
  ShowConfirmWindow(hwnd_, std::move(info));
  // Sent whatever the answer was, so it counts the click; a confirmed turn-off has its own report
  // from SetSpellPlus.
  ReportAppAction(kScene, sorq::commands::pk_pc_app_action_close_plus);
}

// The index must be 0 or 1 and picks both the control and its table entry.
void SettingWindow::OnSwitchClick(int index) {
  UiLib::qvSwitchButtonUI* sw = symbol_switches_[index];
  if (sw == nullptr) return;
  const bool on = !sw->GetCheck();
  // The switch sends a click without changing state, so it has to be flipped here, unlike the
  // check boxes.
  sw->SetCheck(on);
  SendOption(kSymbolSwitches[index], on);
  ReportAppAction(kScene,
                  on ? kSymbolSwitches[index].on_action : kSymbolSwitches[index].off_action);
}

void SettingWindow::OnStatusBarClick() {
  if (status_bar_switch_ == nullptr) return;
  const bool hidden = !status_bar_switch_->GetCheck();
  status_bar_switch_->SetCheck(hidden);
  // The message says whether the bar is shown, the opposite of the switch. A click on a switch
  // that is off gives hidden = true, so false is sent.
  SendStatusSwitch(EventCenter::getInstance()->client(), !hidden);
  ReportAppAction(kScene, hidden ? sorq::commands::pk_pc_app_action_close_status_window
                                 : sorq::commands::pk_pc_app_action_open_status_window);
}

// Sends the opposite of the present state and does not call SetCheck, since the box flips itself
// afterwards; setting it here as well would upset that change.
void SettingWindow::OnCheckBoxClick(int index) {
  UiLib::CCheckBoxUI* box = check_boxes_[index];
  if (box == nullptr) return;
  // The box changes its state only after this notification: it still shows the old one.
  const bool was_checked = box->GetCheck();
  SendOption(kCheckBoxes[index], !was_checked);
  // Must follow SendOption, so that the server has the new value by the time the renderer redraws.
  if (kCheckBoxes[index].refresh_renderer) SendRendererRefresh();
  ReportAppAction(kScene,
                  was_checked ? kCheckBoxes[index].off_action : kCheckBoxes[index].on_action);
}

// Puts the account number into a text view, or 0 when there is no hub window to ask.
void SettingWindow::ShowAccountNumber() {
  UtilWindow* hub = GetUtilWindow();
  const uint64_t account = hub != nullptr ? hub->accountNumber() : 0;
  char text[kAccountTextSize] = {};
  // The largest 64-bit value has 20 digits, so with the terminator it takes 21 of the 25
  // characters.
  std::snprintf(text, sizeof(text), "%" PRIu64, account);
  auto* view = FindControlOf<UiLib::CTextViewUI>(pm_, u"uin_text");
  if (view == nullptr) return;
  view->SetText(Utf8ToWString(text).c_str());
  // The right and bottom edges are the largest LONG, so in practice the text is laid out without a
  // limit on its size.
  view->LayoutInRect(RECT{0, 0, 0x7FFFFFFF, 0x7FFFFFFF});
}

void SettingWindow::OnReportClick() {
  // The function returns a reference to the flag, hence the assignment to a call. It is set before
  // the dialog is built, so it holds even when the notice cannot be shown.
  StatReporter::ReportInstantly() = true;
  // No title and no icon: the defaults'. One answer: the alert layout, since the default
  // confirmation layout would show its cancel button blank beside it.
  lumo::CommonDialogInfo info = lumo::DefaultDialogInfo();
  info.type = kOneAnswerDialog;
  info.owner = hwnd_;
  info.content = kInstantReportText;
  info.button_texts = {{lumo::kDialogButtonPrimary, LoadText(kTextOk)}};
  // A dialog whose layout cannot be built (no engine resource library beside the program)
  // has shown its error in front of this window; the window stays.
  if (lumo::CommonDialog::ShowTextDialog(info) == nullptr) {
    PV_LOG(kLogError, "SettingWindow", "SettingWindow::OnReportClick",
           "the report notice cannot be shown");
  }
}

// Routes by control name and ignores names it does not know. Option clicks are checked against
// config_read_, while the window buttons, the symbol notes and the entries at the end work without
// the options.
void SettingWindow::Notify(UiLib::UiNotification& msg) {
  if (NameIs(msg.sType, u"windowinit")) {
    InitControls();
    return;
  }
  if (!NameIs(msg.sType, u"click") || msg.pSender == nullptr) return;
  const UiLib::CUiString& name = msg.pSender->GetName();
  if (NameIs(name, u"min_btn")) {
    // Goes through the window procedure as the system menu's own minimise command would.
    SendMessageW(hwnd_, WM_SYSCOMMAND, SC_MINIMIZE, 0);
    return;
  }
  if (NameIs(name, u"close_btn")) {
    Close(1);
    return;
  }
  if (NameIs(name, u"spell_plus_switch_btn")) {
    // An unread option still ends the search here, so its click is dropped and not tried against
    // later names.
    if (config_read_) OnSpellPlusClick();
    return;
  }
  if (NameIs(name, u"symbol_transfer_notice_btn")) {
    ShowSymbolAutoTransferWindow();
    return;
  }
  for (int i = 0; i < 2; ++i) {
    if (!NameIs(name, kSymbolSwitches[i].name)) continue;
    if (config_read_) OnSwitchClick(i);
    return;
  }
  if (NameIs(name, u"hide_status_bar_switch_btn")) {
    if (config_read_) OnStatusBarClick();
    return;
  }
  for (int i = 0; i < kSettingCheckBoxCount; ++i) {
    if (!NameIs(name, kCheckBoxes[i].name)) continue;
    if (config_read_) OnCheckBoxClick(i);
    return;
  }
  if (NameIs(name, u"fuzzy_pinyin_switch_btn")) {
    // The control is named like a switch but opens a window here. That window reads its own
    // record, so config_read_ does not matter.
    ShowFuzzyPinYinWindow();
    ReportAppAction(kScene, sorq::commands::pk_pc_app_action_click_vague_input);
  } else if (NameIs(name, u"uin_btn")) {
    ShowAccountNumber();
  } else if (NameIs(name, u"report_btn")) {
    OnReportClick();
  } else if (NameIs(name, u"dict_btn")) {
    DictUpdateMgr* dicts = DictUpdateMgr::getInstance();
    // Joins three status texts of the dictionary updater into one text for the debug window.
    ShowDebugWindow(dicts->DumpNextUpdateTime() + dicts->DumpCellDictInfo() +
                    dicts->DumpHotDictInfo());
  }
}

// Does nothing more when the window cannot be made. A new window reads its options during
// "windowinit"; this function asks for no new read, unlike ShowFuzzyPinYinWindow.
void ShowSettingWindow() {
  if (SettingWindow* window = MakeTableWindow(Holder())) window->ShowInFront();
}

SettingWindow* GetSettingWindow() { return Holder(); }

}  // namespace pavoke::app
