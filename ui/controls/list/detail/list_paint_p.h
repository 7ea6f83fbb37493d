// The painting and repainting that the label and the container elements share.
#pragma once

#include <cstdint>

#include "platform/win32.h"
#include "ui/UiLib/Core/control/control_ui.h"
#include "ui/controls/list/list.h"

namespace UiLib::list_detail {

// The element's state bits and flags as its background step reads them.
struct ItemLook {
  int index = -1;
  bool hot = false;
  bool pressed = false;
  bool selected = false;
  bool enabled = true;
};

// The fill of the state: the background (none on odd rows with alternate backgrounds), then
// hot, pressed, selected and disabled, each replacing the one before; 0 for none.
uint32_t StateBkColor(const ListInfo& info, const ItemLook& look);
// The background step on a device context: the fill, the first state image that draws (which
// ends the step), the element's own or the shared background image, and the separator line.
// Images that fail to draw are emptied where they are kept.
void DrawItemBk(CControlUI* item, HDC dc, ListInfo& info, const ItemLook& look,
                uint32_t pressed_bk);
// The part of the element's rectangle inside its container's content area and inside every
// further ancestor's rectangle is repainted; nothing when that part is empty.
void InvalidateInList(CControlUI* item);
// The text colour of the state: normal, hot, selected, disabled, each replacing the one before.
uint32_t StateTextColor(const ListInfo& info, const ItemLook& look);
// The height of the item font.
int ItemFontHeight(CControlUI* item, const ListInfo& info);

}  // namespace UiLib::list_detail
