/*
 * Connects one rich edit control to the windowless text engine. Init fills the formats, loads a
 * library and makes the engine last, because the engine may ask this host for its settings while
 * it is being made. After that, changes flow in by one route: a setter stores the new value in a
 * member, then PropertyChange tells the engine, which reads the value back through the matching
 * TxGet call. In the other direction the engine's requests for scroll bars, caret, timers and
 * capture go to the control or its paint manager, and a missing manager is tolerated. The text
 * rectangle is shared state: painting, cursor tests and scroll ranges all measure against it.
 */
#include "ui/controls/rich_edit/txt_win_host.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <optional>
#include <utility>

#include "platform/system_function.h"
#include "ui/UiLib/Core/base/engine_log.h"
#include "ui/UiLib/Core/paint/paint_manager.h"
#include "ui/controls/rich_edit/rich_edit.h"
#include "ui/qvRender/gdi/gdi_host.h"

namespace UiLib {
namespace {

constexpr int kLogError = 4;
// The only style bits TxGetScrollBars reports; the rest of the window style is masked away.
constexpr DWORD kScrollBarStyles =
    WS_VSCROLL | WS_HSCROLL | ES_AUTOVSCROLL | ES_AUTOHSCROLL | ES_DISABLENOSCROLL;

using CreateTextServicesFn = HRESULT(WINAPI*)(IUnknown*, ITextHost*, IUnknown**);

// Drops alpha and reverses the byte order, as a COLORREF keeps red lowest: 0xFF112233 becomes
// 0x00332211.
COLORREF RgbOf(uint32_t argb) { return RGB((argb >> 16) & 0xFF, (argb >> 8) & 0xFF, argb & 0xFF); }

// A failed version query counts as an old system, so Init then goes straight to riched20.dll.
bool MajorVersionAboveFive() {
  OSVERSIONINFOW info{};
  info.dwOSVersionInfoSize = sizeof info;
  return GetVersionExW(&info) && info.dwMajorVersion > 5;
}

// Null when the manager, its GDI host or the font entry is missing. FillCharFormat turns that into
// a failure, so a control cannot get a host before it has a manager with fonts.
HFONT ControlFont(CRichEditUI* control) {
  CPaintManagerUI* manager = control->GetManager();
  GdiPaintHost* gdi = manager != nullptr ? manager->GetGdiHost() : nullptr;
  if (gdi == nullptr) return nullptr;
  const GdiFontInfo* info = gdi->GetFontInfoByRef(control->GetFont());
  return info != nullptr ? info->font : nullptr;
}

}  // namespace

// The reference count is still 0 here and becomes 1 in Init; the length limit set here lasts only
// until Init asks the control for its own.
CTxtWinHost::CTxtWinHost() : max_length_(32767), accelerator_pos_(-1) {
  new_version_ = MajorVersionAboveFive();
}

// services_ is null when Init failed, and then there is nothing to undo. Otherwise the engine is
// deactivated while it still has its reference, then released.
CTxtWinHost::~CTxtWinHost() {
  if (services_ != nullptr) {
    services_->OnTxInPlaceDeactivate();
    services_->Release();
  }
}

// Init sets the count to 1 before its first failure return, so the Release on failure takes it to
// 0 and deletes the host. Running out of memory also leaves *out untouched.
void CreateTextHost(CRichEditUI* control, const CREATESTRUCTW* create, CTxtWinHost** out) {
  auto* host = new (std::nothrow) CTxtWinHost();
  if (host == nullptr) return;
  if (!host->Init(control, create)) {
    host->Release();
    return;
  }
  *out = host;
}

// Each failure return leaves services_ null, which the destructor and PropertyChange rely on.
bool CTxtWinHost::Init(CRichEditUI* control, const CREATESTRUCTW* create) {
  control_ = control;
  // This is the reference that CreateTextHost hands to its caller.
  refs_ = 1;
  // Must come before the engine is made, since TxGetCharFormat and TxGetParaFormat lend out these
  // structures. The alignment chosen further down also needs the paragraph format filled first,
  // because filling clears it.
  if (FAILED(FillCharFormat()) || FAILED(FillParaFormat())) return false;
  style_ = ES_MULTILINE;
  rich_ = control->IsRich();
  max_length_ = control->GetEffectiveLimitText();
  if (create != nullptr) {
    // Replaces the default style entirely: the text is multiline only if the creation style says
    // so.
    style_ = static_cast<DWORD>(create->style);
    // Lines wrap only when nothing lets them run on sideways: ES_MULTILINE with WS_VSCROLL wraps,
    // and adding ES_AUTOHSCROLL stops it. Without creation parameters word_wrap_ stays false.
    if ((style_ & (ES_AUTOHSCROLL | WS_HSCROLL)) == 0) word_wrap_ = true;
    // Centre wins when both alignment bits are set; with neither, the left alignment from
    // FillParaFormat stays.
    if (style_ & ES_CENTER) {
      para_format_.wAlignment = PFA_CENTER;
    } else if (style_ & ES_RIGHT) {
      para_format_.wAlignment = PFA_RIGHT;
    }
  }
  in_place_ = true;

  HMODULE library = nullptr;
  // The newer library is tried first, and riched20.dll serves both older systems and those where
  // the first load fails.
  if (new_version_) library = LoadLibraryW(u"msftedit.dll");
  if (library == nullptr) library = LoadLibraryW(u"riched20.dll");
  // Without a rich edit library the control lives on without a host rather than ending the
  // whole program.
  if (library == nullptr) {
    EngineLog(kLogError, __FILE__, __LINE__, __func__, "richedit",
              "no rich edit library loads (error %lu); the control has no text",
              static_cast<unsigned long>(GetLastError()));
    return false;
  }
  auto create_services =
      pavoke::platform::ModuleFunction<CreateTextServicesFn>(library, "CreateTextServices");
  // The interface ids are data exports of the library; no import library carries them.
  auto* services_iid = pavoke::platform::ModuleFunction<const IID*>(library, "IID_ITextServices");
  auto* host_iid = pavoke::platform::ModuleFunction<const IID*>(library, "IID_ITextHost");
  // All three exports are required. The ITextHost2 id read further down is optional and simply
  // stays null when the library lacks it.
  if (create_services == nullptr || services_iid == nullptr || host_iid == nullptr) {
    EngineLog(kLogError, __FILE__, __LINE__, __func__, "richedit",
              "the rich edit library has no CreateTextServices; the control has no text");
    FreeLibrary(library);
    return false;
  }
  iid_text_services_ = services_iid;
  iid_text_host_ = host_iid;
  iid_text_host2_ = pavoke::platform::ModuleFunction<const IID*>(library, "IID_ITextHost2");

  // Wine's engine reads the back style only when it is made, and the control makes its host
  // transparent at once: the host is transparent from the start.
  transparent_ = true;
  IUnknown* unknown = nullptr;
  // The null first argument means the engine is not aggregated into another object. It comes back
  // as a plain IUnknown, which is released once the query has given services_ its own reference.
  HRESULT hr = create_services(nullptr, this, &unknown);
  if (SUCCEEDED(hr) && unknown != nullptr) {
    hr = unknown->QueryInterface(*iid_text_services_, reinterpret_cast<void**>(&services_));
    unknown->Release();
  }
  if (FAILED(hr) || services_ == nullptr) {
    services_ = nullptr;
    FreeLibrary(library);
    return false;
  }
  // A null name skips this step and the engine starts with no text.
  if (create != nullptr && create->lpszName != nullptr &&
      FAILED(services_->TxSetText(create->lpszName))) {
    // The engine goes before the library, because its Release runs code inside that library.
    // Clearing the pointer keeps the destructor from releasing it again.
    services_->Release();
    services_ = nullptr;
    FreeLibrary(library);
    return false;
  }
  // The library stays loaded on success: the engine's code and the interface ids held in the
  // static pointers live inside it.
  return true;
}

// Lets font heights be converted before the control has a paint DC.
int CTxtWinHost::PaintDpiY() const {
  CPaintManagerUI* manager = control_ != nullptr ? control_->GetManager() : nullptr;
  HDC dc = manager != nullptr ? manager->GetPaintDC() : nullptr;
  return dc != nullptr ? GetDeviceCaps(dc, LOGPIXELSY) : 96;
}

HWND CTxtWinHost::PaintWindow() const {
  CPaintManagerUI* manager = control_->GetManager();
  return manager != nullptr ? manager->GetPaintWindow() : nullptr;
}

// Fails without a usable font, and Init then fails with it.
HRESULT CTxtWinHost::FillCharFormat() {
  std::memset(&char_format_, 0, sizeof char_format_);
  char_format_.cbSize = sizeof char_format_;
  HFONT font = ControlFont(control_);
  LOGFONTW lf{};
  if (font == nullptr || GetObjectW(font, sizeof lf, &lf) == 0) return E_FAIL;
  char_format_.crTextColor = RgbOf(control_->GetTextColor().Resolve());
  // A font height of -16 at 96 pixels per inch gives -16 * -1440 / 96 = 240 twips, which is 12
  // points.
  char_format_.yHeight = TwipsFromFontHeight(lf.lfHeight, PaintDpiY());
  char_format_.yOffset = 0;
  // The mask names the fields that count: an effect listed here but not set below is explicitly
  // off, not left undecided.
  char_format_.dwMask = CFM_SIZE | CFM_COLOR | CFM_FACE | CFM_OFFSET | CFM_CHARSET | CFM_BOLD |
                        CFM_ITALIC | CFM_UNDERLINE;
  if (lf.lfWeight >= FW_BOLD) char_format_.dwEffects |= CFE_BOLD;
  if (lf.lfItalic) char_format_.dwEffects |= CFE_ITALIC;
  if (lf.lfUnderline) char_format_.dwEffects |= CFE_UNDERLINE;
  char_format_.bCharSet = lf.lfCharSet;
  char_format_.bPitchAndFamily = lf.lfPitchAndFamily;
  // Copies at most LF_FACESIZE - 1 characters and always terminates the name.
  lstrcpynW(char_format_.szFaceName, lf.lfFaceName, LF_FACESIZE);
  return S_OK;
}

HRESULT CTxtWinHost::FillParaFormat() {
  std::memset(&para_format_, 0, sizeof para_format_);
  para_format_.cbSize = sizeof para_format_;
  para_format_.dwMask = PFM_ALL;
  para_format_.wAlignment = PFA_LEFT;
  para_format_.cTabCount = 1;
  // One tab stop at 720 twips, half an inch.
  para_format_.rgxTabs[0] = 720;
  return S_OK;
}

// The mask says which properties are meant and the bits give their new values. Without an engine
// the change stays in the host's members only.
void CTxtWinHost::PropertyChange(DWORD mask, DWORD bits) {
  if (services_ != nullptr) services_->OnTxPropertyBitsChange(mask, bits);
}

// A null or unreadable font leaves the current format as it was and sends no notice. The text
// colour is kept in either case.
void CTxtWinHost::ApplyFont(HFONT font) {
  LOGFONTW lf{};
  if (font == nullptr || GetObjectW(font, sizeof lf, &lf) == 0) return;
  char_format_.yHeight = TwipsFromFontHeight(lf.lfHeight, PaintDpiY());
  // Cleared first, so that a change from a bold font to a regular one is not left bold.
  char_format_.dwEffects &= ~(CFE_BOLD | CFE_ITALIC | CFE_UNDERLINE);
  if (lf.lfWeight >= FW_MEDIUM) char_format_.dwEffects |= CFE_BOLD;
  if (lf.lfItalic) char_format_.dwEffects |= CFE_ITALIC;
  if (lf.lfUnderline) char_format_.dwEffects |= CFE_UNDERLINE;
  char_format_.bCharSet = lf.lfCharSet;
  char_format_.bPitchAndFamily = lf.lfPitchAndFamily;
  lstrcpynW(char_format_.szFaceName, lf.lfFaceName, LF_FACESIZE);
  // The notice carries no format; the engine fetches it again through TxGetCharFormat.
  PropertyChange(TXTBIT_CHARFORMATCHANGE, TXTBIT_CHARFORMATCHANGE);
}

void CTxtWinHost::ApplyTextColor(uint32_t argb) {
  char_format_.crTextColor = RgbOf(argb);
  PropertyChange(TXTBIT_CHARFORMATCHANGE, TXTBIT_CHARFORMATCHANGE);
}

void CTxtWinHost::ApplyLimitText(int32_t limit) {
  max_length_ =
      limit < 1 ? CRichEditUI::kMaxTextUnits : std::min(limit, CRichEditUI::kMaxTextUnits);
  // The engine learns the new number by asking TxGetMaxLength.
  PropertyChange(TXTBIT_MAXLENGTHCHANGE, TXTBIT_MAXLENGTHCHANGE);
}

void CTxtWinHost::ApplyRichFlag(bool rich) {
  rich_ = rich;
  // The mask always names the rich flag, so zero bits switch it off rather than meaning no change.
  PropertyChange(TXTBIT_RICHTEXT, rich ? TXTBIT_RICHTEXT : 0);
}

// Takes the rectangle in pixels and also keeps its size in hundredths of a millimetre for
// TxGetExtent, 2540 to the inch: 192 pixels at 96 per inch become 5080.
void CTxtWinHost::SetTextRect(const RECT& rect) {
  CPaintManagerUI* manager = control_->GetManager();
  HDC dc = manager != nullptr ? manager->GetPaintDC() : nullptr;
  const int dpi_x = dc != nullptr ? GetDeviceCaps(dc, LOGPIXELSX) : 96;
  const int dpi_y = dc != nullptr ? GetDeviceCaps(dc, LOGPIXELSY) : 96;
  extent_.cx = MulDiv(rect.right - rect.left, 2540, dpi_x);
  extent_.cy = MulDiv(rect.bottom - rect.top, 2540, dpi_y);
  // Wine's engine sends its range only when the text changes, measured against the page it
  // had then: the last range is measured again against the new rectangle.
  const bool wider = client_rect_.right - client_rect_.left != rect.right - rect.left;
  const bool taller = client_rect_.bottom - client_rect_.top != rect.bottom - rect.top;
  // Stored after both comparisons, which need the old rectangle, and before ApplyScrollRange,
  // which measures its page from the new one.
  client_rect_ = rect;
  if (taller) ApplyScrollRange(true);
  if (wider) ApplyScrollRange(false);
  PropertyChange(TXTBIT_VIEWINSETCHANGE, TXTBIT_VIEWINSETCHANGE);
}

// Needs an engine. The flag is raised before the call, so that it already holds if the engine
// calls back, and is taken down again on failure.
HRESULT CTxtWinHost::ActivateInPlace() {
  in_place_ = true;
  const HRESULT hr = services_->OnTxInPlaceActivate(nullptr);
  if (FAILED(hr)) in_place_ = false;
  return hr;
}

void CTxtWinHost::MakeTransparent() {
  transparent_ = true;
  PropertyChange(TXTBIT_BACKSTYLECHANGE, 0);
}

// The right and bottom edges count as outside: with a right edge of 100, x = 99 is inside and x =
// 100 is not.
bool CTxtWinHost::HandleSetCursor(POINT point) {
  if (!PtInRect(&client_rect_, point)) return false;
  CPaintManagerUI* manager = control_->GetManager();
  // An engine active in place knows its rectangle and gets null; only an inactive one is passed
  // the rectangle.
  services_->OnTxSetCursor(DVASPECT_CONTENT, -1, nullptr, nullptr,
                           manager != nullptr ? manager->GetPaintDC() : nullptr, nullptr,
                           in_place_ ? nullptr : &client_rect_, point.x, point.y);
  return true;
}

void CTxtWinHost::SetCaretClip(const RECT& rect) {
  caret_clip_ = rect;
  // The system caret is shared by the thread's windows, so a control without focus only remembers
  // the clip and must not make a caret.
  if (control_->IsEditFocused()) UpdateCaretRect(true);
}

// caret_ keeps the full caret the engine asked for and visible_caret_ the part inside the clip. A
// caret 20 high at y = 90 under a clip ending at 100 is shown 10 high. An unchanged result returns
// early, leaving the system caret alone.
void CTxtWinHost::UpdateCaretRect(bool create) {
  CUiRect visible = caret_;
  visible.Intersect(caret_clip_);
  if (visible.IsEqual(visible_caret_)) return;
  visible_caret_ = visible;
  if (create) {
    CreateCaret(PaintWindow(), nullptr, visible.GetWidth(), visible.GetHeight());
  }
}

// A refused id sets *out to null, as COM requires, and takes no reference. ITextHost2 is among the
// refused ones.
HRESULT STDMETHODCALLTYPE CTxtWinHost::QueryInterface(REFIID iid, void** out) {
  if (out == nullptr) return E_POINTER;
  if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, kIidTextHost) ||
      (iid_text_host_ != nullptr && IsEqualIID(iid, *iid_text_host_))) {
    *out = static_cast<ITextHost*>(this);
    AddRef();
    return S_OK;
  }
  *out = nullptr;
  return E_NOINTERFACE;
}

