/*
 * Implements the two kinds of item a tab list holds: one that draws a single text itself, and one
 * that is a container of child controls. Mouse and key events change an item's state_ bits and
 * selected_ flag, then request a repaint cut to what its ancestors show. Selection is passed to
 * the list through owner_, and painting reads colours, images, font and padding back from that
 * owner's TabListInfo, so SetOwner has to run before an item can measure its text or draw its
 * background. The text item selects when the button goes down, the container item when it comes
 * up.
 */
#include <string_view>

#include "ui/UiLib/Core/ax/ax_node_data.h"
#include "ui/UiLib/Core/base/attribute_text_win.h"
#include "ui/UiLib/Core/control/control_gdi_helpers.h"
#include "ui/UiLib/Core/paint/paint_manager.h"
#include "ui/controls/label.h"
#include "ui/controls/tab_list.h"
#include "ui/qvRender/gdi/gdi_renderer.h"

namespace UiLib {

namespace {

using attribute_text::Is;

constexpr int kAxRolePageTab = 57;
// Bits of state_. Pushed and held are separate because during a press pushed goes off and on as
// the pointer leaves and re-enters the item, while held remembers that the press began here.
constexpr uint32_t kHot = 0x08;
constexpr uint32_t kPushed = 0x10;
constexpr uint32_t kHeld = 0x40;

// A range test, so it relies on the order of the event constants: an event counts as mouse or
// touch input only if its value lies between these two.
bool IsMouseEvent(int type) { return type >= kEventMouseMove && type <= kEventTouchUpMore; }

// Repaints only the part of the item that its list and every further ancestor show: inside
// the parent less its inset and visible scroll bars.
void InvalidateInList(CControlUI* item) {
  CPaintManagerUI* manager = item->GetManager();
  if (manager == nullptr || !item->IsVisible()) return;
  RECT r = item->GetPos();
  CControlUI* parent = item->GetParent();
  // A container parent narrows the rectangle to its inner area. Any other parent is left to the
  // loop below, which uses its full position.
  if (auto* container = parent != nullptr
                            ? static_cast<CContainerUI*>(parent->GetInterface(u"Container"))
                            : nullptr) {
    const RECT pos = container->GetPos();
    const RECT inset = container->GetInset();
    RECT inner{pos.left + inset.left, pos.top + inset.top, pos.right - inset.right,
               pos.bottom - inset.bottom};
    // A visible bar covers part of the inner area. With an inner right edge of 400 and a bar 16
    // wide, an item spanning 350 to 450 is cut to 350 to 384.
    if (CScrollBarBase* bar = container->GetVerticalScrollBar();
        bar != nullptr && bar->IsVisible()) {
      inner.right -= bar->GetFixedWidth();
    }
    if (CScrollBarBase* bar = container->GetHorizontalScrollBar();
        bar != nullptr && bar->IsVisible()) {
      inner.bottom -= bar->GetFixedHeight();
    }
    // IntersectRect returns zero when nothing overlaps, so an item scrolled out of view requests
    // no repaint at all.
    if (!IntersectRect(&r, &r, &inner)) return;
    // The container is already accounted for, so the loop goes on from its parent.
    parent = parent->GetParent();
  }
  for (; parent != nullptr; parent = parent->GetParent()) {
    const RECT pos = parent->GetPos();
    if (!IntersectRect(&r, &r, &pos)) return;
  }
  manager->Invalidate(r);
}

// The item background of either kind, steps shared by the device-context path: colour, the
// first state image that draws, the list's background image, the line.
void DrawItemBackground(CControlUI* item, HDC dc, const RECT& rect, TabListInfo* info,
                        uint32_t state, bool selected, bool pushed_wins,
                        const CUiString& own_bk_image) {
  ControlGdiHelpers* gdi = GetControlGdiHelpers();
  if (gdi == nullptr) return;
  ThemeColorValue color;
  // Later assignments replace earlier ones even when the new colour is unset: a hot item that is
  // also pushed gets no fill if pushed_bk_color is empty, rather than falling back to the hot
  // colour.
  if (state & kHot) color = info->hot_bk_color;
  if (state & kPushed) color = info->pushed_bk_color;
  // The selected colour comes last and wins. With pushed_wins set, a selected item shows the
  // pushed colour for as long as it is pushed.
  if (selected && !(pushed_wins && (state & kPushed))) color = info->selected_bk_color;
  if (color.HasColor()) gdi->DrawColor(dc, rect, item->GetAdjustColor(color.GetColor()));
  // Returns whether something was drawn, so that the next candidate gets its turn. Emptying the
  // string changes the list's own info, not a copy, so later paints that use this info skip the
  // image as well.
  auto draw = [&](CUiString* image) {
    if (image->IsEmpty()) return false;
    if (item->DrawImage(dc, *image, nullptr)) return true;
    image->Empty();  // a failing image is tried once
    return false;
  };
  bool done = false;
  if (selected) done = draw(&info->selected_image);
  if (!done && (state & kHot)) done = draw(&info->hot_image);
  // An item with a background image of its own does not get the list's one, but it can still get
  // the line below.
  if (!done && own_bk_image.IsEmpty()) done = draw(&info->bk_image);
  if (done) return;
  if (info->line_color != 0 && info->line_width != 0) {
    // The line lies at or below the bottom edge: with a bottom of 56 and a width of 2 it is
    // centred on y = 57.
    const int y = rect.bottom + info->line_width / 2;
    gdi->DrawLine(dc, {rect.left, y, rect.right, y}, info->line_width,
                  item->GetAdjustColor(info->line_color), PS_SOLID);
  }
}

// Selected takes precedence over hot, so hovering over the selected item does not change its text
// colour.
ThemeColorValue ItemTextColor(const TabListInfo* info, uint32_t state, bool selected) {
  if (selected) return info->selected_text_color;
  if (state & kHot) return info->hot_text_color;
  return info->text_color;
}

}  // namespace

// ---- CTabListElementUI

void* CTabListElementUI::GetInterface(const char16_t* name) {
  // The result is a void pointer, so the cast to the interface must happen here: the caller can
  // only cast it back to the same type, and the interface part may sit at another address than the
  // object.
  if (Is(name, u"ListItem")) return static_cast<ITabListItemUI*>(this);
  if (Is(name, u"ListElement")) return this;
  return CControlUI::GetInterface(name);
}

// The two values differ only in the lowest bit, which is set while the item is selected.
uint32_t CTabListElementUI::GetControlFlags() const { return selected_ ? 7u : 6u; }

// If the base class refuses, nothing is selected and nothing is sent. Otherwise the selection is
// made first, so the item is already selected when itemactivate goes out.
bool CTabListElementUI::Activate() {
  if (!CControlUI::Activate()) return false;
  Select(true);
  if (manager_ != nullptr) manager_->SendNotify(this, u"itemactivate");
  return true;
}

// The base class fills the node first, so the role set here replaces the one it may have written.
void CTabListElementUI::GetAxNodeData(AxNodeData* node) {
  CControlUI::GetAxNodeData(node);
  if (node == nullptr) return;
  node->role = kAxRolePageTab;
  if (selected_) node->AddState(kAxStateSelected);
}

// Keeps a plain pointer to the owner's list interface. It becomes null for a null owner or one
// that answers null for IListOwner, which is why the other methods test owner_ before using it.
void CTabListElementUI::SetOwner(CControlUI* owner) {
  owner_ = owner != nullptr ? static_cast<ITabListOwnerUI*>(owner->GetInterface(u"IListOwner"))
                            : nullptr;
}

// Returns false only for a disabled item, which can be neither selected nor deselected. Asking for
// the current state succeeds without telling the owner or repainting.
bool CTabListElementUI::Select(bool select) {
  if (!IsEnabled()) return false;
  if (select == selected_) return true;
  // Set before the owner is called, so that a nested Select(true) on this item ends at the
  // comparison above. Deselecting is not reported to the owner.
  selected_ = select;
  if (select && owner_ != nullptr) owner_->SelectItem(index_, false);
  InvalidateInList(this);
  return true;
}

void CTabListElementUI::SetVisible(bool visible) {
  CControlUI::SetVisible(visible);
  // Asks IsVisible() after the base call, so the resulting visibility counts, not the argument.
  // The flag is cleared directly because Select(false) would refuse on a disabled item and would
  // not tell the owner; index -1 tells it that nothing is selected.
  if (!IsVisible() && selected_) {
    selected_ = false;
    if (owner_ != nullptr) owner_->SelectItem(-1, false);
  }
}

void CTabListElementUI::SetEnabled(bool enabled) {
  CControlUI::SetEnabled(enabled);
  // Drops hover and press together, so neither is still shown when the item is enabled again. The
  // selection stays.
  if (!IsEnabled()) state_ = 0;
}

bool CTabListElementUI::OnDoubleClick() { return Activate(); }

// Return takes the same path as a double click and so ends in Activate(); the space key calls
// Activate() directly.
bool CTabListElementUI::OnReturnKey() { return OnDoubleClick(); }

void CTabListElementUI::DoEvent(UiEvent& event) {
  // An item that takes no mouse input hands such events to its list, and falls back to the base
  // class when it has none.
  if (!IsMouseEnabled() && IsMouseEvent(event.Type)) {
    if (owner_ != nullptr) {
      owner_->DoEvent(event);
      return;
    }
    CControlUI::DoEvent(event);
    return;
  }
  switch (event.Type) {
    case kEventDblClick:
      if (IsEnabled()) {
        OnDoubleClick();
        InvalidateInList(this);
      }
      return;
    case kEventKeyDown:
      if (!IsEnabled()) break;
      if (event.chKey == VK_RETURN) {
        OnReturnKey();
        InvalidateInList(this);
        return;
      }
      if (event.chKey == VK_SPACE) {
        Activate();
        InvalidateInList(this);
        return;
      }
      break;
    case kEventSetCursor:
      ::SetCursor(::LoadCursorW(nullptr, reinterpret_cast<const char16_t*>(IDC_HAND)));
      return;
    default:
      break;
  }
  CControlUI::DoEvent(event);
}

void CTabListElementUI::SetAttribute(const char16_t* name, const char16_t* value) {
  if (name == nullptr || value == nullptr) return;
  // Whatever the value says.
  if (Is(name, u"selected")) {
    // A disabled item ignores this. Without an owner only the item's own flag is set and no list
    // hears of the selection.
    Select(true);
  } else {
    CControlUI::SetAttribute(name, value);
  }
}

void CTabListElementUI::DrawItemBk(HDC dc, const RECT& item) {
  if (owner_ == nullptr) return;
  DrawItemBackground(this, dc, item, owner_->GetListInfo(), state_, selected_, false, GetBkImage());
}

// ---- CTabListLabelElementUI

void* CTabListLabelElementUI::GetInterface(const char16_t* name) {
  if (Is(name, u"TabListLabelElement")) return this;
  return CTabListElementUI::GetInterface(name);
}

void CTabListLabelElementUI::DoEvent(UiEvent& event) {
  if (!IsMouseEnabled() && IsMouseEvent(event.Type)) {
    // The base class makes the same test and forwards the event to the owner.
    CTabListElementUI::DoEvent(event);
    return;
  }
  switch (event.Type) {
    case kEventButtonDown:
    case kEventRButtonDown:
      if (IsEnabled()) {
        // Sent ahead of Select(), so listeners get itemclick before the list reports the new
        // selection. Clicking the selected item again still sends itemclick.
        if (manager_ != nullptr) manager_->SendNotify(this, u"itemclick");
        Select(true);
        InvalidateInList(this);
      }
      return;
    // Consumed here so that moves and releases do not reach the base class.
    case kEventMouseMove:
    case kEventButtonUp:
      return;
    case kEventMouseEnter:
      if (IsEnabled()) {
        state_ |= kHot;
        InvalidateInList(this);
      }
      return;
    case kEventMouseLeave:
      // Tests the bit rather than IsEnabled(), and repaints only if the item was really shown as
      // hot.
      if (state_ & kHot) {
        state_ &= ~kHot;
        InvalidateInList(this);
      }
      return;
    default:
      CTabListElementUI::DoEvent(event);
      return;
  }
}

// A fixed width or height is used as it is; a zero one is worked out from the font and the text.
// Without a manager it stays zero, and the list layout then treats the item as one that shares the
// leftover space.
SIZE CTabListLabelElementUI::EstimateSize(SIZE available) {
  if (owner_ == nullptr) return {0, 0};
  const TabListInfo* info = owner_->GetListInfo();
  SIZE size{fixed_width_, fixed_height_};
  GdiPaintHost* host = manager_ != nullptr ? manager_->GetGdiHost() : nullptr;
  if (size.cy == 0 && manager_ != nullptr) {
    int height = manager_->GetDefaultFontHeight();
    if (host != nullptr) {
      // The list's own font, when the host finds it, replaces the default height. A font 16 high
      // with no vertical padding gives 16 + 8 = 24.
      if (const GdiFontInfo* font = host->GetFontInfoByRef(info->font)) height = font->tm.tmHeight;
    }
    size.cy = height + info->text_padding.top + info->text_padding.bottom + 8;
  }
  if (size.cx == 0 && manager_ != nullptr) {
    RECT measure{0, 0, 9999, size.cy};
    // DT_CALCRECT makes the call measure instead of draw, adjusting the rectangle to the text. A
    // text 40 wide with padding of 12 on both sides gives a width of 64.
    const UINT style = (info->text_style & ~static_cast<uint32_t>(DT_LEFT | DT_CENTER | DT_RIGHT)) |
                       DT_CALCRECT | DT_SINGLELINE;
    CGdiRenderer::DrawText(manager_->GetPaintDC(), host, measure, text_.GetData(), 0, info->font,
                           style);
    size.cx = measure.right - measure.left + info->text_padding.left + info->text_padding.right;
  }
  return size;
}

// Does not go through the base class painting, so it fires the paint delegates itself. The
// intersection only decides whether to paint; the drawing uses the whole item rectangle.
void CTabListLabelElementUI::DoPaint(HDC dc, const RECT& paint) {
  RECT meet;
  if (!IntersectRect(&meet, &paint, &item_)) return;
  FirePaintDelegates();
  DrawItemBk(dc, item_);
  DrawItemText(dc, item_);
}

void CTabListLabelElementUI::DrawItemText(HDC dc, const RECT& item) {
  if (text_.IsEmpty() || owner_ == nullptr) return;
  const TabListInfo* info = owner_->GetListInfo();
  const uint32_t argb = ItemTextColor(info, state_, selected_).GetColor();
  RECT r{item.left + info->text_padding.left, item.top + info->text_padding.top,
         item.right - info->text_padding.right, item.bottom - info->text_padding.bottom};
  GdiPaintHost* host = manager_ != nullptr ? manager_->GetGdiHost() : nullptr;
  // Forced to a single line, as EstimateSize measured it.
  CGdiRenderer::DrawText(dc, host, r, text_.GetData(), argb, info->font,
                         info->text_style | DT_SINGLELINE);
}

// ---- CTabListContainerElementUI

void* CTabListContainerElementUI::GetInterface(const char16_t* name) {
  if (Is(name, u"ListItem")) return static_cast<ITabListItemUI*>(this);
  if (Is(name, u"ListContainerElement")) return this;
  return CContainerUI::GetInterface(name);
}

uint32_t CTabListContainerElementUI::GetControlFlags() const { return selected_ ? 7u : 6u; }

bool CTabListContainerElementUI::Activate() {
  if (!CControlUI::Activate()) return false;
  Select(true);
  if (manager_ != nullptr) manager_->SendNotify(this, u"itemactivate");
  return true;
}

void CTabListContainerElementUI::GetAxNodeData(AxNodeData* node) {
  CContainerUI::GetAxNodeData(node);
  if (node == nullptr) return;
  node->role = kAxRolePageTab;
  if (selected_) node->AddState(kAxStateSelected);
}

void CTabListContainerElementUI::SetOwner(CControlUI* owner) {
  owner_ = owner != nullptr ? static_cast<ITabListOwnerUI*>(owner->GetInterface(u"IListOwner"))
                            : nullptr;
}

// Follows the same rules as the text item: refused while disabled, no effect when unchanged, and
// the flag set before the owner is told.
bool CTabListContainerElementUI::Select(bool select) {
  if (!IsEnabled()) return false;
  if (select == selected_) return true;
  selected_ = select;
  if (select && owner_ != nullptr) owner_->SelectItem(index_, false);
  InvalidateInList(this);
  return true;
}

void CTabListContainerElementUI::SetVisible(bool visible) {
  CContainerUI::SetVisible(visible);
  if (!IsVisible() && selected_) {
    selected_ = false;
    if (owner_ != nullptr) owner_->SelectItem(-1, false);
  }
}

void CTabListContainerElementUI::SetEnabled(bool enabled) {
  CContainerUI::SetEnabled(enabled);
  if (!IsEnabled()) state_ = 0;
}

void CTabListContainerElementUI::DoEvent(UiEvent& event) {
  if (!IsMouseEnabled() && IsMouseEvent(event.Type)) {
    if (owner_ != nullptr) {
      owner_->DoEvent(event);
    } else {
      CContainerUI::DoEvent(event);
    }
    return;
  }
  switch (event.Type) {
    case kEventDblClick:
      if (IsEnabled()) {
        state_ |= kPushed;
        OnDoubleClick();
        InvalidateInList(this);
      }
      return;
    case kEventKeyDown:
      if (!IsEnabled()) break;
      if (event.chKey == VK_RETURN) {
        OnReturnKey();
        InvalidateInList(this);
        return;
      }
      if (event.chKey == VK_SPACE) {
        Activate();
        InvalidateInList(this);
        return;
      }
      break;
    case kEventButtonDown:
      state_ |= kPushed | kHeld;
      return;
    case kEventButtonUp:
      // A release counts only if the press began on this item and was not ended since by a leave,
      // a cancel or disabling.
      if (state_ & kHeld) {
        if (IsEnabled()) {
          if (manager_ != nullptr) manager_->SendNotify(this, u"itemclick");
          Select(true);
          InvalidateInList(this);
        }
        state_ &= ~(kPushed | kHeld);
      }
      return;
    case kEventMouseMove:
      if (state_ & kHeld) {
        // PtInRect leaves out the right and bottom edges, so with a right edge of 100 the pushed
        // look ends at x = 100.
        if (PtInRect(&item_, event.ptMouse)) {
          state_ |= kPushed;
        } else {
          state_ &= ~kPushed;
        }
        InvalidateInList(this);
      }
      return;
    case kEventMouseEnter:
      if (IsEnabled()) {
        state_ |= kHot;
        InvalidateInList(this);
      }
      return;
    case kEventMouseLeave:
      // Leaving gives up the press, so coming back and releasing the button does not click.
      state_ &= ~(kPushed | kHeld);
      if (state_ & kHot) {
        state_ &= ~kHot;
        InvalidateInList(this);
      }
      return;
    case kEventClickCancelled:
      state_ &= ~(kPushed | kHeld);
      return;
    case kEventSetCursor:
      ::SetCursor(::LoadCursorW(nullptr, reinterpret_cast<const char16_t*>(IDC_HAND)));
      return;
    default:
      break;
  }
  CContainerUI::DoEvent(event);
}

void CTabListContainerElementUI::SetAttribute(const char16_t* name, const char16_t* value) {
  if (name == nullptr || value == nullptr) return;
  if (Is(name, u"selected")) {
    Select(true);
  } else {
    CContainerUI::SetAttribute(name, value);
  }
}

void CTabListContainerElementUI::DrawItemBk(HDC dc, const RECT& item) {
  if (owner_ == nullptr) return;
  DrawItemBackground(this, dc, item, owner_->GetListInfo(), state_, selected_, true, GetBkImage());
}

// The canvas counterpart of DrawItemBackground, with the precedence it has when pushed_wins is
// true: pushed, then selected, then hot. Image fallback and line position must stay in step with
// it.
void CTabListContainerElementUI::DrawItemBk(qvr::Canvas* canvas, const RECT& item) {
  if (owner_ == nullptr || canvas == nullptr) return;
  TabListInfo* info = owner_->GetListInfo();
  ThemeColorValue color;
  if (state_ & kHot) color = info->hot_bk_color;
  if (selected_ && !(state_ & kPushed)) color = info->selected_bk_color;
  if (state_ & kPushed) color = info->pushed_bk_color;
  if (color.HasColor()) canvas->drawRect(item, qvr::Paint(color.GetColor()));
  auto draw = [&](CUiString* image) {
    if (image->IsEmpty()) return false;
    if (DrawImageOnCanvas(canvas, *image)) return true;
    image->Empty();
    return false;
  };
  bool done = false;
  if (selected_) done = draw(&info->selected_image);
  if (!done && (state_ & kHot)) done = draw(&info->hot_image);
  if (!done && GetBkImage().IsEmpty()) done = draw(&info->bk_image);
  if (done) return;
  if (info->line_color != 0 && info->line_width != 0) {
    qvr::Paint line(info->line_color);
    line.setStyle(1);  // stroke
    line.strokeWidth = static_cast<float>(info->line_width);
    const float y = static_cast<float>(item.bottom + info->line_width / 2);
    canvas->drawLine(static_cast<float>(item.left), y, static_cast<float>(item.right), y, line);
  }
}

// Gives direct child labels the colour for the current state, replacing any colour of their own;
// labels nested deeper are not reached. It runs on every paint, so labels that already match are
// left alone.
void CTabListContainerElementUI::UpdateLabelColors() {
  if (owner_ == nullptr) return;
  const ThemeColorValue color = ItemTextColor(owner_->GetListInfo(), state_, selected_);
  for (int i = 0; i < GetCount(); ++i) {
    auto* label = static_cast<CLabelUI*>(GetItemAt(i)->GetInterface(u"Label"));
    if (label != nullptr && label->GetTextColor() != color) label->SetTextColor(color);
  }
}

void CTabListContainerElementUI::Draw(const ComptibleRenderContext& context) {
  RECT meet;
  if (!IntersectRect(&meet, &context.GetPaintRect(), &item_)) return;
  DrawItemBk(context.GetCanvas(), item_);
  // Has to come before the container draws, so that the labels already have their colour when they
  // are painted. DoPaint keeps the same order.
  UpdateLabelColors();
  CContainerUI::Draw(context);
}

void CTabListContainerElementUI::DoPaint(HDC dc, const RECT& paint) {
  RECT meet;
  if (!IntersectRect(&meet, &paint, &item_)) return;
  DrawItemBk(dc, item_);
  UpdateLabelColors();
  CContainerUI::DoPaint(dc, paint);
}

}  // namespace UiLib
