#include "app/windows/confirm_window.h"

#include <memory>
#include <utility>

#include "ui/UiLib/Core/layout/vertical_layout_ui.h"
#include "ui/UiLib/Core/paint/paint_manager.h"
#include "ui/controls/button.h"
#include "ui/controls/label/label.h"

namespace pavoke::app {

namespace {

// Never destroyed by the C library's exit handlers, which under Wine run with no Win32 left
// when the process is ended from outside: a window still held there faulted the process.
std::shared_ptr<ConfirmWindow>& Holder() {
  static auto* holder = new std::shared_ptr<ConfirmWindow>;
  return *holder;
}

}  // namespace

ConfirmWindow::ConfirmWindow(HWND owner) : TableWindow(CompanionWindow::kConfirm) {
  CreateCompanionWindow(spec(), owner);
}

void ConfirmWindow::OnFinalMessage(HWND) {
  if (Holder().get() == this) Holder().reset();
}

void ConfirmWindow::InitControls() {
  close_btn_ = FindControlOf<UiLib::CButtonUI>(pm_, u"close_btn");
  main_layout_ = FindControlOf<UiLib::CVerticalLayoutUI>(pm_, u"main_layout");
  content_layout_ = FindControlOf<UiLib::CVerticalLayoutUI>(pm_, u"content_layout");
  first_btn_ = FindControlOf<UiLib::CButtonUI>(pm_, u"first_btn");
  second_btn_ = FindControlOf<UiLib::CButtonUI>(pm_, u"second_btn");
  title_label_ = FindControlOf<UiLib::CLabelUI>(pm_, u"title_label");
  content_label_ = FindControlOf<UiLib::CLabelUI>(pm_, u"content_label");
  Refresh();
}

void ConfirmWindow::SetInfo(ConfirmInfo info) { info_ = std::move(info); }

void ConfirmWindow::Refresh() {
  if (title_label_ != nullptr) title_label_->SetText(info_.title.c_str());
  if (content_label_ != nullptr) content_label_->SetText(info_.content.c_str());
  if (first_btn_ != nullptr) first_btn_->SetText(info_.first_button.c_str());
  if (second_btn_ != nullptr) second_btn_->SetText(info_.second_button.c_str());
}

void ConfirmWindow::Answer(bool first_button) {
  if (info_.callback != nullptr && info_.context != nullptr) {
    info_.callback(first_button, info_.context);
  }
  Close(1);
}

void ConfirmWindow::Notify(UiLib::UiNotification& msg) {
  if (NameIs(msg.sType, u"windowinit")) {
    InitControls();
    return;
  }
  if (!NameIs(msg.sType, u"click") || msg.pSender == nullptr) return;
  const UiLib::CUiString& name = msg.pSender->GetName();
  if (NameIs(name, u"close_btn")) {
    Close(1);
  } else if (NameIs(name, u"first_btn")) {
    Answer(true);
  } else if (NameIs(name, u"second_btn")) {
    Answer(false);
  }
}

void ShowConfirmWindow(HWND owner, ConfirmInfo info) {
  if (!Holder()) Holder() = std::make_shared<ConfirmWindow>(owner);
  // A window that could not be made (its box has told the user) is not kept for the next
  // question: that one tries again.
  if (Holder()->GetHWND() == nullptr) {
    Holder().reset();
    return;
  }
  // Held while the loop runs: closing empties the holder.
  std::shared_ptr<ConfirmWindow> window = Holder();
  window->SetInfo(std::move(info));
  window->Refresh();
  window->ShowModal();
}

ConfirmWindow* GetConfirmWindow() { return Holder().get(); }

}  // namespace pavoke::app
