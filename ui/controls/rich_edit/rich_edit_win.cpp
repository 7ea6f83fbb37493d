/*
 * Sets up the text host that runs the Windows Text Services for this control, and keeps the two in
 * step. Attributes gather styles and fields first; DoInit then creates the host from them, and
 * later setters store their value before passing it to the host if there is one. Messages go
 * through SendTextMessage, which takes out the Return key and hands the rest to EnterText, while
 * Forward goes straight to the services and drops the cached natural size when the message may
 * change the layout. Edits come back through OnTextNotify, which tells listeners and asks for a
 * new layout.
 */
#include "ui/controls/rich_edit/rich_edit.h"

#include <algorithm>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "ui/UiLib/Core/ax/ax_node_data.h"
#include "ui/UiLib/Core/base/attribute_text_win.h"
#include "ui/UiLib/Core/base/dpi.h"
#include "ui/UiLib/Core/paint/paint_manager.h"
#include "ui/controls/rich_edit/txt_win_host.h"
#include "ui/qvRender/gdi/gdi_host.h"

namespace UiLib {
namespace {

using attribute_text::Contains;
using attribute_text::Is;
using attribute_text::IsTrue;
using attribute_text::ParseColor;

constexpr DWORD kEsNumber = 0x2000;
constexpr uint32_t kTabStopAndSetCursor = 3;
// Newer than Wine's richedit.h.
constexpr UINT kEmSetEditStyleEx = WM_USER + 275;
constexpr WPARAM kNoTableNoMath = 0x44;  // SES_EX_NOTABLE | SES_EX_NOMATH
constexpr WORD kUnicodeBidi = 0x0080;    // BOM_UNICODEBIDI, BOE_UNICODEBIDI
constexpr DWORD kGetTextFlags = 4;       // GT_RAWTEXT with EM_GETTEXTEX, GTL_CLOSE with the length
constexpr UINT kUtf16CodePage = 1200;
constexpr DWORD kNaturalSizeIncludeLastLine = 0x40000000;  // TXTNS_INCLUDELASTLINE
constexpr int kAxEventTextNotify = 29;

// Reads leading spaces, one sign and digits, and stops at the first other character: "12px" gives
// 12, and text without digits gives 0. Values out of range are held at the ends of int32_t.
int32_t ParseInteger(const char16_t* text) {
  const char16_t* p = text;
  while (*p == u' ') ++p;
  const bool negative = *p == u'-';
  if (*p == u'-' || *p == u'+') ++p;
  int64_t value = 0;
  while (*p >= u'0' && *p <= u'9' && value < 0x80000000LL) value = value * 10 + (*p++ - u'0');
  // The loop stops once the value reaches 2^31, so int64_t cannot overflow. "3000000000" becomes
  // 2147483647 and "-3000000000" becomes -2147483648.
  if (value > 0x7FFFFFFF) value = negative ? 0x80000000LL : 0x7FFFFFFF;
  return static_cast<int32_t>(negative ? -value : value);
}

// Left, top, right, bottom; X for the first and third, Y for the others.
RECT ParsePadding(const char16_t* text) {
  // Sides that the text does not name stay 0: "4,2" sets only the left and the top.
  int32_t values[4] = {0, 0, 0, 0};
  const char16_t* p = text;
  for (int i = 0; i < 4 && *p != 0; ++i) {
    const char16_t* end = p;
    values[i] =
        (i % 2 == 0) ? ParseScaledValueX(p, &end, kUnitDp) : ParseScaledValueY(p, &end, kUnitDp);
    p = end;
    while (*p == u' ') ++p;
    if (*p != u',') break;
    ++p;
  }
  return RECT{values[0], values[1], values[2], values[3]};
}

// Null when the manager, its GDI host or the font entry is missing, so a caller must be ready to
// pass on a null font.
HFONT ManagerFont(CPaintManagerUI* manager, const ThemeFontValue& font) {
  GdiPaintHost* gdi = manager != nullptr ? manager->GetGdiHost() : nullptr;
  if (gdi == nullptr) return nullptr;
  const GdiFontInfo* info = gdi->GetFontInfoByRef(font);
  return info != nullptr ? info->font : nullptr;
}

}  // namespace

HRESULT STDMETHODCALLTYPE CRichEditUI::IRichEditOleExCallback::QueryInterface(REFIID iid,
                                                                              void** out) {
  if (out == nullptr) return E_POINTER;
  if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IRichEditOleCallback)) {
    *out = static_cast<IRichEditOleCallback*>(this);
    // Each pointer handed out holds a reference of its own, which the receiver gives back with
    // Release.
    AddRef();
    return S_OK;
  }
  *out = nullptr;
  return E_NOINTERFACE;
}

