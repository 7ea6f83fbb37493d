/*
 * Implements the items of the tab list: how input selects them, how a label item is measured and
 * how backgrounds and texts are drawn. Mouse events of an item that takes no mouse go to its
 * owner; other events reach the shared key and cursor handling or the item kind's own cases, which
 * update the state_ bits and call Select. Select reports to the owning list, and drawing later
 * reads state_ and selected_ to choose colours and images from the TabListInfo that the list
 * holds. SetOwner therefore has to come first: without an owner a label item measures (0, 0) and
 * no item background is drawn.
 */
#include <string_view>

#include "ui/UiLib/Core/ax/ax_node_data.h"
#include "ui/UiLib/Core/base/attribute_text_win.h"
#include "ui/UiLib/Core/control/control_gdi_helpers.h"
#include "ui/UiLib/Core/paint/paint_manager.h"
#include "ui/controls/label/label.h"
#include "ui/controls/tab_list/tab_list.h"
#include "ui/qvRender/gdi/gdi_renderer.h"

namespace UiLib {

namespace {

using attribute_text::Is;

constexpr int kAxRolePageTab = 57;
// Bits of state_, combined freely: an item under the pointer with its button down has 0x08 | 0x10
// | 0x40 = 0x58. GetItemState returns them raw, so the values are part of the class's interface.
constexpr uint32_t kHot = 0x08;
constexpr uint32_t kPushed = 0x10;
constexpr uint32_t kHeld = 0x40;

// Relies on the order of the event constants: whatever lies between these two counts as a mouse
// event and is forwarded by items that take no mouse.
bool IsMouseEvent(int type) { return type >= kEventMouseMove && type <= kEventTouchUpMore; }

// Repaints only the part of the item that its list and every further ancestor show: inside
// the parent less its inset and visible scroll bars.
void InvalidateInList(CControlUI* item) {
  CPaintManagerUI* manager = item->GetManager();
  if (manager == nullptr || !item->IsVisible()) return;
  RECT r = item->GetPos();
  CControlUI* parent = item->GetParent();
  if (auto* container = parent != nullptr
                            ? static_cast<CContainerUI*>(parent->GetInterface(u"Container"))
                            : nullptr) {
    const RECT pos = container->GetPos();
    const RECT inset = container->GetInset();
    // With a list at 0 to 200, insets of 10 and a visible vertical bar 8 wide, the inner area runs
    // from 10 to 182, so an item at 150 to 230 repaints only 150 to 182.
    RECT inner{pos.left + inset.left, pos.top + inset.top, pos.right - inset.right,
               pos.bottom - inset.bottom};
    if (CScrollBarBase* bar = container->GetVerticalScrollBar();
        bar != nullptr && bar->IsVisible()) {
      inner.right -= bar->GetFixedWidth();
    }
    if (CScrollBarBase* bar = container->GetHorizontalScrollBar();
        bar != nullptr && bar->IsVisible()) {
      inner.bottom -= bar->GetFixedHeight();
    }
    // No overlap means that the item is scrolled or laid out of sight, and nothing needs
    // repainting.
    if (!IntersectRect(&r, &r, &inner)) return;
    // The container has been clipped to its inner area already, so the loop goes on from its
    // parent. A parent that is no container is left for the loop, which clips to its plain
    // rectangle.
    parent = parent->GetParent();
  }
  for (; parent != nullptr; parent = parent->GetParent()) {
    const RECT pos = parent->GetPos();
    if (!IntersectRect(&r, &r, &pos)) return;
  }
  manager->Invalidate(r);
}

// The background colour of either kind: hot, then pushed; selected wins unless the item lets
// pushed win while pushed.
ThemeColorValue ItemBkColor(const TabListInfo* info, uint32_t state, bool selected,
                            bool pushed_wins) {
  // Later assignments overwrite earlier ones, so the order is the priority. State 0x18 (hot and
  // pushed) ends with the pushed colour; if the item is also selected, the selected colour
  // replaces it unless pushed_wins is set.
  ThemeColorValue color;
  if (state & kHot) color = info->hot_bk_color;
  if (state & kPushed) color = info->pushed_bk_color;
  if (selected && !(pushed_wins && (state & kPushed))) color = info->selected_bk_color;
  return color;
}

// The first state image that draws, else the list's background image where the item has
// none of its own; true when one drew. `draw` paints one image.
template <class Draw>
bool DrawItemImage(TabListInfo* info, uint32_t state, bool selected, bool has_own_bk_image,
                   Draw draw) {
  // The images belong to the list's shared info, so emptying a failing one drops it for the list's
  // other items too, until it is set again. The next candidate is then tried in the same paint.
  auto attempt = [&](CUiString* image) {
    if (image->IsEmpty()) return false;
    if (draw(*image)) return true;
    image->Empty();  // a failing image is tried once
    return false;
  };
  if (selected && attempt(&info->selected_image)) return true;
  if ((state & kHot) && attempt(&info->hot_image)) return true;
  return !has_own_bk_image && attempt(&info->bk_image);
}

// The item background of either kind on a device context: colour, image, the line.
void DrawItemBackground(CControlUI* item, HDC dc, const RECT& rect, TabListInfo* info,
                        uint32_t state, bool selected, bool pushed_wins,
                        const CUiString& own_bk_image) {
  ControlGdiHelpers* gdi = GetControlGdiHelpers();
  if (gdi == nullptr) return;
  const ThemeColorValue color = ItemBkColor(info, state, selected, pushed_wins);
  if (color.HasColor()) gdi->DrawColor(dc, rect, item->GetAdjustColor(color.GetColor()));
  // The line below is drawn only where no image was.
  if (DrawItemImage(info, state, selected, !own_bk_image.IsEmpty(),
                    [&](const CUiString& image) { return item->DrawImage(dc, image, nullptr); })) {
    return;
  }
  if (info->line_color != 0 && info->line_width != 0) {
    // The line is centred half its width below the item: bottom 40 and width 4 give y = 42.
    const int y = rect.bottom + info->line_width / 2;
    gdi->DrawLine(dc, {rect.left, y, rect.right, y}, info->line_width,
                  item->GetAdjustColor(info->line_color), PS_SOLID);
  }
}

// Selected wins over hot; there is no text colour for pushed.
ThemeColorValue ItemTextColor(const TabListInfo* info, uint32_t state, bool selected) {
  if (selected) return info->selected_text_color;
  if (state & kHot) return info->hot_text_color;
  return info->text_color;
}

}  // namespace

// ---- CTabListItemBase

template <class Base>
uint32_t CTabListItemBase<Base>::GetControlFlags() const {
  // Bit 0x1 is the tab stop. The list is a tab stop itself only while no item is selected, so the
  // two have to change together.
  return selected_ ? 7u : 6u;
}

// A refusal by the base stops everything. The selection is made before "itemactivate" is sent, so
// a handler finds the item selected already.
template <class Base>
bool CTabListItemBase<Base>::Activate() {
  if (!Base::Activate()) return false;
  Select(true);
  if (this->manager_ != nullptr) this->manager_->SendNotify(this, u"itemactivate");
  return true;
}

// The base fills the node first, so the tab role set afterwards is the one that stays.
template <class Base>
void CTabListItemBase<Base>::GetAxNodeData(AxNodeData* node) {
  Base::GetAxNodeData(node);
  if (node == nullptr) return;
  node->role = kAxRolePageTab;
  if (selected_) node->AddState(kAxStateSelected);
}

// Keeps a borrowed pointer, not ownership. GetInterface hands back a void pointer, so for
// "IListOwner" the owner must return exactly an ITabListOwnerUI pointer; its plain `this` could
// have another address under multiple inheritance.
template <class Base>
void CTabListItemBase<Base>::SetOwner(CControlUI* owner) {
  owner_ = owner != nullptr ? static_cast<ITabListOwnerUI*>(owner->GetInterface(u"IListOwner"))
                            : nullptr;
}

// A disabled item refuses both selecting and deselecting and keeps its present state. selected_ is
// set before the owner is called, so if the owner calls Select(true) back on this item, that call
// returns at the equality check instead of recursing. Deselecting does not tell the owner.
template <class Base>
bool CTabListItemBase<Base>::Select(bool select) {
  if (!this->IsEnabled()) return false;
  if (select == selected_) return true;
  selected_ = select;
  if (select && owner_ != nullptr) owner_->SelectItem(index_, false);
  InvalidateInList(this);
  return true;
}

// Hiding the selected item also clears the list's selection through index -1. The flag is cleared
// first, so a Select(false) coming back from the owner finds nothing to do.
template <class Base>
void CTabListItemBase<Base>::SetVisible(bool visible) {
  Base::SetVisible(visible);
  if (!this->IsVisible() && selected_) {
    selected_ = false;
    if (owner_ != nullptr) owner_->SelectItem(-1, false);
  }
}

// Dropping the held bit means that a press begun before the item was disabled cannot select it on
// release. The selection itself is left alone.
template <class Base>
void CTabListItemBase<Base>::SetEnabled(bool enabled) {
  Base::SetEnabled(enabled);
  if (!this->IsEnabled()) state_ = 0;
}

template <class Base>
void CTabListItemBase<Base>::SetAttribute(const char16_t* name, const char16_t* value) {
  if (name == nullptr || value == nullptr) return;
  // Whatever the value says.
  if (Is(name, u"selected")) {
    // Has no effect on an item already disabled, as Select refuses. Before an owner is set, only
    // the item's own flag changes and no list is told.
    Select(true);
  } else {
    Base::SetAttribute(name, value);
  }
}

template <class Base>
bool CTabListItemBase<Base>::ForwardMouseEvent(UiEvent& event) {
  if (this->IsMouseEnabled() || !IsMouseEvent(event.Type)) return false;
  if (owner_ != nullptr) {
    owner_->DoEvent(event);
  } else {
    // The call names the base class on purpose: a virtual DoEvent would come back here and
    // recurse.
    Base::DoEvent(event);
  }
  return true;
}

// The cursor is set for disabled items too. Space activates either kind of item, while return goes
// through OnReturnKey, which by default is the double click: it activates a plain item but does
// nothing in a container item. The key counts as handled in both cases.
template <class Base>
bool CTabListItemBase<Base>::DoItemKeyOrCursor(const UiEvent& event) {
  if (event.Type == kEventSetCursor) {
    ::SetCursor(::LoadCursorW(nullptr, reinterpret_cast<const char16_t*>(IDC_HAND)));
    return true;
  }
  if (event.Type != kEventKeyDown || !this->IsEnabled()) return false;
  if (event.chKey == VK_RETURN) {
    OnReturnKey();
  } else if (event.chKey == VK_SPACE) {
    Activate();
  } else {
    return false;
  }
  InvalidateInList(this);
  return true;
}

// The member bodies are in this file and the header declares these instances extern, so an item
// over another base needs a line in both places.
template class CTabListItemBase<CControlUI>;
template class CTabListItemBase<CContainerUI>;

// ---- CTabListElementUI

void* CTabListElementUI::GetInterface(const char16_t* name) {
  // The cast matters: ITabListItemUI is a second base whose address may differ from the control's,
  // and a void pointer cannot be adjusted by the caller.
  if (Is(name, u"ListItem")) return static_cast<ITabListItemUI*>(this);
  if (Is(name, u"ListElement")) return this;
  return CControlUI::GetInterface(name);
}

bool CTabListElementUI::OnDoubleClick() { return Activate(); }

void CTabListElementUI::DoEvent(UiEvent& event) {
  if (ForwardMouseEvent(event) || DoItemKeyOrCursor(event)) return;
  if (event.Type == kEventDblClick) {
    if (IsEnabled()) {
      OnDoubleClick();
      InvalidateInList(this);
    }
    return;
  }
  CControlUI::DoEvent(event);
}

void CTabListElementUI::DrawItemBk(HDC dc, const RECT& item) {
  if (owner_ == nullptr) return;
  // False: a selected plain item keeps its selected colour even while pushed.
  DrawItemBackground(this, dc, item, owner_->GetListInfo(), state_, selected_, false, GetBkImage());
}

// ---- CTabListLabelElementUI

void* CTabListLabelElementUI::GetInterface(const char16_t* name) {
  if (Is(name, u"TabListLabelElement")) return this;
  return CTabListElementUI::GetInterface(name);
}

void CTabListLabelElementUI::DoEvent(UiEvent& event) {
  // Checked before the switch, which would otherwise handle the event here; the base class passes
  // it to the owner.
  if (!IsMouseEnabled() && IsMouseEvent(event.Type)) {
    CTabListElementUI::DoEvent(event);
    return;
  }
  switch (event.Type) {
    case kEventButtonDown:
    case kEventRButtonDown:
      if (IsEnabled()) {
        // Sent before the selection changes, and also for a press on the item already selected.
        if (manager_ != nullptr) manager_->SendNotify(this, u"itemclick");
        Select(true);
        InvalidateInList(this);
      }
      return;
    // The press has done the selecting, so moves and releases are swallowed and do not reach the
    // base control.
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

SIZE CTabListLabelElementUI::EstimateSize(SIZE available) {
  if (owner_ == nullptr) return {0, 0};
  const TabListInfo* info = owner_->GetListInfo();
  // A fixed size of 0 means "measure". The height comes first because the width measurement uses
  // it.
  SIZE size{fixed_width_, fixed_height_};
  GdiPaintHost* host = manager_ != nullptr ? manager_->GetGdiHost() : nullptr;
  if (size.cy == 0 && manager_ != nullptr) {
    int height = manager_->GetDefaultFontHeight();
    if (host != nullptr) {
      if (const GdiFontInfo* font = host->GetFontInfoByRef(info->font)) height = font->tm.tmHeight;
    }
    // A font 16 high with 2 of padding above and below gives 16 + 2 + 2 + 8 = 28.
    size.cy = height + info->text_padding.top + info->text_padding.bottom + 8;
  }
  if (size.cx == 0 && manager_ != nullptr) {
    // The wide rectangle leaves room for the whole text, and the alignment bits are removed so
    // that it is measured from the left edge. A text 60 wide with 10 of padding on each side gives
    // 80.
    RECT measure{0, 0, 9999, size.cy};
    const UINT style = (info->text_style & ~static_cast<uint32_t>(DT_LEFT | DT_CENTER | DT_RIGHT)) |
                       DT_CALCRECT | DT_SINGLELINE;
    CGdiRenderer::DrawText(manager_->GetPaintDC(), host, measure, text_.GetData(), 0, info->font,
                           style);
    size.cx = measure.right - measure.left + info->text_padding.left + info->text_padding.right;
  }
  return size;
}

void CTabListLabelElementUI::DoPaint(HDC dc, const RECT& paint) {
  RECT meet;
  if (!IntersectRect(&meet, &paint, &item_)) return;
  FirePaintDelegates();
  // The background goes first, or it would cover the text.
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
  // DT_SINGLELINE is added because DT_VCENTER has no effect without it.
  CGdiRenderer::DrawText(dc, host, r, text_.GetData(), argb, info->font,
                         info->text_style | DT_SINGLELINE);
}

// ---- CTabListContainerElementUI

void* CTabListContainerElementUI::GetInterface(const char16_t* name) {
  if (Is(name, u"ListItem")) return static_cast<ITabListItemUI*>(this);
  if (Is(name, u"ListContainerElement")) return this;
  return CContainerUI::GetInterface(name);
}

void CTabListContainerElementUI::DoEvent(UiEvent& event) {
  if (ForwardMouseEvent(event) || DoItemKeyOrCursor(event)) return;
  switch (event.Type) {
    case kEventDblClick:
      if (IsEnabled()) {
        state_ |= kPushed;
        OnDoubleClick();
        InvalidateInList(this);
      }
      return;
    case kEventButtonDown:
      // A press only marks the item, so that it can still be cancelled; whether the item is
      // enabled is checked on release.
      state_ |= kPushed | kHeld;
      return;
    case kEventButtonUp:
      // A release without the held bit is ignored, such as one whose press was dropped by the
      // pointer leaving or by a cancelled click.
      if (state_ & kHeld) {
        if (IsEnabled()) {
          if (manager_ != nullptr) manager_->SendNotify(this, u"itemclick");
          Select(true);
          InvalidateInList(this);
        }
        state_ &= ~(kPushed | kHeld);
      }
      return;
    // While the button is held, leaving the rectangle takes only the pushed look away; the held
    // bit stays, so coming back restores it.
    case kEventMouseMove:
      if (state_ & kHeld) {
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
      state_ &= ~(kPushed | kHeld);
      if (state_ & kHot) {
        state_ &= ~kHot;
        InvalidateInList(this);
      }
      return;
    case kEventClickCancelled:
      state_ &= ~(kPushed | kHeld);
      return;
    default:
      break;
  }
  CContainerUI::DoEvent(event);
}

void CTabListContainerElementUI::DrawItemBk(HDC dc, const RECT& item) {
  if (owner_ == nullptr) return;
  // True: the pushed colour shows even on a selected container item.
  DrawItemBackground(this, dc, item, owner_->GetListInfo(), state_, selected_, true, GetBkImage());
}

void CTabListContainerElementUI::DrawItemBk(qvr::Canvas* canvas, const RECT& item) {
  if (owner_ == nullptr || canvas == nullptr) return;
  TabListInfo* info = owner_->GetListInfo();
  // The same two helpers choose colour and image for the canvas as for the device context, so both
  // paths follow one priority.
  const ThemeColorValue color = ItemBkColor(info, state_, selected_, true);
  if (color.HasColor()) canvas->drawRect(item, qvr::Paint(color.GetColor()));
  if (DrawItemImage(info, state_, selected_, !GetBkImage().IsEmpty(),
                    [&](const CUiString& image) { return DrawImageOnCanvas(canvas, image); })) {
    return;
  }
  if (info->line_color != 0 && info->line_width != 0) {
    qvr::Paint line(info->line_color);
    line.setStyle(1);  // stroke
    line.strokeWidth = static_cast<float>(info->line_width);
    // The halving is done in integers before the conversion: a width of 3 moves the line down by
    // 1, not 1.5.
    const float y = static_cast<float>(item.bottom + info->line_width / 2);
    canvas->drawLine(static_cast<float>(item.left), y, static_cast<float>(item.right), y, line);
  }
}

void CTabListContainerElementUI::UpdateLabelColors() {
  if (owner_ == nullptr) return;
  const ThemeColorValue color = ItemTextColor(owner_->GetListInfo(), state_, selected_);
  for (int i = 0; i < GetCount(); ++i) {
    // Only direct children are looked at; a label nested in an inner container keeps its own
    // colour.
    auto* label = static_cast<CLabelUI*>(GetItemAt(i)->GetInterface(u"Label"));
    if (label != nullptr && label->GetTextColor() != color) label->SetTextColor(color);
  }
}

void CTabListContainerElementUI::Draw(const ComptibleRenderContext& context) {
  RECT meet;
  if (!IntersectRect(&meet, &context.GetPaintRect(), &item_)) return;
  DrawItemBk(context.GetCanvas(), item_);
  // Has to come before the container draws its children, so that the labels show the current
  // state's colour in this same pass.
  UpdateLabelColors();
  CContainerUI::Draw(context);
}

void CTabListContainerElementUI::DoPaint(HDC dc, const RECT& paint) {
  RECT meet;
  if (!IntersectRect(&meet, &paint, &item_)) return;
  // Same order as in Draw: background, label colours, then the children on top.
  DrawItemBk(dc, item_);
  UpdateLabelColors();
  CContainerUI::DoPaint(dc, paint);
}

}  // namespace UiLib
