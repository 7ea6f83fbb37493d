// The fuzzy pinyin window: the master switch and the nineteen pair switches of the input
// method's fuzzy-pinyin record. It reads the record from the converter server on every show
// and sends the whole record back after every click. A record it could not read is never sent
// (one click would turn every other pair off in the input method): its switches are then
// disabled and the window says the settings could not be read.
#pragma once

// The generated messages come before the Windows headers, whose A/W macros clash with them.
#include "protocol/commands.pb.h"

#include <memory>

#include "app/event/event_center.h"
#include "app/windows/table_window.h"

namespace UiLib {
class CButtonUI;
class CHorizontalLayoutUI;
class CLabelUI;
class CVerticalLayoutUI;
class qvSwitchButtonUI;
}  // namespace UiLib

namespace pavoke::app {

// The pair switches in the order they are looked up and matched.
inline constexpr int kFuzzyPairCount = 19;

class FuzzyPinYinWindow : public TableWindow, public EventHandler {
 public:
  // The native window comes with CreateTableWindow; "windowinit" has run when it returns.
  FuzzyPinYinWindow();

  void OnFinalMessage(HWND hwnd) override;
  void Notify(UiLib::UiNotification& msg) override;
  void eventProc(int32_t, int64_t, EventParam*) override {}

  // Asks the server for its record (SET_FUZZY_PINYIN without one); true when the reply held
  // it, which then replaces pyInfo. Without it the window holds no record it may send.
  bool ReadFromServer();
  // The switches to pyInfo (animated), the rows enabled with the master switch; all disabled,
  // with the line that says so, while no record was read.
  void Refresh();
  void EnablePairRows(bool enabled);

  const sorq::commands::FuzzyPYInfo& pyInfo() const { return py_info_; }
  bool recordRead() const { return record_read_; }

 private:
  void InitControls();
  void SendRecord();

  sorq::commands::FuzzyPYInfo py_info_;
  bool record_read_ = false;
  UiLib::CButtonUI* close_btn_ = nullptr;
  UiLib::CButtonUI* finish_btn_ = nullptr;
  UiLib::qvSwitchButtonUI* master_switch_ = nullptr;
  UiLib::qvSwitchButtonUI* pair_switches_[kFuzzyPairCount] = {};
  UiLib::CVerticalLayoutUI* pinyin_layout_ = nullptr;
  UiLib::CVerticalLayoutUI* fuzzy_py_layout_ = nullptr;
  UiLib::CHorizontalLayoutUI* finish_layout_ = nullptr;
  UiLib::CLabelUI* read_error_label_ = nullptr;
};

// Builds the window when there is none, re-reads the record, refreshes, reports the exposure
// and brings the window to the front.
void ShowFuzzyPinYinWindow();
// The open window, or null.
FuzzyPinYinWindow* GetFuzzyPinYinWindow();

}  // namespace pavoke::app