ULONG STDMETHODCALLTYPE CRichEditUI::IRichEditOleExCallback::AddRef() { return ++refs_; }

ULONG STDMETHODCALLTYPE CRichEditUI::IRichEditOleExCallback::Release() {
  // The count is kept in a local, because refs_ can no longer be read once the object has deleted
  // itself.
  const int32_t left = --refs_;
  if (left == 0) delete this;
  return static_cast<ULONG>(left);
}

HRESULT STDMETHODCALLTYPE CRichEditUI::IRichEditOleExCallback::GetNewStorage(LPSTORAGE* storage) {
  ++storage_requests_;
  // Success without a storage would leave the engine inserting an object into nothing.
  if (storage != nullptr) *storage = nullptr;
  return E_NOTIMPL;
}

CRichEditUI::CRichEditUI() = default;

CRichEditUI::~CRichEditUI() {
  if (host_ == nullptr) return;
  // The filter goes before the host is released, so the manager does not call into a control that
  // is being destroyed. DoInit adds it only after the host exists, so without a host there is
  // nothing to undo.
  if (manager_ != nullptr) manager_->RemoveMessageFilter(this);
  host_->Release();
}

void* CRichEditUI::GetInterface(const char16_t* name) {
  if (Is(name, u"RichEdit")) return this;
  // The result travels as void*, so it must already point to the ITextInputUI base. A plain this
  // could have another address, and the caller's cast would not correct it.
  if (Is(name, u"TextInput")) return static_cast<ITextInputUI*>(this);
  return CContainerUI::GetInterface(name);
}

bool CRichEditUI::AcceptsImeInput() const {
  return !read_only_ && (host_style_ & ES_PASSWORD) == 0;
}

uint32_t CRichEditUI::GetControlFlags() const {
  return IsEnabled() ? kTabStopAndSetCursor : CControlUI::GetControlFlags();
}

// Fills the accessibility node from the live text: value, selection, caret and the start of each
// line.
void CRichEditUI::GetAxNodeData(AxNodeData* node) {
  CContainerUI::GetAxNodeData(node);
  if (node == nullptr) return;
  node->role = kAxRoleTextField;
  if (!read_only_) node->AddState(kAxStateEditable);
  node->AddTextFieldFlag();
  const CUiString text = GetText();
  if (!text.IsEmpty()) node->SetValue(text);
  if (host_style_ & ES_MULTILINE) node->AddState(kAxStateMultiLine);
  // Starts at -1 because GetSel leaves the range alone when there is no host; the tests below then
  // add no selection or caret.
  CHARRANGE range{-1, -1};
  GetSel(&range);
  if (range.cpMin >= 0) {
    node->AddIntAttribute(kAxIntSelectionStart, range.cpMin);
    // The caret is reported at the start of the selection, not at its end.
    node->AddIntAttribute(kAxIntCaret, range.cpMin);
  }
  if (range.cpMax >= 0) node->AddIntAttribute(kAxIntSelectionEnd, range.cpMax);
  std::vector<int32_t> starts;
  const int32_t lines = GetLineCount();
  for (int32_t line = 0; line < lines; ++line) {
    const int32_t start = LineIndex(line);
    // EM_LINEINDEX answers -1 for a line that does not exist, and the list ends there.
    if (start < 0) break;
    starts.push_back(start);
  }
  if (!starts.empty()) node->AddIntListAttribute(kAxListLineStarts, std::move(starts));
}

void CRichEditUI::SetFocus() {
  if (manager_ == nullptr) return;
  manager_->SetFocus(this, true);
}

