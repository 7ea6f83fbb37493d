/*
 * Runs the native edit window that stands over an edit control while the user types. Init creates
 * it hidden, copies the owner's settings into it and then shows and focuses it. Messages that the
 * paint window reflects back arrive in HandleMessage, which writes the text to the owner and sends
 * notifications through the owner's manager. Losing the keyboard focus posts a close, and the
 * final message unlinks the owner and deletes the object, so nobody may keep a pointer past that
 * point.
 */
#include "ui/controls/edit/edit_wnd.h"

#include <vector>

#include "ui/UiLib/Core/ax/ax_control.h"
#include "ui/UiLib/Core/ax/ax_node.h"
#include "ui/UiLib/Core/paint/paint_manager.h"
#include "ui/controls/edit/edit.h"

namespace UiLib {

bool CEditWnd::Init(CEditUI* owner) {
  owner_ = owner;
  const RECT rect = owner->ComputeEditRect();
  DWORD style = WS_CHILD | ES_AUTOHSCROLL;
  if (owner->IsPasswordInput()) style |= ES_PASSWORD;
  // After a failure the object is already deleted, so no member may be touched on this path.
  if (Create(owner->GetManager()->GetPaintWindow(), style, 0, rect) == nullptr) return false;
  ::SendMessageW(hwnd_, WM_SETFONT, reinterpret_cast<WPARAM>(owner->NativeFont()), TRUE);
  ::SendMessageW(hwnd_, EM_LIMITTEXT, owner->GetMaxCharCount(), 0);
  if (owner->IsPasswordInput()) {
    ::SendMessageW(hwnd_, EM_SETPASSWORDCHAR, owner->GetPasswordMask(), 0);
  }
  // The change this raises is ignored because initialized_ is still false; opening the window must
  // not look like typing.
  SetWindowTextW(hwnd_, owner->text_.GetData());
  ::SendMessageW(hwnd_, EM_SETMODIFY, FALSE, 0);
  ::SendMessageW(hwnd_, EM_SETMARGINS, EC_LEFTMARGIN | EC_RIGHTMARGIN, 0);
  EnableWindow(hwnd_, owner->IsEnabled());
  ::SendMessageW(hwnd_, EM_SETREADONLY, owner->IsReadOnly(), 0);
  const LONG current = GetWindowLongW(hwnd_, GWL_STYLE);
  SetWindowLongW(hwnd_, GWL_STYLE, current | static_cast<LONG>(owner->GetNativeStyle()));
  ::ShowWindow(hwnd_, SW_SHOWNOACTIVATE);
  ::SetFocus(hwnd_);
  initialized_ = true;
  return true;
}

LRESULT CEditWnd::OnColor(HDC dc) {
  const uint32_t argb = owner_ != nullptr ? owner_->GetNativeBackColor().GetColor() : 0xFFFFFFFFu;
  // 0xFFFFFFFF marks "no colour", and a detached window ends here too, so owner_ is not null
  // below.
  if (argb == 0xFFFFFFFFu) return 0;
  SetBkMode(dc, TRANSPARENT);
  const uint32_t text = owner_->GetTextColor().GetColor();
  ::SetTextColor(dc, RGB((text >> 16) & 0xFF, (text >> 8) & 0xFF, text & 0xFF));
  if (brush_ == nullptr) {
    // The alpha is dropped: 0x80102030 gives RGB(0x10, 0x20, 0x30). The brush lives as long as the
    // window, because the system paints with it after the message returns.
    brush_ = CreateSolidBrush(RGB((argb >> 16) & 0xFF, (argb >> 8) & 0xFF, argb & 0xFF));
  }
  return reinterpret_cast<LRESULT>(brush_);
}

LRESULT CEditWnd::HandleMessage(UINT msg, WPARAM wparam, LPARAM lparam) {
  CPaintManagerUI* manager = owner_ != nullptr ? owner_->GetManager() : nullptr;
  auto notify = [&](const char16_t* type) {
    if (manager != nullptr) manager->SendNotify(owner_, type, 0, 0, false);
  };
  switch (msg) {
    case WM_KILLFOCUS: {
      const LRESULT result = CWindowWnd::HandleMessage(msg, wparam, lparam);
      // Posted rather than destroyed at once, because the focus change is still in progress around
      // this call.
      PostMessage(WM_CLOSE);
      return result;
    }
    case kReflectedCommand:
      if (HIWORD(wparam) == EN_CHANGE) {
        if (initialized_ && owner_ != nullptr) {
          std::vector<char16_t> text(GetWindowTextLengthW(hwnd_) + 1, u'\0');
          GetWindowTextW(hwnd_, text.data(), static_cast<int>(text.size()));
          // Straight into the text: the owner's SetText would write the window again.
          owner_->text_ = text.data();
          notify(u"textchanged");
        }
      } else if (HIWORD(wparam) == EN_UPDATE) {
        InvalidateRect(hwnd_, nullptr, FALSE);
      }
      return 0;
    case WM_KEYDOWN:
      if (wparam == VK_RETURN) {
        notify(u"return");
        return 0;
      }
      if (wparam == VK_TAB) {
        notify(u"tab");
        return 0;
      }
      // EM_GETSEL packs the start into the low word and the end into the high word, so 0 means a
      // caret at 0 with nothing selected; a selection from 0 to 1 gives 0x10000.
      if (wparam == VK_BACK) {
        // The edit deletes on the character message that follows.
        if (::SendMessageW(hwnd_, EM_GETSEL, 0, 0) == 0) notify(u"favSearchDelItem");
        return 0;
      }
      break;
    case WM_CHAR:
      // A single-line edit would beep at this character.
      if (wparam == u'\r') return 0;
      break;
    case WM_GETOBJECT:
      // The window stands for its owner: clients reach the owner's object through it.
      if (static_cast<LONG>(static_cast<DWORD>(lparam)) == OBJID_CLIENT && owner_ != nullptr) {
        if (AxControl* ax = owner_->GetAxControl(); ax != nullptr && ax->GetNode() != nullptr) {
          return LresultFromObject(IID_IAccessible, wparam, ax->GetNode()->AsAccessible());
        }
      }
      break;
    case WM_LBUTTONDBLCLK:
      ::SendMessageW(hwnd_, EM_SETSEL, 0, -1);
      return 0;
    case kReflectedCtlColorEdit:
    case kReflectedCtlColorStatic:
      return OnColor(reinterpret_cast<HDC>(wparam));
    default:
      break;
  }
  return CWindowWnd::HandleMessage(msg, wparam, lparam);
}

// Also runs when the creation fails. The owner's pointer is cleared before the object goes.
void CEditWnd::OnFinalMessage(HWND) {
  if (owner_ != nullptr) {
    owner_->Invalidate();
    owner_->native_ = nullptr;
  }
  if (brush_ != nullptr) DeleteObject(brush_);
  delete this;
}

}  // namespace UiLib
