// A paragraph built by TextParagraphBuilder: laid out for a width, measured, painted,
// hit-tested and visited run by run. Positions and ranges of the hit test and of the
// rectangles are UTF-16 indexes; the indexes of line metrics and of the visitor are UTF-8
// offsets into the paragraph's text.
#pragma once

#include <cfloat>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "ui/qvRender/canvas.h"
#include "ui/qvRender/font.h"
#include "ui/qvRender/qvr_types.h"
#include "ui/qvRender/text_style.h"

namespace qvr {

namespace detail {
class ParagraphLayout;
}

enum class RectHeightStyle : int32_t {
  kTight,
  kMax,
  kIncludeLineSpacingMiddle,
  kIncludeLineSpacingTop,
  kIncludeLineSpacingBottom,
  kStrut
};
enum class RectWidthStyle : int32_t { kTight, kMax };
enum class Affinity : int32_t { kUpstream = 0, kDownstream = 1 };

struct TextBox {
  Rect rect;
  TextDirection direction = TextDirection::kLtr;
};

struct PositionWithAffinity {
  int32_t position = -1;
  Affinity affinity = Affinity::kDownstream;
};

struct StyleMetrics {
  std::shared_ptr<TextStyle> textStyle;
  FontMetrics fontMetrics;
};

struct LineMetrics {
  uint64_t startIndex = 0;
  uint64_t endIndex = 0;
  uint64_t endExcludingWhitespace = 0;
  uint64_t endIncludingNewline = 0;
  bool hardBreak = false;
  // Distances above and below the baseline, both positive.
  double ascent = DBL_MAX;
  double descent = DBL_MIN;
  double unscaledAscent = DBL_MAX;
  double height = 0;
  double width = 0;
  double left = 0;
  double baseline = 0;
  uint64_t lineNumber = 0;
  std::map<uint64_t, StyleMetrics> lineMetrics;  // by the run's start
};

class TextParagraph {
 public:
  using Ptr = std::shared_ptr<TextParagraph>;

  struct VisitorInfo {
    const Font* font;  // exists only during the call
    Point origin;      // the run's baseline start
    float advanceX;    // where the run ends
    int32_t count;
    const uint16_t* glyphs;
    const Point* positions;      // relative to the origin
    const uint32_t* utf8Starts;  // count + 1 offsets
    uint32_t flags;              // bit 0: whitespace
  };
  using Visitor = std::function<void(int lineNumber, const VisitorInfo* info)>;

  virtual ~TextParagraph() = default;

  virtual void layout(float width) = 0;
  // Top-left at x, y; nothing for a null canvas or one without a surface.
  virtual void paint(Canvas* canvas, float x, float y) = 0;
  virtual float getMaxWidth() = 0;
  virtual float getLongestLine() = 0;
  virtual float getHeight() = 0;
  virtual size_t lineCount() = 0;
  virtual bool didExceedMaxLines() = 0;
  virtual float getMinIntrinsicWidth() = 0;
  virtual float getMaxIntrinsicWidth() = 0;
  virtual float getAlphabeticBaseline() = 0;
  virtual float getIdeographicBaseline() = 0;
  virtual std::vector<Rect> getRectsForPlaceholders() = 0;
  virtual PositionWithAffinity getGlyphPositionAtCoordinate(const Point& p) = 0;
  virtual PositionWithAffinity getGlyphPositionAtCoordinate(float x, float y) = 0;
  virtual PositionWithAffinity getGlyphPositionAtCoordinate(const POINT& p) = 0;
  virtual PositionWithAffinity getGlyphPositionAtCoordinate(int32_t x, int32_t y) = 0;
  virtual std::vector<TextBox> getRectsForRange(unsigned start, unsigned end,
                                                RectHeightStyle heightStyle,
                                                RectWidthStyle widthStyle) = 0;
  // Appends one record per line.
  virtual void getLineMetrics(std::vector<LineMetrics>& out) = 0;
  // The first three arguments, read as decimal numbers (atof), are the minimum ascent,
  // descent and leading of every line from the next layout on. Returns "".
  virtual std::string setMinimumLineMetrics(const std::string& name,
                                            const std::vector<std::string>& args) = 0;
  // Once per run, line by line.
  virtual void visit(Visitor visitor) = 0;
  // UTF-16 index of a UTF-8 offset (0 to the text's length).
  virtual size_t utf16IndexOf(int32_t utf8Offset) = 0;
  virtual void destroy() = 0;
};

class TextParagraphImpl_Sk : public TextParagraph {
 public:
  explicit TextParagraphImpl_Sk(std::unique_ptr<detail::ParagraphLayout> layout);
  ~TextParagraphImpl_Sk() override;

  void layout(float width) override;
  void paint(Canvas* canvas, float x, float y) override;
  float getMaxWidth() override;
  float getLongestLine() override;
  float getHeight() override;
  size_t lineCount() override;
  bool didExceedMaxLines() override;
  float getMinIntrinsicWidth() override;
  float getMaxIntrinsicWidth() override;
  float getAlphabeticBaseline() override;
  float getIdeographicBaseline() override;
  std::vector<Rect> getRectsForPlaceholders() override;
  PositionWithAffinity getGlyphPositionAtCoordinate(const Point& p) override;
  PositionWithAffinity getGlyphPositionAtCoordinate(float x, float y) override;
  PositionWithAffinity getGlyphPositionAtCoordinate(const POINT& p) override;
  PositionWithAffinity getGlyphPositionAtCoordinate(int32_t x, int32_t y) override;
  std::vector<TextBox> getRectsForRange(unsigned start, unsigned end, RectHeightStyle heightStyle,
                                        RectWidthStyle widthStyle) override;
  void getLineMetrics(std::vector<LineMetrics>& out) override;
  std::string setMinimumLineMetrics(const std::string& name,
                                    const std::vector<std::string>& args) override;
  void visit(Visitor visitor) override;
  size_t utf16IndexOf(int32_t utf8Offset) override;
  void destroy() override { delete this; }

 private:
  std::unique_ptr<detail::ParagraphLayout> layout_;
};

}  // namespace qvr
