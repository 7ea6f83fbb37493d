/*
 * Turns styled UTF-8 text into positioned glyphs, lines, carets and boxes. addText and
 * addPlaceholder collect the text and its spans; the first layout() flags the bytes, resolves
 * directions, cuts the text into runs and shapes them, and that result is kept for later widths.
 * Each layout() then breaks the lines anew and places their glyphs, and painting, hit testing and
 * metrics read those lines. Offsets inside are bytes of the text, while positionAt and
 * rectsForRange speak UTF-16. y grows downward, so an ascent is normally negative.
 */
#include "ui/qvRender/detail/paragraph_layout.h"

#include <hb.h>
#include <unicode/ubidi.h>
#include <unicode/uchar.h>
#include <unicode/ustring.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <bit>
#include <cmath>

#include "ui/qvRender/font_mgr.h"

namespace qvr::detail {

using Flags = ClientSkUnicode;

namespace {

// Measuring, painting and visiting all build their font here, so the metrics belong to the font
// that is drawn. shape() must have set embolden and skew first.
FontImpl_Sk MakeFont(const ParagraphLayout::Run& run) {
  FontImpl_Sk f(run.face, run.size);
  f.setEmbolden(run.embolden);
  f.setSkewX(run.skew);
  f.setSubpixel(true);
  f.setHinting(Font::kSlight);
  return f;
}

// Decodes the code point that starts at a byte offset, which must lie inside the string. Malformed
// UTF-8 gives a negative value, so callers test for cp < 0.
int32_t CodePointAt(const std::string& s, size_t at) {
  int32_t i = int32_t(at);
  UChar32 c;
  U8_NEXT(reinterpret_cast<const uint8_t*>(s.data()), i, int32_t(s.size()), c);
  return c;
}

// Spaces, punctuation and combining marks carry no script of their own and adapt to the text
// around them.
bool RealScript(hb_script_t s) {
  return s != HB_SCRIPT_COMMON && s != HB_SCRIPT_INHERITED && s != HB_SCRIPT_UNKNOWN;
}

}  // namespace

ParagraphLayout::ParagraphLayout(LayoutParagraphStyle style,
                                 std::shared_ptr<ClientSkUnicode> unicode)
    : style_(std::move(style)), unicode_(std::move(unicode)) {}

ParagraphLayout::~ParagraphLayout() = default;

// Empty text adds no span, so spans are never empty, follow each other without gaps and together
// cover the text. The span searches in itemize() and breakLines() rely on that.
void ParagraphLayout::addText(const std::string& utf8, const TextStyle& style) {
  if (utf8.empty()) return;
  // The offsets are taken before the append, while text_.size() is still the span's start.
  spans_.push_back({text_.size(), text_.size() + utf8.size(), style});
  text_ += utf8;
}

void ParagraphLayout::addPlaceholder(const PlaceholderStyle& placeholder, const TextStyle& style) {
  placeholders_.push_back({text_.size(), placeholder});
  addText("\xEF\xBF\xBC", style);  // U+FFFC stands for the box in the text
}

// Steps from a byte offset to the next grapheme start for a positive dir, else to the previous
// one, and stops at the ends of the text. It reads flags_, so prepare() must have filled them. If
// a two-byte letter sits at 0, grapheme(0, 1) is 2 and grapheme(2, -1) is 0.
size_t ParagraphLayout::grapheme(size_t at, int dir) const {
  const size_t len = text_.size();
  if (dir > 0) {
    size_t i = at + 1;
    while (i < len && !(flags_[i] & Flags::kGraphemeStart)) ++i;
    return std::min(i, len);
  }
  if (at == 0) return 0;
  size_t i = at - 1;
  while (i > 0 && !(flags_[i] & Flags::kGraphemeStart)) --i;
  return i;
}

// Moves b back over whitespace, whole graphemes at a time and never below a. For "ab  " the range
// 0 to 4 ends at 2; a range of spaces alone shrinks to nothing and has no width.
size_t ParagraphLayout::trimTrailingSpace(size_t a, size_t b) const {
  while (b > a) {
    const size_t g = grapheme(b, -1);
    if (g < a || !(flags_[g] & Flags::kPartOfWhiteSpaceBreak)) break;
    b = g;
  }
  return b;
}

// Does the work that doesn't depend on the width, once. Text added after the first layout() is
// therefore not picked up. The order matters: itemize() needs the flags and levels, the prefix
// sums need the shaped runs, and the intrinsic widths need the sums.
void ParagraphLayout::prepare() {
  if (prepared_) return;
  prepared_ = true;
  const size_t len = text_.size();
  if (!unicode_ || !unicode_->computeCodeUnitFlags(text_, &flags_)) {
    // Without the Unicode service: every code point its own grapheme, breaks only after
    // newlines.
    flags_.assign(len + 1, 0);
    // Flags go to the first byte of each code point, and continuation bytes keep 0, so grapheme()
    // steps over them. The break flag of a newline goes to the byte after it: for "a\n" that is
    // flags_[2], the extra entry at the end.
    for (int32_t i = 0; i < int32_t(len);) {
      const int32_t at = i;
      UChar32 c;
      U8_NEXT(reinterpret_cast<const uint8_t*>(text_.data()), i, int32_t(len), c);
      flags_[size_t(at)] |= Flags::kGraphemeStart;
      if (c == ' ' || c == '\t' || c == '\n') flags_[size_t(at)] |= Flags::kPartOfWhiteSpaceBreak;
      if (c == '\n') flags_[size_t(i)] |= Flags::kHardLineBreakBefore;
      if (c >= 0 && u_iscntrl(c)) flags_[size_t(at)] |= Flags::kControl;
    }
    flags_[len] |= Flags::kGraphemeStart;
  }
  // Direction: ICU's bidi levels, by byte.
  levels_.assign(len + 1, style_.textDirection == TextDirection::kRtl ? 1 : 0);
  // Left-to-right text in a left-to-right paragraph needs no reordering.
  bool needBidi = style_.textDirection == TextDirection::kRtl;
  // Stops at the first right-to-left character. The comparison with 0x0590 spares most Western
  // text the property lookup, since no character below it is right-to-left.
  for (int32_t i = 0; i < int32_t(len) && !needBidi;) {
    UChar32 c;
    U8_NEXT(reinterpret_cast<const uint8_t*>(text_.data()), i, int32_t(len), c);
    if (c < 0x0590) continue;
    const UCharDirection d = u_charDirection(c);
    needBidi = d == U_RIGHT_TO_LEFT || d == U_RIGHT_TO_LEFT_ARABIC ||
               d == U_RIGHT_TO_LEFT_EMBEDDING || d == U_RIGHT_TO_LEFT_OVERRIDE ||
               d == U_RIGHT_TO_LEFT_ISOLATE;
  }
  if (needBidi && len > 0) {
    // UTF-8 never takes fewer bytes than UTF-16 takes units, so len units are enough. A completely
    // filled buffer only raises a warning, which U_SUCCESS accepts.
    std::u16string u16(len, u'\0');
    int32_t n16 = 0;
    UErrorCode st = U_ZERO_ERROR;
    u_strFromUTF8(reinterpret_cast<UChar*>(u16.data()), int32_t(u16.size()), &n16, text_.data(),
                  int32_t(len), &st);
    UBiDi* bidi = ubidi_open();
    // If the conversion or the bidi pass fails, as it does for malformed UTF-8, the levels stay at
    // the paragraph's base level.
    if (U_SUCCESS(st) && bidi) {
      ubidi_setPara(bidi, reinterpret_cast<const UChar*>(u16.data()), n16,
                    style_.textDirection == TextDirection::kRtl ? 1 : 0, nullptr, &st);
      const UBiDiLevel* lv = U_SUCCESS(st) ? ubidi_getLevels(bidi, &st) : nullptr;
      if (U_SUCCESS(st) && lv) {
        int32_t i16 = 0;
        for (int32_t i = 0; i < int32_t(len);) {
          const int32_t at = i;
          UChar32 c;
          U8_NEXT(reinterpret_cast<const uint8_t*>(text_.data()), i, int32_t(len), c);
          // ICU's levels go by UTF-16 unit. Every byte of a code point gets the level of its first
          // unit, so levels_ can be read at any byte offset.
          for (int32_t k = at; k < i; ++k) levels_[size_t(k)] = lv[std::min(i16, n16 - 1)];
          i16 += c > 0xFFFF ? 2 : 1;
        }
      }
    }
    if (bidi) ubidi_close(bidi);
  }
  itemize();
  // A cluster's whole advance is booked on its first byte. Two clusters at bytes 0 and 2,
  // advancing 5 and 7 in a three-byte text, give the prefix sums 0, 5, 5, 12. The difference of
  // two sums is the width of the text between them, whatever its visual order.
  std::vector<float> adv(len + 1, 0);
  for (const Run& r : runs_) {
    for (size_t g = 0; g < r.glyphs.size(); ++g)
      adv[std::min<size_t>(r.clusters[g], len)] += r.advances[g];
  }
  prefix_.assign(len + 1, 0);
  for (size_t i = 0; i < len; ++i) prefix_[i + 1] = prefix_[i] + adv[i];
  softBreaks_.clear();
  hardBreaks_.clear();
  for (size_t b = 1; b <= len; ++b) {
    const uint8_t f = flags_[b];
    // A break opportunity inside a grapheme is dropped, so a line can't part a letter from its
    // mark.
    if ((f & Flags::kSoftLineBreakBefore) && (b == len || (f & Flags::kGraphemeStart))) {
      softBreaks_.push_back(uint32_t(b));
    }
    // The end of the text is left out here; breakLines() falls back on len when no hard break is
    // left.
    if (b < len && (f & Flags::kHardLineBreakBefore)) hardBreaks_.push_back(uint32_t(b));
  }
  measureIntrinsicWidths();
}

void ParagraphLayout::measureIntrinsicWidths() {
  // The widest piece between break opportunities, and the widest piece between hard breaks.
  const size_t len = text_.size();
  minIntrinsic_ = maxIntrinsic_ = 0;
  size_t softFrom = 0, hardFrom = 0;
  for (size_t b = 1; b <= len; ++b) {
    const bool hard = b == len || (flags_[b] & Flags::kHardLineBreakBefore);
    const bool soft = hard || (flags_[b] & Flags::kSoftLineBreakBefore);
    if (soft) {
      // Trailing whitespace doesn't count. With every character 10 wide, "aa bbbb" has the pieces
      // "aa" and "bbbb", so the minimum is 40, while the maximum is the whole 70.
      minIntrinsic_ = std::max(minIntrinsic_, width(softFrom, trimTrailingSpace(softFrom, b)));
      softFrom = b;
    }
    if (hard) {
      maxIntrinsic_ = std::max(maxIntrinsic_, width(hardFrom, trimTrailingSpace(hardFrom, b)));
      hardFrom = b;
    }
  }
}

// Walks the text by grapheme, chooses a face for each and starts a new run where the span, face,
// direction or script changes. The first code point of a grapheme decides for all of it, so
// combining marks stay in their letter's run.
void ParagraphLayout::itemize() {
  runs_.clear();
  const size_t len = text_.size();
  FontMgr& mgr = FontMgr::Default();
  size_t spanIndex = 0;
  // No span yet, so the first grapheme loads its families.
  size_t facesOf = size_t(-1);
  std::vector<Face> faces;
  Run* cur = nullptr;
  hb_unicode_funcs_t* ufuncs = hb_unicode_funcs_get_default();
  size_t nextPlaceholder = 0;  // placeholders are in text order
  // The face chosen for a character of a span, remembered by the character's low bits: a
  // text uses its characters many times over.
  struct Chosen {
    size_t span = 0;
    int32_t cp = -1;
    Face face;
  };
  // A power of two, so that a mask can pick the slot: 1000 bytes of text give 62, rounded up to
  // 64. Characters that share a slot overwrite each other, so a hit must match both character and
  // span.
  std::vector<Chosen> chosen(std::bit_ceil(std::clamp<size_t>(len / 16, 16, 1024)));
  bool previousEmoji = false;
  for (size_t g = 0; g < len; g = grapheme(g, 1)) {
    while (spanIndex + 1 < spans_.size() && spans_[spanIndex].end <= g) ++spanIndex;
    const TextStyle& st = spans_[spanIndex].style;
    const int32_t cp = CodePointAt(text_, g);
    while (nextPlaceholder < placeholders_.size() && placeholders_[nextPlaceholder].offset < g) {
      ++nextPlaceholder;
    }
    int placeholder = -1;
    if (nextPlaceholder < placeholders_.size() && placeholders_[nextPlaceholder].offset == g) {
      placeholder = int(nextPlaceholder);
    }
    // Odd bidi levels run right to left.
    const bool rtl = levels_[g] & 1;
    const bool blank =
        (flags_[g] & (Flags::kPartOfWhiteSpaceBreak | Flags::kControl)) != 0 || cp == 0x200D;
    if (facesOf != spanIndex) {
      // The span's own families, looked up once.
      facesOf = spanIndex;
      faces.clear();
      for (const std::string& f : st.fontFamilies) {
        if (Face one = mgr.matchFamilyStyle(f.c_str(), st.fontStyle)) faces.push_back(one);
      }
    }
    Face face;
    // A blank stays in the run before it, except after an emoji: the emoji's font (a colour
    // one, or a text font that also draws emoji) is not the text's, and its space can be as
    // wide as an emoji. A blank there is the text's own.
    const bool afterEmoji = previousEmoji || (cur && cur->face && cur->face->colourBitmaps());
    // Updated only after afterEmoji has read the old value, which speaks of the preceding
    // grapheme.
    previousEmoji = cp >= 0 && u_hasBinaryProperty(UChar32(cp), UCHAR_EMOJI_PRESENTATION);
    if (cur && cur->span == spanIndex && blank && cur->placeholder < 0 && !afterEmoji) {
      face = cur->face;
    } else if (Chosen& c = chosen[size_t(cp) & (chosen.size() - 1)];
               cp >= 0 && c.cp == cp && c.span == spanIndex) {
      face = c.face;
    } else {
      // The first family that has the glyph wins, in the order the style lists them. Colour fonts
      // are passed over for blanks, whose advance there can be as wide as a picture.
      for (const Face& f : faces) {
        if (blank && f->colourBitmaps()) continue;
        if (f->glyphOf(cp)) {
          face = f;
          break;
        }
      }
      // When no family has the glyph, the font manager looks for a face by character. Failing
      // that, the span's first family is used even without the glyph, and the default face comes
      // last.
      if (!face) face = mgr.matchCharacter({}, st.fontStyle, cp);
      if (!face && !faces.empty()) face = faces.front();
      if (!face) face = mgr.defaultFace(st.fontStyle);
      // Malformed bytes have no code point to serve as a key, so their face is looked up each
      // time.
      if (cp >= 0) c = {spanIndex, cp, face};
    }
    hb_script_t script = hb_unicode_script(ufuncs, hb_codepoint_t(cp < 0 ? 0xFFFD : cp));
    // A placeholder gets a run to itself. Scripts split a run only when both are real and differ,
    // so the comma in "ab, cd" stays with the Latin letters.
    const bool same = cur && cur->placeholder < 0 && placeholder < 0 && cur->span == spanIndex &&
                      cur->face == face && cur->rtl == rtl &&
                      !(RealScript(script) && RealScript(cur->script) && script != cur->script);
    if (same) {
      cur->end = grapheme(g, 1);
      // A run that opened with punctuation, such as "(", takes the script of the first real letter
      // after it, so the bracket is shaped together with the word.
      if (!RealScript(cur->script) && RealScript(script)) cur->script = script;
      continue;
    }
    Run r;
    r.start = g;
    r.end = grapheme(g, 1);
    r.span = spanIndex;
    r.face = face;
    r.size = st.fontSize;
    r.rtl = rtl;
    r.placeholder = placeholder;
    r.script = script;
    runs_.push_back(std::move(r));
    // push_back may have moved the runs, so the pointer is fetched again.
    cur = &runs_.back();
  }
  // Shaping waits for the end of the walk because a run's end and script can still change until
  // then.
  for (Run& r : runs_) shape(r, text_);
}

// Fills a run's glyph columns and vertical metrics. Clusters are byte offsets into the string
// passed in, which is the paragraph's text for ordinary runs and the ellipsis string for an
// ellipsis run.
void ParagraphLayout::shape(Run& run, const std::string& text) {
  const TextStyle& st = spans_[run.span].style;
  run.resizeGlyphs(0);
  // A box becomes one hidden glyph as wide as the box, so line breaking, carets and alignment
  // treat it like a character.
  if (run.placeholder >= 0) {
    const PlaceholderStyle& p = placeholders_[size_t(run.placeholder)].style;
    run.resizeGlyphs(1);
    run.glyphs[0] = 0;
    run.advances[0] = p.width;
    run.dx[0] = 0;
    run.dy[0] = 0;
    run.clusters[0] = uint32_t(run.start);
    run.hidden[0] = 1;
    // A box standing on the baseline, its baseline offset below its top.
    const float offset =
        p.alignment == PlaceholderAlignment::kBaseline ? p.baselineOffset : p.height;
    // A box 20 high with a baseline offset of 15 gets ascent -15 and descent 5; with any other
    // alignment it gets -20 and 0 and stands on the baseline.
    run.ascent = run.rawAscent = -offset;
    run.descent = run.rawDescent = p.height - offset;
    return;
  }
  // Without a face the run keeps zero glyphs, and so adds no width and gets no segment.
  if (!run.face) return;
  // Synthesised bold and slant when the face found is plainer than the style asks.
  const FontStyle have = FontStyle::FromValue(run.face->style());
  // Both values must be set before MakeFont() and the metrics lookup below, which depend on them.
  run.embolden = st.fontStyle.weight() >= 600 && have.weight() < 600;
  run.skew = st.fontStyle.slant() != 0 && have.slant() == 0 ? -0.25f : 0;
  // Runs of one face and size share their metrics.
  auto known = std::find_if(metrics_.begin(), metrics_.end(), [&](const KnownMetrics& k) {
    return k.face == run.face && k.size == run.size && k.embolden == run.embolden &&
           k.skew == run.skew;
  });
  if (known == metrics_.end()) {
    MakeFont(run).getMetrics(&run.metrics);
    metrics_.push_back({run.face, run.size, run.embolden, run.skew, run.metrics});
  } else {
    run.metrics = known->metrics;
  }
  // One buffer serves all runs; clearing it also resets the direction and script left by the run
  // before.
  if (!shaper_) shaper_.reset(hb_buffer_create());
  hb_buffer_t* buf = shaper_.get();
  hb_buffer_clear_contents(buf);
  // HarfBuzz gets the whole text with the run marked as a range. It can then see the neighbouring
  // characters, which joining scripts need, and its clusters count from the start of the text, so
  // they index flags_ and prefix_ directly.
  hb_buffer_add_utf8(buf, text.data(), int(text.size()), unsigned(run.start),
                     int(run.end - run.start));
  hb_buffer_set_direction(buf, run.rtl ? HB_DIRECTION_RTL : HB_DIRECTION_LTR);
  if (RealScript(run.script)) hb_buffer_set_script(buf, run.script);
  // Fills in only what is still unset, so the direction, and a real script, given above are kept.
  hb_buffer_guess_segment_properties(buf);
  hb_shape(run.face->hbFont(), buf, nullptr, 0);
  unsigned n = 0;
  const hb_glyph_info_t* info = hb_buffer_get_glyph_infos(buf, &n);
  const hb_glyph_position_t* pos = hb_buffer_get_glyph_positions(buf, &n);
  // From font units to layout units: at size 16 with 2048 units per em, an advance of 1024 becomes
  // 8.
  const float s = run.size / float(run.face->unitsPerEm());
  run.resizeGlyphs(n);
  for (unsigned i = 0; i < n; ++i) {
    // Control characters such as a newline take no space and aren't drawn. An ellipsis run is
    // exempt because its clusters index its own string and would read the wrong flags.
    const bool control = run.ellipsis ? false : (flags_[info[i].cluster] & Flags::kControl);
    run.glyphs[i] = uint16_t(info[i].codepoint);
    run.advances[i] = control ? 0 : float(pos[i].x_advance) * s;
    run.dx[i] = float(pos[i].x_offset) * s;
    // HarfBuzz's y points up and the layout's points down, hence the minus sign.
    run.dy[i] = -float(pos[i].y_offset) * s + st.baselineShift;
    run.clusters[i] = info[i].cluster;
    run.hidden[i] = control;
  }
  const FontMetrics& m = run.metrics;
  // The raw pair holds the font's own metrics with its leading split above and below. It stays
  // free of the height multiplier, so that placeLine() can fall back on it for the first and last
  // line.
  run.rawAscent = m.fAscent - m.fLeading * 0.5f + st.baselineShift;
  run.rawDescent = m.fDescent + m.fLeading * 0.5f + st.baselineShift;
  run.ascent = run.rawAscent;
  run.descent = run.rawDescent;
  if (st.height > 0 && run.size > 0) {
    // The line-height multiplier: the run's box becomes height times the font size.
    const float want = st.height * run.size;
    const float have = m.fDescent - m.fAscent;
    if (have > 0) {
      // With ascent -12, descent 4, size 16 and height 1.5, the box grows from 16 to 24. Half
      // leading adds 4 on either side, giving -16 and 8; otherwise both parts are scaled by 1.5,
      // giving -18 and 6.
      if (st.halfLeading) {
        const float extra = (want - have) / 2;
        run.ascent = m.fAscent - extra + st.baselineShift;
        run.descent = m.fDescent + extra + st.baselineShift;
      } else {
        run.ascent = m.fAscent * want / have + st.baselineShift;
        run.descent = m.fDescent * want / have + st.baselineShift;
      }
    }
  }
}

// May be called again with another width: prepare() then returns at once, and only the lines are
// rebuilt. Carets are merely marked stale, since many layouts are never asked for them. It
// rewrites lines_ without taking the caret lock, so it must not overlap with queries.
void ParagraphLayout::layout(float layoutWidth) {
  prepare();
  maxWidth_ = layoutWidth;
  breakLines();
  caretsPlaced_ = false;
  float top = 0;
  longestLine_ = 0;
  size_t firstRun = 0;
  for (size_t i = 0; i < lines_.size(); ++i) {
    Line& l = lines_[i];
    // Must come before the top and baseline are set, as it computes the line's height, ascent and
    // leading. firstRun carries over to the next line, so runs already passed aren't scanned
    // again.
    placeLine(l, i + 1 == lines_.size(), firstRun);
    l.top = top;
    l.baseline = top + l.leading / 2 - l.ascent;
    top += l.height;
    longestLine_ = std::max(longestLine_, l.width);
  }
  height_ = top;
  laidOut_ = true;
}

// Fills lines_ greedily: each line takes the last soft break that fits, or runs to the next hard
// break if all of it fits. Only byte ranges are decided here; placeLine() adds the positions.
void ParagraphLayout::breakLines() {
  lines_.clear();
  exceeded_ = false;
  const size_t len = text_.size();
  const uint64_t maxLines = style_.maxLines == 0 ? 4294967295u : style_.maxLines;
  // Sums of floats drift, so text that fits exactly must not wrap. The slack is 0.001, or a
  // millionth of the width if that is more: at 5000 it is 0.005.
  const float limit = maxWidth_ + std::max(1e-3f, std::abs(maxWidth_) * 1e-6f);
  auto boundary = [&](size_t b) { return b == len || (flags_[b] & Flags::kGraphemeStart); };
  size_t p = 0;
  // The next soft and hard breaks after p; both only move forward.
  size_t nextSoft = 0, nextHard = 0;
  while (true) {
    if (p >= len) {
      // An empty paragraph, or the empty line after a final newline.
      if (lines_.empty() || (lines_.back().hard && lines_.size() < maxLines)) {
        Line l;
        l.start = l.end = l.endExclWs = l.endInclNewline = len;
        lines_.push_back(l);
      }
      break;
    }
    while (nextHard < hardBreaks_.size() && hardBreaks_[nextHard] <= p) ++nextHard;
    while (nextSoft < softBreaks_.size() && softBreaks_[nextSoft] <= p) ++nextSoft;
    const size_t hardEnd = nextHard < hardBreaks_.size() ? hardBreaks_[nextHard] : len;
    size_t best = 0;
    bool over = false;
    // Pieces are measured without trailing whitespace, so spaces may hang over the edge. With
    // characters 10 wide and a limit of 35, "aaa bbb" breaks at byte 4, because "aaa" alone
    // measures 30.
    for (size_t k = nextSoft; k < softBreaks_.size() && softBreaks_[k] < hardEnd; ++k) {
      if (width(p, trimTrailingSpace(p, softBreaks_[k])) > limit) {
        over = true;
        break;
      }
      best = softBreaks_[k];
    }
    // Skipped once a soft break was too wide, because the longer stretch up to the hard end can't
    // fit either.
    if (!over && boundary(hardEnd) && width(p, trimTrailingSpace(p, hardEnd)) <= limit) {
      best = hardEnd;
    }
    if (!best) {
      // Nothing fits up to a break opportunity: break between characters, never inside a
      // protected range; a first character wider than the line overflows it.
      for (size_t b = p + 1; b <= hardEnd; ++b) {
        // The hard end is exempt from protection, as the line has to stop there anyway.
        if (!boundary(b) || (b != hardEnd && (flags_[b] & Flags::kProtected))) continue;
        if (best && width(p, b) > limit) break;
        best = b;
        // Reached with the first permitted boundary even if it is too wide, so that the line takes
        // at least that much and the loop moves on.
        if (width(p, b) > limit) break;
      }
    }
    Line l;
    l.start = p;
    l.endInclNewline = best;
    l.hard = best < len ? (flags_[best] & Flags::kHardLineBreakBefore) != 0
                        : (flags_[len] & Flags::kHardLineBreakBefore) != 0;
    l.end = best;
    if (l.hard) {
      // Drops the line's closing control characters from its visible end. For "ab\n" end is 2,
      // while endInclNewline stays 3.
      while (l.end > p && (flags_[grapheme(l.end, -1)] & Flags::kControl)) {
        l.end = grapheme(l.end, -1);
      }
    }
    l.endExclWs = trimTrailingSpace(p, l.end);
    p = best;
    const bool more = p < len;
    // Only text left over counts as exceeding the limit; a text that ends exactly with its last
    // permitted line gets no ellipsis.
    if (lines_.size() + 1 == maxLines && more) {
      exceeded_ = true;
      if (!style_.ellipsis.empty()) {
        // The last line ends with the ellipsis, after as much of its text as fits.
        auto e = std::make_shared<Run>();
        e->ellipsis = true;
        // The ellipsis takes its style from the last grapheme of the line, so it matches the text
        // it follows.
        const size_t at = l.end > l.start ? grapheme(l.end, -1) : l.start;
        size_t spanIndex = 0;
        while (spanIndex + 1 < spans_.size() && spans_[spanIndex].end <= at) ++spanIndex;
        e->span = spanIndex;
        const TextStyle& st = spans_[spanIndex].style;
        e->face = FontMgr::Default().matchCharacter(st.fontFamilies, st.fontStyle,
                                                    CodePointAt(style_.ellipsis, 0));
        if (!e->face) e->face = FontMgr::Default().defaultFace(st.fontStyle);
        e->size = st.fontSize;
        // For shaping, the range covers the ellipsis string itself. Afterwards it and the clusters
        // are moved to the cut, since the rest of the code reads them as offsets into the
        // paragraph.
        e->start = 0;
        e->end = style_.ellipsis.size();
        shape(*e, style_.ellipsis);
        const float ew = e->advance();
        // With characters and ellipsis 10 wide and a limit of 35, a line of three characters would
        // need 40, so one is dropped. If nothing fits, the line holds the ellipsis alone.
        size_t end = l.end;
        while (end > l.start && width(l.start, end) + ew > limit) end = grapheme(end, -1);
        e->start = e->end = end;
        for (uint32_t& c : e->clusters) c = uint32_t(end);
        l.end = l.endExclWs = l.endInclNewline = end;
        l.hard = false;
        l.ellipsis = e;
      }
      lines_.push_back(l);
      break;
    }
    lines_.push_back(l);
  }
}

// Turns a line's byte range into segments in visual order, positions their glyphs from the line's
// left edge, aligns the line and sets its vertical metrics. l must be an element of lines_,
// because its address tells whether it is the first.
void ParagraphLayout::placeLine(Line& l, bool last, size_t& firstRun) {
  l.segments.clear();
  l.carets.clear();
  while (firstRun < runs_.size() && runs_[firstRun].end <= l.start) ++firstRun;
  for (size_t i = firstRun; i < runs_.size(); ++i) {
    const Run& r = runs_[i];
    if (r.start >= l.end) break;  // runs are in text order
    const size_t a = std::max(r.start, l.start), b = std::min(r.end, l.end);
    Segment s;
    // A pointer into runs_. It stays valid because the runs are built once and not changed
    // afterwards.
    s.run = &r;
    s.start = a;
    s.end = b;
    // HarfBuzz keeps clusters monotonic in the buffer's direction, so the glyphs of [a, b)
    // are one stretch of the run.
    const auto c0 = r.clusters.begin(), c1 = r.clusters.end();
    size_t g0, g1;
    // Right-to-left clusters fall from left to right. For clusters 8, 6, 4, 2 and the bytes 4 to
    // 8, g0 is 1 and g1 is 3, which selects the glyphs of 6 and 4.
    if (r.rtl) {
      g0 = size_t(std::partition_point(c0, c1, [&](uint32_t c) { return c >= b; }) - c0);
      g1 = size_t(std::partition_point(c0, c1, [&](uint32_t c) { return c >= a; }) - c0);
    } else {
      g0 = size_t(std::lower_bound(c0, c1, uint32_t(a)) - c0);
      g1 = size_t(std::lower_bound(c0, c1, uint32_t(b)) - c0);
    }
    // A piece can be without glyphs, for instance when its bytes belong to a cluster that begins
    // on the line before.
    if (g0 >= g1) continue;
    s.g0 = g0;
    s.g1 = g1;
    l.segments.push_back(std::move(s));
  }
  // Visual order of the pieces by their bidi levels.
  if (l.segments.size() > 1) {
    std::vector<UBiDiLevel> lv;
    for (const Segment& s : l.segments) lv.push_back(levels_[s.start]);
    // Without an odd level the text order already is the visual order.
    if (std::any_of(lv.begin(), lv.end(), [](UBiDiLevel v) { return v & 1; })) {
      std::vector<int32_t> map(lv.size());
      ubidi_reorderVisual(lv.data(), int32_t(lv.size()), map.data());
      std::vector<Segment> visual;
      // map gives, for each place from left to right, the index of the segment that belongs there.
      for (int32_t i : map) visual.push_back(std::move(l.segments[size_t(i)]));
      l.segments = std::move(visual);
    }
  }
  if (l.ellipsis) {
    Segment s;
    s.run = l.ellipsis.get();
    s.start = s.end = l.end;
    s.g0 = 0;
    s.g1 = l.ellipsis->glyphs.size();
    l.segments.push_back(std::move(s));
  }
  float x = 0;
  for (Segment& s : l.segments) {
    s.x = x;
    s.positions.resize(s.g1 - s.g0);
    for (size_t g = s.g0; g < s.g1; ++g) {
      // The offsets dx and dy move only the drawn glyph; the pen advances without them.
      s.positions[g - s.g0] = {x + s.run->dx[g], s.run->dy[g]};
      x += s.run->advances[g];
    }
    s.width = x - s.x;
  }
  // Trailing whitespace is left out, so right-aligned and centred lines line up by their visible
  // text.
  l.width = width(l.start, l.endExclWs) + (l.ellipsis ? l.ellipsis->advance() : 0);

  // Alignment.
  const bool rtl = style_.textDirection == TextDirection::kRtl;
  TextAlign align = style_.textAlign;
  if (align == TextAlign::kStart) align = rtl ? TextAlign::kRight : TextAlign::kLeft;
  if (align == TextAlign::kEnd) align = rtl ? TextAlign::kLeft : TextAlign::kRight;
  // Negative when the line is wider than the layout; right and centre alignment then let it stick
  // out on the left.
  const float extra = maxWidth_ - l.width;
  l.left = 0;
  if (align == TextAlign::kRight) {
    l.left = extra;
  } else if (align == TextAlign::kCenter) {
    // Justifying leaves alone the last line, lines that end in a hard break and right-to-left
    // paragraphs.
    l.left = extra / 2;
  } else if (align == TextAlign::kJustify && !last && !l.hard && !rtl && extra > 0) {
    int spaces = 0;
    for (size_t i = l.start; i < l.endExclWs; i = grapheme(i, 1)) {
      spaces += (flags_[i] & Flags::kPartOfWhiteSpaceBreak) != 0;
    }
    if (spaces > 0) {
      // A line of 80 in a width of 100 with two inner spaces gives each of them 10 more.
      const float each = extra / float(spaces);
      float shift = 0;
      for (Segment& s : l.segments) {
        s.x += shift;
        for (size_t g = s.g0; g < s.g1; ++g) {
          s.positions[g - s.g0].x += shift;
          const uint32_t c = s.run->clusters[g];
          // A glyph's own share comes after it has been placed, so the space stays put and what
          // follows moves. Spaces beyond endExclWs get nothing, just as they weren't counted
          // above.
          if (!s.run->ellipsis && c < l.endExclWs && (flags_[c] & Flags::kPartOfWhiteSpaceBreak)) {
            shift += each;
          }
        }
        // Recomputed from the last glyph's pen position, taken without its dx, because the shifts
        // inside the segment have widened it.
        s.width = (s.positions.empty()
                       ? s.x
                       : s.positions.back().x - s.run->dx[s.g1 - 1] + s.run->advances[s.g1 - 1]) -
                  s.x;
      }
      l.width = maxWidth_;
    }
  }

  // Vertical metrics: the tallest run; an empty line takes the style at its place.
  bool any = false;
  float rawDescent = 0;
  for (const Segment& s : l.segments) {
    const Run& r = *s.run;
    // The first run sets the values outright, so that the line's initial ones don't take part in
    // the comparison.
    if (!any) {
      l.ascent = r.ascent;
      l.descent = r.descent;
      l.rawAscent = r.rawAscent;
      rawDescent = r.rawDescent;
      any = true;
    }
    // Ascents are negative upwards, so the smallest is the tallest.
    l.ascent = std::min(l.ascent, r.ascent);
    l.descent = std::max(l.descent, r.descent);
    l.rawAscent = std::min(l.rawAscent, r.rawAscent);
    rawDescent = std::max(rawDescent, r.rawDescent);
  }
  if (!any) {
    // The last run starting at or before the line.
    const auto after = std::upper_bound(runs_.begin(), runs_.end(), l.start,
                                        [](size_t at, const Run& r) { return at < r.start; });
    const Run* closest = after == runs_.begin() ? nullptr : &*(after - 1);
    if (closest) {
      l.ascent = closest->ascent;
      l.descent = closest->descent;
      l.rawAscent = closest->rawAscent;
      rawDescent = closest->rawDescent;
    } else {
      // No runs exist when the paragraph is empty. The paragraph's own style then supplies the
      // height, measured with the face found for a space.
      const TextStyle& st = style_.textStyle;
      FontImpl_Sk f(FontMgr::Default().matchCharacter(st.fontFamilies, st.fontStyle, ' '),
                    st.fontSize);
      FontMetrics m;
      f.getMetrics(&m);
      l.ascent = l.rawAscent = m.fAscent - m.fLeading / 2;
      l.descent = rawDescent = m.fDescent + m.fLeading / 2;
    }
  }
  l.leading = 0;
  const bool first = &l == &lines_.front();
  // These switches undo the height multiplier at the paragraph's outer edges by going back to the
  // raw metrics.
  if (first && (style_.textHeightBehavior & kDisableFirstAscent)) l.ascent = l.rawAscent;
  if (last && (style_.textHeightBehavior & kDisableLastDescent)) l.descent = rawDescent;
  // The minimums are applied last, so they also hold for lines whose ascent or descent was just
  // reset.
  l.ascent = std::min(l.ascent, minAscent_);
  l.rawAscent = std::min(l.rawAscent, minAscent_);
  l.descent = std::max(l.descent, minDescent_);
  l.leading = std::max(l.leading, minLeading_);
  // Heights are whole numbers, so every line top, being a sum of heights, is one too. An ascent of
  // -14.3 and a descent of 3.9 give 18.
  l.height = std::round(l.descent - l.ascent + l.leading);
}

// Builds the carets on the first query after a layout. The lock lets several queries arrive at
// once; the first one fills the lines and the others find the flag set.
void ParagraphLayout::placeCarets() {
  std::lock_guard<std::mutex> lock(caretsMutex_);
  if (caretsPlaced_) return;
  caretsPlaced_ = true;
  for (Line& l : lines_) {
    size_t glyphs = 0;
    for (const Segment& s : l.segments) glyphs += s.g1 - s.g0;
    l.carets.reserve(glyphs);
    // Carets: one per cluster, in visual order. A cluster ends where the next one in text
    // order starts: the following glyph's left to right, the preceding one's right to left.
    for (const Segment& s : l.segments) {
      if (s.run->ellipsis) continue;
      const GlyphColumn<uint32_t>& clusters = s.run->clusters;
      size_t g = s.g0;
      while (g < s.g1) {
        const size_t first = g;
        const uint32_t c = clusters[g];
        Caret k;
        // The pen position without the glyph's own offset, so that carets join up even where marks
        // are shifted.
        k.left = s.positions[g - s.g0].x - s.run->dx[g];
        k.right = k.left;
        // Glyphs of one cluster, such as a letter and its accent, share one caret.
        while (g < s.g1 && clusters[g] == c) {
          k.right += s.run->advances[g];
          ++g;
        }
        k.start = c;
        if (s.run->rtl) {
          // For the right-to-left clusters 4, 2, 0 of a segment ending at 6, the first caret
          // covers 4 to 6 and the next 2 to 4.
          k.end = first > s.g0 ? clusters[first - 1] : s.end;
        } else {
          k.end = g < s.g1 ? clusters[g] : s.end;
        }
        k.rtl = s.run->rtl;
        k.placeholder = s.run->placeholder >= 0;
        k.ascent = s.run->ascent;
        k.descent = s.run->descent;
        l.carets.push_back(k);
      }
    }
  }
}

float ParagraphLayout::alphabeticBaseline() const {
  return lines_.empty() ? 0 : lines_.front().baseline;
}

float ParagraphLayout::ideographicBaseline() const {
  return lines_.empty() ? 0 : lines_.front().baseline + lines_.front().descent;
}

// Rectangles are relative to the paragraph's top left corner and come line by line in visual
// order, which in mixed-direction text can differ from the order of adding. Boxes cut off by the
// line limit have none, so there may be fewer than were added.
std::vector<Rect> ParagraphLayout::placeholderRects() {
  placeCarets();
  std::vector<Rect> out;
  for (const Line& l : lines_) {
    for (const Caret& k : l.carets) {
      if (!k.placeholder) continue;
      out.push_back(
          {l.left + k.left, l.baseline + k.ascent, l.left + k.right, l.baseline + k.descent});
    }
  }
  return out;
}

// Lower bounds for every line, given in the layout's own signs, so a useful ascent is negative.
// They take effect at the next layout().
void ParagraphLayout::setMinimumLineMetrics(float ascent, float descent, float leading) {
  minAscent_ = ascent;
  minDescent_ = descent;
  minLeading_ = leading;
}

// Builds the table from bytes to UTF-16 units on first use; the once-flag makes concurrent first
// calls wait for it. Offsets out of range are clamped to the start or the end of the text.
size_t ParagraphLayout::utf16IndexOf(int32_t utf8Offset) {
  std::call_once(utf16Once_, [this] {
    const size_t len = text_.size();
    utf16_.assign(len + 1, 0);
    uint32_t u16 = 0;
    for (int32_t i = 0; i < int32_t(len);) {
      const int32_t at = i;
      UChar32 c;
      U8_NEXT(reinterpret_cast<const uint8_t*>(text_.data()), i, int32_t(len), c);
      // All bytes of a character map to its first unit: a four-byte emoji followed by "a" gives 0,
      // 0, 0, 0, 2, 3.
      for (int32_t k = at; k < i; ++k) utf16_[size_t(k)] = u16;
      u16 += c > 0xFFFF ? 2 : 1;
    }
    utf16_[len] = u16;
  });
  if (utf8Offset < 0) return 0;
  return utf16_[std::min(size_t(utf8Offset), utf16_.size() - 1)];
}

size_t ParagraphLayout::utf8OfUtf16(unsigned index) {
  // Called only to make sure that the table exists.
  utf16IndexOf(0);
  // The first byte whose UTF-16 index reaches the one asked for.
  auto it = std::lower_bound(utf16_.begin(), utf16_.end(), uint32_t(index));
  return size_t(it - utf16_.begin());
}

// Finds the text position nearest to a point. A y above the paragraph counts as its first line and
// one below as its last; an x outside the line goes to its nearer end.
PositionWithAffinity ParagraphLayout::positionAt(float x, float y) {
  if (lines_.empty()) return {0, Affinity::kDownstream};
  placeCarets();
  const Line* line = &lines_.back();
  for (const Line& l : lines_) {
    if (y < l.top + l.height) {
      line = &l;
      break;
    }
  }
  auto at = [&](size_t byte, Affinity a) {
    return PositionWithAffinity{int32_t(utf16IndexOf(int32_t(byte))), a};
  };
  const float lx = x - line->left;
  if (line->carets.empty()) return at(line->start, Affinity::kDownstream);
  const Caret& first = line->carets.front();
  if (lx < first.left) return at(first.rtl ? first.end : first.start, Affinity::kDownstream);
  for (const Caret& k : line->carets) {
    if (lx >= k.right) continue;
    // The cluster's middle decides. For a left-to-right caret from 10 to 20, x 14 gives its start
    // with downstream affinity and x 16 its end with upstream affinity. In right-to-left text the
    // start is on the right, so the two swap.
    if (lx < (k.left + k.right) / 2) return at(k.rtl ? k.end : k.start, Affinity::kDownstream);
    return at(k.rtl ? k.start : k.end, Affinity::kUpstream);
  }
  const Caret& lastCaret = line->carets.back();
  return at(lastCaret.rtl ? lastCaret.start : lastCaret.end, Affinity::kUpstream);
}

std::vector<TextBox> ParagraphLayout::rectsForRange(unsigned start, unsigned end,
                                                    RectHeightStyle heightStyle,
                                                    RectWidthStyle widthStyle) {
  std::vector<TextBox> out;
  if (start >= end || lines_.empty()) return out;
  placeCarets();
  const size_t s8 = utf8OfUtf16(start), e8 = utf8OfUtf16(end);
  std::vector<size_t> lastOfLine;
  for (const Line& l : lines_) {
    const size_t before = out.size();
    for (const Caret& k : l.carets) {
      // A cluster that only partly overlaps the range is included whole.
      if (k.end <= s8 || k.start >= e8) continue;
      Rect r{l.left + k.left, 0, l.left + k.right, 0};
      // These styles take the height of the run's own box; the others take that of the whole line.
      if (heightStyle == RectHeightStyle::kTight || heightStyle == RectHeightStyle::kStrut) {
        r.top = l.baseline + k.ascent;
        r.bottom = l.baseline + k.descent;
      } else {
        r.top = l.top;
        r.bottom = l.top + l.height;
      }
      const TextDirection dir = k.rtl ? TextDirection::kRtl : TextDirection::kLtr;
      // Neighbouring carets of one direction and height that touch within 0.01 merge into one box,
      // on whichever side they meet. Only boxes of the same line are considered.
      if (out.size() > before) {
        TextBox& prev = out.back();
        if (prev.direction == dir && prev.rect.top == r.top && prev.rect.bottom == r.bottom &&
            std::abs(prev.rect.right - r.left) < 0.01f) {
          prev.rect.right = r.right;
          continue;
        }
        if (prev.direction == dir && prev.rect.top == r.top && prev.rect.bottom == r.bottom &&
            std::abs(prev.rect.left - r.right) < 0.01f) {
          prev.rect.left = r.left;
          continue;
        }
      }
      out.push_back({r, dir});
    }
    if (out.size() > before) lastOfLine.push_back(out.size() - 1);
  }
  if (widthStyle == RectWidthStyle::kMax && !out.empty()) {
    float right = 0;
    for (const TextBox& b : out) right = std::max(right, b.rect.right);
    // Only the last box of each line is stretched, to the rightmost edge found in the range.
    for (size_t i : lastOfLine) out[i].rect.right = right;
  }
  return out;
}

// Appends to out without clearing it. Indices are byte offsets, and ascents change sign here, so
// callers see them as positive heights above the baseline.
void ParagraphLayout::lineMetrics(std::vector<LineMetrics>& out) const {
  for (size_t i = 0; i < lines_.size(); ++i) {
    const Line& l = lines_[i];
    LineMetrics m;
    m.startIndex = l.start;
    m.endIndex = l.end;
    m.endExcludingWhitespace = l.endExclWs;
    m.endIncludingNewline = l.endInclNewline;
    m.hardBreak = l.hard;
    m.ascent = -l.ascent;
    m.descent = l.descent;
    m.unscaledAscent = -l.rawAscent;
    m.height = l.height;
    m.width = l.width;
    m.left = l.left;
    m.baseline = l.baseline;
    m.lineNumber = i;
    for (const Segment& s : l.segments) {
      StyleMetrics sm;
      sm.textStyle = std::make_shared<TextStyle>(FromLayoutStyle(spans_[s.run->span].style));
      sm.fontMetrics = s.run->metrics;
      m.lineMetrics.emplace(s.start, std::move(sm));
    }
    out.push_back(std::move(m));
  }
}

// Hands each segment's glyphs to the visitor, line by line in visual order. The font and the
// cluster starts are locals, so the pointers in info are valid only during the call.
void ParagraphLayout::visit(const TextParagraph::Visitor& visitor) const {
  if (!visitor) return;
  for (size_t i = 0; i < lines_.size(); ++i) {
    const Line& l = lines_[i];
    for (const Segment& s : l.segments) {
      const Run& r = *s.run;
      if (r.placeholder >= 0) continue;
      const FontImpl_Sk font = MakeFont(r);
      std::vector<uint32_t> starts(r.clusters.begin() + long(s.g0),
                                   r.clusters.begin() + long(s.g1));
      // The array has one entry more than there are glyphs.
      starts.push_back(uint32_t(r.rtl ? s.start : s.end));
      bool blank = true;
      for (size_t g = s.g0; g < s.g1 && blank; ++g) {
        // An ellipsis is never blank, and its clusters point at the cut rather than at its own
        // characters, so the flags there say nothing about it.
        blank = r.ellipsis ? false : (flags_[r.clusters[g]] & Flags::kPartOfWhiteSpaceBreak);
      }
      TextParagraph::VisitorInfo info{&font,
                                      {l.left, l.baseline},
                                      s.x + s.width,
                                      int32_t(s.g1 - s.g0),
                                      r.glyphs.data() + s.g0,
                                      s.positions.data(),
                                      starts.data(),
                                      blank ? 1u : 0u};
      visitor(int(i), &info);
    }
  }
}

namespace {

// A horizontal stroke from x0 to x1 centred on y, with the gaps cut out.
void HLine(Canvas* c, float x0, float x1, float y, float t, const Paint& p,
           const std::vector<float>& gaps) {
  float from = x0;
  for (size_t i = 0; i + 1 < gaps.size(); i += 2) {
    // Each gap is widened by the stroke's thickness on both sides. From 0 to 100 with t 2 and a
    // gap from 30 to 40, the pieces are 0 to 28 and 42 to 100.
    const float g0 = gaps[i] - t, g1 = gaps[i + 1] + t;
    if (g1 <= from || g0 >= x1) continue;
    if (g0 > from) c->drawRect(Rect{from, y - t / 2, g0, y + t / 2}, p);
    // max, because widened gaps may overlap and the pen must not step back.
    from = std::max(from, g1);
  }
  if (from < x1) c->drawRect(Rect{from, y - t / 2, x1, y + t / 2}, p);
}

}  // namespace

// Draws segment by segment: background, then glyphs, then decorations, so strokes lie over the
// letters. x and y are the paragraph's top left corner; glyph positions count from the line's left
// edge and baseline. layout() must have run, else there are no lines to draw.
void ParagraphLayout::paint(Canvas* canvas, float x, float y) {
  if (!canvas || canvas->imageInfo().width <= 0) return;
  // One pair of buffers for every segment: a paragraph paints on every paint of its control.
  std::vector<uint16_t> glyphs;
  std::vector<Point> pos;
  for (const Line& l : lines_) {
    const float ox = x + l.left, oy = y + l.baseline;
    for (const Segment& s : l.segments) {
      const Run& r = *s.run;
      const TextStyle& st = spans_[r.span].style;
      if (st.hasBackground) {
        canvas->drawRect(Rect{ox + s.x, oy + r.ascent, ox + s.x + s.width, oy + r.descent},
                         st.background);
      }
      // A placeholder gets its background only.
      if (r.placeholder >= 0 || !r.face) continue;
      Paint paint = st.hasForeground ? st.foreground : Paint(st.color);
      if (!st.hasForeground) paint.setAntiAlias(true);
      glyphs.clear();
      pos.clear();
      for (size_t g = s.g0; g < s.g1; ++g) {
        if (r.hidden[g]) continue;
        glyphs.push_back(r.glyphs[g]);
        pos.push_back(s.positions[g - s.g0]);
      }
      const FontImpl_Sk font = MakeFont(r);
      if (!glyphs.empty()) {
        canvas->drawGlyphs(int(glyphs.size()), glyphs.data(), pos.data(), {ox, oy}, font, paint);
      }
      if (!st.decorationType) continue;
      // A decoration colour of 0 means the text's colour.
      Paint dp(st.decorationColor ? st.decorationColor : st.color);
      dp.setAntiAlias(true);
      const FontMetrics& m = r.metrics;
      // Without a thickness in the font, a fourteenth of the size is used: 1 at size 14. The floor
      // of 0.5 keeps thin lines visible and also keeps the dash and wave loops below moving
      // forward.
      const float t =
          std::max(0.5f, float((m.fUnderlineThickness > 0 ? m.fUnderlineThickness : r.size / 14) *
                               st.decorationThicknessMultiplier));
      const float x0 = ox + s.x, x1 = ox + s.x + s.width;
      const int kinds[3] = {kUnderline, kOverline, kLineThrough};
      for (int kind : kinds) {
        if (!(st.decorationType & kind)) continue;
        float dy = kind == kUnderline ? (m.fUnderlinePosition > 0 ? m.fUnderlinePosition : t)
                   : kind == kOverline
                       ? m.fAscent
                       : (m.fStrikeoutPosition < 0 ? m.fStrikeoutPosition : m.fAscent * 0.3f);
        // dy was the stroke's upper edge; HLine wants its centre.
        dy += t / 2;
        const float ly = oy + dy;
        std::vector<float> gaps;
        if (kind == kUnderline && st.decorationMode == TextDecorationMode::kGaps &&
            !glyphs.empty()) {
          // The glyphs are moved to canvas coordinates, so the intercepts come back on the same
          // scale as x0 and x1.
          std::vector<Point> at(pos.size());
          for (size_t i = 0; i < pos.size(); ++i) at[i] = {ox + pos[i].x, oy + pos[i].y};
          gaps = font.getIntercepts(glyphs.data(), int(glyphs.size()), at.data(), ly - t / 2,
                                    ly + t / 2, nullptr);
        }
        switch (st.decorationStyle) {
          case TextDecorationStyle::kDouble:
            HLine(canvas, x0, x1, ly, t, dp, gaps);
            HLine(canvas, x0, x1, ly + 2 * t, t, dp, gaps);
            break;
          case TextDecorationStyle::kDotted:
          case TextDecorationStyle::kDashed: {
            const float on = st.decorationStyle == TextDecorationStyle::kDotted ? t : 3 * t;
            // The gap is as long as the mark: with t 1, dashes run from 0 to 3 and from 6 to 9,
            // and the last is cut at x1.
            for (float a = x0; a < x1; a += 2 * on) {
              HLine(canvas, a, std::min(a + on, x1), ly, t, dp, gaps);
            }
            break;
          }
          case TextDecorationStyle::kWavy: {
            auto path = Path::Make();
            const float w = 2 * t;
            path->moveTo(x0, ly);
            bool up = true;
            for (float a = x0; a < x1; a += w) {
              const float b = std::min(a + w, x1);
              // Each half wave is 2t long and bends to the other side than the one before; the
              // last is shortened to end at x1.
              path->quadTo((a + b) / 2, ly + (up ? -t : t), b, ly);
              up = !up;
            }
            Paint wp = dp;
            wp.setStyle(1);
            wp.strokeWidth = t;
            canvas->drawPath(path, wp);
            break;
          }
          default:
            HLine(canvas, x0, x1, ly, t, dp, gaps);
            break;
        }
      }
    }
  }
}

}  // namespace qvr::detail
