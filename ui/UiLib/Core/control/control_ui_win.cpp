/*
 * Implements the state side of the control base class: setters, styles, theme images, visibility,
 * focus hand-over, invalidation and the textual attributes. Text enters through ApplyAttributeList
 * or a style, reaches the virtual SetAttribute and ends in the same setters that code calls. A
 * setter stores its value and then, where needed, asks either for a repaint through Invalidate or
 * for layout through Relayout and NeedParentUpdate, which climb the parent chain and notify the
 * manager. Much of this also works before a manager is attached, in which case the value is stored
 * and the notification is skipped.
 */
#include <string_view>
#include <typeinfo>

#include "ui/UiLib/Core/ax/ax_control.h"
#include "ui/UiLib/Core/base/attribute_text_win.h"
#include "ui/UiLib/Core/ax/ax_node_data.h"
#include "ui/UiLib/Core/control/control_gdi_helpers.h"
#include "ui/UiLib/Core/control/control_ui.h"
#include "ui/UiLib/Core/base/detail/wide_char.h"
#include "ui/UiLib/Core/base/dpi.h"
#include "ui/UiLib/Core/paint/paint_manager.h"

namespace UiLib {

namespace {

using attribute_text::Contains;
using attribute_text::Is;
using attribute_text::IsTrue;
using attribute_text::ParseColor;

int ScaledX(const char16_t* text) { return ParseScaledValueX(text, nullptr, kUnitDp); }
int ScaledY(const char16_t* text) { return ParseScaledValueY(text, nullptr, kUnitDp); }

// One number of a comma list and the separator behind it; the terminator is never passed.
int NextScaled(const char16_t** p, bool x) {
  // The separator is skipped without being checked, so any single character serves. From "4,8" the
  // first call reads 4 and leaves the pointer on "8".
  const char16_t* end = *p;
  const int v = x ? ParseScaledValueX(*p, &end, kUnitDp) : ParseScaledValueY(*p, &end, kUnitDp);
  *p = *end != u'\0' ? end + 1 : end;
  return v;
}

// The same walk as NextScaled, but the number is taken as written, with no unit and no DPI
// scaling.
int NextInteger(const char16_t** p) {
  const char16_t* end = *p;
  const int v = detail::ParseDecimal(*p, &end);
  *p = *end != u'\0' ? end + 1 : end;
  return v;
}

// Each word found clears the bits of its axis and sets its own, in this order.
uint32_t ApplyGravityWords(uint32_t gravity, const char16_t* value) {
  // Each clear mask holds the other two bits of the same axis. Starting from left and top (9),
  // "right,bottom" gives (9 & ~3) | 4 = 12 and then (12 & ~24) | 32 = 36. Table order decides, not
  // text order, so with both "right" and "left" in the value, right wins.
  static constexpr struct {
    const char16_t* word;
    uint32_t clear, set;
  } kWords[] = {
      {u"left", 6, kGravityLeft},        {u"hcenter", 5, kGravityHCenter},
      {u"right", 3, kGravityRight},      {u"top", 48, kGravityTop},
      {u"vcenter", 40, kGravityVCenter}, {u"bottom", 24, kGravityBottom},
  };
  for (const auto& w : kWords) {
    if (Contains(value, w.word)) gravity = (gravity & ~w.clear) | w.set;
  }
  return gravity;
}

// The focus getters return references, so the empty answer needs an object that outlives the call.
const CUiString& EmptyString() {
  static const CUiString empty;
  return empty;
}

}  // namespace

int32_t GetStringIdFromRef(const char16_t* text) { return ResolveStringId(text); }

CUiString ResolveStringRef(const char16_t* text) {
  const int32_t id = GetStringIdFromRef(text);
  // Id 0 means the text is not a reference, so it is used literally.
  if (id == 0) return CUiString(text);
  CUiString loaded;
  if (!loaded.LoadString(static_cast<uint32_t>(id))) loaded.Empty();
  return loaded;
}

RECT ParseRectAttribute(const char16_t* text) {
  RECT rc;
  const char16_t* p = text;
  // The calls must stay in this order: each one moves the pointer on, and the flag picks the
  // horizontal or vertical scale.
  rc.left = NextScaled(&p, true);
  rc.top = NextScaled(&p, false);
  rc.right = NextScaled(&p, true);
  rc.bottom = NextScaled(&p, false);
  return rc;
}

CControlUI::CControlUI() = default;
CControlUI::~CControlUI() {
  // The base's release: a container's children are gone by now.
  CControlUI::ReleaseAxControl();
  ReleaseSnapshot();
  // Derived destructors have already run, so delegates may use only the base part of the control
  // they receive.
  if (OnDestroy.HasDelegates()) OnDestroy.Invoke(this);
  if (manager_ != nullptr) manager_->ReapObjects(this);
}

void CControlUI::SetStyleAttribute(const char16_t* name, const char16_t* value) {
  // Going through the virtual SetAttribute lets a style set the attributes a subclass adds.
  SetAttribute(name, value);
}

bool CControlUI::SupportsCanvasDraw() const { return typeid(*this) == typeid(CControlUI); }

void* CControlUI::GetInterface(const char16_t* name) {
  // The result is a CControlUI pointer turned into void*, so the caller must cast it back to
  // exactly that type.
  return Is(name, u"Control") ? this : nullptr;
}

void* CControlUI::FindInterfaceUpward(const char16_t* name) {
  for (CControlUI* c = this; c != nullptr; c = c->GetParent()) {
    if (void* found = c->GetInterface(name)) return found;
  }
  return nullptr;
}

void CControlUI::SetManager(CPaintManagerUI* manager, CControlUI* parent, bool init) {
  manager_ = manager;
  parent_ = parent;
  // A control attached without a parent is not initialised here, even when init is set.
  if (init && parent != nullptr) Init();
}

void CControlUI::Init() {
  // DoInit and the OnInit delegates still see IsInitialized() as false. The default style comes
  // after them and is skipped if it was applied earlier, so attributes set since then are not
  // overwritten.
  DoInit();
  if (OnInit.HasDelegates()) OnInit.Invoke(this);
  ApplyDefaultStyle();
  initialized_ = true;
}

void CControlUI::SetText(const char16_t* text) {
  // Null compares as empty text, so clearing a text that is already empty causes no repaint.
  if (text_ == (text != nullptr ? text : u"")) return;
  text_ = text;
  // Under wrap_content the text determines the size, so the parent has to lay out again; otherwise
  // a repaint is enough.
  if (width_mode_ == kSizeWrapContent || height_mode_ == kSizeWrapContent) {
    NeedParentUpdate();
  } else {
    Invalidate();
  }
}

void CControlUI::Relayout() {
  // A floating control requests layout for itself, any other one through its parent.
  if (float_) {
    NeedUpdate();
  } else {
    NeedParentUpdate();
  }
}

void CControlUI::SetPadding(RECT padding) {
  padding_ = padding;
  NeedParentUpdate();
}

void CControlUI::SetFixedXY(SIZE xy) {
  fixed_x_ = xy.cx;
  fixed_y_ = xy.cy;
  Relayout();
}

void CControlUI::SetFixedWidth(int width) {
  if (width >= 0) {
    fixed_width_ = width;
    width_mode_ = kSizeFixed;
  } else {
    // The stored width survives a mode change: 80 followed by -1 leaves fixed_width_ at 80 and
    // width_mode_ at -1.
    width_mode_ = width;
  }
  Relayout();
}

void CControlUI::SetFixedHeight(int height) {
  if (height >= 0) {
    fixed_height_ = height;
    height_mode_ = kSizeFixed;
  } else {
    height_mode_ = height;
  }
  Relayout();
}

// One body serves all four limits. A refused value returns before Relayout, so setting the same
// limit again costs no layout pass.
#define PAVOKE_LIMIT_SETTER(Name, member)     \
  void CControlUI::Name(int value) {          \
    if (value < 0 || value == member) return; \
    member = value;                           \
    Relayout();                               \
  }
PAVOKE_LIMIT_SETTER(SetMinWidth, min_width_)
PAVOKE_LIMIT_SETTER(SetMaxWidth, max_width_)
PAVOKE_LIMIT_SETTER(SetMinHeight, min_height_)
PAVOKE_LIMIT_SETTER(SetMaxHeight, max_height_)
#undef PAVOKE_LIMIT_SETTER

void CControlUI::SetRelativePos(SIZE move, SIZE zoom) {
  relative_.move_x = move.cx;
  relative_.move_y = move.cy;
  relative_.zoom_x = zoom.cx;
  relative_.zoom_y = zoom.cy;
  // The flag is set even when all four numbers are zero. The parent size is not touched; it
  // arrives through SetRelativeParentSize.
  relative_.relative = true;
}

void CControlUI::Move(int dx, int dy) { OffsetRect(&item_, dx, dy); }

void CControlUI::SetToolTip(const char16_t* text) {
  tooltip_ = text;
  tooltip_.Replace(u"<n>", u"\r\n");
}

void CControlUI::SetStyle(const char16_t* key) {
  style_key_ = key;
  ApplyStyle();
}

void CControlUI::ApplyDefaultStyle() {
  if (default_style_applied_) return;
  // Set before the lookups, so a missing key, theme or style also uses up the one attempt.
  // ApplyStyle is the way to apply the class style again.
  default_style_applied_ = true;
  const char16_t* key = GetDefaultStyleName();
  if (key == nullptr || *key == u'\0') return;
  Theme* theme = GetGlobalTheme();
  if (theme == nullptr) return;
  if (auto style = theme->GetStyle(CUiString(key))) {
    style->ApplyTo(this);
    Invalidate();
  }
}

void CControlUI::ApplyStyle() {
  Theme* theme = GetGlobalTheme();
  const char16_t* class_key = GetDefaultStyleName();
  if (class_key != nullptr && *class_key != u'\0') {
    // Marks the class style as done. Otherwise a later Init would lay it over the control's own
    // style, which is applied after it below.
    default_style_applied_ = true;
    if (auto style = theme != nullptr ? theme->GetStyle(CUiString(class_key)) : nullptr) {
      style->ApplyTo(this);
      Invalidate();
    }
  }
  if (style_key_.IsEmpty() || theme == nullptr) return;
  // Applied second, so where both styles set the same attribute the control's own style wins.
  if (auto style = theme->GetStyle(style_key_)) {
    style->ApplyTo(this);
    Invalidate();
  }
}

void CControlUI::SetThemeImage(const char16_t* key) {
  theme_image_key_ = key;
  if (!theme_image_key_.IsEmpty()) ResolveThemeImage();
}

void CControlUI::ResolveThemeImage() {
  // Without a manager the key is only stored, and this method has to be called again once there is
  // one.
  if (theme_image_key_.IsEmpty() || manager_ == nullptr) return;
  // The theme is chosen at the time of the call: the dark one while a dark theme is being painted,
  // the global one otherwise.
  Theme* theme = IsPaintingDarkTheme() ? GetDarkTheme() : GetGlobalTheme();
  if (theme == nullptr) return;
  if (auto image = theme->GetMultiStatusImage(theme_image_key_)) {
    image->ApplyTo(this);
    Invalidate();
  }
}

void CControlUI::SetVisible(bool visible) {
  if (visible_ == visible) return;
  // Taken before the change because IsVisible also depends on intern_visible_. While that is
  // false, the flag changes but no layout is requested; the delegates and the accessibility event
  // still follow.
  const bool was_visible = IsVisible();
  visible_ = visible;
  focused_ = false;
  if (!visible) LetFocusGo();
  // This goes to the parent because NeedUpdate returns at once on a control that has just been
  // hidden.
  if (IsVisible() != was_visible) NeedParentUpdate();
  // The delegates get the address of a parameter, which is valid only during the call.
  if (OnVisibleChanged.HasDelegates()) OnVisibleChanged.Invoke(&visible);
  RaiseAxEvent(visible ? kAxEventShow : kAxEventHide);
}

void CControlUI::SetInternVisible(bool visible) {
  // Unlike SetVisible, this requests no layout or repaint and raises no event.
  intern_visible_ = visible;
  if (!visible) LetFocusGo();
}

void CControlUI::SetEnabled(bool enabled) {
  if (enabled_ == enabled) return;
  enabled_ = enabled;
  if (!enabled) LetFocusGo();
  Invalidate();
}

void CControlUI::LetFocusGo() {
  if (manager_ == nullptr) return;
  CControlUI* focus = manager_->GetFocus();
  // The focus may be on this control or deeper: hiding a panel also moves the focus off a button
  // inside it.
  if (focus != nullptr && focus->IsDescendantOf(this, true)) manager_->MoveFocusFrom(this);
}

bool CControlUI::IsBlank() const {
  // A plain control given a text or a role stands for something.
  return typeid(*this) == typeid(CControlUI) && HasNoOwnLook() && text_.IsEmpty() &&
         accessibility_role_.IsEmpty();
}

bool CControlUI::HasNoOwnLook() const {
  // A border counts only with both a width and a colour; a width of 2 without a colour leaves the
  // control blank.
  const bool border = (border_size_ > 0 || border_rect_.left > 0 || border_rect_.top > 0 ||
                       border_rect_.right > 0 || border_rect_.bottom > 0) &&
                      border_color_.HasColor();
  return !bk_color_.HasColor() && !bk_color2_.HasColor() && !bk_color3_.HasColor() &&
         bk_image_.IsEmpty() && theme_image_key_.IsEmpty() && !border;
}

bool CControlUI::IsKeyboardFocusMode() const {
  return manager_ != nullptr && manager_->IsKeyboardFocusMode();
}

void CControlUI::SetFloat(bool is_float) {
  if (float_ == is_float) return;
  float_ = is_float;
  NeedParentUpdate();
}

bool CControlUI::IsDescendantOf(const CControlUI* ancestor, bool include_self) const {
  if (ancestor == this) return include_self;
  // A null ancestor matches nothing, and the walk ends with false.
  for (const CControlUI* p = parent_; p != nullptr; p = p->GetParent()) {
    if (p == ancestor) return true;
  }
  return false;
}

void CControlUI::SetAccessibilityNameFrom(const CControlUI* control) {
  // Takes the text as it is now; later changes to the other control's text are not followed.
  if (control != nullptr) SetAccessibilityName(control->GetText().GetData());
}

void CControlUI::SetAccessibilityValueFrom(const CControlUI* control) {
  if (control != nullptr) SetAccessibilityValue(control->GetText().GetData());
}

void CControlUI::NeedUpdate() {
  if (!IsVisible()) return;
  // A control with wrap_content on either axis passes the request up, since its size affects its
  // parent. The climb ends at the first ancestor fixed on both axes, at the root, or at a hidden
  // control, where the request is dropped.
  if ((width_mode_ != kSizeWrapContent && height_mode_ != kSizeWrapContent) || parent_ == nullptr) {
    need_update_ = true;
    need_measure_ = true;
    Invalidate();
    if (manager_ != nullptr) manager_->NeedUpdate();
  } else {
    // The parent's size follows this one.
    parent_->NeedUpdate();
  }
}

void CControlUI::NeedParentUpdate() {
  if (parent_ != nullptr) {
    parent_->NeedUpdate();
    // Needed separately: a wrap_content parent forwards NeedUpdate to its own parent without
    // invalidating itself.
    parent_->Invalidate();
  } else {
    NeedUpdate();
  }
  // Also reached when NeedUpdate returned early, as it does for a hidden root, so the manager
  // still hears of the change.
  if (manager_ != nullptr) manager_->NeedUpdate();
}

void CControlUI::Invalidate() {
  if (!IsVisible() || manager_ == nullptr) return;
  if (manager_->IsPaintLayerEnabled() && leaf_layer_) {
    // A leaf layer repaints on its own: the rest of the layer stays as clean as it was.
    const bool dirty = manager_->IsLayerDirty();
    manager_->Invalidate(item_);
    manager_->SetLayerDirty(dirty);
    return;
  }
  // Only the part inside every ancestor is repainted. A control spanning x 0 to 100 in a parent
  // spanning 20 to 80 invalidates 20 to 80; with no overlap nothing is invalidated.
  RECT rc = item_;
  for (CControlUI* p = parent_; p != nullptr; p = p->GetParent()) {
    const RECT& ancestor = p->GetPos();
    if (!IntersectRect(&rc, &rc, &ancestor)) return;
  }
  manager_->Invalidate(rc);
}

uint32_t CControlUI::GetAdjustColor(uint32_t argb) const {
  ControlGdiHelpers* gdi = GetControlGdiHelpers();
  // Without the HSL flag or the GDI helpers the colour passes through unchanged.
  if (!color_hsl_ || gdi == nullptr) return argb;
  short h, s, l;
  CPaintManagerUI::GetHSL(&h, &s, &l);
  return gdi->AdjustColor(argb, h, s, l);
}

CUiString CControlUI::GetVirtualWnd() const {
  // The nearest name wins: a control without one takes its parent's answer, and the root without
  // one gives an empty string.
  if (!virtual_wnd_.IsEmpty()) return virtual_wnd_;
  return parent_ != nullptr ? parent_->GetVirtualWnd() : CUiString();
}

void CControlUI::SetVirtualWnd(const char16_t* name) {
  virtual_wnd_ = name;
  if (manager_ != nullptr) manager_->UseVirtualWindows();
}

// The colour setters share this body. An equal colour returns early, and a new one asks only for a
// repaint, not for layout.
#define PAVOKE_COLOR_SETTER(Name, member)               \
  void CControlUI::Name(const ThemeColorValue& color) { \
    if (member == color) return;                        \
    member = color;                                     \
    Invalidate();                                       \
  }
PAVOKE_COLOR_SETTER(SetBkColor, bk_color_)
PAVOKE_COLOR_SETTER(SetBkColor2, bk_color2_)
PAVOKE_COLOR_SETTER(SetBkColor3, bk_color3_)
PAVOKE_COLOR_SETTER(SetBorderColor, border_color_)
PAVOKE_COLOR_SETTER(SetFocusBorderColor, focus_border_color_)
PAVOKE_COLOR_SETTER(SetTabFocusHighlightColor, tab_focus_color_)
#undef PAVOKE_COLOR_SETTER

void CControlUI::SetBkImage(const char16_t* image) {
  if (bk_image_ == (image != nullptr ? image : u"")) return;
  bk_image_ = image;
  Invalidate();
}

void CControlUI::SetColorHSL(bool hsl) {
  color_hsl_ = hsl;
  Invalidate();
}

void CControlUI::SetBorderSize(int size) {
  // The per-side widths stay as they are; the "bordersize" attribute is what resets them.
  border_size_ = size;
  Invalidate();
}

void CControlUI::SetBorderRect(const RECT& rect) {
  border_rect_ = rect;
  Invalidate();
}

void CControlUI::SetLeftBorderSize(int size) {
  border_rect_.left = size;
  Invalidate();
}

void CControlUI::SetTopBorderSize(int size) {
  border_rect_.top = size;
  Invalidate();
}

void CControlUI::SetRightBorderSize(int size) {
  border_rect_.right = size;
  Invalidate();
}

void CControlUI::SetBottomBorderSize(int size) {
  border_rect_.bottom = size;
  Invalidate();
}

void CControlUI::SetBorderStyle(int style) {
  border_style_ = style;
  Invalidate();
}

void CControlUI::SetBorderRound(int mode, SIZE radii) {
  corner_mode_ = mode;
  corner_rx_ = radii.cx;
  corner_ry_ = radii.cy;
  Invalidate();
}

void CControlUI::SetGravityTopRight() {
  // Replaces both axes at once, whereas "layout_gravity" changes only the axes it names.
  gravity_ = kGravityRight | kGravityTop;
  NeedParentUpdate();
}

void CControlUI::SetShowFocusFrame(bool show) {
  paint_focus_frame_ = show;
  Invalidate();
}

CControlUI::NextFocus& CControlUI::EnsureNextFocus() {
  // Allocated by the first setter, so a control without focus targets carries only a null pointer
  // and its getters answer the shared empty string.
  if (!next_focus_) next_focus_ = std::make_unique<NextFocus>();
  return *next_focus_;
}

const CUiString& CControlUI::GetNextFocus() const {
  return next_focus_ ? next_focus_->next : EmptyString();
}
const CUiString& CControlUI::GetNextFocusLeft() const {
  return next_focus_ ? next_focus_->left : EmptyString();
}
const CUiString& CControlUI::GetNextFocusUp() const {
  return next_focus_ ? next_focus_->up : EmptyString();
}
const CUiString& CControlUI::GetNextFocusRight() const {
  return next_focus_ ? next_focus_->right : EmptyString();
}
const CUiString& CControlUI::GetNextFocusDown() const {
  return next_focus_ ? next_focus_->down : EmptyString();
}

void CControlUI::SetNextFocus(const char16_t* name) {
  EnsureNextFocus().next = name;
  if (manager_ != nullptr) manager_->SetNextFocusTarget(this);
}
void CControlUI::SetNextFocusLeft(const char16_t* name) { EnsureNextFocus().left = name; }
void CControlUI::SetNextFocusUp(const char16_t* name) { EnsureNextFocus().up = name; }
void CControlUI::SetNextFocusRight(const char16_t* name) { EnsureNextFocus().right = name; }
void CControlUI::SetNextFocusDown(const char16_t* name) { EnsureNextFocus().down = name; }

void CControlUI::SetPaddingScaled(RECT padding) {
  // The scaled setters convert first and then call the virtual plain setter, so the members hold
  // device pixels and a subclass override still takes effect.
  SetPadding(CDPI::GetInstance()->ScaleRect(&padding));
}
void CControlUI::SetFixedXYScaled(SIZE xy) { SetFixedXY(CDPI::GetInstance()->ScaleSize(xy)); }
void CControlUI::SetFixedWidthScaled(int width) {
  SetFixedWidth(CDPI::GetInstance()->ScaleX(width));
}
void CControlUI::SetFixedHeightScaled(int height) {
  SetFixedHeight(CDPI::GetInstance()->ScaleY(height));
}
void CControlUI::SetMinWidthScaled(int width) { SetMinWidth(CDPI::GetInstance()->ScaleX(width)); }
void CControlUI::SetMaxWidthScaled(int width) { SetMaxWidth(CDPI::GetInstance()->ScaleX(width)); }
void CControlUI::SetMinHeightScaled(int height) {
  SetMinHeight(CDPI::GetInstance()->ScaleY(height));
}
void CControlUI::SetMaxHeightScaled(int height) {
  SetMaxHeight(CDPI::GetInstance()->ScaleY(height));
}

void CControlUI::ApplyAttributeList(const char16_t* list) {
  if (list == nullptr) return;
  // A style reference takes up the whole list; no pairs are read after it.
  if (const char16_t* key = GetStyleReferenceKey(list)) {
    SetStyle(key);
    return;
  }
  const char16_t* p = list;
  while (*p != u'\0') {
    const char16_t* name = p;
    while (*p != u'\0' && *p != u'=') ++p;
    // The scan stops at '=' or at the terminator, and p[1] is read only in the first case, so the
    // check stays inside the string. Pairs already applied remain in force when a later one is
    // malformed.
    if (*p != u'=' || p[1] != u'"') return;
    const CUiString item(name, static_cast<int>(p - name));
    // Skips the equals sign and the opening quote. In width="80" the value then runs to the next
    // quote; there is no escape, so a value cannot contain one.
    p += 2;
    const char16_t* value = p;
    while (*p != u'\0' && *p != u'"') ++p;
    if (*p != u'"') return;
    const CUiString text(value, static_cast<int>(p - value));
    SetAttribute(item.GetData(), text.GetData());
    ++p;
    // Pairs are separated by exactly one blank.
    if (p[0] != u' ' || p[1] == u' ') return;
    ++p;
  }
}

void CControlUI::SetAttribute(const char16_t* name, const char16_t* value) {
  if (name == nullptr || value == nullptr) return;
  if (Is(name, u"pos")) {
    const RECT rc = ParseRectAttribute(value);
    // A negative left or top makes the opposite edge the position. At 96 DPI "-100,10,20,40" gives
    // x 20, y 10, width 120 and height 30.
    SetFixedXY({rc.left >= 0 ? rc.left : rc.right, rc.top >= 0 ? rc.top : rc.bottom});
    SetFixedWidth(rc.right - rc.left);
    SetFixedHeight(rc.bottom - rc.top);
  } else if (Is(name, u"relativepos")) {
    const char16_t* p = value;
    const int move_x = NextInteger(&p);
    const int move_y = NextInteger(&p);
    const int zoom_x = NextInteger(&p);
    const int zoom_y = NextInteger(&p);
    SetRelativePos({move_x, move_y}, {zoom_x, zoom_y});
  } else if (Is(name, u"padding")) {
    SetPadding(ParseRectAttribute(value));
  } else if (Is(name, u"bkcolor") || Is(name, u"bkcolor1")) {
    SetBkColor(ParseColor(value));
  } else if (Is(name, u"bkcolor2")) {
    SetBkColor2(ParseColor(value));
  } else if (Is(name, u"bkcolor3")) {
    SetBkColor3(ParseColor(value));
  } else if (Is(name, u"bordercolor")) {
    SetBorderColor(ParseColor(value));
  } else if (Is(name, u"focusbordercolor")) {
    SetFocusBorderColor(ParseColor(value));
  } else if (Is(name, u"tabfocushighlightcolor")) {
    SetTabFocusHighlightColor(ParseColor(value));
  } else if (Is(name, u"colorhsl")) {
    SetColorHSL(IsTrue(value));
  } else if (Is(name, u"bordersize")) {
    // A comma selects per-side widths and leaves the uniform one alone. A single number sets the
    // uniform width and zeroes the sides, so older per-side values do not linger.
    if (Contains(value, u",")) {
      SetBorderRect(ParseRectAttribute(value));
    } else {
      SetBorderSize(ScaledY(value));
      SetBorderRect({0, 0, 0, 0});
    }
  } else if (Is(name, u"leftbordersize")) {
    SetLeftBorderSize(ScaledX(value));
  } else if (Is(name, u"topbordersize")) {
    SetTopBorderSize(ScaledY(value));
  } else if (Is(name, u"rightbordersize")) {
    SetRightBorderSize(ScaledX(value));
  } else if (Is(name, u"bottombordersize")) {
    SetBottomBorderSize(ScaledY(value));
  } else if (Is(name, u"borderstyle")) {
    SetBorderStyle(detail::ParseDecimal(value));
  } else if (Is(name, u"borderround")) {
    const char16_t* p = value;
    const int cx = NextScaled(&p, true);
    const int cy = NextScaled(&p, false);
    SetBorderRound(kCornerRadii, {cx, cy});
  } else if (Is(name, u"borderroundcircle")) {
    // Any value that is not true gives radii of zero, which means square corners.
    SetBorderRound(IsTrue(value) ? kCornerCircle : kCornerRadii, {0, 0});
  } else if (Is(name, u"bkimage")) {
    SetBkImage(value);
  } else if (Is(name, u"width")) {
    // wrap_content becomes -1, which SetFixedWidth stores as the mode rather than as a width.
    SetFixedWidth(Is(value, u"wrap_content") ? kSizeWrapContent : ScaledX(value));
  } else if (Is(name, u"height")) {
    SetFixedHeight(Is(value, u"wrap_content") ? kSizeWrapContent : ScaledY(value));
  } else if (Is(name, u"minwidth")) {
    SetMinWidth(ScaledX(value));
  } else if (Is(name, u"minheight")) {
    SetMinHeight(ScaledY(value));
  } else if (Is(name, u"maxwidth")) {
    SetMaxWidth(ScaledX(value));
  } else if (Is(name, u"maxheight")) {
    SetMaxHeight(ScaledY(value));
  } else if (Is(name, u"name")) {
    SetName(value);
  } else if (Is(name, u"text")) {
    // A reference that cannot be loaded gives an empty text here, unlike the accessibility texts
    // below.
    SetText(ResolveStringRef(value).GetData());
  } else if (Is(name, u"tooltip")) {
    SetToolTip(ResolveStringRef(value).GetData());
  } else if (Is(name, u"userdata")) {
    SetUserData(value);
  } else if (Is(name, u"enabled")) {
    SetEnabled(IsTrue(value));
  } else if (Is(name, u"mouse")) {
    SetMouseEnabled(IsTrue(value));
  } else if (Is(name, u"keyboard")) {
    SetKeyboardEnabled(IsTrue(value));
  } else if (Is(name, u"visible")) {
    SetVisible(IsTrue(value));
  } else if (Is(name, u"matchparent")) {
    SetMatchParent(IsTrue(value));
  } else if (Is(name, u"float")) {
    SetFloat(IsTrue(value));
  } else if (Is(name, u"shortcut")) {
    // Only the first character counts; an empty value stores 0, the same as the initial state.
    SetShortcut(value[0]);
  } else if (Is(name, u"menu")) {
    SetContextMenuUsed(IsTrue(value));
  } else if (Is(name, u"paintfocusedrect")) {
    SetShowFocusFrame(IsTrue(value));
  } else if (Is(name, u"virtualwnd")) {
    SetVirtualWnd(value);
  } else if (Is(name, u"layout_gravity")) {
    // Starts from the current bits, so "right" on the default left and top gives right and top
    // (12).
    gravity_ = ApplyGravityWords(gravity_, value);
  } else if (Is(name, u"accessibilityname") || Is(name, u"accessibilityvalue")) {
    // A reference whose string does not load keeps the text as written.
    CUiString text(value);
    if (const int32_t id = GetStringIdFromRef(value); id != 0) {
      CUiString loaded;
      if (loaded.LoadString(static_cast<uint32_t>(id))) text = loaded;
    }
    if (Is(name, u"accessibilityname")) {
      SetAccessibilityName(text.GetData());
    } else {
      SetAccessibilityValue(text.GetData());
    }
  } else if (Is(name, u"accessibilityrole")) {
    SetAccessibilityRole(value);
  } else if (Is(name, u"style")) {
    // A value that yields no style key is ignored, and the current style stays.
    if (const char16_t* key = GetStyleReferenceKey(value)) SetStyle(key);
  } else if (Is(name, u"image")) {
    if (const char16_t* key = GetImageReferenceKey(value)) SetThemeImage(key);
  } else if (Is(name, u"leaflayer")) {
    // Invalidate reads this flag when the manager's paint layer is enabled.
    leaf_layer_ = IsTrue(value);
  } else if (Is(name, u"noprgba")) {
    no_alpha_ = IsTrue(value);
  } else if (Is(name, u"nextfocus")) {
    SetNextFocus(value);
  } else if (Is(name, u"nextfocusleft")) {
    SetNextFocusLeft(value);
  } else if (Is(name, u"nextfocusup")) {
    SetNextFocusUp(value);
  } else if (Is(name, u"nextfocusright")) {
    SetNextFocusRight(value);
  } else if (Is(name, u"nextfocusdown")) {
    SetNextFocusDown(value);
  } else if (Is(name, u"acckey")) {
    // The key is written as a decimal number, not as a character: "65" stores 65.
    SetAccessKey(detail::ParseDecimal(value));
  } else if (Is(name, u"acckeymodifier")) {
    // Built from zero, so the value replaces earlier modifiers: "ctrl+shift" gives 4 | 2 = 6,
    // whatever was set before.
    uint32_t modifiers = 0;
    if (Contains(value, u"ctrl")) modifiers |= kAccKeyCtrl;
    if (Contains(value, u"alt")) modifiers |= kAccKeyAlt;
    if (Contains(value, u"shift")) modifiers |= kAccKeyShift;
    SetAccessKeyModifiers(modifiers);
  }
}

}  // namespace UiLib
