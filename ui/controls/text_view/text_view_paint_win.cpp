// The text view on the canvas: background, paragraph, selection highlight or the hovered
// link's underline, and the ellipsis paragraph behind a cut-off text.
#include <algorithm>

#include "ui/UiLib/Core/base/dpi.h"
#include "ui/controls/text_view/text_view.h"
#include "ui/qvRender/rrect.h"

namespace UiLib {

namespace {

// Paints the control in layers, back to front, from the cached layout. Draw first brings layout
// and boxes up to date for the current rectangle, then moves everything by the origin, since the
// stored geometry is relative to the paragraph. Clips do most of the selecting: the highlight, the
// white glyphs and the link underline are drawn for more than is wanted, and a clip lets only the
// right part through. Each clip is therefore saved and restored in strict nesting.
constexpr uint32_t kSelectionColor = 0xFF3399FF;
constexpr uint32_t kSelectedTextColor = 0xFFFFFFFF;
// The same value as the link colour in the layout source, so that a link and its underline match.
constexpr uint32_t kUnderlineColor = 0xFF576B95;

// A copy of the region moved by (dx, dy).
qvr::Region::Ptr Moved(const qvr::Region::Ptr& region, int dx, int dy) {
  // Translating changes a region in place, so the cached one is copied first and can serve the
  // next paint.
  qvr::Region::Ptr copy = qvr::Region::Make(region);
  copy->translate(dx, dy);
  return copy;
}

}  // namespace

void CTextViewUI::Draw(const ComptibleRenderContext& context) {
  if (GetWidth() - text_padding_.left - text_padding_.right <= 0) return;
  // Measuring may have left the shared cache at another width; this lays the text out again if so
  // and otherwise costs little.
  LayoutInRect(item_);
  ResolveBox();
  if (layout_level_ < 4 || !boxes_resolved_ || paragraph_ == nullptr) return;
  const float ox = static_cast<float>(item_.left) + origin_x_;
  const float oy = static_cast<float>(item_.top) + origin_y_;
  const RECT& paint = context.GetPaintRect();
  // Only the part of the control inside the area being repainted is drawn, and nothing at all when
  // the two do not meet.
  const RECT r{std::max(item_.left, paint.left), std::max(item_.top, paint.top),
               std::min(item_.right, paint.right), std::min(item_.bottom, paint.bottom)};
  if (r.right - r.left <= 0 || r.bottom - r.top <= 0) return;
  qvr::Canvas* canvas = context.GetCanvas();
  if (canvas == nullptr) return;

  qvr::AutoCanvasRestore restore(canvas);
  ClipToShape(canvas, r);
  PaintBkColor(canvas);
  PaintBkImage(canvas);
  const bool cut = IsCutOff();
  if (cut) {
    // Hides the text behind the cut. This save is undone by hand further down, so no return may be
    // added in between.
    canvas->save();
    canvas->clipRegion(Moved(main_clip_, static_cast<int>(ox), static_cast<int>(oy)),
                       qvr::ClipOp::kIntersect);
  }
  paragraph_->paint(canvas, ox, oy);
  if (has_selection_) {
    qvr::AutoCanvasRestore selection(canvas);
    // Taken out of the clip before the highlight is filled, so non-selectable text gets neither
    // the highlight nor the white glyphs.
    if (non_selectable_ != nullptr) {
      canvas->clipRegion(Moved(non_selectable_, static_cast<int>(ox), static_cast<int>(oy)),
                         qvr::ClipOp::kDifference);
    }
    const qvr::Paint fill(kSelectionColor);
    std::vector<RECT> rects;
    for (const qvr::TextBox& box : selection_boxes_) {
      const qvr::Rect moved{box.rect.left + ox, box.rect.top + oy, box.rect.right + ox,
                            box.rect.bottom + oy};
      canvas->drawRect(moved, fill);
      rects.push_back({static_cast<LONG>(moved.left), static_cast<LONG>(moved.top),
                       static_cast<LONG>(moved.right), static_cast<LONG>(moved.bottom)});
    }
    qvr::Region::Ptr selected = qvr::Region::Make(nullptr);
    selected->setRects(rects);
    canvas->clipRegion(selected, qvr::ClipOp::kIntersect);
    // The glyphs again in white, visible only inside the highlight.
    const qvr::Paint white(kSelectedTextColor);
    // Draws every run of the paragraph; the clip to the selected boxes lets single letters of a
    // run change colour.
    paragraph_->visit([&](int, const qvr::TextParagraph::VisitorInfo* info) {
      if (info == nullptr || info->count == 0) return;
      canvas->drawGlyphs(info->count, info->glyphs, info->positions,
                         {ox + info->origin.x, oy + info->origin.y}, *info->font, white);
    });
  } else if (hover_link_ >= 0 && static_cast<size_t>(hover_link_) < link_spots_.size() &&
             link_spots_[hover_link_].hover_underline && link_spots_[hover_link_].region) {
    // Two units below the baseline, scaled to the display. The link's region is moved down by the
    // same offset, or its clip could cut the line off.
    const float offset = static_cast<float>(CDPI::GetInstance()->ScaleY(2));
    qvr::AutoCanvasRestore underline(canvas);
    canvas->clipRegion(
        Moved(link_spots_[hover_link_].region, static_cast<int>(ox), static_cast<int>(oy + offset)),
        qvr::ClipOp::kIntersect);
    qvr::Paint line(kUnderlineColor);
    line.strokeWidth = 1.0f;
    // Underlines every run, with the clip keeping only what lies under the hovered link, so runs
    // need not be matched to links.
    paragraph_->visit([&](int, const qvr::TextParagraph::VisitorInfo* info) {
      if (info == nullptr || info->count == 0) return;
      // The run's advance is measured from the line's origin, as its glyph positions are.
      const float x0 = ox + info->origin.x + info->positions[0].x;
      const float x1 = ox + info->origin.x + info->advanceX;
      const float y = oy + info->origin.y + info->positions[0].y + offset;
      canvas->drawLine(x0, y, x1, y, line);
    });
  }
  if (cut) {
    // The ellipsis lies outside the clip for the cut text, so that clip has to go before it is
    // painted.
    canvas->restore();
    ellipsis_paragraph_->paint(canvas, ox + ellipsis_x_, oy + ellipsis_y_);
  }
  PaintBorder(canvas);
  if (draws_own_focus_frame_) PaintFocusFrame(canvas);
  PaintForeImage(canvas);
  FirePaintDelegates();
}

void CTextViewUI::PaintBkColor(qvr::Canvas* canvas) {
  if (canvas == nullptr) return;
  qvr::AutoCanvasRestore restore(canvas);
  if (background_mode_ != 0 && paragraph_ != nullptr) {
    // Modes 1 and 3 include the padding. Modes 1 and 2 can have rounded corners, while the others
    // are clipped to the plain rectangle.
    const RECT r = GetTextRect(background_mode_ == 1 || background_mode_ == 3);
    if (background_mode_ == 1 || background_mode_ == 2) {
      if (corner_mode_ == kCornerRadii && corner_rx_ >= 1 && corner_ry_ >= 1) {
        canvas->clipRRect(qvr::RRect::MakeRectXY(r, static_cast<float>(corner_rx_),
                                                 static_cast<float>(corner_ry_)),
                          qvr::ClipOp::kIntersect, true);
      } else if (corner_mode_ == kCornerCircle) {
        // Half the shorter side, which turns the short ends into half circles: an area of 80 by 20
        // gets a radius of 10.
        const float radius = static_cast<float>(std::min(r.right - r.left, r.bottom - r.top)) / 2;
        canvas->clipRRect(qvr::RRect::MakeRectXY(r, radius, radius), qvr::ClipOp::kIntersect, true);
      }
    } else {
      canvas->clipRect(r, qvr::ClipOp::kIntersect);
    }
  }
  // The base class does the filling; the clip set above shapes it and ends with this method, so
  // later layers are not affected.
  CControlUI::PaintBkColor(canvas);
}

}  // namespace UiLib
