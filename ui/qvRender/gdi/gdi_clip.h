// Narrows a device context's clip to a rectangle or a rounded rectangle for one control's GDI
// paint, and restores the earlier clip when it goes out of scope.
#pragma once

#include "platform/win32.h"

namespace UiLib {

class CGdiClip {
 public:
  CGdiClip() = default;
  // A generated clip selects the old clip back and deletes both regions.
  ~CGdiClip();
  CGdiClip(const CGdiClip&) = delete;
  CGdiClip& operator=(const CGdiClip&) = delete;

  // Saves the current clip (the clip region, or the clip box when there is none) and
  // intersects the clip with rc.
  static void GenerateClip(HDC dc, RECT rc, CGdiClip& clip);
  // Saves the clip as GenerateClip does and intersects it with a rounded rectangle over
  // rcItem (right and bottom one pixel further out) with a corner ellipse of width x height;
  // the new region is that rounded rectangle within rc.
  static void GenerateRoundClip(HDC dc, RECT rc, RECT rcItem, int width, int height,
                                CGdiClip& clip);
  // Painting that must escape the narrowed clip: the old clip, then the new one again.
  static void UseOldClipBegin(HDC dc, CGdiClip& clip);
  static void UseOldClipEnd(HDC dc, CGdiClip& clip);

 private:
  static void SaveOldClip(HDC dc, RECT rc, CGdiClip& clip);

  RECT rect_ = {};
  HDC dc_ = nullptr;
  HRGN new_region_ = nullptr;
  HRGN old_region_ = nullptr;
  bool valid_ = false;
};

}  // namespace UiLib
