/*
 * Runs a gallery page that opens sample dialogs and a drop-down. A click's sender name picks the
 * action: names in the table open a dialog with the listed type and icon, the others open the
 * drop-down, close the dialogs or switch the mode. Each opened dialog's handle is remembered for
 * closing, and its outcome comes back through a callback that writes to the result label.
 */
#include <memory>
#include <string>
#include <string_view>

#include "ui/LumoComponents/src/dialogs/common_dialog.h"
#include "ui/LumoComponents/src/dropdown/dropdown_fragments.h"
#include "ui/LumoComponents/src/dropdown/dropdown_window.h"
#include "ui/LumoComponents/src/gallery/gallery_fragments.h"
#include "ui/UiLib/Core/paint/paint_manager.h"
#include "ui/controls/label/label.h"

namespace lumo {

namespace {

// Ties a button's name to the arguments ShowDialog gets for it: "openConfirmDialogWithIcon" leads
// to ShowDialog(1, 5).
struct OpenEntry {
  std::u16string_view sender;
  int type;
  int icon;
};

constexpr OpenEntry kOpenEntries[] = {
    {u"openConfirmDialog", 1, 0},         {u"openAlertDialog", 0, 0},
    {u"openAlertDialogWithIcon", 0, 5},   {u"openConfirmDialogGray", 2, 0},
    {u"openConfirmDialogWithIcon", 1, 5}, {u"openAlertConfirmDialog", 3, 0},
    {u"openConfirmExtDialog", 4, 0},      {u"openAlertConfirmExtDialog", 5, 0},
};

}  // namespace

void DialogExampleFragment::OnAttached() {
  UiLib::CControlUI* result = FindControl(u"result");
  // Stays null when the page has no such label; dialogs still open then, and their results are not
  // displayed.
  result_ =
      result != nullptr ? static_cast<UiLib::CLabelUI*>(result->GetInterface(u"Label")) : nullptr;
}

// Accepting with the primary button gives "true，点击了primary button"; an id outside the three cases
// is reported as unknown.
UiLib::CUiString DialogExampleFragment::ResultText(bool accepted, int button) {
  std::u16string text = accepted ? u"true" : u"false";
  text += u"，点击了";
  switch (button) {
    case kDialogButtonPrimary:
      text += u"primary button";
      break;
    case kDialogButtonCancel:
      text += u"cancel button";
      break;
    case kDialogButtonSecondary:
      text += u"secondary button";
      break;
    default:
      text += u"unknown button";
      break;
  }
  return UiLib::CUiString(text.c_str());
}

void DialogExampleFragment::ShowDialog(int dialog_type, int icon_id) {
  UiLib::CPaintManagerUI* manager = GetManager();
  CommonDialogInfo info = DefaultDialogInfo();
  info.owner = manager != nullptr ? manager->GetPaintWindow() : nullptr;
  info.title = u"测试对话框";
  std::u16string content;
  // Seven copies of a four-character phrase make 28 characters of body text.
  for (int i = 0; i < 7; ++i) content += u"测试内容";
  info.content = content.c_str();
  info.content_icon = icon_id;
  // The engine installs no string provider for the dialogs' own button texts: without these
  // the buttons would stand empty.
  info.button_texts = {{kDialogButtonPrimary, u"确定"},
                       {kDialogButtonCancel, u"取消"},
                       {kDialogButtonSecondary, u"稍后"}};
  info.type = dialog_type;
  // Modeless by default, so that "closeAllDialog" can still be clicked while they are open.
  info.modal = mode_ ? 1 : 0;
  // A dialog may outlive the fragment (its window closes later than the page goes).
  std::weak_ptr<bool> alive = alive_;
  info.on_result = [this, alive](bool accepted, DialogButtonId button) {
    // The liveness test must come first: result_ is read through this, which is gone once the
    // token has expired.
    if (alive.expired() || result_ == nullptr) return;
    result_->SetText(ResultText(accepted, button).GetData());
  };
  HWND hwnd = CommonDialog::ShowTextDialog(info);
  // A dialog that could not be created gives no handle and is not remembered.
  if (hwnd != nullptr) dialogs_.push_back(hwnd);
}

void DialogExampleFragment::Notify(UiLib::UiNotification& msg) {
  // Everything but a click with a sender is ignored, so the name below can be read without a null
  // test.
  if (msg.sType != u"click" || msg.pSender == nullptr) return;
  const std::u16string_view sender = msg.pSender->GetName().GetData();
  for (const OpenEntry& entry : kOpenEntries) {
    if (sender == entry.sender) {
      ShowDialog(entry.type, entry.icon);
      return;
    }
  }
  if (sender == u"openDropDown") {
    // The window deletes itself once closed; it never takes the focus from the page.
    DropdownWindow::Open(msg.pSender,
                         new SimpleDropdownFragment(u"lumo\\Dropdown\\TestDropdown.xml"), nullptr);
  } else if (sender == u"closeAllDialog") {
    // Handles are kept instead of pointers, since a dialog may have ended on its own; each is
    // turned back into a dialog here and passed over when that yields none.
    for (HWND hwnd : dialogs_) {
      if (CommonDialog* dialog = CommonDialog::FromWindow(hwnd)) dialog->Close(1);
    }
    dialogs_.clear();
  } else if (sender == u"changeMode") {
    // Read when a dialog is opened, so the switch affects later dialogs and leaves open ones as
    // they are.
    mode_ = !mode_;
  }
}

}  // namespace lumo
