/*
 * Places an image block and a text block inside the inset control rectangle, estimates the size
 * both need and paints them according to the state bits. The first layout stores offsets from the
 * inset corner; later layouts only add those offsets to the control's present position, until
 * SetText clears the rectangles. LayoutImage runs LayoutText first, because the image position
 * depends on the measured text. The paint methods call the layout themselves, so no separate step
 * has to come before painting. Where several states apply, pushed wins over hot.
 */
#include "ui/controls/image_button.h"

#include <algorithm>

#include "ui/UiLib/Core/ax/ax_node_data.h"
#include "ui/UiLib/Core/base/attribute_text_win.h"
#include "ui/UiLib/Core/base/dpi.h"
#include "ui/UiLib/Core/control/control_gdi_helpers.h"
#include "ui/UiLib/Core/paint/paint_manager.h"
#include "ui/qvRender/gdi/gdi_host.h"
#include "ui/qvRender/gdi/gdi_renderer.h"

namespace UiLib {

namespace {

using attribute_text::Is;
using attribute_text::IsTrue;

// An all-zero rectangle is the mark for "not placed yet"; one edge other than zero is enough to
// count as placed.
bool IsPlaced(const RECT& r) { return r.left != 0 || r.top != 0 || r.right != 0 || r.bottom != 0; }

}  // namespace

CImageButtonUI::CImageButtonUI() = default;
CImageButtonUI::~CImageButtonUI() = default;

void* CImageButtonUI::GetInterface(const char16_t* name) {
  return Is(name, u"ImageButton") ? this : CButtonUI::GetInterface(name);
}

bool CImageButtonUI::Activate() {
  // Unlike the button, "click_force_notify" does not make a disabled image button click.
  if (!CControlUI::Activate()) return false;
  // Without a manager nobody is notified, yet the call still reports success.
  if (manager_ != nullptr) manager_->SendNotify(this, u"click", 0, 0, false);
  return true;
}

void CImageButtonUI::GetAxNodeData(AxNodeData* node) {
  CControlUI::GetAxNodeData(node);
  if (node == nullptr) return;
  // Set after the base has filled the node, so that this role replaces the one the base gave.
  node->role = kAxRolePushButton;
  const CUiString& name = !GetToolTip().IsEmpty() ? GetToolTip() : CControlUI::GetText();
  // With neither a tooltip nor a text, the name left by the base stays.
  if (!name.IsEmpty()) node->SetName(name);
  if ((state_ & kStatePushed) != 0) node->AddState(kAxStatePressed);
}

void CImageButtonUI::SetText(const char16_t* text) {
  CControlUI::SetText(text);
  // Zeroed rectangles make the next layout measure a non-empty text afresh. Without this the
  // offsets of the old text would be used again, and a longer text would keep the old width and
  // centring.
  image_rect_ = {0, 0, 0, 0};
  text_rect_ = {0, 0, 0, 0};
  // A wrapped width or height depends on the text, so the parent has to lay out again; with both
  // sizes fixed a repaint is enough.
  if (width_mode_ == kSizeWrapContent || height_mode_ == kSizeWrapContent) {
    NeedParentUpdate();
  } else {
    Invalidate();
  }
}

// The layout and the estimate read inset_ directly, so a stored inset takes effect in spite of
// this result.
RECT CImageButtonUI::GetInset() const { return {0, 0, 0, 0}; }

void CImageButtonUI::SetInset(const RECT& inset) {
  inset_ = inset;
  NeedUpdate();
}

void CImageButtonUI::SetButtonState(uint32_t state) {
  if (state_ == state) return;
  state_ = state;
  Invalidate();
}

void CImageButtonUI::SetAttribute(const char16_t* name, const char16_t* value) {
  if (name == nullptr || value == nullptr) return;
  if (Is(name, u"inset")) {
    SetInset(ParseRectAttribute(value));
  } else if (Is(name, u"imagewidth")) {
    image_width_ = ParseScaledValueX(value, nullptr, kUnitDp);
  } else if (Is(name, u"imageheight")) {
    image_height_ = ParseScaledValueY(value, nullptr, kUnitDp);
  } else if (Is(name, u"imagepadding")) {
    image_padding_ = ParseRectAttribute(value);
  } else if (Is(name, u"imagepos")) {
    struct Word {
      const char16_t* text;
      int pos;
    } const words[] = {{u"left", kImageLeft},
                       {u"right", kImageRight},
                       {u"top", kImageTop},
                       {u"bottom", kImageBottom}};
    for (const Word& w : words) {
      // An unknown word matches no entry and leaves the position as it was.
      if (Is(value, w.text)) image_pos_ = w.pos;
    }
  } else if (Is(name, u"imagevisible")) {
    const bool visible = IsTrue(value);
    if (visible != image_visible_) {
      image_visible_ = visible;
      NeedParentUpdate();
    }
  } else if (Is(name, u"renderbkimagedefault")) {
    render_bk_image_ = IsTrue(value);
  } else {
    CButtonUI::SetAttribute(name, value);
  }
}

// For example, a control at 10, 10, 110, 40 with an inset of 5, 2, 5, 2 gives 15, 12, 105, 38.
RECT CImageButtonUI::InsetRect() const {
  return {item_.left + inset_.left, item_.top + inset_.top, item_.right - inset_.right,
          item_.bottom - inset_.bottom};
}

SIZE CImageButtonUI::MeasureText() const {
  if (manager_ == nullptr) return {0, 0};
  HDC dc = manager_->GetPaintDC();
  GdiPaintHost* host = GetGdiHost();
  const GdiFontInfo* font = host != nullptr ? host->GetFontInfoByRef(font_) : nullptr;
  // Without a font record the text is measured in whatever font the context already holds.
  HGDIOBJ old = font != nullptr ? SelectObject(dc, font->font) : nullptr;
  RECT r{0, 0, 9999, 9999};
  const CUiString& text = CControlUI::GetText();
  // DT_CALCRECT draws nothing and only shrinks the rectangle to the text. DT_NOPREFIX counts an
  // ampersand as a visible character instead of an underline mark.
  DrawTextW(dc, text.GetData(), -1, &r, DT_EDITCONTROL | DT_NOPREFIX | DT_CALCRECT | DT_SINGLELINE);
  // The context belongs to the manager, so its former font has to go back before anyone else draws
  // or measures with it.
  if (old != nullptr) SelectObject(dc, old);
  return {r.right - r.left, r.bottom - r.top};
}

void CImageButtonUI::LayoutText() {
  const RECT in = InsetRect();
  const CUiString& text = CControlUI::GetText();
  // A placed text only follows the control. An empty text is not measured; if none was ever
  // placed, the offsets are zero and the rectangle collapses onto the inset corner.
  if (IsPlaced(text_rect_) || text.IsEmpty()) {
    text_rect_ = {in.left + text_offsets_.left, in.top + text_offsets_.top,
                  in.left + text_offsets_.right, in.top + text_offsets_.bottom};
    return;
  }
  const SIZE t = MeasureText();
  text_width_ = t.cx;
  const int fh = FontTextHeight();
  const int w = in.right - in.left;
  const int h = in.bottom - in.top;
  const RECT& p = text_padding_;
  const RECT& q = image_padding_;
  const int iw = image_width_;
  const int ih = image_height_;
  // Side by side the widths add up and the taller part sets the height; one above the other the
  // heights add up and the wider part sets the width.
  const int block_w = Horizontal() ? q.left + q.right + p.left + p.right + iw + t.cx
                                   : std::max<int>(q.left + q.right + iw, p.left + p.right + t.cx);
  const int block_h = Horizontal() ? std::max<int>(q.top + q.bottom + ih, p.top + p.bottom + fh)
                                   : q.top + q.bottom + p.top + p.bottom + ih + fh;
  int left = 0;
  int top = 0;
  switch (image_pos_) {
    case kImageLeft:
      // In a width of 100, a 16 wide image, a right image padding of 4 and a 40 wide text make a
      // block of 60. It starts at 20, the image covers 20 to 36 and the text starts at 4 + 20 + 16
      // = 40.
      left = p.left + q.right + (w - block_w) / 2 + iw;
      top = p.top + (h - fh) / 2;
      break;
    case kImageRight:
      left = p.left + (w - block_w) / 2;
      top = p.top + (h - fh) / 2;
      break;
    case kImageTop:
      // In a height of 60, a 24 high image, a bottom image padding of 4 and a font height of 16
      // make a block of 44. It starts at 8, so the text starts at 8 + 4 + 24 = 36.
      top = p.top + (h - block_h) / 2 + q.top + q.bottom + ih;
      left = p.left + (w - t.cx) / 2;
      break;
    // This is kImageBottom: the text takes the top of the block and LayoutImage puts the image
    // below it.
    default:
      top = p.top + (h - block_h) / 2;
      left = p.left + (w - t.cx) / 2;
      break;
  }
  // Kept relative to the inset corner, so that the early return above can move the text without
  // measuring it again.
  text_offsets_ = {left, top, left + t.cx, top + t.cy};
  text_rect_ = {in.left + left, in.top + top, in.left + left + t.cx, in.top + top + t.cy};
}

void CImageButtonUI::LayoutImage() {
  const RECT in = InsetRect();
  // An image with no width or height is not laid out, and the text is left to PaintTextGdi. Past
  // this point ih is not zero, which the division below relies on.
  if (IsPlaced(image_rect_) || image_width_ == 0 || image_height_ == 0) {
    image_rect_ = {in.left + image_offsets_.left, in.top + image_offsets_.top,
                   in.left + image_offsets_.left + image_offsets_.right,
                   in.top + image_offsets_.top + image_offsets_.bottom};
    return;
  }
  // The text rectangle has to be current here: its size goes into the block, and an image on the
  // right starts from its right edge.
  LayoutText();
  const int w = in.right - in.left;
  const int h = in.bottom - in.top;
  const RECT& p = text_padding_;
  const RECT& q = image_padding_;
  const int iw = image_width_;
  const int ih = image_height_;
  int shown_w = iw;
  int shown_h = ih;
  // A control lower than the image shows it scaled down in proportion.
  if (h < ih) {
    shown_h = h;
    // Multiplying first keeps the integer division exact enough: a 32 by 32 image in a height of
    // 24 becomes 32 * 24 / 32 = 24 wide, while 24 / 32 on its own would be 0.
    shown_w = iw * h / ih;
  }
  const int tw = text_rect_.right - text_rect_.left;
  const int th = text_rect_.bottom - text_rect_.top;
  const int block_w = Horizontal() ? q.left + q.right + p.left + p.right + tw + shown_w
                                   : std::max<int>(q.left + q.right + iw, p.left + p.right + tw);
  const int block_h = Horizontal() ? std::max<int>(q.top + q.bottom + ih, p.top + p.bottom + th)
                                   : q.top + q.bottom + p.top + p.bottom + ih + th;
  RECT o{};
  switch (image_pos_) {
    case kImageLeft:
      o = {(w - block_w) / 2, q.top + (h - shown_h) / 2, shown_w, shown_h};
      break;
    case kImageRight:
      // text_rect_ is in the control's coordinates, so in.left is taken off to get an offset from
      // the inset corner.
      o = {q.left + text_rect_.right + p.right - in.left, q.top + (h - shown_h) / 2, shown_w,
           shown_h};
      break;
    case kImageTop:
      o = {q.left + (w - iw) / 2, q.top + (h - block_h) / 2, iw, ih};
      break;
    default:
      o = {q.left + (w - iw) / 2, q.top + (h - block_h) / 2 + p.top + p.bottom + th, iw, ih};
      break;
  }
  image_offsets_ = o;
  image_rect_ = {in.left + o.left, in.top + o.top, in.left + o.left + o.right,
                 in.top + o.top + o.bottom};
}

SIZE CImageButtonUI::EstimateSize(SIZE available) {
  // Measuring is skipped when neither side depends on the content.
  if (width_mode_ != kSizeWrapContent && height_mode_ != kSizeWrapContent) {
    return {fixed_width_, fixed_height_};
  }
  const SIZE t = MeasureText();
  const RECT& p = text_padding_;
  const RECT& q = image_padding_;
  const SIZE text_block{p.left + p.right + t.cx, p.top + p.bottom + t.cy};
  const SIZE image_block{image_width_ + q.left + q.right, image_height_ + q.top + q.bottom};
  // Starts from the fixed sizes, so a side that does not wrap keeps its own value. With a 40 by 16
  // text, a 16 by 16 image and a right image padding of 4, a wrapped button with no other padding
  // or inset is 60 by 16.
  SIZE size{fixed_width_, fixed_height_};
  if (width_mode_ == kSizeWrapContent) {
    size.cx =
        inset_.left + inset_.right +
        (Horizontal() ? text_block.cx + image_block.cx : std::max(text_block.cx, image_block.cx));
  }
  if (height_mode_ == kSizeWrapContent) {
    size.cy =
        inset_.top + inset_.bottom +
        (Horizontal() ? std::max(text_block.cy, image_block.cy) : text_block.cy + image_block.cy);
  }
  return size;
}

void CImageButtonUI::PaintBkColorGdi(HDC dc) {
  uint32_t color = bk_color_.GetColor();
  if ((state_ & kStatePushed) != 0) {
    color = PushedStateColor(StateFills());
  } else if ((state_ & kStateHot) != 0) {
    color = HotStateColor(StateFills());
  }
  // Tested after the state has chosen the colour, so a state colour of 0 leaves the background
  // unpainted as well.
  if (color == 0) return;
  if (ControlGdiHelpers* gdi = GetControlGdiHelpers()) {
    gdi->DrawColor(dc, item_, GetAdjustColor(color));
  }
}

void CImageButtonUI::PaintBkImageGdi(HDC dc) {
  if (render_bk_image_) CControlUI::PaintBkImageGdi(dc);
  // Runs before the theme image test, so the image rectangle is brought up to date even when there
  // is no theme image to draw.
  LayoutImage();
  if (GetThemeImage().IsEmpty()) return;
  if (ControlGdiHelpers* gdi = GetControlGdiHelpers()) {
    // The image the current theme keeps under the control's "image" key.
    const CUiString reference = CUiString(u"@image:") + GetThemeImage().GetData();
    gdi->DrawImageString(dc, manager_, image_rect_, image_rect_, ThemeImageValue(reference),
                         nullptr);
  }
}

void CImageButtonUI::PaintStatusImageGdi(HDC dc) {
  if (!image_visible_) return;
  // Each later match replaces the earlier one, and an empty state image is passed over: a button
  // both hot and pushed that has only a hot image shows the hot one.
  const CUiString* image = &normal_image_;
  if ((state_ & kStateHot) != 0 && !hot_image_.IsEmpty()) image = &hot_image_;
  if ((state_ & kStatePushed) != 0 && !pushed_image_.IsEmpty()) image = &pushed_image_;
  if (image->IsEmpty()) return;
  ControlGdiHelpers* gdi = GetControlGdiHelpers();
  if (gdi == nullptr) return;
  LayoutImage();
  gdi->DrawImageString(dc, manager_, image_rect_, image_rect_, ThemeImageValue(*image), nullptr);
  // Reached only when a state image was found; a foreground image alone is not painted.
  const CUiString* fore = &fore_image_;
  if ((state_ & kStateHot) != 0 && !hot_fore_image_.IsEmpty()) fore = &hot_fore_image_;
  if ((state_ & kStatePushed) != 0 && !pushed_fore_image_.IsEmpty()) fore = &pushed_fore_image_;
  if (!fore->IsEmpty()) DrawImage(dc, *fore, nullptr);
}

void CImageButtonUI::PaintTextGdi(HDC dc) {
  RefreshState();
  LayoutText();
  if (text_color_.IsEmpty() && manager_ != nullptr) text_color_ = manager_->GetDefaultFontColor();
  const CUiString& text = CControlUI::GetText();
  if (text.IsEmpty()) return;
  // The first state that has a colour of its own wins, in the order pushed, hot, focused. A pushed
  // and hot button without a pushed colour therefore takes the hot one.
  ThemeColorValue color = text_color_;
  if ((state_ & kStatePushed) != 0 && pushed_text_color_.HasColor()) {
    color = pushed_text_color_;
  } else if ((state_ & kStateHot) != 0 && hot_text_color_.HasColor()) {
    color = hot_text_color_;
  } else if ((state_ & kStateFocused) != 0 && focused_text_color_.HasColor()) {
    color = focused_text_color_;
  }
  // Drawing gets a copy, so text_rect_ keeps the placed rectangle whatever the call does to its
  // argument.
  RECT rect = text_rect_;
  CGdiRenderer::DrawText(dc, GetGdiHost(), rect, text.GetData(), color.GetColor(), font_, 0);
}

}  // namespace UiLib
