/*
 * Shows a one-line text field by painting it, and opens a native edit window over the text area
 * only for as long as the user is typing. A set-focus event, or a click on a field that already
 * has the focus, leads through DoEvent to StartEditing, which creates the CEditWnd. The pointer
 * native_ tells the two states apart: while it is set, several setters store their value and also
 * send it to the window. In the other direction the window writes typed text straight into text_
 * and clears native_ in its final message.
 */
#include "ui/controls/edit/edit.h"

#include <string_view>

#include "ui/UiLib/Core/base/attribute_text_win.h"
#include "ui/UiLib/Core/ax/ax_node_data.h"
#include "ui/UiLib/Core/paint/paint_manager.h"
#include "ui/controls/edit/edit_wnd.h"
#include "ui/qvRender/gdi/gdi_host.h"
#include "ui/qvRender/gdi/gdi_renderer.h"

namespace UiLib {

namespace {

using attribute_text::Is;
using attribute_text::IsTrue;
using attribute_text::ParseColor;

// Skips spaces, takes one optional sign and then digits up to the first other character, so "12px"
// gives 12 and a text without digits gives 0.
uint32_t ParseCount(const char16_t* text) {
  const char16_t* p = text;
  while (*p == u' ') ++p;
  const bool negative = *p == u'-';
  if (*p == u'-' || *p == u'+') ++p;
  // 64 bits leave room for one digit too many: the loop stops once the value passes 0xFFFFFFFF, so
  // it never grows beyond 42949672959 before it is clamped.
  uint64_t value = 0;
  while (*p >= u'0' && *p <= u'9' && value <= 0xFFFFFFFFu) value = value * 10 + (*p++ - u'0');
  if (value > 0xFFFFFFFFu) value = 0xFFFFFFFFu;
  const uint32_t n = static_cast<uint32_t>(value);
  // A minus wraps around in 32 bits: "-1" becomes 0xFFFFFFFF.
  return negative ? 0u - n : n;
}

}  // namespace

CEditUI::CEditUI() {
  text_padding_ = {4, 3, 4, 3};
  bk_color_ = ThemeColorValue(0xFFFFFFFFu);
}

// DestroyWindow sends its messages before it returns, so both links are cut first: native_ here
// and the owner pointer in Detach. Otherwise the final message would call back into a control that
// is being destroyed.
CEditUI::~CEditUI() {
  if (native_ == nullptr) return;
  CEditWnd* window = native_;
  native_ = nullptr;
  window->Detach();
  if (HWND hwnd = window->GetHWND()) {
    DestroyWindow(hwnd);  // its final message deletes it
  } else {
    // Without a handle no final message will come to delete the object.
    delete window;
  }
}

void* CEditUI::GetInterface(const char16_t* name) {
  // The result travels as void*, so the cast must pick the ITextInputUI base here; a plain this
  // would be the address of another part of the object.
  if (Is(name, u"TextInput")) return static_cast<ITextInputUI*>(this);
  return Is(name, u"Edit") ? this : CLabelUI::GetInterface(name);
}

uint32_t CEditUI::GetControlFlags() const { return IsEnabled() ? 3u : 0u; }

void CEditUI::GetAxNodeData(AxNodeData* node) {
  CControlUI::GetAxNodeData(node);
  if (node == nullptr) return;
  node->role = kAxRoleTextField;
  // A password reads as its mask, so that no other process can read it out of the tree:
  // also where the base took the text for the name.
  if (!hint_text_.IsEmpty()) {
    // The hint replaces the name the base has set: with the hint "Search" and the text "query" the
    // name is "Search" and the value "query".
    node->SetName(hint_text_);
  } else if (password_ && accessibility_name_.IsEmpty() && !text_.IsEmpty()) {
    node->SetName(ShownText());
  }
  if (!text_.IsEmpty()) node->SetValue(ShownText());
}

HWND CEditUI::GetNativeWindowHandle() const {
  return native_ != nullptr ? native_->GetHWND() : nullptr;
}

// While editing, the window is written too, and the change it reports comes back through CEditWnd
// as a "textchanged" notification, just as typing does.
void CEditUI::SetText(const char16_t* text) {
  text_ = text;
  if (HWND hwnd = GetNativeWindowHandle()) SetWindowTextW(hwnd, text_.GetData());
  Invalidate();
}

void CEditUI::SetPos(RECT rect) {
  CControlUI::SetPos(rect);
  if (HWND hwnd = GetNativeWindowHandle()) {
    const RECT r = ComputeEditRect();
    // The edit rectangle is already in the paint window's client coordinates, which is what a
    // child window is placed by. A new layout must not activate the window or change its order.
    SetWindowPos(hwnd, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top,
                 SWP_NOACTIVATE | SWP_NOZORDER);
  }
}

// Nothing is destroyed here. The native window closes through its own loss of the keyboard focus,
// so native_ can still be set after this returns.
void CEditUI::SetVisible(bool visible) {
  CControlUI::SetVisible(visible);
  if (HWND hwnd = GetNativeWindowHandle()) {
    ShowWindow(hwnd, visible ? SW_SHOW : SW_HIDE);
    if (!IsVisible() && manager_ != nullptr) manager_->SetFocus(nullptr, false);
  }
}

void CEditUI::SetInternVisible(bool visible) {
  CControlUI::SetInternVisible(visible);
  if (!IsVisible() && native_ != nullptr && manager_ != nullptr) {
    manager_->SetFocus(nullptr, false);
  }
}

// The hot bit has to go now, because DoEvent ignores the mouse leaving a disabled control and the
// bit would outlive it. The focused and disabled bits are worked out again at the next paint.
void CEditUI::SetEnabled(bool enabled) {
  CControlUI::SetEnabled(enabled);
  if (!IsEnabled()) state_ = 0;
}

// The limit holds for typing only: text that is already longer stays whole. A count of 0 gives the
// edit its largest limit.
void CEditUI::SetMaxCharCount(uint32_t count) {
  max_chars_ = count;
  if (HWND hwnd = GetNativeWindowHandle()) SendMessageW(hwnd, EM_LIMITTEXT, max_chars_, 0);
}

void CEditUI::SetReadOnly(bool read_only) {
  if (read_only_ == read_only) return;
  read_only_ = read_only;
  if (HWND hwnd = GetNativeWindowHandle()) SendMessageW(hwnd, EM_SETREADONLY, read_only_, 0);
  Invalidate();
}

void CEditUI::SetPasswordInput(bool password) {
  if (password_ == password) return;
  password_ = password;
  Invalidate();
}

// CEditWnd::Init reads the bits when it creates a window, so a window already open keeps its
// style.
void CEditUI::SetNumberOnlyStyle(bool number_only) {
  if (number_only) {
    native_style_ |= ES_NUMBER;
  } else {
    native_style_ &= ~static_cast<uint32_t>(ES_NUMBER);
  }
}

void CEditUI::SetNormalImage(const char16_t* image) {
  normal_image_ = image;
  Invalidate();
}

void CEditUI::SetHotImage(const char16_t* image) {
  hot_image_ = image;
  Invalidate();
}

void CEditUI::SetFocusedImage(const char16_t* image) {
  focused_image_ = image;
  Invalidate();
}

void CEditUI::SetDisabledImage(const char16_t* image) {
  disabled_image_ = image;
  Invalidate();
}

void CEditUI::SetHintText(const char16_t* text) {
  // Null compares as an empty text, so clearing an empty hint causes no repaint.
  if (hint_text_ == (text != nullptr ? text : u"")) return;
  hint_text_ = text;
  Invalidate();
}

void CEditUI::SetAttribute(const char16_t* name, const char16_t* value) {
  // IsTrue accepts exactly "true"; a value such as "1" switches the property off.
  if (Is(name, u"readonly")) {
    SetReadOnly(IsTrue(value));
  } else if (Is(name, u"numberonly")) {
    SetNumberOnlyStyle(IsTrue(value));
  } else if (Is(name, u"focusselall")) {
    SetSelectAllOnClick(IsTrue(value));
  } else if (Is(name, u"password")) {
    SetPasswordInput(IsTrue(value));
  } else if (Is(name, u"maxchar")) {
    SetMaxCharCount(ParseCount(value));
  } else if (Is(name, u"normalimage")) {
    SetNormalImage(value);
  } else if (Is(name, u"hotimage")) {
    SetHotImage(value);
  } else if (Is(name, u"focusedimage")) {
    SetFocusedImage(value);
  } else if (Is(name, u"disabledimage")) {
    SetDisabledImage(value);
  } else if (Is(name, u"nativebkcolor")) {
    SetNativeBackColor(ParseColor(value));
  } else if (Is(name, u"hinttext")) {
    CUiString hint(value);
    // The hint is looked up as a string resource only if it contains "@str", yields an id other
    // than 0 and the string loads. In every other case the attribute's own text is the hint.
    const int32_t id = GetStringIdFromRef(value);
    CUiString loaded;
    if (hint.Find(u"@str") >= 0 && id != 0 && loaded.LoadString(static_cast<uint32_t>(id))) {
      hint = loaded;
    }
    SetHintText(hint.GetData());
  } else if (Is(name, u"hinttextcolor")) {
    SetHintTextColor(ParseColor(value));
  } else {
    CLabelUI::SetAttribute(name, value);
  }
}

SIZE CEditUI::GetFixedSize() const {
  if (fixed_height_ != 0) return CControlUI::GetFixedSize();
  // The 6 does not follow text_padding_. With the default padding of 3 above and below and no
  // border, exactly one font line is left for ComputeEditRect.
  return {fixed_width_, FontTextHeight() + 6};
}

// For an item of {10,10,210,40} with the default padding and a border of 1 the area is
// {15,14,205,36}. A 16 pixel font is then centred in those 22 pixels, from 17 to 33. A font taller
// than the area leaves the area as it is.
RECT CEditUI::ComputeEditRect() const {
  RECT r = item_;
  r.left += text_padding_.left + border_size_;
  r.top += text_padding_.top + border_size_;
  r.right -= text_padding_.right + border_size_;
  r.bottom -= text_padding_.bottom + border_size_;
  const int text_height = FontTextHeight();
  if (text_height < r.bottom - r.top) {
    r.top += (r.bottom - r.top - text_height) / 2;
    r.bottom = r.top + text_height;
  }
  return r;
}

// The control's own font comes first, then the host's default. Null is possible, and WM_SETFONT
// then selects the system font.
HFONT CEditUI::NativeFont() const {
  GdiPaintHost* host = GetGdiHost();
  if (host == nullptr) return nullptr;
  if (const GdiFontInfo* info = host->GetFontInfoByRef(font_); info != nullptr && info->font) {
    return info->font;
  }
  const GdiFontInfo* fallback = host->GetDefaultFontInfo();
  return fallback != nullptr ? fallback->font : nullptr;
}

void CEditUI::StartEditing() {
  if (manager_ == nullptr || manager_->GetPaintWindow() == nullptr) return;
  // Callers make sure that no window is open, or its pointer would be lost here. The assignment
  // comes before Init because a failed creation clears native_ on the way; assigned afterwards it
  // would dangle.
  native_ = new CEditWnd;
  // A window that cannot be made has had its final message: the object is gone, and with it
  // the pointer to it.
  native_->Init(this);
}

void CEditUI::SelectAll() {
  const int length = text_.GetLength();
  // For "hello" this selects 0 to 5. In an empty text the edit cuts the end back to 0, which
  // leaves just the caret.
  SendMessageW(GetNativeWindowHandle(), EM_SETSEL, 0, length == 0 ? 1 : length);
}

void CEditUI::DoEvent(UiEvent& event) {
  const int type = event.Type;
  // A range test, so it relies on the mouse and touch events lying together in the order of the
  // event values.
  if (!IsMouseEnabled() && type >= kEventMouseMove && type <= kEventTouchUpMore) {
    if (parent_ != nullptr) {
      parent_->DoEvent(event);
    } else {
      CLabelUI::DoEvent(event);
    }
    return;
  }
  if (type == kEventSetCursor && IsEnabled()) {
    SetCursor(LoadCursorW(nullptr, MAKEINTRESOURCEW(32513)));  // IDC_IBEAM
    return;
  }
  // There is no return here: the event still goes on to the label at the end.
  if (type == kEventWindowSize && native_ != nullptr && manager_ != nullptr) {
    manager_->SetFocusNeeded(this);
  }
  if (type == kEventScrollWheel && native_ != nullptr) return;
  // A window already open is only shown again. Otherwise the event runs on to the base after the
  // window is made, since the base keeps the focus flag.
  if (type == kEventSetFocus && IsEnabled()) {
    if (HWND hwnd = GetNativeWindowHandle()) {
      ShowWindow(hwnd, SW_SHOW);
      return;
    }
    StartEditing();
    if (manager_ != nullptr) manager_->EnableIME(true);
    if (HWND hwnd = GetNativeWindowHandle()) {
      if (HIMC imc = ImmGetContext(hwnd)) {
        COMPOSITIONFORM form{};
        form.dwStyle = CFS_POINT;
        // Init has just given the native window the keyboard focus, so this is the caret of that
        // window and in its coordinates.
        GetCaretPos(&form.ptCurrentPos);
        ImmSetCompositionWindow(imc, &form);
        ImmReleaseContext(hwnd, imc);
      }
    }
    Invalidate();
  }
  if (type == kEventKillFocus && IsEnabled()) {
    Invalidate();
    HWND hwnd = GetNativeWindowHandle();
    // The native window may have closed already; the composition is then cancelled on the paint
    // window. The event still reaches the base afterwards.
    if (hwnd == nullptr && manager_ != nullptr) hwnd = manager_->GetPaintWindow();
    if (HIMC imc = hwnd != nullptr ? ImmGetContext(hwnd) : nullptr) {
      ImmNotifyIME(imc, NI_COMPOSITIONSTR, CPS_CANCEL, 0);
      ImmReleaseContext(hwnd, imc);
    }
  }
  if (type == kEventButtonDown || type == kEventRButtonDown || type == kEventDblClick) {
    if (!IsEnabled()) return;
    if (manager_ != nullptr) manager_->ReleaseCapture();
    // The native window closes when the keyboard focus leaves it, while the control may still
    // count as focused. A click then opens a new one and selects everything, whatever
    // select_all_on_click_ says.
    if (IsFocused() && native_ == nullptr) {
      StartEditing();
      if (native_ != nullptr && PtInRect(&item_, event.ptMouse)) SelectAll();
    } else if (HWND hwnd = GetNativeWindowHandle()) {
      if (select_all_on_click_) {
        SelectAll();
      } else {
        // From the paint window's coordinates to the text area's: a click at x 14 on a control at
        // 10 with a padding of 4 arrives as 0.
        const int x = event.ptMouse.x - (item_.left + text_padding_.left);
        const int y = event.ptMouse.y - (item_.top + text_padding_.top);
        SendMessageW(hwnd, WM_LBUTTONDOWN, event.wParam, MAKELPARAM(x, y));
      }
    }
    return;
  }
  if (type == kEventMouseMove || type == kEventButtonUp || type == kEventContextMenu) return;
  if (type == kEventMouseEnter || type == kEventMouseLeave) {
    if (IsEnabled()) {
      if (type == kEventMouseEnter) {
        state_ |= kStateHot;
      } else {
        state_ &= ~static_cast<uint32_t>(kStateHot);
      }
      Invalidate();
    }
    return;
  }
  CLabelUI::DoEvent(event);
}

void CEditUI::PaintStatusImageGdi(HDC dc) {
  // Only the hot bit comes from events; these two are taken fresh from the control at each paint.
  // Disabled then wins over focused, and focused over hot.
  state_ = IsFocused() ? state_ | kStateFocused : state_ & ~static_cast<uint32_t>(kStateFocused);
  state_ = IsEnabled() ? state_ & ~static_cast<uint32_t>(kStateDisabled) : state_ | kStateDisabled;
  CUiString* image = nullptr;
  if (state_ & kStateDisabled) {
    image = &disabled_image_;
  } else if (state_ & kStateFocused) {
    image = &focused_image_;
  } else if (state_ & kStateHot) {
    image = &hot_image_;
  }
  if (image != nullptr && !image->IsEmpty()) {
    if (DrawImage(dc, *image, nullptr)) return;
    // An image that cannot be drawn is forgotten, so later paints go straight to the normal image.
    image->Empty();
  }
  if (!normal_image_.IsEmpty() && !DrawImage(dc, normal_image_, nullptr)) normal_image_.Empty();
}

CUiString CEditUI::ShownText() const {
  if (!password_) return text_;
  CUiString mask;
  // One mask character per step: "secret" gives six, for the painted text and for the
  // accessibility tree alike.
  for (const char16_t* p = text_.GetData(); *p != u'\0'; p = CharNextW(p)) mask += password_char_;
  return mask;
}

void CEditUI::PaintTextGdi(HDC dc) {
  // Must run before the text colours are read below.
  FillDefaultTextColors();
  RECT rect = TextRect();
  GdiPaintHost* host = GetGdiHost();
  if (text_.IsEmpty()) {
    if (hint_text_.IsEmpty()) return;
    // The hint has its own colour and font, and keeps them when the control is disabled.
    CGdiRenderer::DrawText(dc, host, rect, hint_text_.GetData(), hint_color_.GetColor(), hint_font_,
                           text_style_ | DT_SINGLELINE);
    return;
  }
  const CUiString shown = ShownText();
  const uint32_t argb = IsEnabled() ? text_color_.GetColor() : disabled_text_color_.GetColor();
  CGdiRenderer::DrawText(dc, host, rect, shown.GetData(), argb, font_, text_style_ | DT_SINGLELINE);
}

}  // namespace UiLib
