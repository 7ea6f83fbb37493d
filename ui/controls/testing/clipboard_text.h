// Text placed on the clipboard as a user's copy leaves it, for a paste to take.
#pragma once

#include <algorithm>
#include <string>

#include "platform/win32.h"

namespace UiLib::testing {

// False when the clipboard could not be opened or took no block.
inline bool PlaceClipboardText(HWND owner, const std::u16string& text) {
  if (!OpenClipboard(owner)) return false;
  EmptyClipboard();
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, (text.size() + 1) * sizeof(char16_t));
  auto* units = block != nullptr ? static_cast<char16_t*>(GlobalLock(block)) : nullptr;
  bool placed = false;
  if (units != nullptr) {
    std::copy(text.begin(), text.end(), units);
    units[text.size()] = 0;
    GlobalUnlock(block);
    // The clipboard owns the block only once it took it.
    placed = SetClipboardData(CF_UNICODETEXT, block) != nullptr;
  }
  if (!placed && block != nullptr) GlobalFree(block);
  CloseClipboard();
  return placed;
}

}  // namespace UiLib::testing
