// The paragraph engine: itemises styled UTF-8 text into runs (style, direction, script,
// font per grapheme with fallback), shapes them with HarfBuzz, breaks lines greedily at
// the Unicode service's opportunities, and answers the paragraph's queries.
// Shaping and the break opportunities are worked out once per paragraph, so a layout at a
// new width only breaks and places lines, each from the run where the previous one ended.
// Placeholders are laid out as boxes on the baseline (their alignment beyond the baseline
// offset is not applied); the strut is not applied; justification spreads space over the
// spaces of left-to-right lines only.
#pragma once

#include <hb.h>

#include <cstddef>
#include <memory>
#include <mutex>
#include <string>
#include <type_traits>
#include <vector>

#include "ui/qvRender/detail/client_unicode.h"
#include "ui/qvRender/detail/font_face.h"
#include "ui/qvRender/paragraph.h"
#include "ui/qvRender/text_style.h"

namespace qvr::detail {

// One array of a run's glyph data; all of a run's arrays share one allocation.
template <typename T>
class GlyphColumn {
 public:
  T* data() { return data_; }
  const T* data() const { return data_; }
  size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  T& operator[](size_t i) { return data_[i]; }
  const T& operator[](size_t i) const { return data_[i]; }
  T* begin() { return data_; }
  T* end() { return data_ + size_; }
  const T* begin() const { return data_; }
  const T* end() const { return data_ + size_; }

 private:
  friend struct ParagraphRun;
  T* data_ = nullptr;
  size_t size_ = 0;
};

struct ParagraphRun {
  size_t start = 0, end = 0;  // bytes of the paragraph text (the ellipsis: where it stands)
  size_t span = 0;            // index of the style span
  Face face;
  float size = 0;
  bool embolden = false;
  float skew = 0;
  bool rtl = false;
  int placeholder = -1;  // index into the placeholders, or -1
  bool ellipsis = false;
  hb_script_t script = HB_SCRIPT_COMMON;
  GlyphColumn<uint16_t> glyphs;
  GlyphColumn<float> advances, dx, dy;
  GlyphColumn<uint32_t> clusters;
  GlyphColumn<uint8_t> hidden;  // control characters and placeholders draw nothing
  FontMetrics metrics;
  // Line-box contributions, negative above the baseline; raw ones without the height.
  float ascent = 0, descent = 0, rawAscent = 0, rawDescent = 0;
  float advance() const {
    float a = 0;
    for (float v : advances) a += v;
    return a;
  }
  // Every array to `n` glyphs, their values to be written.
  void resizeGlyphs(size_t n) {
    storage_ = n ? std::make_unique_for_overwrite<std::byte[]>(
                       n * (3 * sizeof(float) + sizeof(uint32_t) + sizeof(uint16_t) + 1))
                 : nullptr;
    std::byte* at = storage_.get();
    auto place = [&](auto& column) {
      using T = std::remove_reference_t<decltype(column[0])>;
      column.data_ = n ? reinterpret_cast<T*>(at) : nullptr;
      column.size_ = n;
      at += n * sizeof(T);
    };
    // Widest first, so that every array is aligned.
    place(advances);
    place(dx);
    place(dy);
    place(clusters);
    place(glyphs);
    place(hidden);
  }

 private:
  std::unique_ptr<std::byte[]> storage_;
};

struct ParagraphSegment {
  const ParagraphRun* run = nullptr;
  size_t g0 = 0, g1 = 0;      // glyphs of the run on this line
  size_t start = 0, end = 0;  // bytes
  float x = 0, width = 0;
  std::vector<Point> positions;  // relative to the line's origin
};

struct ParagraphCaret {
  float left = 0, right = 0;
  size_t start = 0, end = 0;
  bool rtl = false;
  bool placeholder = false;
  float ascent = 0, descent = 0;
};

struct ParagraphLine {
  size_t start = 0, end = 0, endExclWs = 0, endInclNewline = 0;
  bool hard = false;
  float width = 0, left = 0, top = 0, height = 0, baseline = 0;
  float ascent = 0, descent = 0, leading = 0, rawAscent = 0;
  std::shared_ptr<ParagraphRun> ellipsis;
  std::vector<ParagraphSegment> segments;
  std::vector<ParagraphCaret> carets;
};

class ParagraphLayout {
 public:
  // The service may be null (ICU unavailable): lines then break only at hard breaks.
  ParagraphLayout(LayoutParagraphStyle style, std::shared_ptr<ClientSkUnicode> unicode);
  ~ParagraphLayout();