ULONG STDMETHODCALLTYPE CTxtWinHost::AddRef() { return ++refs_; }

ULONG STDMETHODCALLTYPE CTxtWinHost::Release() {
  // The count is copied out because no member may be read after the delete.
  const ULONG left = --refs_;
  if (left == 0) delete this;
  return left;
}

HDC __thiscall CTxtWinHost::TxGetDC() {
  CPaintManagerUI* manager = control_->GetManager();
  return manager != nullptr ? manager->GetPaintDC() : nullptr;
}

// TxGetDC lends the manager's own paint DC, so there is nothing to give back and success is
// reported.
INT __thiscall CTxtWinHost::TxReleaseDC(HDC) { return 1; }

BOOL __thiscall CTxtWinHost::TxShowScrollBar(INT bar, BOOL show) {
  CScrollBarBase* vertical = control_->GetVerticalScrollBar();
  CScrollBarBase* horizontal = control_->GetHorizontalScrollBar();
  const bool visible = show == 1;
  if ((bar == SB_VERT || bar == SB_BOTH) && vertical != nullptr) vertical->SetVisible(visible);
  if ((bar == SB_HORZ || bar == SB_BOTH) && horizontal != nullptr) {
    horizontal->SetVisible(visible);
  }
  return TRUE;
}

