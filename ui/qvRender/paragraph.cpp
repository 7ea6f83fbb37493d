/*
 * Puts the paragraph interface over a ParagraphLayout that this object alone owns, and supplies a
 * neutral answer when there is none. Text and styles are already in the layout when it arrives; a
 * caller then runs layout with a width before measuring. The hit test overloads all end in the
 * float version.
 */
#include "ui/qvRender/paragraph.h"

#include <cstdlib>

#include "ui/qvRender/detail/paragraph_layout.h"

namespace qvr {

TextParagraphImpl_Sk::TextParagraphImpl_Sk(std::unique_ptr<detail::ParagraphLayout> layout)
    : layout_(std::move(layout)) {}

// Defined here because the unique_ptr can only delete ParagraphLayout where its type is complete;
// the header merely declares it.
TextParagraphImpl_Sk::~TextParagraphImpl_Sk() = default;

void TextParagraphImpl_Sk::layout(float width) {
  if (layout_) layout_->layout(width);
}

void TextParagraphImpl_Sk::paint(Canvas* canvas, float x, float y) {
  if (layout_) layout_->paint(canvas, x, y);
}

// Measures answer zeros until the first layout.
#define QVR_MEASURE(expr) (layout_ && layout_->laidOut() ? (expr) : 0)

// The macro's 0 converts to each return type, so before the first layout didExceedMaxLines answers
// false and lineCount 0.
float TextParagraphImpl_Sk::getMaxWidth() { return QVR_MEASURE(layout_->maxWidth()); }
float TextParagraphImpl_Sk::getLongestLine() { return QVR_MEASURE(layout_->longestLine()); }
float TextParagraphImpl_Sk::getHeight() { return QVR_MEASURE(layout_->height()); }
size_t TextParagraphImpl_Sk::lineCount() { return QVR_MEASURE(layout_->lineCount()); }
bool TextParagraphImpl_Sk::didExceedMaxLines() { return QVR_MEASURE(layout_->exceededMaxLines()); }
float TextParagraphImpl_Sk::getMinIntrinsicWidth() {
  return QVR_MEASURE(layout_->minIntrinsicWidth());
}
float TextParagraphImpl_Sk::getMaxIntrinsicWidth() {
  return QVR_MEASURE(layout_->maxIntrinsicWidth());
}
float TextParagraphImpl_Sk::getAlphabeticBaseline() {
  return QVR_MEASURE(layout_->alphabeticBaseline());
}
float TextParagraphImpl_Sk::getIdeographicBaseline() {
  return QVR_MEASURE(layout_->ideographicBaseline());
}

#undef QVR_MEASURE

// Unlike the measures, this checks only that a layout object exists, not that it has been laid
// out.
std::vector<Rect> TextParagraphImpl_Sk::getRectsForPlaceholders() {
  return layout_ ? layout_->placeholderRects() : std::vector<Rect>{};
}

PositionWithAffinity TextParagraphImpl_Sk::getGlyphPositionAtCoordinate(const Point& p) {
  return getGlyphPositionAtCoordinate(p.x, p.y);
}

PositionWithAffinity TextParagraphImpl_Sk::getGlyphPositionAtCoordinate(float x, float y) {
  // Position -1 tells the caller that there was nothing to hit.
  if (!layout_) return {-1, Affinity::kDownstream};
  return layout_->positionAt(x, y);
}

PositionWithAffinity TextParagraphImpl_Sk::getGlyphPositionAtCoordinate(const POINT& p) {
  return getGlyphPositionAtCoordinate(p.x, p.y);
}

PositionWithAffinity TextParagraphImpl_Sk::getGlyphPositionAtCoordinate(int32_t x, int32_t y) {
  if (!layout_) return {-1, Affinity::kDownstream};
  // The casts select the float overload; with plain integers this call would resolve to itself and
  // never end.
  return getGlyphPositionAtCoordinate(float(x), float(y));
}

std::vector<TextBox> TextParagraphImpl_Sk::getRectsForRange(unsigned start, unsigned end,
                                                            RectHeightStyle heightStyle,
                                                            RectWidthStyle widthStyle) {
  if (!layout_) return {};
  return layout_->rectsForRange(start, end, heightStyle, widthStyle);
}

// Without a layout object the vector stays as the caller passed it, so earlier records in it
// remain.
void TextParagraphImpl_Sk::getLineMetrics(std::vector<LineMetrics>& out) {
  if (layout_) layout_->lineMetrics(out);
}

// The name is ignored, and so are arguments after the third. Fewer than three change nothing. atof
// reads text that isn't a number as 0, so "12", "4", "x" set 12, 4 and 0.
std::string TextParagraphImpl_Sk::setMinimumLineMetrics(const std::string&,
                                                        const std::vector<std::string>& args) {
  if (!layout_ || args.size() < 3) return "";
  layout_->setMinimumLineMetrics(float(std::atof(args[0].c_str())),
                                 float(std::atof(args[1].c_str())),
                                 float(std::atof(args[2].c_str())));
  return "";
}

void TextParagraphImpl_Sk::visit(Visitor visitor) {
  if (layout_) layout_->visit(visitor);
}

// A result of 0 can also mean that there is no layout object, not just the start of the text.
size_t TextParagraphImpl_Sk::utf16IndexOf(int32_t utf8Offset) {
  return layout_ ? layout_->utf16IndexOf(utf8Offset) : 0;
}

}  // namespace qvr