  void addText(const std::string& utf8, const TextStyle& style);
  void addPlaceholder(const PlaceholderStyle& placeholder, const TextStyle& style);

  void layout(float width);
  bool laidOut() const { return laidOut_; }
  void paint(Canvas* canvas, float x, float y);
  float maxWidth() const { return maxWidth_; }
  float longestLine() const { return longestLine_; }
  float height() const { return height_; }
  size_t lineCount() const { return lines_.size(); }
  bool exceededMaxLines() const { return exceeded_; }
  float minIntrinsicWidth() const { return minIntrinsic_; }
  float maxIntrinsicWidth() const { return maxIntrinsic_; }
  float alphabeticBaseline() const;
  float ideographicBaseline() const;
  std::vector<Rect> placeholderRects();
  PositionWithAffinity positionAt(float x, float y);
  std::vector<TextBox> rectsForRange(unsigned start, unsigned end, RectHeightStyle heightStyle,
                                     RectWidthStyle widthStyle);
  void lineMetrics(std::vector<LineMetrics>& out) const;
  void setMinimumLineMetrics(float ascent, float descent, float leading);
  void visit(const TextParagraph::Visitor& visitor) const;
  size_t utf16IndexOf(int32_t utf8Offset);

  using Run = ParagraphRun;
  using Segment = ParagraphSegment;
  using Caret = ParagraphCaret;
  using Line = ParagraphLine;

 private:
  void prepare();
  void itemize();
  void shape(Run& run, const std::string& text);
  void measureIntrinsicWidths();
  float width(size_t a, size_t b) const { return prefix_[b] - prefix_[a]; }
  size_t trimTrailingSpace(size_t a, size_t b) const;
  size_t grapheme(size_t at, int dir) const;
  void breakLines();
  // `firstRun` is the first run that can hold the line's text; it moves on past the line.
  void placeLine(Line& line, bool last, size_t& firstRun);
  // Carets are placed for every line at the first question that needs them.
  void placeCarets();
  size_t utf8OfUtf16(unsigned index);

  LayoutParagraphStyle style_;
  std::shared_ptr<ClientSkUnicode> unicode_;
  std::string text_;
  struct StyleSpan {
    size_t start, end;
    TextStyle style;
  };
  std::vector<StyleSpan> spans_;
  struct PlaceholderAt {
    size_t offset;
    PlaceholderStyle style;
  };
  std::vector<PlaceholderAt> placeholders_;

  bool prepared_ = false;
  std::vector<uint8_t> flags_;
  std::vector<uint8_t> levels_;  // bidi level per byte
  std::vector<Run> runs_;
  std::vector<float> prefix_;  // advance of the text before each byte
  // Offsets of the grapheme starts where a line may softly break, and of the hard breaks
  // inside the text.
  std::vector<uint32_t> softBreaks_, hardBreaks_;
  // One HarfBuzz buffer shapes every run, and each font's metrics are read once.
  struct BufferDeleter {
    void operator()(hb_buffer_t* b) const { hb_buffer_destroy(b); }
  };
  std::unique_ptr<hb_buffer_t, BufferDeleter> shaper_;
  struct KnownMetrics {
    Face face;
    float size;
    bool embolden;
    float skew;
    FontMetrics metrics;
  };
  std::vector<KnownMetrics> metrics_;

  bool laidOut_ = false;
  float maxWidth_ = 0, longestLine_ = 0, height_ = 0, minIntrinsic_ = 0, maxIntrinsic_ = 0;
  bool exceeded_ = false;
  std::vector<Line> lines_;
  std::mutex caretsMutex_;
  bool caretsPlaced_ = false;
  float minAscent_ = 3.4028235e38f, minDescent_ = -3.4028235e38f, minLeading_ = 0;

  std::once_flag utf16Once_;
  std::vector<uint32_t> utf16_;
};

}  // namespace qvr::detail
