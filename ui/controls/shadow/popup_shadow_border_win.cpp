#include "ui/controls/shadow/popup_shadow_border.h"

#include <cstring>
#include <string>

#include "ui/UiLib/Core/resources/detail/module_resource_win.h"
#include "ui/UiLib/Core/paint/paint_manager.h"
#include "ui/UiLib/Core/resources/res_loader.h"

namespace UiLib {

namespace {

constexpr char16_t kActiveImage[] = u"lumo\\shadow\\shadow_main_focus.png";
constexpr char16_t kInactiveImage[] = u"lumo\\shadow\\shadow_main_nofocus.png";

// The stream releases its block only when asked to.
HRESULT LoadFromBlock(CImage* image, HGLOBAL block, bool stream_frees_block) {
  IStream* stream = nullptr;
  if (FAILED(CreateStreamOnHGlobal(block, stream_frees_block ? TRUE : FALSE, &stream))) {
    if (stream_frees_block) GlobalFree(block);
    return E_FAIL;
  }
  const HRESULT hr = image->Load(stream);
  stream->Release();
  return hr;
}

void LoadFromResource(CImage* image, uint16_t id) {
  const detail::ModuleResource resource =
      detail::FindModuleResource(CPaintManagerUI::GetInstance(), MAKEINTRESOURCEW(id), u"PNG");
  if (!resource) return;
  if (HGLOBAL block = GlobalAlloc(GMEM_FIXED, resource.size)) {
    memcpy(block, resource.bytes, resource.size);
    LoadFromBlock(image, block, false);
    GlobalFree(block);
  }
}

void LoadFromPath(CImage* image, const CUiString& path) {
  std::string bytes;
  if (!ReadResourceFile(path, false, 0.0f, &bytes, nullptr) || bytes.empty()) return;
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, bytes.size());
  if (block == nullptr) return;
  void* target = GlobalLock(block);
  if (target == nullptr) {
    GlobalFree(block);
    return;
  }
  memcpy(target, bytes.data(), bytes.size());
  GlobalUnlock(block);
  LoadFromBlock(image, block, true);
}

// AlphaBlend with per-pixel alpha wants premultiplied colours.
void Premultiply(CImage* image) {
  // The pixels are read as 32-bit quads: another depth (a 24-bit image) would run past the
  // end of its rows.
  if (image->GetBPP() != 32) return;
  for (int y = 0; y < image->GetHeight(); ++y) {
    uint8_t* p = image->GetPixelAddress(0, y);
    for (int x = 0; x < image->GetWidth(); ++x, p += 4) {
      const unsigned alpha = p[3];
      p[0] = static_cast<uint8_t>(p[0] * alpha / 255);
      p[1] = static_cast<uint8_t>(p[1] * alpha / 255);
      p[2] = static_cast<uint8_t>(p[2] * alpha / 255);
    }
  }
}

}  // namespace

CPopupShadowBorder::CPopupShadowBorder() {
  paths_[0] = kActiveImage;
  paths_[1] = kInactiveImage;
}

CPopupShadowBorder::~CPopupShadowBorder() { DestroyShadowWindow(); }

bool CPopupShadowBorder::HandleShadowMessage(HWND, UINT, WPARAM, LPARAM, LRESULT*) { return false; }

void CPopupShadowBorder::SetImageSource(int index, uint16_t resource_id, const CUiString& path) {
  resource_ids_[index] = resource_id;
  paths_[index] = path;
}

void CPopupShadowBorder::Create(HWND owner, bool clickable) {
  if (shadow_ != nullptr && IsWindow(shadow_)) return;
  owner_ = owner;
  clickable_ = clickable;
  DWORD ex_style = WS_EX_NOACTIVATE | WS_EX_LAYERED | WS_EX_TOOLWINDOW;
  DWORD style = WS_POPUP;
  if (!clickable) {
    ex_style |= WS_EX_TRANSPARENT;
    style |= WS_DISABLED;
  }
  shadow_ = CreatePopupShadowWindow(ex_style, style, owner, this);
  for (int i = 0; i < 2; ++i) {
    if (images_[i].IsNull()) LoadShadowImage(i);
  }
  cursors_[0] = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_SIZEWE));
  cursors_[1] = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_SIZENS));
  cursors_[2] = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_SIZENWSE));
  cursors_[3] = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_SIZENESW));
}

void CPopupShadowBorder::LoadShadowImage(int index) {
  CImage* image = &images_[index];
  if (paths_[0].IsEmpty() || paths_[1].IsEmpty()) {
    LoadFromResource(image, resource_ids_[index]);
  } else {
    LoadFromPath(image, paths_[index]);
  }
  if (!image->IsNull() && image->GetWidth() > 0 && image->GetHeight() > 0) Premultiply(image);
}

