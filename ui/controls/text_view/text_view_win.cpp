/*
 * Holds the text of the view as content items, maps layout attributes onto style fields, and
 * reports link clicks, tooltips and accessibility data. Text enters through SetText or the "text"
 * attribute, passes UpdateText and ends in SetContent, which rebuilds the joined plain text from
 * the items. Nearly every change that affects layout goes through RelayoutFrom with a level: the
 * lower the number, the earlier the stage from which layout starts again. The font depends on the
 * manager's GDI host, so ApplyFont does nothing until a manager is set, and DoInit calls it again.
 */
#include <climits>
#include <string_view>
#include <typeinfo>

#include "platform/utf.h"
#include "ui/UiLib/Core/base/attribute_text_win.h"
#include "ui/UiLib/Core/ax/ax_node_data.h"
#include "ui/UiLib/Core/base/dpi.h"
#include "ui/UiLib/Core/paint/paint_manager.h"
#include "ui/controls/text_view/text_view.h"
#include "ui/qvRender/font.h"
#include "ui/qvRender/gdi/gdi_host.h"

namespace UiLib {

namespace {

using attribute_text::Is;
using attribute_text::IsTrue;

// ASCII letters compared without case, as the C run time's wide comparison does.
bool IsNoCase(const char16_t* a, const char16_t* b) {
  // The difference is tested before the terminator, so neither string is read past its end: "ab"
  // against "abc" stops at the third character, 0 against 'c'. Neither pointer may be null.
  for (;; ++a, ++b) {
    char16_t x = *a, y = *b;
    if (x >= u'A' && x <= u'Z') x += 32;
    if (y >= u'A' && y <= u'Z') y += 32;
    if (x != y) return false;
    if (x == u'\0') return true;
  }
}

// The theme colour is resolved here and only the resulting number is kept, so the style holds no
// reference back to the theme entry.
uint32_t ResolveColor(const char16_t* value) {
  ThemeColorValue color;
  color.Parse(value);
  return color.Resolve();
}

// wcstol in base 10 with the platform's 32-bit long: blanks, a sign, digits, saturating.
int32_t ParseLong(const char16_t* text) {
  const char16_t* p = text;
  while (*p == u' ' || (*p >= u'\t' && *p <= u'\r')) ++p;
  bool negative = false;
  // At most one sign is taken; "+-5" stops at the second sign and gives 0.
  if (*p == u'-' || *p == u'+') negative = *p++ == u'-';
  int64_t value = 0;
  for (; *p >= u'0' && *p <= u'9'; ++p) {
    value = value * 10 + (*p - u'0');
    // The cap is one above INT32_MAX, which keeps the next multiplication far inside 64 bits and
    // still lets "-2147483648" come out exactly. Longer digit runs stay at the cap and become
    // INT32_MIN or INT32_MAX below.
    if (value > int64_t{INT32_MAX} + 1) value = int64_t{INT32_MAX} + 1;
  }
  if (negative) return value > INT32_MAX ? INT32_MIN : static_cast<int32_t>(-value);
  return value > INT32_MAX ? INT32_MAX : static_cast<int32_t>(value);
}

// The index of `value` among the words, or -1.
int WordIndex(const char16_t* value, std::initializer_list<const char16_t*> words) {
  // Several callers store the index itself, so the order of their word list defines the stored
  // value and must not be rearranged. On -1 they keep the setting they had.
  int i = 0;
  for (const char16_t* word : words) {
    if (Is(value, word)) return i;
    ++i;
  }
  return -1;
}

// Each word packs the three numbers that ApplyFont hands to qvr::FontStyle: the low 16 bits are
// 400 (0x190) or 700 (0x2BC), the next byte is 5, and the top byte is 1 for italic.
constexpr uint32_t kFontStyleNormal = 0x50190;
constexpr uint32_t kFontStyleBold = 0x502BC;
constexpr uint32_t kFontStyleItalic = 0x1050190;

}  // namespace

CTextViewUI::CTextViewUI() {
  default_style_.size = static_cast<float>(CDPI::GetInstance()->ScaleY(14));
  click_tolerance_ = static_cast<float>(CDPI::GetInstance()->ScaleX(4));
  // Cursors loaded with a null instance are shared system cursors, so the destructor has nothing
  // to release.
  hand_cursor_ = LoadCursorW(nullptr, reinterpret_cast<const char16_t*>(IDC_HAND));
  ibeam_cursor_ = LoadCursorW(nullptr, reinterpret_cast<const char16_t*>(IDC_IBEAM));
}

CTextViewUI::~CTextViewUI() = default;

void* CTextViewUI::GetInterface(const char16_t* name) {
  if (name != nullptr && Is(name, u"CTextViewUI")) return this;
  return CControlUI::GetInterface(name);
}

// The exact type is compared, so an object of a derived class is never reported blank, even
// without text.
bool CTextViewUI::IsBlank() const {
  return typeid(*this) == typeid(CTextViewUI) && text_.IsEmpty() && HasNoOwnLook();
}

uint32_t CTextViewUI::GetControlFlags() const {
  return (IsKeyboardEnabled() ? 1u : 0u) | (IsEnabled() ? 2u : 0u);
}

void CTextViewUI::GetAxNodeData(AxNodeData* node) {
  // The base goes first so that the role, name and value set below replace what it wrote.
  CControlUI::GetAxNodeData(node);
  if (node == nullptr) return;
  node->role = kAxRoleText;
  node->SetName(text_);
  node->AddTextFieldFlag();
  node->SetValue(text_);
}

void CTextViewUI::SetText(const char16_t* text) { UpdateText(text != nullptr ? text : u""); }

void CTextViewUI::UpdateText(const std::u16string& text) {
  // Setting the same text again returns here and costs no layout.
  if (text == plain_text_) return;
  plain_text_ = text;
  items_.clear();
  Content content;
  // Empty text gives no items at all rather than one empty item.
  if (!text.empty()) content.items.push_back({0, text, true});
  SetContent(content);
}

void CTextViewUI::SetContent(const Content& content) {
  // The plain text is derived from the items: "ab" and "cd" give "abcd". text_ gets the same
  // string, which IsBlank and the accessibility data read.
  plain_text_.clear();
  items_ = content.items;
  for (const ContentItem& item : items_) plain_text_ += item.text;
  text_ = plain_text_;
  RelayoutFrom(0);
  NeedParentUpdate();
}

void CTextViewUI::SendNotify(const char16_t* type, WPARAM wparam, LPARAM lparam, bool async) {
  if (manager_ != nullptr) manager_->SendNotify(this, type, wparam, lparam, async);
}

void CTextViewUI::OnLinkClicked(int32_t kind, std::u16string_view text,
                                std::u16string_view target) {
  if (!link_handler_) return;
  // The detection switches are read at the moment of the click, so a link of a kind that has since
  // been turned off is not reported. Other kinds are dropped.
  if ((kind == kLinkUrl && detect_url_) || (kind == kLinkTag && detect_tag_)) {
    link_handler_(this, kind, text, target);
  }
}

void CTextViewUI::RelayoutFrom(int32_t level) {
  // Levels used here are 0 for text and detection, 1 for style, 2 for padding and wrapping, 3 for
  // vertical alignment. With layout_level_ at 2, a call with 1 resets and repaints, while a call
  // with 3 does nothing because that stage has not been reached.
  if (layout_level_ > level) {
    ResetLayoutState(level);
    Invalidate();
  }
}

void CTextViewUI::DoInit() {
  // A font named by key or by index is applied here because the "font" attribute may have been
  // read before there was a manager. With neither, the size and families already set stay.
  if (!font_.HasNoKey() || font_.GetIndex() >= 0) ApplyFont();
}

void CTextViewUI::ApplyFont() {
  if (manager_ == nullptr) return;
  GdiPaintHost* host = manager_->GetGdiHost();
  if (host == nullptr) return;
  ThemeFontValue ref = font_;
  // Only the local copy falls back to font 0; font_ stays unset.
  if (ref.HasNoKey() && ref.GetIndex() < 0) ref = ThemeFontValue(0);
  const GdiFontInfo* info = host->GetFontInfoByRef(ref);
  if (info == nullptr) return;
  // Weight and slant serve only to find the font here. default_style_.font_style is left as "bold"
  // and "italic" set it.
  const qvr::FontStyle style(info->bold ? 700 : 400, 5, info->italic ? 1 : 0);
  const qvr::Font::Ptr font =
      qvr::Font::Make(info->face.ToUtf8().c_str(), &style, static_cast<float>(info->size));
  if (font == nullptr) return;
  std::string family;
  if (qvr::Typeface::Ptr typeface = font->getTypeface()) family = typeface->getFamilyName();
  // The family name comes from the typeface actually made, not from the name asked for, and the
  // emoji family follows as the second choice. This replaces the whole list, including an earlier
  // "typeface" value.
  default_style_.families = {pavoke::platform::Utf8ToUtf16(family), u"Segoe UI Emoji"};
  RelayoutFrom(1);
  default_style_.size = font->getSize();
  RelayoutFrom(1);
}

// Resets the fields only; the caller has to ask for the repaint.
void CTextViewUI::ClearSelectionState() {
  select_start_x_ = select_start_y_ = select_end_x_ = select_end_y_ = 0;
  select_start_ = select_end_ = 0;
  selection_boxes_.clear();
  has_selection_ = false;
}

void CTextViewUI::SetAttribute(const char16_t* name, const char16_t* value) {
  if (name == nullptr || value == nullptr) return;
  if (Is(name, u"singleSelectable")) {
    single_selectable_ = IsTrue(value);
    if (!single_selectable_) {
      selection_controller_.reset();
    } else if (selection_controller_ == nullptr) {
      selection_controller_ = std::make_unique<SelectionController>(this);
    }
  } else if (Is(name, u"selectable")) {
    selectable_ = IsTrue(value);
    if (!selectable_) {
      ClearSelectionState();
      Invalidate();
    }
  } else if (Is(name, u"typeface")) {
    // Only the first family changes, so the emoji entry from ApplyFont stays behind it.
    default_style_.families[0] = value;
    RelayoutFrom(1);
  } else if (Is(name, u"textsize")) {
    default_style_.size = static_cast<float>(ParseScaledValueX(value, nullptr, kUnitDp));
    RelayoutFrom(1);
  } else if (Is(name, u"textcolor")) {
    default_style_.color = ResolveColor(value);
    RelayoutFrom(1);
  } else if (Is(name, u"bold")) {
    // The whole word is replaced, so bold and italic do not combine.
    default_style_.font_style = IsTrue(value) ? kFontStyleBold : kFontStyleNormal;
    RelayoutFrom(1);
  } else if (Is(name, u"italic")) {
    default_style_.font_style = IsTrue(value) ? kFontStyleItalic : kFontStyleNormal;
    RelayoutFrom(1);
  } else if (Is(name, u"textpadding")) {
    const char16_t* p = value;
    // Each call reads one number and steps over a single separator of any kind, but never over the
    // terminator, so a short list such as "4,2" cannot run past its end.
    auto next = [&p](bool x) {
      const int32_t v = x ? ParseScaledValueX(p, &p, kUnitDp) : ParseScaledValueY(p, &p, kUnitDp);
      if (*p != u'\0') ++p;  // the separator
      return v;
    };
    // Separate statements fix the order left, top, right, bottom, since every call moves p.
    text_padding_.left = next(true);
    text_padding_.top = next(false);
    text_padding_.right = next(true);
    text_padding_.bottom = next(false);
    RelayoutFrom(2);
  } else if (Is(name, u"detecturl")) {
    detect_url_ = IsTrue(value);
    RelayoutFrom(0);
  } else if (Is(name, u"detectemotion")) {
    detect_emotion_ = IsTrue(value);
    RelayoutFrom(0);
  } else if (Is(name, u"detecttag")) {
    detect_tag_ = IsTrue(value);
    RelayoutFrom(0);
  } else if (Is(name, u"endellipsis")) {
    ellipsis_ = IsTrue(value) ? u"..." : u"";
    RelayoutFrom(1);
  } else if (Is(name, u"maxline")) {
    // Sign-extended: "-1" is the largest count, not the "not set" value.
    max_lines_ = static_cast<uint64_t>(static_cast<int64_t>(ParseLong(value)));
    RelayoutFrom(1);
  } else if (IsNoCase(name, u"text")) {
    CUiString text(value);
    // The value may refer to a string resource. If the resource cannot be loaded, the value itself
    // is shown.
    if (GetStringIdFromRef(value) != 0) {
      CUiString loaded;
      if (loaded.LoadString(static_cast<uint32_t>(GetStringIdFromRef(value)))) text = loaded;
    }
    SetText(text.GetData());
  } else if (IsNoCase(name, u"image_highquality")) {
    image_highquality_ = IsNoCase(value, u"true");
  } else if (IsNoCase(name, u"vtextalign")) {
    const int align = WordIndex(value, {u"top", u"center", u"bottom"});
    // An unknown word leaves the alignment and the layout untouched.
    if (align >= 0) {
      vertical_align_ = align;
      RelayoutFrom(3);
    }
  } else if (IsNoCase(name, u"textalign")) {
    const int align =
        WordIndex(value, {u"left", u"right", u"center", u"justify", u"start", u"end"});
    if (align >= 0) {
      text_align_ = align;
      RelayoutFrom(1);
    }
  } else if (IsNoCase(name, u"autowrap")) {
    autowrap_ = IsNoCase(value, u"true");
    RelayoutFrom(2);
  } else if (Is(name, u"ellipsistooltips")) {
    ellipsis_tooltips_ = IsTrue(value);
    UpdateEllipsisToolTip();
  } else if (Is(name, u"wordbreak")) {
    word_break_ = IsTrue(value);
    RelayoutFrom(1);
  } else if (Is(name, u"font")) {
    font_.Parse(value);
    // Without a manager this has no effect yet; DoInit applies the parsed font later.
    ApplyFont();
  } else if (Is(name, u"overridetextcolor")) {
    // Only an override mode would show it, and nothing turns that on.
    default_style_.override_color = ResolveColor(value);
  } else if (Is(name, u"estimate")) {
    const int mode = WordIndex(value, {u"wraptext", u"control"});
    if (mode >= 0) estimate_mode_ = mode;
    NeedParentUpdate();
  } else if (Is(name, u"backcolormode")) {
    // The spellings are the layouts' own.
    const int mode = WordIndex(value, {u"control", u"textround", u"textexceptpadddinground",
                                       u"text", u"textexceptpaddding"});
    if (mode >= 0) background_mode_ = mode;
    Invalidate();
  } else if (Is(name, u"decorationstyle")) {
    const int style = WordIndex(value, {u"solid", u"double", u"dotted", u"dashed", u"wavy"});
    if (style >= 0) default_style_.decoration_style = style;
  } else if (Is(name, u"decorationtype")) {
    // The stored values are not the word indexes: "line" is at index 3 but is stored as 4.
    static constexpr int32_t kTypes[] = {0, 1, 2, 4};
    const int type = WordIndex(value, {u"no", u"underline", u"overline", u"line"});
    if (type >= 0) default_style_.decoration_type = kTypes[type];
  } else if (Is(name, u"decorationmode")) {
    const int mode = WordIndex(value, {u"gap", u"through"});
    if (mode >= 0) default_style_.decoration_mode = mode;
  } else if (Is(name, u"decorationcolor")) {
    default_style_.decoration_color = ResolveColor(value);
  } else if (Is(name, u"plaintext")) {
    // Writes both switches, so it overrides an earlier "detecturl" or "detecttag", and a later one
    // overrides it. "detectemotion" is not affected.
    detect_url_ = detect_tag_ = !IsTrue(value);
    RelayoutFrom(0);
  } else {
    CControlUI::SetAttribute(name, value);
  }
}

}  // namespace UiLib