BOOL __thiscall CTxtWinHost::TxEnableScrollBar(INT bars, INT arrows) {
  const bool show = arrows != ESB_DISABLE_BOTH;
  if (bars == SB_VERT) {
    // The bar is switched on first and looked up afterwards, since it may not exist before this
    // call. The other argument repeats whether the horizontal bar exists, so that one stays as it
    // is.
    control_->EnableScrollBar(true, control_->GetHorizontalScrollBar() != nullptr);
    if (CScrollBarBase* bar = control_->GetVerticalScrollBar()) bar->SetVisible(show);
  } else if (bars == SB_HORZ) {
    control_->EnableScrollBar(control_->GetVerticalScrollBar() != nullptr, true);
    if (CScrollBarBase* bar = control_->GetHorizontalScrollBar()) bar->SetVisible(show);
  } else if (bars == SB_BOTH) {
    control_->EnableScrollBar(true, true);
    if (CScrollBarBase* bar = control_->GetVerticalScrollBar()) bar->SetVisible(show);
    if (CScrollBarBase* bar = control_->GetHorizontalScrollBar()) bar->SetVisible(show);
  }
  return TRUE;
}

// The range is kept even when the control has no such bar, so that SetTextRect can apply it again
// after a resize. Other bar codes are ignored.
BOOL __thiscall CTxtWinHost::TxSetScrollRange(INT bar, LONG min, INT max, BOOL) {
  if (bar == SB_VERT) {
    v_range_ = {min, max};
    ApplyScrollRange(true);
  } else if (bar == SB_HORZ) {
    h_range_ = {min, max};
    ApplyScrollRange(false);
  }
  return TRUE;
}