void CPopupShadowBorder::DestroyShadowWindow() {
  if (shadow_ != nullptr && IsWindow(shadow_)) DestroyWindow(shadow_);
  shadow_ = nullptr;
}

void CPopupShadowBorder::FollowOwner(const WINDOWPOS* pos) {
  if (shadow_ == nullptr) return;
  constexpr UINT kQuiet = SWP_NOACTIVATE | SWP_NOZORDER;
  if (!enabled_) {
    visible_ = false;
    SetWindowPos(shadow_, nullptr, 0, 0, 0, 0, SWP_HIDEWINDOW | kQuiet);
    return;
  }
  if (IsZoomed(owner_)) {
    // Kept shown, out of sight, so that restoring needs no new window.
    SetWindowPos(shadow_, nullptr, -3000, -3000, 100, 100, SWP_SHOWWINDOW | kQuiet);
    return;
  }
  if (IsIconic(owner_) || !IsWindowVisible(owner_)) {
    visible_ = false;
    SetWindowPos(shadow_, nullptr, 0, 0, 0, 0, SWP_HIDEWINDOW | kQuiet | SWP_NOMOVE | SWP_NOSIZE);
    SetRectEmpty(&last_rect_);
    return;
  }
  visible_ = true;
  RECT r{};
  GetWindowRect(owner_, &r);
  const int x = r.left - extent_left_;
  const int y = r.top - extent_top_;
  const int width = extent_right_ + (r.right - x);
  const int height = extent_bottom_ + (r.bottom - y);
  SetWindowPos(shadow_, nullptr, x, y, width, height, SWP_SHOWWINDOW | kQuiet);
  const UINT owner_flags = pos != nullptr ? pos->flags & (SWP_NOSIZE | SWP_NOMOVE) : 0;
  SetWindowPos(shadow_, nullptr, x, y, width, height, owner_flags | kQuiet);
}

