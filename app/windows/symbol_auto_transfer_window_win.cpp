// The generated messages come before the Windows headers, whose A/W macros clash with them.
#include "protocol/commands.pb.h"

#include "app/windows/symbol_auto_transfer_window.h"

#include "app/windows/companion_services.h"
#include "ui/UiLib/Core/base/dpi.h"
#include "ui/UiLib/Core/layout/vertical_layout_ui.h"
#include "ui/UiLib/Core/paint/paint_manager.h"
#include "ui/controls/button.h"

namespace pavoke::app {

namespace {

constexpr int kLeftBandDp = 6;

// The single slot for the open window, returned by reference so that MakeTableWindow can fill it
// before native creation and OnFinalMessage can empty it.
SymbolAutoTransferWindow*& Holder() {
  static SymbolAutoTransferWindow* holder = nullptr;
  return holder;
}

// Right and bottom edges are outside, so a rectangle of no width or height holds no point.
bool Inside(const RECT& r, POINT pt) {
  return pt.x >= r.left && pt.x < r.right && pt.y >= r.top && pt.y < r.bottom;
}

}  // namespace

SymbolAutoTransferWindow::SymbolAutoTransferWindow()
    : TableWindow(CompanionWindow::kSymbolAutoTransfer) {}

LRESULT SymbolAutoTransferWindow::OnNcHitTest(UINT, WPARAM, LPARAM lparam, BOOL&) {
  // Until "windowinit" has found both layouts, every point counts as caption.
  if (main_layout_ == nullptr || content_layout_ == nullptr) return HTCAPTION;
  // Screen coordinates can be negative with several monitors: the cast through short reads 0xFFF6
  // as -10, not 65526.
  POINT pt{static_cast<short>(LOWORD(lparam)), static_cast<short>(HIWORD(lparam))};
  ScreenToClient(hwnd_, &pt);
  const RECT m = main_layout_->GetPos();
  const RECT c = content_layout_->GetPos();
  const int band = UiLib::CDPI::GetInstance()->ScaleX(kLeftBandDp);
  // With main_layout 0,0,300,200, content 20,40,280,160 and a 6-pixel band, (3,20) is client by
  // the left band, while (100,20) matches no rectangle and drags the window.
  const RECT clients[] = {
      c,
      {m.left, m.top, m.left + band, m.bottom},
      {c.right, m.top, m.right, m.bottom},
      {m.left, c.bottom, m.right, m.bottom},
  };
  for (const RECT& r : clients) {
    if (Inside(r, pt)) return HTCLIENT;
  }
  return HTCAPTION;
}

void SymbolAutoTransferWindow::OnFinalMessage(HWND hwnd) {
  WindowImplBase::OnFinalMessage(hwnd);
  // Emptied before the delete, so the next show builds a new window instead of using a freed one.
  if (Holder() == this) Holder() = nullptr;
  delete this;
}

void SymbolAutoTransferWindow::Notify(UiLib::UiNotification& msg) {
  if (NameIs(msg.sType, u"windowinit")) {
    content_layout_ = FindControlOf<UiLib::CVerticalLayoutUI>(pm_, u"content_layout");
    main_layout_ = FindControlOf<UiLib::CVerticalLayoutUI>(pm_, u"main_layout");
    i_know_btn_ = FindControlOf<UiLib::CButtonUI>(pm_, u"i_know_btn");
    ReportAppAction(sorq::commands::pk_pc_app_scene_symbol_auto_switch_popup,
                    sorq::commands::pk_pc_app_action_exposure);
    return;
  }
  if (NameIs(msg.sType, u"click") && msg.pSender != nullptr &&
      NameIs(msg.pSender->GetName(), u"i_know_btn")) {
    Close(1);
  }
}

void ShowSymbolAutoTransferWindow() {
  // Null here means creation failed and the final message already freed the object, so there is
  // nothing to show.
  if (SymbolAutoTransferWindow* window = MakeTableWindow(Holder())) window->ShowInFront();
}

SymbolAutoTransferWindow* GetSymbolAutoTransferWindow() { return Holder(); }

}  // namespace pavoke::app