void CTxtWinHost::ApplyScrollRange(bool vertical) {
  CScrollBarBase* target =
      vertical ? control_->GetVerticalScrollBar() : control_->GetHorizontalScrollBar();
  const std::optional<std::pair<LONG, INT>>& range = vertical ? v_range_ : h_range_;
  // Until the engine has sent a range, the bar's visibility is left alone.
  if (target == nullptr || !range) return;
  const int page =
      vertical ? client_rect_.bottom - client_rect_.top : client_rect_.right - client_rect_.left;
  // The scrollable distance is the text length less one page: a range of 0 to 500 over a page of
  // 300 scrolls by 200, while a page of 500 leaves 0 and hides the bar.
  const long excess = (static_cast<long>(range->second) - range->first) - page;
  if (excess > 0) {
    target->SetVisible(true);
    target->SetScrollRange(static_cast<int>(excess));
  } else {
    target->SetVisible(false);
  }
}

BOOL __thiscall CTxtWinHost::TxSetScrollPos(INT bar, INT pos, BOOL) {
  CScrollBarBase* target = bar == SB_VERT   ? control_->GetVerticalScrollBar()
                           : bar == SB_HORZ ? control_->GetHorizontalScrollBar()
                                            : nullptr;
  if (target != nullptr) target->SetScrollPos(pos);
  return TRUE;
}

