/*
 * Shows a single window of fuzzy-pinyin options and keeps it in step with the server's record.
 * ShowFuzzyPinYinWindow creates the window if none is held, reads the record into py_info_, puts
 * it on the controls through Refresh and brings the window to the front. Clicks reach Notify,
 * which flips a switch, stores the value in py_info_ and sends the whole record back. The flag
 * record_read_ guards that path, so a switch click does nothing until a read has succeeded. Holder
 * keeps the window alive until its final message.
 */
#include "app/windows/fuzzy_pinyin_window.h"

#include "app/windows/companion_services.h"
#include "app/windows/switch_button.h"
#include "ui/UiLib/Core/base/theme_value.h"
#include "ui/UiLib/Core/layout/horizontal_layout_ui.h"
#include "ui/UiLib/Core/layout/vertical_layout_ui.h"
#include "ui/UiLib/Core/paint/paint_manager.h"
#include "ui/controls/button.h"
#include "ui/controls/label/label.h"

namespace pavoke::app {

namespace {

using sorq::commands::FuzzyPYInfo;
using sorq::commands::Input;
using sorq::commands::Output;

// Ties a switch in the layout to its field in the record. The member pointers let one loop read or
// write any pair without a branch for each.
struct Pair {
  const char16_t* name;
  bool (FuzzyPYInfo::*get)() const;
  void (FuzzyPYInfo::*set)(bool);
};

// The index of an entry is also the index in pair_switches_. A table shorter than kFuzzyPairCount
// would still compile, with null names and null member pointers at its end, so the two must change
// together.
constexpr Pair kPairs[kFuzzyPairCount] = {
    {u"py_z_zh_switch_btn", &FuzzyPYInfo::enable_z_zh, &FuzzyPYInfo::set_enable_z_zh},
    {u"py_c_ch_switch_btn", &FuzzyPYInfo::enable_c_ch, &FuzzyPYInfo::set_enable_c_ch},
    {u"py_s_sh_switch_btn", &FuzzyPYInfo::enable_s_sh, &FuzzyPYInfo::set_enable_s_sh},
    {u"py_g_gk_switch_btn", &FuzzyPYInfo::enable_gk, &FuzzyPYInfo::set_enable_gk},
    {u"py_h_f_switch_btn", &FuzzyPYInfo::enable_hf, &FuzzyPYInfo::set_enable_hf},
    {u"py_r_l_switch_btn", &FuzzyPYInfo::enable_rl, &FuzzyPYInfo::set_enable_rl},
    {u"py_n_l_switch_btn", &FuzzyPYInfo::enable_nl, &FuzzyPYInfo::set_enable_nl},
    {u"py_an_ang_switch_btn", &FuzzyPYInfo::enable_ang, &FuzzyPYInfo::set_enable_ang},
    {u"py_en_eng_switch_btn", &FuzzyPYInfo::enable_eng, &FuzzyPYInfo::set_enable_eng},
    {u"py_in_ing_switch_btn", &FuzzyPYInfo::enable_ing, &FuzzyPYInfo::set_enable_ing},
    {u"py_an_ai_switch_btn", &FuzzyPYInfo::enable_an_ai, &FuzzyPYInfo::set_enable_an_ai},
    {u"py_eng_ong_switch_btn", &FuzzyPYInfo::enable_eng_ong, &FuzzyPYInfo::set_enable_eng_ong},
    {u"py_ian_iang_switch_btn", &FuzzyPYInfo::enable_iang, &FuzzyPYInfo::set_enable_iang},
    {u"py_on_ong_switch_btn", &FuzzyPYInfo::enable_ong, &FuzzyPYInfo::set_enable_ong},
    {u"py_uan_uang_switch_btn", &FuzzyPYInfo::enable_uang, &FuzzyPYInfo::set_enable_uang},
    {u"py_un_ong_switch_btn", &FuzzyPYInfo::enable_un_ong, &FuzzyPYInfo::set_enable_un_ong},
    {u"py_un_iong_switch_btn", &FuzzyPYInfo::enable_un_iong, &FuzzyPYInfo::set_enable_un_iong},
    {u"py_hui_fei_switch_btn", &FuzzyPYInfo::enable_hui_fei, &FuzzyPYInfo::set_enable_hui_fei},
    {u"py_huang_wang_switch_btn", &FuzzyPYInfo::enable_huang_wang,
     &FuzzyPYInfo::set_enable_huang_wang},
};

// Scene and actions of the window's reports.
constexpr int32_t kSceneVagueInput = sorq::commands::pk_pc_app_scene_subpage_vague_input;

// Never destroyed by the C library's exit handlers, which under Wine run with no Win32 left
// when the process is ended from outside: a window still held there faulted the process.
std::shared_ptr<FuzzyPinYinWindow>& Holder() {
  static auto* holder = new std::shared_ptr<FuzzyPinYinWindow>;
  return *holder;
}

// Gives a theme colour by name, so the dividers between rows can dim together with the rows they
// separate.
UiLib::ThemeColorValue DividerColour(bool enabled) {
  UiLib::ThemeColorValue colour;
  colour.Parse(enabled ? u"@color:Color_divider" : u"@color:Color_divider_close");
  return colour;
}

}  // namespace

FuzzyPinYinWindow::FuzzyPinYinWindow() : TableWindow(CompanionWindow::kFuzzyPinYin) {}

// The base runs first because the reset may free this object. While ShowFuzzyPinYinWindow holds
// its own copy, the reset drops just the global reference and the deletion waits for that copy.
void FuzzyPinYinWindow::OnFinalMessage(HWND hwnd) {
  WindowImplBase::OnFinalMessage(hwnd);
  // The last owner: this deletes the window.
  if (Holder().get() == this) Holder().reset();
}

void FuzzyPinYinWindow::InitControls() {
  close_btn_ = FindControlOf<UiLib::CButtonUI>(pm_, u"close_btn");
  finish_btn_ = FindControlOf<UiLib::CButtonUI>(pm_, u"py_finish_btn");
  master_switch_ = FindControlOf<UiLib::qvSwitchButtonUI>(pm_, u"fuzzy_pinyin_switch_btn");
  for (int i = 0; i < kFuzzyPairCount; ++i) {
    pair_switches_[i] = FindControlOf<UiLib::qvSwitchButtonUI>(pm_, kPairs[i].name);
  }
  pinyin_layout_ = FindControlOf<UiLib::CVerticalLayoutUI>(pm_, u"pinyin_layout");
  fuzzy_py_layout_ = FindControlOf<UiLib::CVerticalLayoutUI>(pm_, u"fuzzy_py_layout");
  finish_layout_ = FindControlOf<UiLib::CHorizontalLayoutUI>(pm_, u"finish_layout");
  read_error_label_ = FindControlOf<UiLib::CLabelUI>(pm_, u"read_error_label");
  // Comes last, since it works on the pointers found above. A new window reaches this before its
  // record is read; ShowFuzzyPinYinWindow refreshes again afterwards.
  Refresh();
}

// Asks with the same command that SendRecord writes with; here the message carries no record. An
// answer without a record counts as a failure, and py_info_ then keeps its earlier value.
bool FuzzyPinYinWindow::ReadFromServer() {
  Input input;
  input.set_type(Input::SET_FUZZY_PINYIN);
  Output output;
  record_read_ = SendToServer(input, &output) && output.has_fuzzy_pinyin();
  if (record_read_) py_info_ = output.fuzzy_pinyin();
  return record_read_;
}

void FuzzyPinYinWindow::Refresh() {
  if (master_switch_ != nullptr) {
    master_switch_->SetCheck(py_info_.enable_fuzzy_py());
    master_switch_->SetEnabled(record_read_);
  }
  for (int i = 0; i < kFuzzyPairCount; ++i) {
    if (pair_switches_[i] != nullptr) pair_switches_[i]->SetCheck((py_info_.*kPairs[i].get)());
  }
  if (read_error_label_ != nullptr) read_error_label_->SetVisible(!record_read_);
  // The pairs can be used when the record was read and the master option is on. Their check marks
  // still show the stored values while they are disabled.
  EnablePairRows(record_read_ && py_info_.enable_fuzzy_py());
}

// Walks the layout by position, so it depends on the order of the controls there. Child 0 is left
// alone; each later child is a group whose first item holds the rows.
void FuzzyPinYinWindow::EnablePairRows(bool enabled) {
  if (fuzzy_py_layout_ == nullptr || fuzzy_py_layout_->GetCount() < 2) return;
  for (int i = 1; i < fuzzy_py_layout_->GetCount(); ++i) {
    auto* group = dynamic_cast<UiLib::CContainerUI*>(fuzzy_py_layout_->GetItemAt(i));
    auto* rows =
        group != nullptr ? dynamic_cast<UiLib::CContainerUI*>(group->GetItemAt(0)) : nullptr;
    if (rows == nullptr) continue;
    for (int j = 0; j < rows->GetCount(); ++j) {
      UiLib::CControlUI* item = rows->GetItemAt(j);
      // Rows and dividers alternate: with five items, 0, 2 and 4 are rows, and 1 and 3 are
      // dividers.
      if (j % 2 == 1) {
        item->SetBkColor(DividerColour(enabled));
        continue;
      }
      auto* row = dynamic_cast<UiLib::CContainerUI*>(item);
      if (row == nullptr) continue;
      // In a row, item 0 is the label and item 2 the switch.
      if (UiLib::CControlUI* sw = row->GetItemAt(2)) sw->SetEnabled(enabled);
      if (UiLib::CControlUI* label = row->GetItemAt(0)) label->SetEnabled(enabled);
    }
  }
}

void FuzzyPinYinWindow::SendRecord() {
  Input input;
  input.set_type(Input::SET_FUZZY_PINYIN);
  *input.mutable_fuzzy_pinyin() = py_info_;
  Output output;
  SendToServer(input, &output);
}

void FuzzyPinYinWindow::Notify(UiLib::UiNotification& msg) {
  if (NameIs(msg.sType, u"windowinit")) {
    InitControls();
    return;
  }
  if (!NameIs(msg.sType, u"click") || msg.pSender == nullptr) return;
  const UiLib::CUiString& name = msg.pSender->GetName();
  if (NameIs(name, u"py_finish_btn") || NameIs(name, u"close_btn")) {
    // Both buttons just close: each change was already sent when it was made, so nothing is left
    // to save or undo.
    Close(1);
    return;
  }
  // Sending a record that was never read would overwrite the input method's every pair.
  if (!record_read_) return;
  if (NameIs(name, u"fuzzy_pinyin_switch_btn") && master_switch_ != nullptr) {
    // The switch does not change itself on a click, so the new state is worked out and set here.
    const bool on = !master_switch_->GetCheck();
    master_switch_->SetCheck(on);
    py_info_.set_enable_fuzzy_py(on);
    // Turning the master off leaves the fields of the pairs as they are, so turning it on again
    // brings back the same choices.
    EnablePairRows(on);
    ReportAppAction(kSceneVagueInput, on ? sorq::commands::pk_pc_app_action_open_vague_input
                                         : sorq::commands::pk_pc_app_action_close_vague_input);
  } else {
    for (int i = 0; i < kFuzzyPairCount; ++i) {
      if (!NameIs(name, kPairs[i].name) || pair_switches_[i] == nullptr) continue;
      const bool on = !pair_switches_[i]->GetCheck();
      pair_switches_[i]->SetCheck(on);
      (py_info_.*kPairs[i].set)(on);
      break;
    }
  }
  SendRecord();
}

void ShowFuzzyPinYinWindow() {
  if (!Holder()) {
    // Held before its window is made: a creation that fails empties the holder in its final
    // message, and this copy frees the object once the creation has returned.
    auto made = std::make_shared<FuzzyPinYinWindow>();
    Holder() = made;
    made->CreateTableWindow();
  }
  // Held while it runs: a close that it triggers cannot delete it under us.
  std::shared_ptr<FuzzyPinYinWindow> window = Holder();
  // Empty when the creation failed and the final message has already cleared the holder.
  if (!window) return;
  // Read on each call, also for a window that was already open, so the switches follow changes
  // made elsewhere. Refresh must come after it.
  window->ReadFromServer();
  window->Refresh();
  ReportAppAction(kSceneVagueInput, sorq::commands::pk_pc_app_action_exposure);
  window->ShowInFront();
}

FuzzyPinYinWindow* GetFuzzyPinYinWindow() { return Holder().get(); }

}  // namespace pavoke::app
