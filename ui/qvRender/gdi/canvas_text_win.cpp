/*
 * Draws or measures a single line of text by turning a font and a colour into a one-line
 * paragraph. Drawing goes through a CanvasTextLine, which keeps the paragraph, its inputs and its
 * last width, then places the result in the rectangle by the flags. Measuring builds a paragraph
 * of its own and leaves no state behind.
 */
#include <cmath>

#include "ui/qvRender/gdi/canvas_text_line.h"
#include "ui/qvRender/gdi/gdi_renderer.h"
#include "ui/qvRender/paragraph_builder.h"

namespace {

qvr::TextParagraph::Ptr OneLine(const char16_t* text, uint32_t argb, const qvr::Font::Ptr& font,
                                const char* ellipsis) {
  qvr::ParagraphStyle ps;
  ps.maxLines = 1;
  if (ellipsis) ps.ellipsis = ellipsis;
  qvr::TextStyle ts;
  // A colour with zero alpha is taken as plain RGB and made opaque: 0x00336699 becomes 0xFF336699.
  ts.color = argb < 0x1000000 ? argb | 0xFF000000 : argb;
  ts.fontSize = font->getSize();
  if (auto face = font->getTypeface()) {
    ts.fontFamilies = {face->getFamilyName()};
    ts.fontStyle = face->fontStyle();
  }
  // The face is plainer than the font: the paragraph synthesises the bold again.
  if (font->isEmbolden()) {
    ts.fontStyle =
        qvr::FontStyle(qvr::FontStyle::kBold_Weight, ts.fontStyle.width(), ts.fontStyle.slant());
  }
  ps.textStyle = ts;
  const std::vector<std::pair<int, int>> none;
  auto builder = qvr::TextParagraphBuilder::Make(ps, &none);
  builder->pushStyle(ts);
  builder->addText(text ? text : u"");
  return builder->build();
}

}  // namespace

namespace UiLib {

void CanvasTextLine::Draw(qvr::Canvas* canvas, const RECT& rect, const char16_t* text,
                          uint32_t argb, const qvr::Font::Ptr& font, int flags) {
  if (!canvas || !font) return;
  if (text == nullptr) text = u"";
  // The font is compared by pointer, so settings changed on the same Font object do not cause a
  // rebuild.
  if (!paragraph_ || font != font_ || argb != argb_ || text_ != text) {
    paragraph_ = OneLine(text, argb, font, "...");
    if (!paragraph_) return;
    text_ = text;
    argb_ = argb;
    font_ = font;
    // A fresh paragraph has no layout yet, so the stored width is reset to make the check below
    // fail even when the rectangle is unchanged.
    width_ = -1;
    ++builds_;
  }
  const float width = float(rect.right - rect.left);
  if (width != width_) {
    paragraph_->layout(width);
    width_ = width;
    ++layouts_;
  }
  const float longest = paragraph_->getLongestLine(), height = paragraph_->getHeight();
  float x = float(rect.left);
  // Right (2) wins over centre (1), and bottom (8) over middle (4). Centring a 41 wide line
  // between 10 and 110 gives 60 - 20.5 = 39.5, which is cut to 39 when painting.
  if (flags & 2) {
    x = float(rect.right) - longest;
  } else if (flags & 1) {
    x = float(rect.left + rect.right) * 0.5f - longest * 0.5f;
  }
  float y = float(rect.top);
  if (flags & 8) {
    y = float(rect.bottom) - height;
  } else if (flags & 4) {
    y = float(rect.top + rect.bottom) * 0.5f - height * 0.5f;
  }
  paragraph_->paint(canvas, std::trunc(x), std::trunc(y));
}

void CGdiRenderer::DrawCanvasText(qvr::Canvas* canvas, const RECT& rect, const char16_t* text,
                                  DWORD argb, std::shared_ptr<qvr::Font> font, int flags) {
  CanvasTextLine().Draw(canvas, rect, text, argb, font, flags);
}

SIZE CGdiRenderer::MeasureCanvasText(const char16_t* text, std::shared_ptr<qvr::Font> font) {
  if (!font) return {0, 0};
  auto p = OneLine(text, 0xFF000000, font, nullptr);
  if (!p) return {0, 0};
  // The huge width keeps the line from being broken or shortened, so the longest line is the
  // text's natural width.
  p->layout(1000000000.0f);
  return {int32_t(std::ceil(p->getLongestLine())), int32_t(std::ceil(p->getHeight()))};
}

}  // namespace UiLib
