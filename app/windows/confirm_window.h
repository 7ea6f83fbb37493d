// The confirmation window: a modal question with a title, a text and two buttons whose answer
// goes to the caller's callback (the settings window asks it before smart spelling goes off).
#pragma once

#include <string>

#include "app/windows/table_window.h"

namespace UiLib {
class CButtonUI;
class CLabelUI;
class CVerticalLayoutUI;
}  // namespace UiLib

namespace pavoke::app {

// Called with true for the first button and false for the second.
using ConfirmCallback = void (*)(bool first_button, void* context);

struct ConfirmInfo {
  std::u16string title;
  std::u16string content;
  std::u16string first_button;
  std::u16string second_button;
  ConfirmCallback callback = nullptr;
  void* context = nullptr;
};

class ConfirmWindow : public TableWindow {
 public:
  // Creates the native window owned by `owner`; "windowinit" has run when it returns.
  explicit ConfirmWindow(HWND owner);

  // Only empties the holder, which deletes the window.
  void OnFinalMessage(HWND hwnd) override;
  void Notify(UiLib::UiNotification& msg) override;

  void SetInfo(ConfirmInfo info);
  // The four texts into their controls.
  void Refresh();

 private:
  void InitControls();
  // The callback, when it has a context, then the window closes.
  void Answer(bool first_button);

  ConfirmInfo info_;
  UiLib::CButtonUI* close_btn_ = nullptr;
  UiLib::CVerticalLayoutUI* main_layout_ = nullptr;
  UiLib::CVerticalLayoutUI* content_layout_ = nullptr;
  UiLib::CButtonUI* first_btn_ = nullptr;
  UiLib::CButtonUI* second_btn_ = nullptr;
  UiLib::CLabelUI* title_label_ = nullptr;
  UiLib::CLabelUI* content_label_ = nullptr;
};

// Builds the window when there is none (owned by `owner`), gives it `info` and runs it
// modally: the owner is disabled until it closes, and the callback has run, if at all, when
// this returns.
void ShowConfirmWindow(HWND owner, ConfirmInfo info);
// The open window, or null.
ConfirmWindow* GetConfirmWindow();

}  // namespace pavoke::app
