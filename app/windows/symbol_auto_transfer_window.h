// The symbol-information window of the settings window: what automatic symbol conversion
// does after and between digits, closed with its one button.
#pragma once

#include "app/windows/table_window.h"

namespace UiLib {
class CButtonUI;
class CVerticalLayoutUI;
}  // namespace UiLib

namespace pavoke::app {

class SymbolAutoTransferWindow : public TableWindow {
 public:
  // The native window comes with CreateTableWindow; "windowinit" (which reports the exposure)
  // has run when it returns.
  SymbolAutoTransferWindow();

  // The content and three bands of main_layout (left 6 dp, right of the content, below it)
  // take the mouse; the strip above the content drags the window.
  LRESULT OnNcHitTest(UINT msg, WPARAM wparam, LPARAM lparam, BOOL& handled) override;
  void OnFinalMessage(HWND hwnd) override;
  void Notify(UiLib::UiNotification& msg) override;

 private:
  UiLib::CVerticalLayoutUI* content_layout_ = nullptr;
  UiLib::CVerticalLayoutUI* main_layout_ = nullptr;
  UiLib::CButtonUI* i_know_btn_ = nullptr;
};

// The settings window's opener: builds the window when there is none, shows it and brings it
// to the front.
void ShowSymbolAutoTransferWindow();
// The open window, or null.
SymbolAutoTransferWindow* GetSymbolAutoTransferWindow();

}  // namespace pavoke::app