// Cuts the rectangle down to the inner area of each container up to the root, so the caret is not
// drawn outside a parent. A right edge of 200 in a container that ends at 150 with a right inset
// of 10 becomes 140.
RECT CRichEditUI::GetCaretClipRect(RECT rect) const {
  CUiRect clip = rect;
  for (CControlUI* parent = GetParent(); parent != nullptr; parent = parent->GetParent()) {
    auto* container = static_cast<CContainerUI*>(parent->GetInterface(u"Container"));
    if (container == nullptr) continue;
    RECT inner = container->GetPos();
    const RECT inset = container->GetInset();
    inner.left += inset.left;
    inner.top += inset.top;
    inner.right -= inset.right;
    inner.bottom -= inset.bottom;
    clip.Intersect(inner);
  }
  return clip;
}

// Places the text, the bars and the children. The order matters: setting the text rectangle can
// change whether the vertical bar shows, so its visibility is read before that step and again
// after it.
void CRichEditUI::SetPos(RECT rect) {
  CControlUI::SetPos(rect);
  // Read back because the base class may settle on another rectangle than the one passed in.
  rect = GetPos();
  if (host_ != nullptr) host_->SetCaretClip(GetCaretClipRect(rect));
  // Insets come off first, then the bars, then the text padding. Across a width of 0 to 200 with
  // insets of 2, a bar of 10 and padding of 5, r spans 2 to 188, the text 7 to 183 and the bar 188
  // to 198.
  RECT r{rect.left + inset_.left, rect.top + inset_.top, rect.right - inset_.right,
         rect.bottom - inset_.bottom};
  const bool v_visible = v_bar_ != nullptr && v_bar_->IsSelfVisible();
  if (v_visible) r.right -= v_bar_->GetFixedWidth();
  if (h_bar_ != nullptr && h_bar_->IsSelfVisible()) r.bottom -= h_bar_->GetFixedHeight();
  if (host_ != nullptr) {
    host_->SetTextRect({r.left + text_padding_.left, r.top + text_padding_.top,
                        r.right - text_padding_.right, r.bottom - text_padding_.bottom});
    // True when the bar went away while the text rectangle was being set, or when an earlier pass
    // forced it to show. The text is then measured to decide whether the bar is needed.
    if (v_visible && (!v_bar_->IsSelfVisible() || scroll_bar_forced_)) {
      RECT text{};
      host_->GetTextRect(&text);
      // The bar's width is added back, so the question is whether the text would fit without the
      // bar.
      LONG width = v_bar_->GetFixedWidth() + (text.right - text.left);
      const LONG height = NaturalHeight(kNaturalSizeIncludeLastLine, &width);
      if (height > text.bottom - text.top) {
        v_bar_->SetVisible(true);
        v_bar_->SetScrollPos(0);
        // While this is set, DoPaint measures the text and asks for a new layout once it fits
        // again.
        scroll_bar_forced_ = true;
      } else if (scroll_bar_forced_) {
        v_bar_->SetVisible(false);
        scroll_bar_forced_ = false;
      }
    }
  }
  if (v_bar_ != nullptr && v_bar_->IsSelfVisible()) {
    v_bar_->SetPos({r.right, r.top, r.right + v_bar_->GetFixedWidth(), r.bottom});
  }
  if (h_bar_ != nullptr && h_bar_->IsSelfVisible()) {
    h_bar_->SetPos({r.left, r.bottom, r.right, r.bottom + h_bar_->GetFixedHeight()});
  }
  LayoutChildren(r);
}

// Visible children that do not float each get the whole rectangle, so several of them lie on top
// of one another. The text padding does not apply to them.
void CRichEditUI::LayoutChildren(RECT rect) {
  for (int i = 0; i < GetCount(); ++i) {
    CControlUI* child = GetItemAt(i);
    if (!child->IsVisible()) continue;
    if (child->IsFloat()) {
      SetFloatPos(i);
    } else {
      child->SetPos(rect);
    }
  }
}

