// The settings window: the input method's options, read all at once from the converter server
// when it opens (GET_ALL_CONFIG) and each change sent at once, one command per option. When
// the options cannot be read they are shown disabled with a line that says so, rather than all
// off as if read; nothing is then sent for them.
#pragma once

// The generated messages come before the Windows headers, whose A/W macros clash with them.
#include "protocol/commands.pb.h"

#include "app/event/event_center.h"
#include "app/windows/table_window.h"

namespace UiLib {
class CButtonUI;
class CCheckBoxUI;
class CLabelUI;
class CVerticalLayoutUI;
class qvSwitchButtonUI;
}  // namespace UiLib

namespace pavoke::app {

// The seven shortcut check boxes, in the order they are read and matched.
inline constexpr int kSettingCheckBoxCount = 7;

class SettingWindow : public TableWindow, public EventHandler {
 public:
  // The native window comes with CreateTableWindow; "windowinit" (controls, event 7, the
  // options read) has run when it returns.
  SettingWindow();
  ~SettingWindow() override;

  void OnFinalMessage(HWND hwnd) override;
  void Notify(UiLib::UiNotification& msg) override;
  // Event 7: the menu toggled the status bar, so the switch follows.
  void eventProc(int32_t id, int64_t flag, EventParam* param) override;

  // Reads every option (GET_ALL_CONFIG) into the controls and reports the exposure. When the
  // server does not answer, the options are disabled and the line that says so is shown.
  void Refresh();
  // The smart-spelling switch to `on`, sent at once.
  void SetSpellPlus(bool on);
  // The confirmation's answer before smart spelling goes off: the first button turns it off.
  static void OnSpellPlusConfirm(bool first_button, void* window);

  bool configRead() const { return config_read_; }

 private:
  void InitControls();
  void OnSpellPlusClick();
  void OnSwitchClick(int index);
  void OnStatusBarClick();
  void OnCheckBoxClick(int index);
  void ShowAccountNumber();
  void OnReportClick();

  EventRegList registrations_;
  bool config_read_ = false;
  UiLib::CButtonUI* min_btn_ = nullptr;
  UiLib::CButtonUI* close_btn_ = nullptr;
  UiLib::CButtonUI* symbol_notice_btn_ = nullptr;
  UiLib::qvSwitchButtonUI* spell_plus_switch_ = nullptr;
  // Automatic symbol conversion, then pairing.
  UiLib::qvSwitchButtonUI* symbol_switches_[2] = {};
  UiLib::qvSwitchButtonUI* status_bar_switch_ = nullptr;
  UiLib::CVerticalLayoutUI* content_layout_ = nullptr;
  UiLib::CVerticalLayoutUI* main_layout_ = nullptr;
  UiLib::CCheckBoxUI* check_boxes_[kSettingCheckBoxCount] = {};
  UiLib::CLabelUI* read_error_label_ = nullptr;
};

// Builds the window when there is none, shows it and brings it to the front.
void ShowSettingWindow();
// The open window, or null.
SettingWindow* GetSettingWindow();

}  // namespace pavoke::app