void __thiscall CTxtWinHost::TxInvalidateRect(LPCRECT rect, BOOL) {
  CPaintManagerUI* manager = control_->GetManager();
  // A null rectangle means the whole text area, not the whole window.
  if (manager != nullptr) manager->Invalidate(rect != nullptr ? *rect : client_rect_);
}

void __thiscall CTxtWinHost::TxViewChange(BOOL) {
  // The control decides through its return value whether the change needs a repaint.
  if (control_->OnTextViewChange()) control_->Invalidate();
}

BOOL __thiscall CTxtWinHost::TxCreateCaret(HBITMAP bitmap, INT width, INT height) {
  // A custom caret is drawn by the control, so no system caret is made for it.
  if (control_->IsCustomPaintCaret()) return control_->SetCustomCaretSize(width, height);
  caret_.SetWidth(width);
  caret_.SetHeight(height);
  // Passes false because the caret is made just below, with the engine's bitmap; this call only
  // brings visible_caret_ up to date for its size.
  UpdateCaretRect(false);
  return CreateCaret(PaintWindow(), bitmap, visible_caret_.GetWidth(), visible_caret_.GetHeight());
}

BOOL __thiscall CTxtWinHost::TxShowCaret(BOOL show) {
  // Wine's engine hides the caret for a selection without moving it first, so the custom
  // caret follows these calls too.
  if (control_->IsCustomPaintCaret()) {
    control_->ShowEditCaret(show != FALSE);
    return TRUE;
  }
  return show ? ShowCaret(PaintWindow()) : HideCaret(PaintWindow());
}