// Measures the text only when the width or the height wraps its content; otherwise the container's
// estimate holds.
SIZE CRichEditUI::EstimateSize(SIZE available) {
  const bool wrap_height = GetHeightMode() == kSizeWrapContent;
  if (host_ == nullptr || (!wrap_height && GetWidthMode() != kSizeWrapContent)) {
    return CContainerUI::EstimateSize(available);
  }
  const int bar_width = v_bar_ != nullptr && v_bar_->IsSelfVisible() ? v_bar_->GetFixedWidth() : 0;
  // The text rectangle leaves out the padding too: without it the text would not fit the
  // height asked for, and each paint would ask for the layout again.
  const LONG padding_x = text_padding_.left + text_padding_.right;
  // NaturalHeight takes the width on offer and writes back the width the text needs. With 300
  // available, a bar of 10 and padding of 5 on each side it is asked for 280; if 120 comes back,
  // the result is 140 wide.
  LONG width = available.cx - bar_width - padding_x;
  const LONG height = NaturalHeight(TXTNS_FITTOCONTENT, &width);
  SIZE size{width + bar_width + padding_x, GetFixedHeight()};
  if (wrap_height) {
    const LONG wanted =
        inset_.top + inset_.bottom + text_padding_.top + text_padding_.bottom + height;
    // Text taller than the space on offer gets just that space.
    size.cy = wanted < available.cy ? wanted : available.cy;
  }
  return size;
}

// Creates the host from the gathered styles and text, then prepares the engine before the control
// starts to receive window messages.
void CRichEditUI::DoInit() {
  CREATESTRUCTW create{};
  create.style = static_cast<LONG>(host_style_);
  // Text set before the host existed is held by the base class. It passes the same cut as later
  // text.
  const TextEntryCut initial = CutEntry("set", CControlUI::GetText().GetData(), true);
  // The pointer leads into initial, which must stay alive until CreateTextHost returns.
  create.lpszName = initial.kept.c_str();
  CreateTextHost(this, &create, &host_);
  if (host_ != nullptr) {
    host_->MakeTransparent();
    LRESULT result = 0;
    ITextServices* services = host_->GetTextServices();
    // All language options are cleared first; further down only IMF_AUTOFONT is added to what the
    // engine then reports.
    services->TxSendMessage(EM_SETLANGOPTIONS, 0, 0, &result);
    BIDIOPTIONS bidi{};
    bidi.cbSize = sizeof bidi;
    bidi.wMask = kUnicodeBidi;
    bidi.wEffects = kUnicodeBidi;
    services->TxSendMessage(EM_SETBIDIOPTIONS, 0, reinterpret_cast<LPARAM>(&bidi), &result);
    services->TxSendMessage(kEmSetEditStyleEx, kNoTableNoMath, kNoTableNoMath, &result);
    services->TxSendMessage(EM_EXLIMITTEXT, 0, GetEffectiveLimitText(), &result);
    host_->ActivateInPlace();
    if (manager_ != nullptr) manager_->AddMessageFilter(this);
    LRESULT options = 0;
    services->TxSendMessage(EM_GETLANGOPTIONS, 0, 0, &options);
    services->TxSendMessage(EM_SETLANGOPTIONS, 0, options | IMF_AUTOFONT, &result);
    // Sent directly and not through SendTextChanged, so asynctextchange has no effect on this
    // first notice.
    if (manager_ != nullptr) manager_->SendNotify(this, u"textchanged", 0, 0, false);
  }
  // Wine's engine sends EN_UPDATE only when it draws, not after each edit as the platform
  // does for a windowless host; its EN_CHANGE comes after each edit when asked for.
  SetEventMask(ENM_SELCHANGE | ENM_CHANGE);
}

