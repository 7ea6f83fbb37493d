// The debug window of the support desk: a text of dictionary information (versions, due times,
// lists), buttons that print it afresh, ask for the normal or hot dictionary list at once or
// delete the cloud dictionary, and the switch of the business library's debug network
// ("is_debug_net" in the "PavokeUpdateInfo" store, read at the next start).
#pragma once

#include <string>

#include "app/windows/table_window.h"

namespace UiLib {
class CButtonUI;
class CHorizontalLayoutUI;
class CTextViewUI;
class CVerticalLayoutUI;
class qvSwitchButtonUI;
}  // namespace UiLib

namespace pavoke::app {

class DebugWindow : public TableWindow {
 public:
  // The native window comes with CreateTableWindow; "windowinit" has run when it returns.
  DebugWindow();

  void OnFinalMessage(HWND hwnd) override;
  void Notify(UiLib::UiNotification& msg) override;

  // The shown text (UTF-8), laid out for the window's width; the text view grows with its
  // lines.
  void SetText(std::string text);
  const std::string& text() const { return text_; }

 private:
  void InitControls();
  void OnDebugNetClick();
  // The text view's width: where it is placed, or where it will be.
  int TextWidth();
  // The text view's font line height, measured once.
  float LineHeight();

  std::string text_;
  float line_height_ = 0;
  UiLib::CButtonUI* min_btn_ = nullptr;
  UiLib::CButtonUI* close_btn_ = nullptr;
  UiLib::CHorizontalLayoutUI* btn_layout_ = nullptr;
  UiLib::CHorizontalLayoutUI* btn_layout_2_ = nullptr;
  UiLib::CVerticalLayoutUI* emoji_text_layout_ = nullptr;
  UiLib::CTextViewUI* emoji_text_ = nullptr;
  UiLib::qvSwitchButtonUI* use_debug_net_ = nullptr;
};

// Builds the window when there is none, shows `text` (UTF-8) in it and brings it to the front.
void ShowDebugWindow(const std::string& text);
// The open window, or null.
DebugWindow* GetDebugWindow();

}  // namespace pavoke::app