BOOL __thiscall CTxtWinHost::TxSetCaretPos(INT x, INT y) {
  if (control_->IsCustomPaintCaret()) return control_->SetCustomCaretPos(x, y);
  caret_.MoveToXY(x, y);
  // Clipping comes before SetCaretPos, which places the visible part: a caret cut at its top edge
  // starts at the clip, not at y.
  UpdateCaretRect(true);
  control_->Invalidate();
  return SetCaretPos(visible_caret_.left, visible_caret_.top);
}

BOOL __thiscall CTxtWinHost::TxSetTimer(UINT id, UINT timeout) {
  CPaintManagerUI* manager = control_->GetManager();
  // Without a manager no timer can run, and the engine is told so by FALSE.
  return manager != nullptr && manager->SetTimer(control_, id, timeout);
}

void __thiscall CTxtWinHost::TxKillTimer(UINT id) {
  if (CPaintManagerUI* manager = control_->GetManager()) manager->KillTimer(control_, id);
}

// No pixels are shifted here; scrolled text appears when the area is painted again.
void __thiscall CTxtWinHost::TxScrollWindowEx(INT, INT, LPCRECT, LPCRECT, HRGN, LPRECT, UINT) {}

void __thiscall CTxtWinHost::TxSetCapture(BOOL capture) {
  // Through the manager, so that it knows the window's capture is taken.
  if (CPaintManagerUI* manager = control_->GetManager()) {
    if (capture) {
      manager->SetCapture();
    } else {
      manager->ReleaseCapture();
    }
  }
  // Records the engine's last request even when there was no manager to pass it to; HasCapture
  // reports this value.
  captured_ = capture != FALSE;
}

void __thiscall CTxtWinHost::TxSetFocus() { control_->SetFocus(); }

void __thiscall CTxtWinHost::TxSetCursor(HCURSOR cursor, BOOL) { SetCursor(cursor); }

BOOL __thiscall CTxtWinHost::TxScreenToClient(LPPOINT point) {
  return ScreenToClient(PaintWindow(), point);
}

BOOL __thiscall CTxtWinHost::TxClientToScreen(LPPOINT point) {
  return ClientToScreen(PaintWindow(), point);
}

HRESULT __thiscall CTxtWinHost::TxActivate(LONG*) { return S_OK; }

HRESULT __thiscall CTxtWinHost::TxDeactivate(LONG) { return S_OK; }

HRESULT __thiscall CTxtWinHost::TxGetClientRect(LPRECT rect) {
  *rect = client_rect_;
  return S_OK;
}