// Many branches only gather bits in host_style_, which DoInit hands to the new host, so they
// belong before it. Several of them act on true alone: a later false does not take the style back.
void CRichEditUI::SetAttribute(const char16_t* name, const char16_t* value) {
  if (Is(name, u"alwaysacceptreturn")) {
    SetAlwaysAcceptReturn(IsTrue(value));
  } else if (Is(name, u"vscrollbar")) {
    // Set in two places: the style tells the text host, and the container's own attribute handles
    // the bar control.
    if (IsTrue(value)) host_style_ |= WS_VSCROLL | ES_DISABLENOSCROLL;
    CContainerUI::SetAttribute(name, value);
  } else if (Is(name, u"autovscroll")) {
    if (IsTrue(value)) host_style_ |= ES_AUTOVSCROLL;
  } else if (Is(name, u"hscrollbar")) {
    if (IsTrue(value)) host_style_ |= WS_HSCROLL | ES_DISABLENOSCROLL;
    CContainerUI::SetAttribute(name, value);
  } else if (Is(name, u"autohscroll")) {
    if (IsTrue(value)) host_style_ |= ES_AUTOHSCROLL;
  } else if (Is(name, u"wanttab")) {
    SetWantTab(IsTrue(value));
  } else if (Is(name, u"wantreturn")) {
    SetWantReturn(IsTrue(value));
  } else if (Is(name, u"wantctrlreturn")) {
    SetWantCtrlReturn(IsTrue(value));
  } else if (Is(name, u"rich")) {
    SetRich(IsTrue(value));
  } else if (Is(name, u"multiline")) {
    // Unlike the other switches, every value but "false" turns this one on.
    if (Is(value, u"false")) {
      host_style_ &= ~static_cast<DWORD>(ES_MULTILINE);
    } else {
      host_style_ |= ES_MULTILINE;
    }
  } else if (Is(name, u"readonly")) {
    if (IsTrue(value)) {
      // The style is for the host, while read_only_ is what the control's own checks read.
      host_style_ |= ES_READONLY;
      read_only_ = true;
    }
  } else if (Is(name, u"numberonly")) {
    if (IsTrue(value)) host_style_ |= kEsNumber;
  } else if (Is(name, u"password")) {
    if (IsTrue(value)) host_style_ |= ES_PASSWORD;
  } else if (Is(name, u"align")) {
    if (Contains(value, u"left")) host_style_ &= ~static_cast<DWORD>(ES_CENTER | ES_RIGHT);
    // Centre and right exclude each other, so setting one clears the other. A value that names
    // both ends up right, as that test comes last.
    if (Contains(value, u"center")) {
      host_style_ = (host_style_ | ES_CENTER) & ~static_cast<DWORD>(ES_RIGHT);
    }
    if (Contains(value, u"right")) {
      host_style_ = (host_style_ | ES_RIGHT) & ~static_cast<DWORD>(ES_CENTER);
    }
  } else if (Is(name, u"font")) {
    ThemeFontValue font;
    font.Parse(value);
    SetFont(font);
  } else if (Is(name, u"textcolor")) {
    SetTextColor(ParseColor(value));
  } else if (Is(name, u"custompaintcaret")) {
    SetCustomPaintCaret(IsTrue(value));
  } else if (Is(name, u"custompaintcaretcolor")) {
    SetCaretColor(ParseColor(value));
  } else if (Is(name, u"limittext")) {
    // Text without digits gives 0, which GetEffectiveLimitText takes as no limit of the control's
    // own.
    SetLimitText(ParseInteger(value));
  } else if (Is(name, u"hinttext")) {
    SetHintText(ResolveStringRef(value).GetData());
  } else if (Is(name, u"hinttextcolor")) {
    SetHintTextColor(ParseColor(value));
  } else if (Is(name, u"hintdisplaymode")) {
    // Any other value leaves the mode as it was.
    if (Is(value, u"inactive")) SetHintDisplayMode(0);
    if (Is(value, u"inputempty")) SetHintDisplayMode(1);
  } else if (Is(name, u"textpadding")) {
    SetTextPadding(ParsePadding(value));
  } else if (Is(name, u"asynctextchange")) {
    async_text_change_ = IsTrue(value);
  } else {
    CContainerUI::SetAttribute(name, value);
  }
}

void CRichEditUI::SetRich(bool rich) {
  rich_ = rich;
  // The cached natural size was measured in the old mode and must not be used again.
  ForgetLayout();
  if (host_ != nullptr) host_->ApplyRichFlag(rich);
}

void CRichEditUI::SetFont(const ThemeFontValue& font) {
  font_ = font;
  ForgetLayout();
  if (host_ != nullptr) host_->ApplyFont(ManagerFont(manager_, font_));
}

