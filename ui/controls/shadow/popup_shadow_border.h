// The drop shadow around a popup window: a layered, non-activating tool window of class
// "basepopupshadow" owned by the popup, painted from two nine-grid images (one while the
// popup is active, one while it is not) and shaped so that the popup itself is left out.
#pragma once

#include <cstdint>

#include "platform/win32.h"
#include "ui/UiLib/Core/resources/lumo_engine.h"
#include "ui/UiLib/Core/base/ui_string.h"
#include "ui/controls/gdiplus/gdiplus_image.h"

namespace UiLib {

class CPopupShadowBorder final : public IPopupShadowHandler {
 public:
  static constexpr uint16_t kNoResource = 0xFFFF;

  // The images "lumo\shadow\shadow_main_focus.png" and "..._nofocus.png", nine-grid sizes
  // of 24 and shadow extents of 20 on every side, no overlap, enabled.
  CPopupShadowBorder();
  CPopupShadowBorder(const CPopupShadowBorder&) = delete;
  CPopupShadowBorder& operator=(const CPopupShadowBorder&) = delete;
  // Destroys the shadow window the owner's WM_DESTROY has left (an owner whose creation failed
  // gets none): the window never outlives the object its procedure calls.
  ~CPopupShadowBorder();

  // The shadow window takes every message to its default procedure.
  bool HandleShadowMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam,
                           LRESULT* result) override;

  // Where image `index` (0 active, 1 inactive) comes from before Create: a path of the
  // resource lookup, or, when either path is empty, a "PNG" resource of the engine's module.
  void SetImageSource(int index, uint16_t resource_id, const CUiString& path);
  void SetEnabled(bool enabled) { enabled_ = enabled; }
  // The radii of the owner's rounded corners (0: square): the shadow then lies under the
  // corners too, where the owner's blended arcs show it.
  void SetOwnerCorner(SIZE radius) { owner_corner_ = radius; }

  // Creates the shadow window for `owner` (nothing when it exists already) and loads the
  // images not loaded yet, premultiplied. Without `clickable` the shadow lets the mouse
  // through.
  void Create(HWND owner, bool clickable);
  // Places the shadow around the owner after the owner moved, or hides it.
  void FollowOwner(const WINDOWPOS* pos);
  // Repaints the layered shadow with the active or the inactive image when the shadow's
  // rectangle or `active` changed since the last paint.
  void Refresh(int active);
  // Image 0 in nine grid around `rect` of `dc`: the owner's own draw request.
  void DrawShadow(HDC dc, const RECT& rect) const;
  // The shadow window is destroyed when it still exists.
  void DestroyShadowWindow();

  // Every part goes through CImage::AlphaBlend; an empty image draws nothing. With top and
  // bottom 0 the image is a three-part horizontal strip of its own height.
  static void DrawNineGrid(HDC dc, const RECT& dest, const CImage& image, int left, int right,
                           int top, int bottom);

  HWND GetShadowWindow() const { return shadow_; }
  bool IsVisible() const { return visible_; }
  const CImage& GetImage(int index) const { return images_[index]; }

 private:
  void LoadShadowImage(int index);
  // Fades the pixels of the owner's four corner boxes with what its rounded rectangle covers
  // of each: clear under the owner, shadow outside its arcs, blended along them.
  void FadeUnderCorners(uint32_t* pixels, int stride, const RECT& owner) const;

  HWND shadow_ = nullptr;
  bool visible_ = false;
  bool clickable_ = false;
  HWND owner_ = nullptr;
  uint16_t resource_ids_[2] = {kNoResource, kNoResource};
  CUiString paths_[2];
  CImage images_[2];
  HCURSOR cursors_[4] = {};
  int grid_top_ = 24;
  int grid_left_ = 24;
  int grid_bottom_ = 24;
  int grid_right_ = 24;
  int extent_top_ = 20;
  int extent_left_ = 20;
  int extent_bottom_ = 20;
  int extent_right_ = 20;
  int overlap_ = 0;
  SIZE owner_corner_{0, 0};
  int last_active_ = 0;
  RECT last_rect_ = {};
  bool enabled_ = true;
};

}  // namespace UiLib
