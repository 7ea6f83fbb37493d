/*
 * Keeps the region in force before narrowing beside the narrowed one. Both generate calls save
 * through SaveOldClip before they touch the clip, and the UseOldClip pair switches between the
 * regions until the destructor restores the old one.
 */
#include "ui/qvRender/gdi/gdi_clip.h"

namespace UiLib {

CGdiClip::~CGdiClip() {
  // An object that generated no clip leaves every device context alone.
  if (!valid_) return;
  SelectClipRgn(dc_, old_region_);
  if (old_region_ != nullptr) DeleteObject(old_region_);
  if (new_region_ != nullptr) DeleteObject(new_region_);
}

void CGdiClip::SaveOldClip(HDC dc, RECT rc, CGdiClip& clip) {
  // A clip generated twice gives back what the first call held.
  if (clip.old_region_ != nullptr) DeleteObject(clip.old_region_);
  if (clip.new_region_ != nullptr) DeleteObject(clip.new_region_);
  clip.valid_ = true;
  RECT box = {};
  GetClipBox(dc, &box);
  clip.old_region_ = CreateRectRgnIndirect(&box);
  // A clip region, when the device context has one (result 1), replaces the box.
  GetClipRgn(dc, clip.old_region_);
  clip.new_region_ = CreateRectRgnIndirect(&rc);
  clip.rect_ = rc;
  clip.dc_ = dc;
}

void CGdiClip::GenerateClip(HDC dc, RECT rc, CGdiClip& clip) {
  SaveOldClip(dc, rc, clip);
  ExtSelectClipRgn(dc, clip.new_region_, RGN_AND);
}

void CGdiClip::GenerateRoundClip(HDC dc, RECT rc, RECT rcItem, int width, int height,
                                 CGdiClip& clip) {
  SaveOldClip(dc, rc, clip);
  HRGN round = CreateRoundRectRgn(rcItem.left, rcItem.top, rcItem.right + 1, rcItem.bottom + 1,
                                  width, height);
  CombineRgn(clip.new_region_, clip.new_region_, round, RGN_AND);
  ExtSelectClipRgn(dc, round, RGN_AND);
  // Selecting a region copies it, so the original can be deleted here.
  DeleteObject(round);
}

// Selecting replaces the clip; combining with RGN_AND could not widen it again.
void CGdiClip::UseOldClipBegin(HDC dc, CGdiClip& clip) { SelectClipRgn(dc, clip.old_region_); }

void CGdiClip::UseOldClipEnd(HDC dc, CGdiClip& clip) {
  ExtSelectClipRgn(dc, clip.new_region_, RGN_AND);
}

}  // namespace UiLib