// A theme colour is compared again in PaintText, so a theme that changes after this call shows at
// the next paint. The layout is kept, because colour does not change the text's size.
void CRichEditUI::SetTextColor(const ThemeColorValue& color) {
  text_color_ = color;
  if (host_ != nullptr) host_->ApplyTextColor(text_color_.Resolve());
}

// A limit of 50 stays 50, while 0 or a negative one stands for kMaxTextUnits, which also caps
// larger values.
int32_t CRichEditUI::GetEffectiveLimitText() const {
  return limit_text_ < 1 ? kMaxTextUnits : std::min(limit_text_, kMaxTextUnits);
}

void CRichEditUI::SetLimitText(int32_t limit) {
  limit_text_ = limit;
  if (host_ == nullptr) return;
  // The host gets the limit as it was given; the engine below gets the effective one.
  host_->ApplyLimitText(limit);
  // Wine's Text Services read no limit from the host; typing stops at this one until an
  // insertion of the engine's own grows it, which the entry cut never lets happen.
  Forward(EM_EXLIMITTEXT, 0, GetEffectiveLimitText(), nullptr);
}

void CRichEditUI::SetHintText(const char16_t* text) {
  hint_text_ = text;
  Invalidate();
}

void CRichEditUI::SetHintTextColor(const ThemeColorValue& color) {
  hint_text_color_ = color;
  Invalidate();
}

void CRichEditUI::SetHintDisplayMode(int mode) {
  hint_display_mode_ = mode;
  Invalidate();
}

void CRichEditUI::SetTextPadding(RECT padding) {
  text_padding_ = padding;
  Invalidate();
}

// The common way in for window messages and for the control's own queries. Without a host it
// returns S_FALSE and leaves the result untouched, so callers set their defaults beforehand.
HRESULT CRichEditUI::SendTextMessage(UINT msg, WPARAM wparam, LPARAM lparam,
                                     LRESULT* result) const {
  if (host_ == nullptr) return S_FALSE;
  // With want_return_ set and want_ctrl_return_ not, Enter goes on to the text while Ctrl+Enter
  // sends "return". The S_OK makes MessageHandler report the key as handled. GetKeyState is
  // negative while a key is down.
  if (msg == WM_KEYDOWN && wparam == VK_RETURN && !always_accept_return_ &&
      (!want_return_ || (GetKeyState(VK_CONTROL) < 0 && !want_ctrl_return_))) {
    if (manager_ != nullptr) {
      manager_->SendNotify(const_cast<CRichEditUI*>(this), u"return", 0, 0, false);
    }
    return S_OK;
  }
  LRESULT ignored = 0;
  return const_cast<CRichEditUI*>(this)->EnterText(msg, wparam, lparam,
                                                   result != nullptr ? result : &ignored);
}

// Skips the Return check and EnterText, for callers whose text is already cut. The cached size is
// dropped before the send, as the engine may notify the control while it works on the message.
HRESULT CRichEditUI::Forward(UINT msg, WPARAM wparam, LPARAM lparam, LRESULT* result) const {
  if (host_ == nullptr) return S_FALSE;
  if (MayChangeLayout(msg)) ForgetLayout();
  LRESULT ignored = 0;
  return host_->GetTextServices()->TxSendMessage(msg, wparam, lparam,
                                                 result != nullptr ? result : &ignored);
}

// Counts UTF-16 units, so a character outside the basic plane counts as two. Without a host, or on
// a failed send, it is 0.
int32_t CRichEditUI::GetTextLength() const {
  GETTEXTLENGTHEX length{kGetTextFlags, kUtf16CodePage};
  LRESULT result = 0;
  if (SendTextMessage(EM_GETTEXTLENGTHEX, reinterpret_cast<WPARAM>(&length), 0, &result) != S_OK) {
    return 0;
  }
  return static_cast<int32_t>(result);
}