HRESULT __thiscall CTxtWinHost::TxGetViewInset(LPRECT rect) {
  *rect = RECT{0, 0, 0, 0};
  return S_OK;
}

// Lends a pointer to the host's own member, so it is valid only while the host lives. The cast
// works because the larger structure starts with the fields of the smaller one and cbSize tells
// the engine which it has.
HRESULT __thiscall CTxtWinHost::TxGetCharFormat(const CHARFORMATW** format) {
  *format = reinterpret_cast<const CHARFORMATW*>(&char_format_);
  return S_OK;
}

HRESULT __thiscall CTxtWinHost::TxGetParaFormat(const PARAFORMAT** format) {
  *format = reinterpret_cast<const PARAFORMAT*>(&para_format_);
  return S_OK;
}

COLORREF __thiscall CTxtWinHost::TxGetSysColor(int index) { return GetSysColor(index); }

HRESULT __thiscall CTxtWinHost::TxGetBackStyle(TXTBACKSTYLE* style) {
  *style = transparent_ ? TXTBACK_TRANSPARENT : TXTBACK_OPAQUE;
  return S_OK;
}

HRESULT __thiscall CTxtWinHost::TxGetMaxLength(DWORD* length) {
  *length = static_cast<DWORD>(max_length_);
  return S_OK;
}

HRESULT __thiscall CTxtWinHost::TxGetScrollBars(DWORD* bars) {
  *bars = style_ & kScrollBarStyles;
  return S_OK;
}

HRESULT __thiscall CTxtWinHost::TxGetPasswordChar(WCHAR* ch) {
  *ch = password_char_;
  return S_OK;
}

HRESULT __thiscall CTxtWinHost::TxGetAcceleratorPos(LONG* pos) {
  *pos = accelerator_pos_;
  return S_OK;
}

// Zero until the first SetTextRect.
HRESULT __thiscall CTxtWinHost::TxGetExtent(LPSIZEL extent) {
  *extent = extent_;
  return S_OK;
}

// Format changes made inside the engine are accepted but not copied back; the host's format
// changes only through its own setters.
HRESULT __thiscall CTxtWinHost::OnTxCharFormatChange(const CHARFORMATW*) { return S_OK; }

HRESULT __thiscall CTxtWinHost::OnTxParaFormatChange(const PARAFORMAT*) { return S_OK; }

HRESULT __thiscall CTxtWinHost::TxGetPropertyBits(DWORD mask, DWORD* bits) {
  DWORD value = 0;
  if (rich_) value |= TXTBIT_RICHTEXT;
  if (style_ & ES_MULTILINE) value |= TXTBIT_MULTILINE;
  if (style_ & ES_READONLY) value |= TXTBIT_READONLY;
  if (style_ & ES_PASSWORD) value |= TXTBIT_USEPASSWORD;
  // This style bit is the reverse of the property: the selection hides on losing focus unless the
  // style forbids it.
  if (!(style_ & ES_NOHIDESEL)) value |= TXTBIT_HIDESELECTION;
  if (word_wrap_) value |= TXTBIT_WORDWRAP;
  *bits = value & mask;
  return S_OK;
}

HRESULT __thiscall CTxtWinHost::TxNotify(DWORD code, void* data) {
  if (code == EN_REQUESTRESIZE && data != nullptr) {
    const auto* request = static_cast<const REQRESIZE*>(data);
    RECT rect = client_rect_;
    // The requested right and bottom are used as width and height from the current corner: a left
    // edge of 10 and a request of 200 give a right edge of 210.
    rect.right = rect.left + request->rc.right;
    rect.bottom = rect.top + request->rc.bottom;
    SetTextRect(rect);
  }
  // Runs after the resize, so the control finds the new rectangle in place. Other notifications go
  // straight through, including those with null data.
  control_->OnTextNotify(code, data);
  return S_OK;
}

// The engine gets no input method context from this host, so the matching release has nothing to
// do.
HIMC __thiscall CTxtWinHost::TxImmGetContext() { return nullptr; }

void __thiscall CTxtWinHost::TxImmReleaseContext(HIMC) {}

HRESULT __thiscall CTxtWinHost::TxGetSelectionBarWidth(LONG* width) {
  *width = 0;
  return S_OK;
}

}  // namespace UiLib
