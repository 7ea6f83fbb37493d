/*
 * Keeps a date and its text, and opens a picker window when the field is focused or clicked. The
 * picker writes the date into the field, sets the update mode and calls UpdateText(), which turns
 * that mode into a text change. Field and picker point at each other, so whichever goes first has
 * to clear the other's pointer.
 */
#include <cstdio>
#include <string_view>

#include "ui/UiLib/Core/paint/paint_manager.h"
#include "ui/controls/date_time/date_time.h"
#include "ui/controls/date_time/date_time_wnd.h"

namespace UiLib {

// Three 16-bit numbers and two dashes take at most 17 characters, so the buffer cannot overflow.
// The text is pure ASCII, which is why widening it character by character is enough.
CUiString FormatDate(const SYSTEMTIME& time) {
  char text[32];
  const int n = snprintf(text, sizeof text, "%4d-%02d-%02d", time.wYear, time.wMonth, time.wDay);
  const std::u16string wide(text, text + (n > 0 ? n : 0));
  return CUiString(wide.c_str());
}

CDateTimeUI::CDateTimeUI() {
  GetLocalTime(&time_);
  // UpdateText() writes only in this mode, so it is set for the first text and then reset, as no
  // edit has taken place.
  update_mode_ = kUpdate;
  UpdateText();
  update_mode_ = kNone;
}

CDateTimeUI::~CDateTimeUI() {
  // A picker still open would write into this control when its window goes.
  if (editor_ != nullptr) {
    CDateTimeWnd* editor = editor_;
    editor_ = nullptr;
    // Cut before the window is destroyed: losing the focus and the final message both reach for
    // the owner, which is already being destructed.
    editor->owner_ = nullptr;
    if (editor->GetHWND() != nullptr) {
      DestroyWindow(editor->GetHWND());
    } else {
      delete editor;
    }
  }
}

void* CDateTimeUI::GetInterface(const char16_t* name) {
  if (std::u16string_view(name) == u"DateTime") return this;
  return CLabelUI::GetInterface(name);
}

void CDateTimeUI::UpdateText() {
  if (update_mode_ == kUpdate) {
    SetText(FormatDate(time_).GetData());
  } else if (update_mode_ == kClear) {
    SetText(u"");
  }
}

void CDateTimeUI::OpenEditor() {
  editor_ = new CDateTimeWnd;
  // A picker that cannot be made has deleted itself and cleared the pointer.
  editor_->Init(this);
}

void CDateTimeUI::DoEvent(UiEvent& event) {
  if (PassOnMouseWhileMouseDisabled(event)) return;
  switch (event.Type) {
    case kEventSetCursor:
      if (IsEnabled()) {
        ::SetCursor(::LoadCursorW(nullptr, reinterpret_cast<const char16_t*>(IDC_IBEAM)));
        return;
      }
      break;
    case kEventWindowSize:
      if (editor_ != nullptr && manager_ != nullptr) manager_->SetFocusNeeded(this);
      break;
    case kEventScrollWheel:
      if (editor_ != nullptr) return;
      break;
    case kEventSetFocus:
      if (IsEnabled()) {
        if (editor_ != nullptr) return;
        OpenEditor();
        // Checked again because a failed Init() has deleted the picker and cleared the pointer.
        if (editor_ != nullptr) ::ShowWindow(editor_->GetHWND(), SW_SHOWNORMAL);
      }
      break;
    case kEventKillFocus:
      if (IsEnabled()) Invalidate();
      break;
    case kEventButtonDown:
    case kEventRButtonDown:
    case kEventDblClick:
      if (!IsEnabled()) return;
      if (manager_ != nullptr) manager_->ReleaseCapture();
      if (manager_ != nullptr && manager_->GetFocus() == this && editor_ == nullptr) {
        OpenEditor();
      } else if (editor_ != nullptr) {
        // Init() on an open picker makes no second window: it resets the update mode, puts the
        // stored date in again and takes the focus.
        editor_->Init(this);
        ::ShowWindow(editor_->GetHWND(), SW_SHOWNORMAL);
      }
      return;
    case kEventMouseMove:
    case kEventMouseLeave:
    case kEventMouseEnter:
    case kEventButtonUp:
    case kEventContextMenu:
      return;
    default:
      break;
  }
  CLabelUI::DoEvent(event);
}

}  // namespace UiLib