// The reference leads to text_cache_, which the next call overwrites; copy it to keep the text or
// to compare it with a later one.
const CUiString& CRichEditUI::GetText() const {
  if (host_ == nullptr) return CControlUI::GetText();
  const int32_t length = GetTextLength();
  std::vector<char16_t> buffer(static_cast<size_t>(length) + 1, 0);
  GETTEXTEX get{};
  // The size is in bytes and includes the terminator: 5 units need 12 bytes.
  get.cb = static_cast<DWORD>((length + 1) * 2);
  get.flags = kGetTextFlags;
  get.codepage = kUtf16CodePage;
  LRESULT result = 0;
  SendTextMessage(EM_GETTEXTEX, reinterpret_cast<WPARAM>(&get),
                  reinterpret_cast<LPARAM>(buffer.data()), &result);
  // The engine keeps soft line breaks as U+000B; callers see a plain carriage return.
  for (char16_t& ch : buffer) {
    if (ch == 0x000B) ch = 0x000D;
  }
  // The copy ends at the first zero, so a length that was estimated too high does no harm.
  text_cache_ = buffer.data();
  return text_cache_;
}

// Null counts as empty. The base class keeps the cut text as well, and this is the copy DoInit
// starts from.
void CRichEditUI::SetText(const char16_t* text) {
  const TextEntryCut cut = CutEntry("set", text != nullptr ? text : u"", true);
  CControlUI::SetText(cut.kept.c_str());
  if (host_ == nullptr) return;
  SetSel(0, -1);
  // FALSE keeps the replacement out of the undo list. Forward is enough here, since the text has
  // already been cut.
  Forward(EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(cut.kept.c_str()), nullptr);
}

void CRichEditUI::GetSel(CHARRANGE* range) const {
  SendTextMessage(EM_EXGETSEL, 0, reinterpret_cast<LPARAM>(range), nullptr);
}

void CRichEditUI::SetSel(int32_t start, int32_t end) {
  // The range always starts at 0, as the callers only select from the beginning.
  (void)start;
  // An end of -1 selects up to the end of the text, and SetText relies on this to replace
  // everything.
  CHARRANGE range{0, end};
  SendTextMessage(EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&range), nullptr);
}

// Returns the length that was left after the cut, which can be less than the length passed in.
int32_t CRichEditUI::ReplaceSel(const char16_t* text) {
  if (host_ == nullptr) return 0;
  const TextEntryCut cut = CutEntry("replace", text != nullptr ? text : u"", false);
  Forward(EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(cut.kept.c_str()), nullptr);
  return static_cast<int32_t>(cut.kept.size());
}

CUiString CRichEditUI::GetSelText() const {
  if (host_ == nullptr) return CUiString();
  CHARRANGE range{0, 0};
  GetSel(&range);
  // EM_GETSELTEXT is told no buffer size, so the buffer must hold the whole selection and a
  // terminator: positions 3 to 8 need 6 units.
  std::vector<char16_t> buffer(static_cast<size_t>(range.cpMax - range.cpMin) + 1, 0);
  SendTextMessage(EM_GETSELTEXT, 0, reinterpret_cast<LPARAM>(buffer.data()), nullptr);
  return CUiString(buffer.data());
}

// Returns the mask that was in force before, so a caller can put it back.
DWORD CRichEditUI::SetEventMask(DWORD mask) {
  LRESULT previous = 0;
  SendTextMessage(EM_SETEVENTMASK, 0, static_cast<LPARAM>(mask), &previous);
  return static_cast<DWORD>(previous);
}

void CRichEditUI::GetParaFormat(PARAFORMAT2* format) const {
  // The engine tells the version of the structure by its size, so this must be set before the
  // call.
  format->cbSize = sizeof(PARAFORMAT2);
  SendTextMessage(EM_GETPARAFORMAT, 0, reinterpret_cast<LPARAM>(format), nullptr);
}

int32_t CRichEditUI::GetLineCount() const {
  if (host_ == nullptr) return 0;
  LRESULT count = 0;
  SendTextMessage(EM_GETLINECOUNT, 0, 0, &count);
  return static_cast<int32_t>(count);
}

int32_t CRichEditUI::LineIndex(int32_t line) const {
  LRESULT index = 0;
  SendTextMessage(EM_LINEINDEX, static_cast<WPARAM>(line), 0, &index);
  return static_cast<int32_t>(index);
}

