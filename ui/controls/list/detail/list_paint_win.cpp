/*
 * Turns a list element's state into colours, background drawing and repaint rectangles, using the
 * ListInfo record that the elements of a list share. DrawItemBk gets its fill from StateBkColor,
 * then tries images in order of priority and ends with the separator line. Because the record is
 * shared, emptying a failed image there affects every element that uses it. InvalidateInList
 * limits a repaint to the visible part of an element.
 */
#include "ui/controls/list/detail/list_paint_p.h"

#include <algorithm>

#include "ui/UiLib/Core/control/container_ui.h"
#include "ui/UiLib/Core/control/control_gdi_helpers.h"
#include "ui/UiLib/Core/paint/paint_manager.h"
#include "ui/controls/list/detail/list_p.h"
#include "ui/qvRender/gdi/gdi_host.h"

namespace UiLib::list_detail {

uint32_t StateBkColor(const ListInfo& info, const ItemLook& look) {
  // An index of -1 counts as odd here, since -1 % 2 is -1 in C++.
  uint32_t color = info.alternate_bk != 0 && look.index % 2 != 0 ? 0 : info.bk_color.Resolve();
  if (look.hot) color = info.hot_bk_color.Resolve();
  if (look.pressed) color = info.pressed_bk_color.Resolve();
  if (look.selected) color = info.selected_bk_color;
  if (!look.enabled) color = info.disabled_bk_color.Resolve();
  return color;
}

uint32_t StateTextColor(const ListInfo& info, const ItemLook& look) {
  uint32_t color = info.text_color.Resolve();
  if (look.hot) color = info.hot_text_color.Resolve();
  if (look.selected) color = info.selected_text_color;
  if (!look.enabled) color = info.disabled_text_color.Resolve();
  return color;
}

namespace {

// False when there is nothing to draw or it failed; a failure empties the description.
bool DrawOnce(CControlUI* item, HDC dc, CUiString& image) {
  if (image.IsEmpty()) return false;
  if (item->DrawImage(dc, image, nullptr)) return true;
  image.Empty();
  return false;
}

}  // namespace

void DrawItemBk(CControlUI* item, HDC dc, ListInfo& info, const ItemLook& look,
                uint32_t pressed_bk) {
  ControlGdiHelpers* gdi = GetControlGdiHelpers();
  const RECT& r = item->GetPos();
  ItemLook with_pressed = look;
  // Pressed would replace the hot fill even with colour 0, so it is dropped when the caller has no
  // pressed colour; a hot, pressed element then keeps its hot fill.
  with_pressed.pressed = look.pressed && pressed_bk != 0;
  const uint32_t color = StateBkColor(info, with_pressed);
  if (color != 0 && gdi != nullptr) gdi->DrawColor(dc, r, item->GetAdjustColor(color));
  // An image that fails lets the next state have its turn, so a disabled, selected element can
  // still show the selected image.
  if (!look.enabled && DrawOnce(item, dc, info.disabled_image)) return;
  if (look.selected && DrawOnce(item, dc, info.selected_image)) return;
  if (look.hot && DrawOnce(item, dc, info.hot_image)) return;
  const CUiString& own = item->GetBkImage();
  // An own image rules out the shared one even on alternate rows where it is not drawn. Drawing it
  // still leads on to the separator, whereas a drawn shared image ends the step.
  if (!own.IsEmpty()) {
    if (info.alternate_bk == 0 || look.index % 2 == 0) {
      if (!item->DrawImage(dc, own, nullptr)) item->SetBkImage(u"");
    }
  } else if (DrawOnce(item, dc, info.bk_image)) {
    return;
  }
  const uint32_t line = info.line_color.Resolve();
  if (line == 0 || info.line_height == 0 || gdi == nullptr) return;
  // The line lies at or below the element's bottom edge: a height of 4 puts y at bottom + 2.
  const int y = r.bottom + info.line_height / 2;
  if (!info.inset_line) {
    gdi->DrawLine(dc, {r.left, y, r.right, y}, info.line_height, item->GetAdjustColor(line), 0);
    return;
  }
  // For an element from 0 to 100, white runs from 1 to 99 and the coloured line covers 15 to 85,
  // leaving white ends.
  gdi->DrawLine(dc, {r.left + 1, y, r.right - 1, y}, info.line_height, 0xFFFFFFFFu, 0);
  gdi->DrawLine(dc, {r.left + 15, y, r.right - 15, y}, info.line_height, item->GetAdjustColor(line),
                0);
}

void InvalidateInList(CControlUI* item) {
  CPaintManagerUI* manager = item->GetManager();
  if (manager == nullptr) return;
  CControlUI* parent = item->GetParent();
  auto* container =
      parent != nullptr ? static_cast<CContainerUI*>(parent->GetInterface(u"Container")) : nullptr;
  if (container == nullptr) {
    item->Invalidate();
    return;
  }
  RECT r = item->GetPos();
  RECT inner = container->GetPos();
  const RECT inset = container->GetInset();
  inner.left += inset.left;
  inner.top += inset.top;
  inner.right -= inset.right;
  inner.bottom -= inset.bottom;
  if (CScrollBarBase* bar = container->GetVerticalScrollBar(); BarShown(bar)) {
    inner.right -= bar->GetFixedWidth();
  }
  if (CScrollBarBase* bar = container->GetHorizontalScrollBar(); BarShown(bar)) {
    inner.bottom -= bar->GetFixedHeight();
  }
  if (!IntersectRect(&r, &r, &inner)) return;
  // The walk starts at the grandparent because the parent's tighter content area is already
  // applied.
  for (CControlUI* up = parent->GetParent(); up != nullptr; up = up->GetParent()) {
    const RECT& pos = up->GetPos();
    if (!IntersectRect(&r, &r, &pos)) return;
  }
  manager->Invalidate(r);
}

int ItemFontHeight(CControlUI* item, const ListInfo& info) {
  CPaintManagerUI* manager = item->GetManager();
  if (manager == nullptr) return 0;
  // Without a host or a matching font, the manager's default height is used.
  if (GdiPaintHost* host = manager->GetGdiHost()) {
    if (const GdiFontInfo* font = host->GetFontInfoByRef(info.font)) return font->tm.tmHeight;
  }
  return manager->GetDefaultFontHeight();
}

}  // namespace UiLib::list_detail
