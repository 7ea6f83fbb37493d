/*
 * Runs one edit in a system date picker and reports the result to the owning field. Init() creates
 * the window once and loads the date; the edit then ends by lost focus or a key, which sets the
 * owner's update mode and posts a close. The mode also acts as a latch: once a key has set it, the
 * focus loss that follows cannot write the date. The object deletes itself in OnFinalMessage(), so
 * it must live on the heap.
 */
#include "ui/controls/date_time/date_time_wnd.h"

#include "ui/UiLib/Core/paint/paint_manager.h"
#include "ui/controls/date_time/date_time.h"
#include "ui/qvRender/gdi/gdi_host.h"

namespace UiLib {

namespace {

// The picker's class is registered by the common controls on demand: the program loads them
// late, at the first date field that opens.
bool DateClassesReady() {
  // The registration is tried once per process, and a failure is remembered as well.
  static const bool ready = [] {
    INITCOMMONCONTROLSEX controls{sizeof controls, ICC_DATE_CLASSES};
    return InitCommonControlsEx(&controls) != FALSE;
  }();
  return ready;
}

}  // namespace

const char16_t* CDateTimeWnd::GetSuperClassName() const {
  return DateClassesReady() ? DATETIMEPICK_CLASSW : nullptr;
}

CDateTimeWnd::~CDateTimeWnd() {
  if (bk_brush_ != nullptr) DeleteObject(bk_brush_);
}

bool CDateTimeWnd::Init(CDateTimeUI* owner) {
  owner_ = owner;
  // Reopens the latch, so that losing the focus writes the date back again.
  owner_->update_mode_ = CDateTimeUI::kNone;
  CPaintManagerUI* manager = owner->GetManager();
  if (hwnd_ == nullptr) {
    if (manager == nullptr || !DateClassesReady()) {
      // No window exists to send a final message, so it is called by hand to clear the owner's
      // pointer and delete the object; no member may be touched afterwards.
      OnFinalMessage(nullptr);
      return false;
    }
    // The failed creation's final message has deleted the object.
    if (Create(manager->GetPaintWindow(), WS_CHILD, 0, owner->GetPos()) == nullptr) return false;
    HFONT font = nullptr;
    if (GdiPaintHost* host = manager->GetGdiHost()) {
      if (const GdiFontInfo* info = host->GetFontInfoByRef(owner->GetFont())) font = info->font;
    }
    if (font != nullptr) ::SendMessageW(hwnd_, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
  }
  // After an edit that cleared the text, the picker starts from now instead of the old stored
  // date.
  if (owner->GetText().IsEmpty()) GetLocalTime(&owner->time_);
  ::SendMessageW(hwnd_, DTM_SETSYSTEMTIME, GDT_VALID, reinterpret_cast<LPARAM>(&owner->time_));
  ::ShowWindow(hwnd_, SW_SHOWNOACTIVATE);
  ::SetFocus(hwnd_);
  initialized_ = true;
  return true;
}

LRESULT CDateTimeWnd::HandleMessage(UINT msg, WPARAM wparam, LPARAM lparam) {
  switch (msg) {
    case WM_KILLFOCUS: {
      const LRESULT result = DefWindowProcW(hwnd_, msg, wparam, lparam);
      if (owner_ != nullptr && owner_->update_mode_ == CDateTimeUI::kNone) {
        ::SendMessageW(hwnd_, DTM_GETSYSTEMTIME, 0, reinterpret_cast<LPARAM>(&owner_->time_));
        owner_->update_mode_ = CDateTimeUI::kUpdate;
        owner_->UpdateText();
      }
      // Posted rather than destroyed on the spot, so the window and this object outlast the
      // handler.
      PostMessage(WM_CLOSE);
      return result;
    }
    case WM_KEYUP:
      if (wparam == VK_BACK || wparam == VK_DELETE) {
        const LRESULT result = DefWindowProcW(hwnd_, msg, wparam, lparam);
        if (owner_ != nullptr) {
          owner_->update_mode_ = CDateTimeUI::kClear;
          owner_->UpdateText();
        }
        PostMessage(WM_CLOSE);
        return result;
      }
      if (wparam == VK_ESCAPE) {
        const LRESULT result = DefWindowProcW(hwnd_, msg, wparam, lparam);
        // The text stays as it was, and the later focus loss finds a mode other than kNone and
        // skips the write.
        if (owner_ != nullptr) owner_->update_mode_ = CDateTimeUI::kKeep;
        PostMessage(WM_CLOSE);
        return result;
      }
      break;
    default:
      break;
  }
  return CWindowWnd::HandleMessage(msg, wparam, lparam);
}

void CDateTimeWnd::OnFinalMessage(HWND hwnd) {
  // Lets the field open a new picker; the owner is null when the field was destroyed first.
  if (owner_ != nullptr) owner_->editor_ = nullptr;
  delete this;
}

}  // namespace UiLib
