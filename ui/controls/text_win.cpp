/*
 * Draws a label whose text may carry HTML links, and measures it for layout. Painting fills
 * link_rects_ and link_count_, and mouse handling then works from those rectangles, so hit tests,
 * the hand cursor and the control flags reflect the last paint. Sizing is independent of that: it
 * runs the same renderer calls with DT_CALCRECT and leaves the recorded links alone.
 */
#include "ui/controls/text.h"

#include <algorithm>

#include "ui/UiLib/Core/base/attribute_text_win.h"
#include "ui/UiLib/Core/base/dpi.h"
#include "ui/UiLib/Core/paint/paint_manager.h"
#include "ui/qvRender/gdi/gdi_renderer.h"

namespace UiLib {

namespace {

using attribute_text::Is;

// The right and bottom edges are outside, so two rectangles that share an edge never both match:
// {0,0,10,10} holds (9,9) but not (10,10).
bool Inside(const RECT& r, POINT pt) {
  return pt.x >= r.left && pt.x < r.right && pt.y >= r.top && pt.y < r.bottom;
}

constexpr int kCursorHand = 32649;

}  // namespace

CTextUI::CTextUI() {
  text_style_ = DT_WORDBREAK | DT_EDITCONTROL;
  // Pixels: the padding that keeps wrapped text off the control's edges is not scaled.
  text_padding_ = {2, 0, 2, 0};
}

CTextUI::~CTextUI() = default;

void* CTextUI::GetInterface(const char16_t* name) {
  return Is(name, u"Text") ? this : CLabelUI::GetInterface(name);
}

uint32_t CTextUI::GetControlFlags() const {
  // The second bit needs a recorded link, so plain or empty text clears it at its next paint.
  return (IsKeyboardEnabled() ? 1u : 0u) | (IsEnabled() && link_count_ > 0 ? 2u : 0u);
}

int CTextUI::LinkAt(POINT pt) const {
  // Where rectangles overlap, the lowest index wins.
  for (int i = 0; i < link_count_; ++i) {
    if (Inside(link_rects_[i], pt)) return i;
  }
  return -1;
}

void CTextUI::DoEvent(UiEvent& event) {
  if (PassOnMouseWhileMouseDisabled(event)) return;
  // The link is looked up once for all cases. Below, a return consumes the event, and a break
  // hands it on to CLabelUI.
  const int link = LinkAt(event.ptMouse);
  switch (event.Type) {
    case kEventSetCursor:
      if (link >= 0) {
        ::SetCursor(LoadCursorW(nullptr, MAKEINTRESOURCEW(kCursorHand)));
        return;
      }
      break;
    case kEventButtonDown:
    case kEventDblClick:
      // A press on a link is consumed even when the control is disabled; a double click only when
      // it is enabled.
      if ((event.Type == kEventButtonDown || IsEnabled()) && link >= 0) {
        Invalidate();
        return;
      }
      break;
    case kEventButtonUp:
      if (IsEnabled() && link >= 0) {
        // The notification goes out on release, with the index of the link as its first parameter.
        if (manager_ != nullptr) manager_->SendNotify(this, u"link", link, 0, false);
        return;
      }
      break;
    case kEventContextMenu:
      // Context menu events end here and never reach CLabelUI.
      return;
    case kEventMouseMove:
      if (IsEnabled() && link_count_ > 0) {
        // Only a change of hot link repaints and consumes the move. Movement within one link, or
        // away from links, still goes to the label.
        if (link != hot_link_) {
          hot_link_ = link;
          Invalidate();
          return;
        }
      }
      break;
    case kEventMouseLeave:
      if (IsEnabled() && link_count_ > 0 && hot_link_ != -1) {
        // Cleared so that no link stays hot after the pointer has gone.
        hot_link_ = -1;
        Invalidate();
        return;
      }
      break;
    default:
      break;
  }
  CLabelUI::DoEvent(event);
}

void CTextUI::PaintTextGdi(HDC dc) {
  const CUiString& text = CControlUI::GetText();
  if (text.IsEmpty()) {
    // Without this, rectangles from an earlier text would still answer to the mouse.
    link_count_ = 0;
    return;
  }
  FillDefaultTextColors();
  // The count goes in as the capacity of the arrays and comes back as the number of links, so it
  // must be set anew before each paint.
  link_count_ = kMaxLinks;
  RECT rect = TextRect();
  const uint32_t argb = IsEnabled() ? text_color_.GetColor() : disabled_text_color_.GetColor();
  if (show_html_) {
    CGdiRenderer::DrawHtmlText(dc, GetGdiHost(), rect, text.GetData(), argb, link_rects_,
                               link_targets_, link_count_, text_style_);
    // Keeps LinkAt within the arrays whatever count comes back.
    link_count_ = std::clamp(link_count_, 0, kMaxLinks);
  } else {
    CGdiRenderer::DrawText(dc, GetGdiHost(), rect, text.GetData(), argb, font_, text_style_);
    link_count_ = 0;
  }
}

SIZE CTextUI::MeasureText(RECT rect, uint32_t style, bool html) {
  // There is no DC to measure with until a manager is set.
  if (manager_ == nullptr) return {0, 0};
  HDC dc = manager_->GetPaintDC();
  const CUiString& text = CControlUI::GetText();
  // Measuring passes no arrays and a count of its own, so the links of the last paint survive.
  if (html) {
    int none = 0;
    CGdiRenderer::DrawHtmlText(dc, GetGdiHost(), rect, text.GetData(), 0, nullptr, nullptr, none,
                               style | DT_CALCRECT);
  } else {
    CGdiRenderer::DrawText(dc, GetGdiHost(), rect, text.GetData(), 0, font_, style | DT_CALCRECT);
  }
  return {rect.right - rect.left, rect.bottom - rect.top};
}

SIZE CTextUI::EstimateItemSize(SIZE available) {
  const RECT& p = text_padding_;
  // With 200 available and the default padding of 2 on each side, the text gets 2 to 198, that is
  // 196 pixels; the padding is added back to the result.
  const RECT rect{p.left, 0, std::max<LONG>(available.cx, fixed_width_) - p.right, 9999};
  const SIZE measured = MeasureText(rect, text_style_, show_html_);
  SIZE size{measured.cx + p.left + p.right, measured.cy + p.top + p.bottom};
  if (fixed_height_ != 0) size.cy = fixed_height_;
  return size;
}

SIZE CTextUI::EstimateSize(SIZE available) {
  // Measuring is needed only when at least one dimension wraps its content.
  if (width_mode_ != kSizeWrapContent && height_mode_ != kSizeWrapContent) {
    return CLabelUI::EstimateSize(available);
  }
  return EstimateWrappedSize(available);
}

SIZE CTextUI::EstimateWrappedSize(SIZE available) {
  const RECT& p = text_padding_;
  const int pad_x = p.left + p.right;
  const int pad_y = p.top + p.bottom;
  int avail_w = available.cx;
  int avail_h = available.cy;
  if (max_width_ > 0) avail_w = std::min(avail_w, max_width_);
  if (max_height_ > 0) avail_h = std::min(avail_h, max_height_);
  // Without room to wrap in, the text is set at 100 dp, and its lines are counted against
  // that width too: dividing by the available width would divide by zero.
  const int box = avail_w < 1 ? CDPI::GetInstance()->ScaleX(100) : avail_w - pad_x;
  const int line_width = avail_w < 1 ? box + pad_x : avail_w;
  const SIZE measured =
      MeasureText({0, 0, box, 99999}, DT_CALCRECT | DT_WORDBREAK | DT_EDITCONTROL, false);
  // A dimension that does not wrap its content keeps its fixed value, subject to the limits below.
  SIZE size{fixed_width_, fixed_height_};
  if (width_mode_ == kSizeWrapContent) {
    size.cx = measured.cx + pad_x;
    if (max_width_ > 0) size.cx = std::min<LONG>(size.cx, max_width_);
  }
  // Limited to the available width, which may be below zero; a width never is.
  size.cx = std::clamp<LONG>(size.cx, 0, std::max(avail_w, 0));
  if (height_mode_ == kSizeWrapContent) {
    // Rounds up. With a line width of 100 and padding of 4, a measured width of 96 gives (100 +
    // 99) / 100 = 1 line, and 150 gives (154 + 99) / 100 = 2, which doubles the measured height.
    const int lines = line_width > 0 ? (measured.cx + pad_x + line_width - 1) / line_width : 1;
    size.cy = measured.cy * lines + pad_y;
    if (max_height_ > 0) size.cy = std::min<LONG>(size.cy, max_height_);
  }
  size.cy = std::clamp<LONG>(size.cy, 0, std::max(avail_h, 0));
  // A zero height, from empty text or from no available height, becomes one text line plus 4 dp,
  // even if that exceeds what is available.
  if (size.cy == 0) size.cy = FontTextHeight() + CDPI::GetInstance()->ScaleY(4);
  return size;
}

}  // namespace UiLib