void CPopupShadowBorder::Refresh(int active) {
  if (!visible_ || shadow_ == nullptr || !IsWindow(shadow_)) return;
  RECT window{};
  GetWindowRect(shadow_, &window);
  if (IsRectEmpty(&window)) return;
  if (EqualRect(&window, &last_rect_) && active == last_active_) return;
  last_rect_ = window;
  last_active_ = active;

  RECT client{};
  GetClientRect(shadow_, &client);
  const int w = client.right;
  const int h = client.bottom;
  HDC window_dc = GetDC(shadow_);
  HDC memory = CreateCompatibleDC(window_dc);
  // Top-down premultiplied pixels the corners below are blended in.
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(info.bmiHeader);
  info.bmiHeader.biWidth = window.right - window.left;
  info.bmiHeader.biHeight = -(window.bottom - window.top);
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  HBITMAP bitmap = CreateDIBSection(window_dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  HGDIOBJ previous = SelectObject(memory, bitmap);
  DrawNineGrid(memory, client, images_[active ? 0 : 1], grid_left_, grid_right_, grid_top_,
               grid_bottom_);
  // The part over the owner is cleared to transparent as well as cut out by the region
  // below: a layered window's region is not honoured everywhere (Wine under a compositing
  // manager draws the whole window), and the shadow's middle would veil the owner.
  const RECT over_owner{extent_left_ + overlap_, extent_top_ + overlap_,
                        w - extent_right_ - overlap_, h - extent_bottom_ - overlap_};
  // A rounded owner leaves the corners outside its arcs to the shadow, which then follows the
  // arcs instead of showing a square frame with the desktop in its corners.
  HRGN hole = nullptr;
  const bool rounded = owner_corner_.cx > 2 && owner_corner_.cy > 2 && bits != nullptr;
  if (!IsRectEmpty(&over_owner)) {
    if (rounded) {
      // The owner's area but its four corner boxes, then those pixel by pixel.
      const RECT across{over_owner.left, over_owner.top + owner_corner_.cy, over_owner.right,
                        over_owner.bottom - owner_corner_.cy};
      const RECT down{over_owner.left + owner_corner_.cx, over_owner.top,
                      over_owner.right - owner_corner_.cx, over_owner.bottom};
      FillRect(memory, &across, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
      FillRect(memory, &down, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
      GdiFlush();
      FadeUnderCorners(static_cast<uint32_t*>(bits), w, over_owner);
      // Cut out only what the owner covers whole, two pixels in from its arcs and edges; the
      // pixels between are transparent where the owner covers them.
      hole = CreateRoundRectRgn(over_owner.left + 2, over_owner.top + 2, over_owner.right - 1,
                                over_owner.bottom - 1, 2 * owner_corner_.cx - 4,
                                2 * owner_corner_.cy - 4);
    } else {
      hole = CreateRectRgnIndirect(&over_owner);
      FillRgn(memory, hole, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    }
  }

  POINT at{window.left, window.top};
  SIZE size{window.right - window.left, window.bottom - window.top};
  POINT origin{0, 0};
  BLENDFUNCTION blend{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
  UpdateLayeredWindow(shadow_, nullptr, &at, &size, memory, &origin, 0, &blend, ULW_ALPHA);

  // Only the frame around the owner belongs to the shadow.
  HRGN region = CreateRectRgn(0, 0, w, h);
  if (hole != nullptr) {
    CombineRgn(region, region, hole, RGN_DIFF);
    DeleteObject(hole);
  }
  // The window owns the region once it takes it; a refused one is still ours.
  if (!SetWindowRgn(shadow_, region, TRUE)) DeleteObject(region);

  SelectObject(memory, previous);
  DeleteObject(bitmap);
  DeleteDC(memory);
  ReleaseDC(shadow_, window_dc);
}

void CPopupShadowBorder::FadeUnderCorners(uint32_t* pixels, int stride, const RECT& owner) const {
  const int rx = owner_corner_.cx;
  const int ry = owner_corner_.cy;
  // How much of the pixel (x, y) the owner's rounded rectangle covers, from 4 x 4 samples.
  auto coverage = [&](int x, int y) {
    int inside = 0;
    for (int i = 0; i < 4; ++i) {
      for (int j = 0; j < 4; ++j) {
        const double px = x + (i + 0.5) / 4;
        const double py = y + (j + 0.5) / 4;
        if (px < owner.left || px > owner.right || py < owner.top || py > owner.bottom) continue;
        const double cx = px < owner.left + rx    ? owner.left + rx
                          : px > owner.right - rx ? owner.right - rx
                                                  : px;
        const double cy = py < owner.top + ry      ? owner.top + ry
                          : py > owner.bottom - ry ? owner.bottom - ry
                                                   : py;
        const double dx = (px - cx) / rx;
        const double dy = (py - cy) / ry;
        if (dx * dx + dy * dy <= 1.0) ++inside;
      }
    }
    return inside;
  };
  const int xs[2] = {owner.left, owner.right - rx};
  const int ys[2] = {owner.top, owner.bottom - ry};
  for (int top : ys) {
    for (int left : xs) {
      for (int y = top; y < top + ry; ++y) {
        for (int x = left; x < left + rx; ++x) {
          uint32_t& p = pixels[static_cast<size_t>(y) * stride + x];
          // Premultiplied: every channel fades with what the owner leaves uncovered.
          const uint32_t keep = static_cast<uint32_t>(16 - coverage(x, y));
          uint32_t out = 0;
          for (int shift = 0; shift < 32; shift += 8) {
            out |= (((p >> shift) & 0xFF) * keep / 16) << shift;
          }
          p = out;
        }
      }
    }
  }
}

void CPopupShadowBorder::DrawShadow(HDC dc, const RECT& rect) const {
  DrawNineGrid(dc, rect, images_[0], grid_left_, grid_right_, grid_top_, grid_bottom_);
}

void CPopupShadowBorder::DrawNineGrid(HDC dc, const RECT& d, const CImage& image, int l, int r,
                                      int t, int b) {
  if (image.IsNull()) return;
  const int w = image.GetWidth();
  const int h = image.GetHeight();
  const int m = (d.right - d.left) - l - r;
  if (t == 0 && b == 0) {
    image.AlphaBlend(dc, d.left, d.top, l, h, 0, 0, l, h);
    if (m > 0) image.AlphaBlend(dc, d.left + l, d.top, m, h, l, 0, 1, h);
    image.AlphaBlend(dc, d.right - r, d.top, r, h, w - r, 0, r, h);
    return;
  }
  const int mid_h = (d.bottom - d.top) - t - b;
  const int src_w = w - l - r;
  const int src_h = h - t - b;
  // Corners unscaled.
  image.AlphaBlend(dc, d.left, d.top, l, t, 0, 0, l, t);
  image.AlphaBlend(dc, d.right - r, d.top, r, t, w - r, 0, r, t);
  image.AlphaBlend(dc, d.left, d.bottom - b, l, b, 0, h - b, l, b);
  image.AlphaBlend(dc, d.right - r, d.bottom - b, r, b, w - r, h - b, r, b);
  // Edges and centre stretched.
  image.AlphaBlend(dc, d.left + l, d.top, m, t, l, 0, src_w, t);
  image.AlphaBlend(dc, d.left + l, d.bottom - b, m, b, l, h - b, src_w, b);
  image.AlphaBlend(dc, d.left, d.top + t, l, mid_h, 0, t, l, src_h);
  image.AlphaBlend(dc, d.right - r, d.top + t, r, mid_h, w - r, t, r, src_h);
  image.AlphaBlend(dc, d.left + l, d.top + t, m, mid_h, l, t, src_w, src_h);
}

}  // namespace UiLib