void CRichEditUI::SendTextChanged() {
  if (manager_ != nullptr) manager_->SendNotify(this, u"textchanged", 0, 0, async_text_change_);
}

// Text changes end in the control, while the other listed codes go on to the window as WM_NOTIFY.
// Codes not listed are dropped.
void CRichEditUI::OnTextNotify(DWORD code, void* data) {
  switch (code) {
    case EN_UPDATE:
    case EN_CHANGE: {
      // A copy, because listeners called below may use GetText and overwrite its cache. When one
      // edit brings both EN_UPDATE and EN_CHANGE, the second finds the same text and does nothing.
      const CUiString text = GetText();
      if (text != last_text_) {
        // Wine sends EN_UPDATE at each draw: only a new text is laid out anew.
        ForgetLayout();
        // Stored before the listeners run, so that a notification raised from within them is
        // compared with the new text and does not announce it twice.
        last_text_ = text;
        SendTextChanged();
        OnTextChangedLayout();
        OnTextChanged();
      }
      return;
    }
    case EN_MSGFILTER:
    case EN_SELCHANGE:
    case EN_DROPFILES:
    case EN_PROTECTED:
    case EN_SAVECLIPBOARD:
    case EN_OLEOPFAILED:
      RaiseAxEvent(kAxEventTextNotify);
      break;
    case EN_STOPNOUNDO:
    case EN_OBJECTPOSITIONS:
    case EN_LINK:
    case EN_DRAGDROPDONE:
      break;
    default:
      return;
  }
  HWND window = manager_ != nullptr ? manager_->GetPaintWindow() : nullptr;
  // Without data there is no header to fill in, and without a window nobody to send it to.
  if (data == nullptr || window == nullptr) return;
  auto* header = static_cast<NMHDR*>(data);
  // The structures of these notifications begin with an NMHDR. The control has no window of its
  // own, so the manager's window stands as the sender and also receives the message.
  header->hwndFrom = window;
  header->idFrom = static_cast<UINT_PTR>(GetWindowLongPtrW(window, GWL_ID));
  header->code = code;
  SendMessageW(window, WM_NOTIFY, header->idFrom, reinterpret_cast<LPARAM>(header));
}

void CRichEditUI::OnTextChangedLayout() {
  // Only a size that wraps its content depends on the text; otherwise the parent's layout can
  // stay.
  if (GetHeightMode() == kSizeWrapContent || GetWidthMode() == kSizeWrapContent) {
    NeedParentUpdate();
  }
}

// The system caret is left to the host. The painted one is a flag that PaintCustomCaret reads,
// together with a manager timer whose events reach ToggleCustomCaret through DoEvent.
BOOL CRichEditUI::ShowEditCaret(bool show) {
  if (!custom_paint_caret_) return host_ != nullptr ? host_->TxShowCaret(show) : FALSE;
  caret_visible_ = show;
  if (manager_ != nullptr) {
    if (show) {
      manager_->SetTimer(this, kCaretTimerId, kCaretBlinkMs);
    } else {
      manager_->KillTimer(this, kCaretTimerId);
    }
  }
  Invalidate();
  return TRUE;
}

BOOL CRichEditUI::SetCustomCaretSize(int width, int height) {
  // A width of 0 is stored as it is; PaintCustomCaret puts the system's border width in its place.
  caret_width_ = width;
  caret_height_ = height;
  return TRUE;
}

BOOL CRichEditUI::SetCustomCaretPos(int x, int y) {
  caret_x_ = x;
  caret_y_ = y;
  // The caret hides while text is selected.
  CHARRANGE range{0, 0};
  GetSel(&range);
  // Showing it again at each move sets the visible flag, so a caret that was in the dark half of
  // its blink appears at once in its new place.
  ShowEditCaret(range.cpMin == range.cpMax);
  return TRUE;
}

// Called at each tick of the caret timer; only the flag changes and the timer runs on.
void CRichEditUI::ToggleCustomCaret() {
  caret_visible_ = !caret_visible_;
  Invalidate();
}

}  // namespace UiLib
