#include "ui/LumoComponents/src/dialogs/common_dialog.h"

#include <map>
#include <string>
#include <utility>

#include "ui/LumoComponents/src/dialogs/dialog_text_fragment.h"
#include "ui/UiLib/Core/base/dpi.h"
#include "ui/UiLib/Core/control/container_ui.h"
#include "ui/UiLib/Core/layout/tab_layout_ui.h"
#include "ui/controls/button.h"
#include "ui/controls/fragment_stack.h"

namespace lumo {

namespace {

// Both UI thread only, as the dialogs.
std::map<std::u16string, CommonDialog*>& UniqueDialogs() {
  static auto* dialogs = new std::map<std::u16string, CommonDialog*>;
  return *dialogs;
}

std::map<HWND, CommonDialog*>& OpenDialogs() {
  static auto* dialogs = new std::map<HWND, CommonDialog*>;
  return *dialogs;
}

template <typename T>
T* FindAs(UiLib::CPaintManagerUI& pm, const char16_t* name, const char16_t* interface_name) {
  UiLib::CControlUI* control = pm.FindControl(name);
  return control != nullptr ? static_cast<T*>(control->GetInterface(interface_name)) : nullptr;
}

}  // namespace

DialogButtonId ButtonIdFromName(const UiLib::CUiString& name) {
  if (name == u"primary_button") return kDialogButtonPrimary;
  if (name == u"cancel_button") return kDialogButtonCancel;
  if (name == u"secondary_button") return kDialogButtonSecondary;
  return kDialogButtonNone;
}

const CommonDialogInfo& DefaultDialogInfo() {
  static const CommonDialogInfo info = [] {
    CommonDialogInfo i;
    i.type = 1;
    i.modal = 1;
    return i;
  }();
  return info;
}

HWND CommonDialog::ShowTextDialog(const CommonDialogInfo& info) {
  HWND hwnd =
      ShowWithFragment(info, new DialogTextFragment(info.content_icon != 0, info.align_left));
  // The dialog's own body, when it kept one: a layout without a content stack has none.
  CommonDialog* dialog = hwnd != nullptr ? FromWindow(hwnd) : nullptr;
  if (dialog != nullptr && dialog->fragment_ != nullptr) {
    static_cast<DialogTextFragment*>(dialog->fragment_)
        ->SetContent(info.content, info.detail, info.content_icon);
  }
  return hwnd;
}

HWND CommonDialog::ShowWithFragment(const CommonDialogInfo& info, DialogBaseFragment* fragment) {
  if (fragment == nullptr) return nullptr;
  const std::u16string key = fragment->GetFragmentName().GetData();
  if (info.unique && UniqueDialogs().count(key) != 0) {
    delete fragment;
    return nullptr;
  }
  auto* dialog = new CommonDialog(fragment, info);
  const SIZE size = fragment->GetPreferredSize();
  const DWORD ex_style = info.show_in_taskbar ? WS_EX_APPWINDOW | WS_EX_STATICEDGE
                                              : WS_EX_TOOLWINDOW | WS_EX_STATICEDGE;
  HWND hwnd = dialog->Create(info.owner, info.title.GetData(), WS_VISIBLE | WS_OVERLAPPEDWINDOW,
                             ex_style, 0, 0, size.cx, size.cy);
  // A failed creation's final message has deleted the dialog, and the caller heard (false, 0).
  if (hwnd == nullptr) return nullptr;
  if (info.window_icon != 0) dialog->SetIcon(static_cast<UINT>(info.window_icon));
  dialog->ShowWindow(true, true, info.modal == 1);
  return hwnd;
}

CommonDialog* CommonDialog::FromWindow(HWND hwnd) {
  const auto it = OpenDialogs().find(hwnd);
  return it != OpenDialogs().end() ? it->second : nullptr;
}

CommonDialog::CommonDialog(DialogBaseFragment* fragment, CommonDialogInfo info)
    : ShadowWnd(true),
      fragment_(fragment),
      unique_key_(fragment->GetFragmentName().GetData()),
      unique_(info.unique),
      on_result_(std::move(info.on_result)),
      info_(std::move(info)) {
  fragment_->SetDelegate(this);
  if (unique_) UniqueDialogs().emplace(unique_key_, this);
  // Painted with per-pixel alpha, as the companion's windows are: the panel's arcs blend with
  // the shadow and what lies beneath, where a window region would cut their edge pixels hard.
  round_region_ = false;
}

CommonDialog::~CommonDialog() {
  if (unique_) {
    const auto it = UniqueDialogs().find(unique_key_);
    if (it != UniqueDialogs().end() && it->second == this) UniqueDialogs().erase(it);
  }
  const auto it = OpenDialogs().find(own_hwnd_);
  if (it != OpenDialogs().end() && it->second == this) OpenDialogs().erase(it);
  if (fragment_ != nullptr && !fragment_hosted_) {
    // A window that never came as far as its layout leaves the body to the dialog.
    delete fragment_;
  } else if (fragment_ != nullptr) {
    // The body outlives the dialog object for a moment, in the window's tree.
    fragment_->SetDelegate(nullptr);
  }
  if (on_result_) on_result_(accepted_, pressed_);
}

UiLib::CUiString CommonDialog::GetSkinFile() {
  switch (info_.type) {
    case 1:
    case 2:
      return u"lumo/Dialog/ConfirmDialog.xml";
    case 3:
      return u"lumo/Dialog/AlertConfirmDialog.xml";
    case 4:
      return u"lumo/Dialog/ConfirmExtDialog.xml";
    case 5:
      return u"lumo/Dialog/AlertConfirmExtDialog.xml";
    default:
      return u"lumo/Dialog/AlertDialog.xml";
  }
}

void CommonDialog::InitWindow() {
  own_hwnd_ = hwnd_;
  OpenDialogs()[hwnd_] = this;
  content_stack_ = FindAs<UiLib::CFragmentStackUI>(pm_, u"dialog_content", u"FragmentStack");
  root_layout_ = FindAs<UiLib::CContainerUI>(pm_, u"dialog_root_layout", u"Container");
  button_layout_ = FindAs<UiLib::CTabLayoutUI>(pm_, u"button_layout", u"TabLayout");
  primary_ = FindAs<UiLib::CButtonUI>(pm_, u"primary_button", u"Button");
  cancel_ = FindAs<UiLib::CButtonUI>(pm_, u"cancel_button", u"Button");
  secondary_ = FindAs<UiLib::CButtonUI>(pm_, u"secondary_button", u"Button");

  pm_.SetDarkTheme(info_.dark);
  pm_.SetLayered(true);
  if (root_layout_ != nullptr && GetShadowOwner() != nullptr) {
    GetShadowOwner()->GetBorder()->SetOwnerCorner(root_layout_->GetBorderRound());
  }
  // Every type on the theme's surface colour: the panel grey of the cards read as a
  // disabled sheet over the white windows the dialogs come up over.
  if (root_layout_ != nullptr) {
    root_layout_->SetBkColor(UiLib::ThemeColorValue(UiLib::CUiString(u"BG_1")));
  }
  if (content_stack_ != nullptr) {
    fragment_hosted_ = AddFragmentChecked(content_stack_, fragment_);
  } else {
    // No stack to own it: the body goes now and the dialog has none.
    delete fragment_;
    fragment_ = nullptr;
  }
  for (UiLib::CButtonUI* button : {primary_, cancel_, secondary_}) {
    if (button == nullptr) continue;
    const std::u16string text = GetButtonText(button->GetName());
    // A button with nothing to say is no answer: a layout's second button stays out when the
    // caller gave one text and the body has no default for the other.
    if (text.empty()) button->SetVisible(false);
    button->SetText(text.c_str());
    if (info_.dark) button->SetTextColor(UiLib::ThemeColorValue(UiLib::CUiString(u"Text_1")));
  }

  const SIZE size = fragment_ != nullptr ? fragment_->GetPreferredSize() : SIZE{0, 0};
  UiLib::CControlUI* root = pm_.GetRoot();
  if (fragment_ != nullptr && root != nullptr) {
    if (fragment_->IsHeightWrapContent()) {
      root->SetFixedHeight(UiLib::kSizeWrapContent);
    } else {
      if (content_stack_ != nullptr) content_stack_->SetFixedHeight(0);
      if (root_layout_ != nullptr) root_layout_->SetFixedHeight(size.cy);
    }
    if (fragment_->IsWidthWrapContent()) {
      root->SetFixedWidth(UiLib::kSizeWrapContent);
    } else {
      if (content_stack_ != nullptr) content_stack_->SetFixedWidth(0);
      if (root_layout_ != nullptr) root_layout_->SetFixedWidth(size.cx);
    }
  }
  AdjustSizeToRoot();

  UiLib::CDPI* dpi = UiLib::CDPI::GetInstance();
  if (info_.placement == 1 && info_.owner != nullptr) {
    MoveRelative(info_.owner, dpi->ScaleX(30), dpi->ScaleY(30));
  } else {
    CenterWindow();
  }
}

LRESULT CommonDialog::OnSysCommand(UINT msg, WPARAM wparam, LPARAM lparam, BOOL& handled) {
  if ((wparam & 0xF030) == 0xF030) {
    handled = TRUE;
    return 0;
  }
  return ShadowWnd::OnSysCommand(msg, wparam, lparam, handled);
}

LRESULT CommonDialog::OnKeyDown(UINT, WPARAM wparam, LPARAM, BOOL& handled) {
  handled = FALSE;
  // Only as a click of the primary button would: a missing or disabled one takes no key.
  if ((GetKeyState(VK_CONTROL) & 0x8000) != 0 && wparam == VK_RETURN && primary_ != nullptr &&
      primary_->IsVisible() && primary_->IsEnabled()) {
    pressed_ = kDialogButtonPrimary;
    accepted_ = true;
    if (fragment_ != nullptr) {
      fragment_->OnButtonClicked(kDialogButtonPrimary);
      if (fragment_->ShouldCloseOnButton(kDialogButtonPrimary)) Close(1);
    } else {
      Close(1);
    }
  }
  return 0;
}

void CommonDialog::OnCaptionClick(UiLib::UiNotification& msg) {
  if (fragment_ != nullptr && msg.pSender != nullptr) {
    OnDialogButton(ButtonIdFromName(msg.pSender->GetName()));
  }
}

std::u16string CommonDialog::GetButtonText(const UiLib::CUiString& name) const {
  const int id = ButtonIdFromName(name);
  const auto it = info_.button_texts.find(id);
  if (it != info_.button_texts.end() && !it->second.empty()) return it->second;
  return fragment_ != nullptr ? std::u16string(fragment_->GetString(id).GetData())
                              : std::u16string();
}

void CommonDialog::OnDialogButton(int id) {
  if (id == kDialogButtonNone) return;
  pressed_ = static_cast<DialogButtonId>(id);
  accepted_ = id == kDialogButtonPrimary || id == kDialogButtonSecondary;
  if (fragment_ == nullptr) return;
  fragment_->OnButtonClicked(id);
  if (fragment_->ShouldCloseOnButton(id)) Close(1);
}

void CommonDialog::ResizeToContent(int cx, int cy) {
  if (cx != 0 || cy != 0) {
    RECT client{};
    GetClientRect(hwnd_, &client);
    int width = client.right - client.left;
    int height = client.bottom - client.top;
    if (cx != 0) {
      if (root_layout_ != nullptr) root_layout_->SetFixedWidth(cx);
      width = cx;
    }
    if (cy != 0) {
      if (root_layout_ != nullptr) root_layout_->SetFixedHeight(cy);
      height = cy;
    }
    SetWindowPos(hwnd_, nullptr, 0, 0, width, height, SWP_NOACTIVATE | SWP_NOZORDER | SWP_NOMOVE);
    if (cx != 0 && cy != 0) return;
  }
  if (pm_.GetRoot() != nullptr) AdjustSizeToRoot();
}

void CommonDialog::EnableDialogButton(int id, bool enable) {
  if (UiLib::CButtonUI* button = GetDialogButton(id)) button->SetEnabled(enable);
}

UiLib::CButtonUI* CommonDialog::GetDialogButton(int id) {
  switch (id) {
    case kDialogButtonPrimary:
      return primary_;
    case kDialogButtonCancel:
      return cancel_;
    case kDialogButtonSecondary:
      return secondary_;
    default:
      return nullptr;
  }
}

void CommonDialog::Recenter() {
  if (info_.placement != 1) CenterWindow();
}

}  // namespace lumo
