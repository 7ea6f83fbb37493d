// What the list, its elements and its header items share of their attribute readers.
#pragma once

#include <cstdint>

#include "platform/win32.h"
#include "ui/UiLib/Core/base/attribute_text_win.h"
#include "ui/UiLib/Core/control/scroll_bar.h"

namespace UiLib::list_detail {

// "left", "center" and "right" found in the text, applied in that order to DT_* flags.
inline uint32_t ApplyAlign(uint32_t style, const char16_t* value) {
  using attribute_text::Contains;
  if (Contains(value, u"left")) style &= ~static_cast<uint32_t>(DT_CENTER | DT_RIGHT);
  if (Contains(value, u"center")) {
    style |= DT_CENTER;
    style &= ~static_cast<uint32_t>(DT_RIGHT);
  }
  if (Contains(value, u"right")) {
    style |= DT_RIGHT;
    style &= ~static_cast<uint32_t>(DT_CENTER);
  }
  return style;
}

// Scrolling can only shift what is laid out: a bar counts while it is shown.
inline bool BarShown(const CScrollBarBase* bar) { return bar != nullptr && bar->IsVisible(); }

}  // namespace UiLib::list_detail
