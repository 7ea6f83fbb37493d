/*
 * Sizes and places the popup window, lends it the combo's elements for as long as it is open and
 * hands them back when it closes. Init creates the window, and WM_CREATE, handled during that
 * call, builds the column. Keys and wheel turns are passed to the combo as events, after which the
 * column scrolls to the selection. Losing the focus posts WM_CLOSE, and Return, Escape and clicks
 * reach the same path by posting WM_KILLFOCUS. The final message clears the combo's pointer and
 * deletes the object.
 */
#include "ui/controls/combo/combo_wnd.h"

#include <algorithm>

#include "ui/UiLib/Core/control/scroll_bar.h"
#include "ui/UiLib/Core/layout/vertical_layout_ui.h"
#include "ui/controls/combo/combo.h"

namespace UiLib {

namespace {

// The work area of the monitor the window is on; the primary monitor's without one.
RECT WorkAreaOf(HWND hwnd) {
  MONITORINFO info{};
  info.cbSize = sizeof info;
  HMONITOR monitor = ::MonitorFromWindow(hwnd, MONITOR_DEFAULTTOPRIMARY);
  if (monitor != nullptr && ::GetMonitorInfoW(monitor, &info)) return info.rcWork;
  RECT work{};
  ::SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
  return work;
}

void MapToScreen(HWND from, RECT* rect) {
  ::MapWindowPoints(from, HWND_DESKTOP, reinterpret_cast<POINT*>(rect), 2);
}

}  // namespace

bool CComboWnd::Init(CComboUI* owner) {
  // Set before Create, because WM_CREATE arrives inside that call and reads the owner's elements
  // and attributes.
  owner_ = owner;
  old_sel_ = owner->GetCurSel();
  CPaintManagerUI* manager = owner->GetManager();
  if (manager == nullptr) {
    delete this;
    return false;
  }
  HWND owner_window = manager->GetPaintWindow();
  const RECT combo = owner->GetPos();
  const SIZE box = owner->GetDropBoxSize();
  const int width = box.cx > 0 ? box.cx : combo.right - combo.left;
  int sum = 0;
  for (int i = 0; i < owner->GetCount(); ++i) {
    CControlUI* element = owner->GetItemAt(i);
    if (!element->IsVisible()) continue;
    sum += element->EstimateSize({width, box.cy}).cy;
  }
  // Three visible elements of 20 give 64; ten would give 204 and are cut to the default box height
  // of 150, leaving the rest to scrolling.
  const int height = std::min(sum + 4, static_cast<int>(box.cy));
  RECT rect{combo.left, combo.bottom, combo.left + width, combo.bottom + height};
  MapToScreen(owner_window, &rect);
  if (rect.bottom > WorkAreaOf(owner_window).bottom) {
    // Built again from the combo's client coordinates, as the first rectangle has already been
    // mapped to the screen.
    rect = {combo.left, combo.top - height, combo.left + width, combo.top};
    MapToScreen(owner_window, &rect);
  }
  if (Create(owner_window, nullptr, WS_POPUP, WS_EX_TOOLWINDOW, rect.left, rect.top,
             rect.right - rect.left, rect.bottom - rect.top) == nullptr) {
    // The failed creation's final message has given the owner back and deleted the object.
    return false;
  }
  ::ShowWindow(hwnd_, SW_SHOW);
  // The outermost window is told to draw its frame as active, so its title bar does not turn grey
  // while the popup holds the activation.
  HWND top = owner_window;
  while (HWND parent = ::GetParent(top)) top = parent;
  ::SendMessageW(top, WM_NCACTIVATE, TRUE, 0);
  return true;
}

// On an ordinary close it runs at WM_CLOSE and again at the final message; the second pass finds
// the column empty and sets the same parent once more. A window destroyed without WM_CLOSE gets
// the second one alone.
void CComboWnd::GiveElementsBack() {
  if (owner_ == nullptr) return;
  if (layout_ != nullptr) layout_->RemoveAll();
  CPaintManagerUI* manager = owner_->GetManager();
  for (int i = 0; i < owner_->GetCount(); ++i) {
    owner_->GetItemAt(i)->SetManager(manager, owner_, false);
  }
}

void CComboWnd::DetachOwner() {
  GiveElementsBack();
  owner_ = nullptr;
}

void CComboWnd::EnsureVisible(int index) {
  if (owner_ == nullptr || owner_->GetCurSel() < 0 || layout_ == nullptr) return;
  CControlUI* element = owner_->GetItemAt(index);
  if (element == nullptr) return;
  RECT band = layout_->GetPos();
  const RECT inset = layout_->GetInset();
  band.top += inset.top;
  band.bottom -= inset.bottom;
  if (CScrollBarBase* bar = layout_->GetHorizontalScrollBar(); bar != nullptr && bar->IsVisible()) {
    band.bottom -= bar->GetFixedHeight();
  }
  const RECT& r = element->GetPos();
  // With a band from 0 to 100, an element from 110 to 130 gives a dy of 30. The bottom test comes
  // last, so an element taller than the band is aligned by its bottom edge.
  int dy = 0;
  if (r.top < band.top) dy = r.top - band.top;
  if (r.bottom > band.bottom) dy = r.bottom - band.bottom;
  if (dy == 0) return;
  const SIZE pos = layout_->GetScrollPos();
  layout_->SetScrollPos({pos.cx, pos.cy + dy});
}

LRESULT CComboWnd::HandleMessage(UINT msg, WPARAM wparam, LPARAM lparam) {
  // The popup sees the message first: WM_CREATE builds it before the shadow is made.
  const LRESULT result = HandleOwnMessage(msg, wparam, lparam);
  return shadow_.MessageHook(hwnd_, msg, wparam, lparam) != 0 ? 1 : result;
}

LRESULT CComboWnd::HandleOwnMessage(UINT msg, WPARAM wparam, LPARAM lparam) {
  switch (msg) {
    case WM_CREATE: {
      pm_.Init(hwnd_);
      if (owner_ != nullptr) pm_.SetResourceParent(owner_->GetManager());
      layout_ = new CVerticalLayoutUI;
      if (owner_ != nullptr && owner_->GetManager() != nullptr) {
        if (const char16_t* defaults =
                owner_->GetManager()->GetDefaultAttributeList(u"VerticalLayout")) {
          // Defaults go first, then the fixed look, then the combo's own "dropbox" attributes
          // below, so that later settings override earlier ones.
          layout_->ApplyAttributeList(defaults);
        }
      }
      layout_->SetInset({1, 1, 1, 1});
      layout_->SetBkColor(ThemeColorValue(0xFFFFFFFFu));
      layout_->SetBorderColor(ThemeColorValue(0xFFC6C7D2u));
      layout_->SetBorderSize(1);
      // The elements still belong to the combo. With automatic destruction on, emptying the column
      // would delete them.
      layout_->SetAutoDestroy(false);
      layout_->EnableScrollBar(true, false);
      if (owner_ != nullptr) {
        layout_->ApplyAttributeList(owner_->GetDropBoxAttributeList().GetData());
        for (int i = 0; i < owner_->GetCount(); ++i) layout_->Add(owner_->GetItemAt(i));
      }
      pm_.AttachDialog(layout_);
      return 0;
    }
    case WM_CLOSE:
      if (owner_ != nullptr) {
        GiveElementsBack();
        // Setting the same position again makes the combo's SetPos clear the areas of the
        // elements, which count as being at home now that they have been given back.
        owner_->SetPos(owner_->GetPos());
        owner_->SetFocus();
      }
      break;
    case WM_KILLFOCUS:
      // wparam is the window gaining the focus. The messages posted below pass 0, which differs
      // from hwnd_ and so leads to the close.
      if (reinterpret_cast<HWND>(wparam) != hwnd_) PostMessage(WM_CLOSE);
      break;
    case WM_LBUTTONUP: {
      POINT pt{static_cast<short>(LOWORD(lparam)), static_cast<short>(HIWORD(lparam))};
      CControlUI* hit = pm_.FindControl(pt);
      // Posted, so the paint manager still handles this button-up before the popup closes. Clicks
      // on the scroll bar keep the list open.
      if (hit != nullptr && CUiString(hit->GetClass()) != u"ScrollBarUI") {
        ::PostMessageW(hwnd_, WM_KILLFOCUS, 0, 0);
      }
      break;
    }
    case WM_KEYDOWN:
      if (owner_ == nullptr) break;
      switch (wparam) {
        case VK_ESCAPE:
          // If nothing was selected at opening, old_sel_ is -1 and the call clears the selection.
          owner_->SelectItem(old_sel_, true);
          EnsureVisible(old_sel_);
          [[fallthrough]];
        case VK_RETURN:
          ::PostMessageW(hwnd_, WM_KILLFOCUS, 0, 0);
          break;
        default: {
          UiEvent event;
          event.Type = kEventKeyDown;
          event.chKey = static_cast<char16_t>(wparam);
          event.wParam = wparam;
          event.lParam = lparam;
          event.dwTimestamp = ::GetTickCount();
          owner_->DoEvent(event);
          EnsureVisible(owner_->GetCurSel());
          return 0;
        }
      }
      break;
    case WM_MOUSEWHEEL: {
      if (owner_ == nullptr) break;
      UiEvent event;
      event.Type = kEventScrollWheel;
      // A delta of -120 becomes 1, which the combo reads as a step to the next element.
      event.wParam = MAKELPARAM(GET_WHEEL_DELTA_WPARAM(wparam) < 0 ? 1 : 0, 0);
      event.lParam = lparam;
      event.dwTimestamp = ::GetTickCount();
      owner_->DoEvent(event);
      EnsureVisible(owner_->GetCurSel());
      return 0;
    }
    default:
      break;
  }
  LRESULT result = 0;
  if (pm_.MessageHandler(msg, wparam, lparam, result)) return result;
  return CWindowWnd::HandleMessage(msg, wparam, lparam);
}

void CComboWnd::OnFinalMessage(HWND) {
  if (owner_ != nullptr) {
    GiveElementsBack();
    owner_->window_ = nullptr;
    // Ends the pushed state that the opening click set, and the repaint shows it.
    owner_->button_state_ &= ~CComboUI::kPushed;
    owner_->Invalidate();
  }
  // Must stay last, as no member may be touched afterwards.
  delete this;
}

}  // namespace UiLib
