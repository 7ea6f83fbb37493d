// The text view's layout levels: pieces and link spots (1), paragraphs (2), laid out for a
// width (3), placed in the control (4); and the boxes resolved before painting.
#include <algorithm>
#include <cfloat>
#include <climits>
#include <cmath>
#include <string>

#include "platform/utf.h"
#include "ui/controls/text_view/text_view.h"
#include "ui/qvRender/log_print.h"
#include "ui/qvRender/paragraph_builder.h"

namespace UiLib {

namespace {

// Lays text out as a cached chain in which LayoutInRect runs the missing steps in order and
// layout_level_ records how far the chain has come. A step that finishes raises the level through
// ResetLayoutState, and a changed input lowers it through the same method, which drops just the
// results that depended on it. Measuring through EstimateSize or GetFixedSize and placing through
// SetPos share this one cache, so the last width asked for is the one it holds. Text positions
// count UTF-16 units of the joined items, while link regions, the clip and the ellipsis spot are
// relative to the paragraph's origin. ResolveBox needs level 3 and must run before links can be
// hit.
constexpr uint32_t kLinkColor = 0xFF576B95;
// Bit of state_flags_ that marks a press in progress. The selection source defines the same value
// and sets the bit, so the two constants must stay equal.
constexpr uint32_t kLinkPressFlag = 0x40;
constexpr int kLogInfo = 2;
// Operation codes for Region::op, used on the clip and on the non-selectable region.
constexpr int kRegionIntersect = 1;
constexpr int kRegionUnion = 2;

// A run of the joined text while the detectors cut it.
struct Cut {
  // Half-open range in UTF-16 units of the joined text.
  uint64_t start, end;
  int32_t type;
  int32_t link_kind;
  int32_t link_id;  // pieces cut from one link share it; -1 for plain text
};

// Replaces every plain-text cut by the text before each range, the range as a link of
// `kind` (none for kind 0: the range stays text) and the rest. Ranges are clipped to start
// no earlier than the previous one ended and to end inside the cut.
std::vector<Cut> Detect(const std::u16string& text, const std::vector<Cut>& cuts,
                        bool (*detector)(const char16_t*, uint32_t, uint32_t,
                                         std::vector<PieceVistorResult>&),
                        int32_t kind, int32_t* next_link_id) {
  std::vector<Cut> out;
  for (const Cut& cut : cuts) {
    // Links found by an earlier detector pass through untouched, so a later detector cannot split
    // or overlap them.
    if (cut.type != CTextViewUI::kPieceText) {
      out.push_back(cut);
      continue;
    }
    std::vector<PieceVistorResult> ranges;
    // The detector sees only this cut and reports ranges relative to its start, which is why
    // cut.start is added back below.
    detector(text.data() + cut.start, static_cast<uint32_t>(cut.end - cut.start),
             static_cast<uint32_t>(cut.start), ranges);
    uint64_t cursor = cut.start;
    for (const PieceVistorResult& r : ranges) {
      // With a cut of 10 to 30, a range 5 to 12 becomes the link 15 to 22. A following range 10 to
      // 15 would be 20 to 25 and is clipped to 22 to 25, so the output stays ordered and free of
      // overlap.
      const uint64_t s = std::max(cut.start + r.start, cursor);
      const uint64_t e = std::min(cut.start + r.end, cut.end);
      // Skipping leaves the cursor where it was, so the skipped characters end up in the next
      // plain-text cut and no text is lost.
      if (s >= e || kind == 0) continue;
      if (s > cursor) out.push_back({cursor, s, CTextViewUI::kPieceText, 0, -1});
      out.push_back({s, e, CTextViewUI::kPieceLink, kind, (*next_link_id)++});
      cursor = e;
    }
    if (cursor < cut.end) out.push_back({cursor, cut.end, CTextViewUI::kPieceText, 0, -1});
  }
  return out;
}

}  // namespace

// Going down, each block clears what was built above the new level, and the blocks add up: level 0
// runs all four. Going up, or staying, only records the level, so a step can store its results
// first and call this last.
void CTextViewUI::ResetLayoutState(int32_t level) {
  if (level < layout_level_) {
    // Link presses and hover depend on where the text sits, so they go with the origin. The
    // resolved boxes stay, because they are relative to the paragraph and remain right when it
    // only moves.
    if (level < 4) {
      state_flags_ &= ~kLinkPressFlag;
      press_x_ = press_y_ = -1;
      hover_link_ = pressed_link_ = -1;
      origin_x_ = origin_y_ = 0;
    }
    if (level < 3) {
      boxes_resolved_ = false;
      non_selectable_.reset();
      main_clip_.reset();
      // Zeroing the remembered size goes with dropping the layout, so LayoutInRect has to store
      // the new size after its reset, not before.
      last_width_ = last_height_ = 0;
      overflow_ = false;
      // The selection's boxes belong to the old line breaks, so a change of width drops the
      // selection while a mere move keeps it.
      ClearSelectionState();
      ellipsis_x_ = ellipsis_y_ = 0;
      last_line_top_ = 0;
      visible_end_ = kVisibleEndUnset;
    }
    if (level < 2) {
      paragraph_.reset();
      ellipsis_paragraph_.reset();
    }
    if (level < 1) {
      pieces_.clear();
      link_spots_.clear();
      position_count_ = 0;
    }
  }
  layout_level_ = level;
}

// Joins the items first and detects on the whole string, so a link may run across an item border.
// The cuts are then split at the borders again, because each piece carries the selectable flag of
// a single item.
void CTextViewUI::BuildPieces() {
  std::u16string joined;
  std::vector<uint64_t> item_starts;
  std::vector<bool> item_selectable;
  for (const ContentItem& item : items_) {
    // Only items of kind 0 add text. The two vectors grow together, so one index serves both.
    if (item.kind != 0) continue;
    item_starts.push_back(joined.size());
    item_selectable.push_back(item.selectable);
    joined += item.text;
  }

  std::vector<Cut> cuts;
  if (!joined.empty()) cuts.push_back({0, joined.size(), kPieceText, 0, -1});
  int32_t next_link_id = 0;
  // Emoticons would become pictures, which this view's content has no place for; the
  // detector runs as the others do and its ranges stay text (no service finds any).
  if (detect_emotion_) cuts = Detect(joined, cuts, &MatchEmotions, 0, &next_link_id);
  // URLs come before tags: whatever became a URL link is no longer plain text and is not searched
  // for tags.
  if (detect_url_) cuts = Detect(joined, cuts, &MatchUrls, kLinkUrl, &next_link_id);
  if (detect_tag_) cuts = Detect(joined, cuts, &MatchTags, kLinkTag, &next_link_id);

  // One piece never spans two items.
  std::vector<Cut> split;
  // Parallel to split: the index of the item each part came from.
  std::vector<size_t> split_item;
  // Cuts are in text order, so this index only moves forward. Empty items are stepped over: for
  // "ab", "" and "cd" the starts are 0, 2 and 2, and at position 2 the index goes straight to the
  // third item.
  size_t item = 0;
  for (const Cut& cut : cuts) {
    uint64_t start = cut.start;
    while (start < cut.end) {
      while (item + 1 < item_starts.size() && item_starts[item + 1] <= start) ++item;
      const uint64_t end =
          item + 1 < item_starts.size() ? std::min(cut.end, item_starts[item + 1]) : cut.end;
      split.push_back({start, end, cut.type, cut.link_kind, cut.link_id});
      split_item.push_back(item);
      start = end;
    }
  }

  pieces_.clear();
  link_spots_.clear();
  uint64_t count = 0;
  for (size_t i = 0; i < split.size(); ++i) {
    const Cut& cut = split[i];
    Piece piece;
    piece.text = joined.substr(cut.start, cut.end - cut.start);
    piece.utf8 = pavoke::platform::Utf16ToUtf8(piece.text);
    piece.type = cut.type;
    piece.link_kind = cut.link_kind;
    piece.position = count;
    piece.source_offset = cut.start;
    piece.selectable = item_selectable[split_item[i]];
    count += piece.text.size();
    if (cut.type == kPieceLink) {
      // Neighbouring parts with the same link id are one link divided by an item border. They
      // share a spot, so they are hit, underlined and clicked as one.
      if (i > 0 && split[i - 1].link_id == cut.link_id) {
        ++link_spots_.back().piece_count;
      } else {
        // The current size of pieces_ is the index this piece is about to get, so the spot must be
        // added before the push below. Its region stays null until ResolveBox fills it.
        link_spots_.push_back({pieces_.size(), 1, nullptr, true});
      }
    }
    pieces_.push_back(std::move(piece));
  }
  position_count_ = count;
  ResetLayoutState(1);
}

qvr::TextStyle CTextViewUI::MakeParagraphTextStyle() const {
  qvr::TextStyle style;
  style.fontSize = default_style_.size;
  style.color = default_style_.color;
  // Drops whatever families a fresh style starts with, so only the view's own are listed, in their
  // order.
  style.fontFamilies.clear();
  for (const std::u16string& family : default_style_.families) {
    style.fontFamilies.push_back(pavoke::platform::Utf16ToUtf8(family));
  }
  style.fontStyle = qvr::FontStyle::FromValue(default_style_.font_style);
  style.baselineShift = default_style_.baseline_shift;
  style.decorationType = default_style_.decoration_type;
  style.decorationMode = static_cast<qvr::TextDecorationMode>(default_style_.decoration_mode);
  style.decorationColor = default_style_.decoration_color;
  style.decorationStyle = static_cast<qvr::TextDecorationStyle>(default_style_.decoration_style);
  style.decorationThicknessMultiplier = default_style_.decoration_thickness;
  // The height counts only together with the override flag; without a line height of its own the
  // style gets 0 and no override.
  style.heightOverride = default_style_.has_line_height;
  style.height = default_style_.has_line_height ? default_style_.line_height : 0;
  return style;
}

// Feeds the pieces in order into one paragraph, so offsets in the paragraph match the pieces'
// positions. Nothing here depends on a width, which is why a resize can fall back to level 2 and
// keep the result.
void CTextViewUI::BuildParagraph() {
  qvr::ParagraphStyle style;
  style.textStyle = MakeParagraphTextStyle();
  style.maxLines = max_lines_;
  style.wordWrap = word_break_;
  style.textAlign = static_cast<qvr::TextAlign>(text_align_);
  // Without a line limit there is no ellipsis, and therefore no ellipsis paragraph below either.
  if (max_lines_ != kMaxLinesNotSet) style.ellipsis = pavoke::platform::Utf16ToUtf8(ellipsis_);

  // Both builders are given its address, so it is declared ahead of them and outlives their local
  // pointers.
  const std::vector<std::pair<int, int>> no_protected_ranges;
  qvr::TextParagraphBuilder::Ptr builder =
      qvr::TextParagraphBuilder::Make(style, &no_protected_ranges);
  qvr::TextParagraphBuilder::Ptr ellipsis_builder;
  // Unwrapped text is laid out at its natural width, so MakeTextLayout makes the cut at the
  // control's width itself and needs the ellipsis as a paragraph it can measure and place.
  if (!autowrap_ && !style.ellipsis.empty()) {
    qvr::ParagraphStyle one_line = style;
    one_line.maxLines = 1;
    ellipsis_builder = qvr::TextParagraphBuilder::Make(one_line, &no_protected_ranges);
    ellipsis_builder->addText(style.ellipsis.data(), style.ellipsis.size());
  }
  for (const Piece& piece : pieces_) {
    if (piece.type == kPieceLink) {
      // A link differs from the surrounding text by colour alone; the pop after it returns to the
      // plain style for the next piece.
      qvr::TextStyle link = style.textStyle;
      link.color = kLinkColor;
      builder->pushStyle(link);
      builder->addText(piece.utf8.data(), piece.utf8.size());
      builder->pop();
    } else {
      builder->addText(piece.utf8.data(), piece.utf8.size());
    }
  }
  paragraph_ = builder->build();
  if (ellipsis_builder != nullptr) {
    ellipsis_paragraph_ = ellipsis_builder->build();
    if (ellipsis_paragraph_ != nullptr) {
      // The first pass measures without a limit, the second lays out at that width rounded up, so
      // the paragraph has a finite width of its own and a fraction cannot force a wrap.
      ellipsis_paragraph_->layout(FLT_MAX);
      ellipsis_paragraph_->layout(std::ceil(ellipsis_paragraph_->getMaxIntrinsicWidth()));
    }
  }
  ResetLayoutState(2);
}

// Breaks the text for a width already freed of padding and, where an ellipsis paragraph exists,
// works out the cut. Does nothing above level 2, so a caller who wants a new layout must first
// reset to 2.
void CTextViewUI::MakeTextLayout(uint32_t available_width) {
  if (layout_level_ < 2) {
    qvr::LogPrint(kLogInfo, __FILE__, __LINE__, "lumo::CTextViewUI::MakeTextLayout", "CTextViewUI",
                  "text piece is not ready");
    return;
  }
  if (layout_level_ > 2 || paragraph_ == nullptr) return;
  const float a = static_cast<float>(available_width);

  if (ellipsis_paragraph_ != nullptr) {
    // Every line at least as tall as the ellipsis, so that it fits on the last one.
    std::vector<qvr::LineMetrics> ellipsis_lines;
    ellipsis_paragraph_->getLineMetrics(ellipsis_lines);
    if (!ellipsis_lines.empty()) {
      const qvr::LineMetrics& m = ellipsis_lines.front();
      // Ascent, descent and what remains of the line height, each passed as a string. This has to
      // be set before the paragraph is laid out below.
      paragraph_->setMinimumLineMetrics("", {std::to_string(m.ascent), std::to_string(m.descent),
                                             std::to_string(m.height - m.descent - m.ascent)});
    }
  }

  std::vector<qvr::LineMetrics> lines;
  if (!autowrap_) {
    paragraph_->layout(FLT_MAX);
    // Laid out again at its natural width, as the ellipsis was; the available width only decides
    // whether the text overflows.
    paragraph_->layout(std::ceil(paragraph_->getMaxIntrinsicWidth()));
    paragraph_->getLineMetrics(lines);
    if (!lines.empty() && a < lines.back().left + lines.back().width) overflow_ = true;
  } else {
    paragraph_->layout(a);
  }

  const bool cut =
      ellipsis_paragraph_ != nullptr && (autowrap_ ? paragraph_->didExceedMaxLines() : overflow_);
  if (cut) {
    const float ew = std::max(ellipsis_paragraph_->getLongestLine(), 0.0f);
    if (lines.empty()) paragraph_->getLineMetrics(lines);
    if (!lines.empty()) {
      const qvr::LineMetrics& last = lines.back();
      double top = 0;
      for (size_t i = 0; i + 1 < lines.size(); ++i) top += lines[i].height;
      // The heights of all lines but the last add up to the last line's top. The clip starts with
      // these full lines, and the shortened last line is added once the ellipsis has its place.
      last_line_top_ = static_cast<float>(top);
      main_clip_ = qvr::Region::Make(nullptr);
      main_clip_->setRect({0, 0, static_cast<int>(std::max(paragraph_->getLongestLine(), 0.0f)),
                           static_cast<int>(last_line_top_)});
      // Puts both baselines at the same height, even where the two paragraphs differ in ascent.
      ellipsis_y_ =
          static_cast<float>(last.baseline) - ellipsis_paragraph_->getAlphabeticBaseline();

      // The glyph of the last line after which the ellipsis still fits.
      const int last_line = static_cast<int>(lines.size()) - 1;
      bool searched = false, found = false;
      paragraph_->visit([&](int line, const qvr::TextParagraph::VisitorInfo* info) {
        if (searched || line != last_line || info == nullptr) return;
        const float run_end = info->origin.x + info->advanceX;
        // This run and the ellipsis fit together, so the cut lies in a later run. The first run
        // that fails the test is searched, and searched shuts out the ones after it.
        if (a > run_end + ew) return;
        searched = true;
        const int count = info->count;
        auto x = [&](int g) {
          return g >= count ? run_end : info->origin.x + info->positions[g].x;
        };
        // Finds the glyph g with ew + x(g) <= a < ew + x(g + 1). With a = 100, ew = 12, glyphs at
        // 0, 30, 60 and 90 and the run ending at 120, g is 2, as 72 <= 100 < 102. The ellipsis
        // then starts at 60, in place of glyph 2.
        int lo = 0, hi = count - 1;
        while (lo <= hi) {
          const int g = lo + (hi - lo) / 2;
          if (a < ew + x(g)) {
            hi = g - 1;
          } else if (a >= ew + x(std::min(g + 1, count))) {
            lo = g + 1;
          } else {
            ellipsis_x_ = x(g);
            // Glyphs know their UTF-8 offset, while selection and pieces count in UTF-16, so the
            // index is converted.
            visible_end_ = static_cast<int32_t>(
                paragraph_->utf16IndexOf(static_cast<int32_t>(info->utf8Starts[g])));
            found = true;
            return;
          }
        }
      });
      // No glyph of the last line leaves room, so the ellipsis stands alone at the line's start
      // and the visible text ends where that line begins.
      if (!found) {
        ellipsis_x_ = 0;
        visible_end_ =
            static_cast<int32_t>(paragraph_->utf16IndexOf(static_cast<int32_t>(last.startIndex)));
      }
      main_clip_->op(RECT{0, static_cast<int>(last_line_top_), static_cast<int>(ellipsis_x_),
                          static_cast<int>(last_line_top_ + static_cast<float>(last.height))},
                     kRegionUnion);
    }
  }
  // Raising the level keeps the cut values just stored. The tool tip comes after it because it
  // checks for level 3.
  ResetLayoutState(3);
  UpdateEllipsisToolTip();
}

void CTextViewUI::CalcPosition(int width, int height) {
  if (layout_level_ < 3) {
    qvr::LogPrint(kLogInfo, __FILE__, __LINE__, "lumo::CTextViewUI::CalcPosition", "CTextViewUI",
                  "calcpositon not ready");
    return;
  }
  if (layout_level_ > 3 || paragraph_ == nullptr) return;
  const float ph = paragraph_->getHeight();
  const RECT& pad = text_padding_;
  float x = static_cast<float>(pad.left);
  float y = static_cast<float>(pad.top);
  if (vertical_align_ == kVAlignCenter) {
    // Centres in the height left by the padding. With height 100, padding 10 above and 20 below
    // and a paragraph of 30, y is 35 + 10 - 15 = 30, the middle of the span from 10 to 80.
    y = (height - (pad.bottom + pad.top)) * 0.5f + pad.top - ph * 0.5f;
  } else if (vertical_align_ == kVAlignBottom) {
    y = height - ph - pad.bottom;
  }
  // The layout width, not the longest line, because the lines are already aligned inside that
  // width.
  const float pw = std::max(paragraph_->getMaxWidth(), 0.0f);
  if (text_align_ == kAlignRight || text_align_ == kAlignEnd) {
    x = width - pad.right - pw;
  } else if (text_align_ == kAlignCenter) {
    x = (width - (pad.right + pad.left)) * 0.5f + pad.left - pw * 0.5f;
  }
  origin_x_ = x;
  origin_y_ = y;
  ResetLayoutState(4);
}

void CTextViewUI::LayoutInRect(const RECT& rect) {
  if (layout_level_ == 0) BuildPieces();
  if (layout_level_ == 1) BuildParagraph();
  // A failed build still leaves level 2, so this check ends later calls as well.
  if (paragraph_ == nullptr) return;
  // Widened to 64 bits so that the subtraction cannot overflow. A negative width means no usable
  // rectangle: the fixed width stands in, or no limit at all.
  int64_t w = int64_t{rect.right} - rect.left;
  if (w < 0) w = fixed_width_ > 0 ? fixed_width_ : INT_MAX;
  // The minimum is applied last and wins over a smaller maximum. A width of 300 with maximum 200
  // and minimum 250 becomes 250, and padding of 10 on each side leaves 230 for the text.
  if (max_width_ != 0 && max_width_ < w) w = max_width_;
  if (min_width_ != 0 && w < min_width_) w = min_width_;
  const uint32_t a =
      static_cast<uint32_t>(std::max<int64_t>(0, w - text_padding_.left - text_padding_.right));
  const uint32_t h = static_cast<uint32_t>(rect.bottom - rect.top);
  if (a == last_width_) {
    // Only centred and bottom text moves when the height changes.
    if (h != last_height_ && vertical_align_ != kVAlignTop && layout_level_ > 3) {
      // Level 3 keeps the line breaks and the selection; only the origin is worked out again by
      // CalcPosition.
      ResetLayoutState(3);
    }
  } else if (layout_level_ > 2) {
    ResetLayoutState(2);
  }
  last_width_ = a;
  last_height_ = h;
  MakeTextLayout(a);
  CalcPosition(rect.right - rect.left, static_cast<int>(h));
}

// Takes a width of 1 or more as it is, -100 for the fixed width and -99 for no limit. Other
// values, 0 among them, leave the layout unchanged.
void CTextViewUI::LayoutForWidth(int32_t width) {
  if (width >= 1) {
    LayoutInRect({0, 0, width, INT_MAX});
  } else if (width == -100) {
    LayoutInRect({0, 0, GetFixedWidth(), INT_MAX});
  } else if (width == -99) {
    LayoutInRect({0, 0, INT_MAX, INT_MAX});
  }
}

// Gives 0 by 0 before level 3. Otherwise the size is the longest line and the paragraph's height
// plus padding, rounded up so that no fraction is cut off.
void CTextViewUI::GetTextSize(int* width, int* height) const {
  *width = *height = 0;
  if (paragraph_ == nullptr || layout_level_ < 3) return;
  double w = text_padding_.left + text_padding_.right +
             std::ceil(std::max(paragraph_->getLongestLine(), 0.0f));
  if (autowrap_ && ellipsis_paragraph_ != nullptr && paragraph_->didExceedMaxLines()) {
    w = std::max(w, std::ceil(static_cast<double>(ellipsis_x_) +
                              ellipsis_paragraph_->getMaxIntrinsicWidth()));
  }
  const double h = std::ceil(text_padding_.top + text_padding_.bottom + paragraph_->getHeight());
  *width = static_cast<int>(std::ceil(w));
  *height = static_cast<int>(std::ceil(h));
}

// The area the text really covers, in the same coordinates as item_; all zero before level 3.
RECT CTextViewUI::GetTextRect(bool with_padding) const {
  if (paragraph_ == nullptr || layout_level_ < 3) return {0, 0, 0, 0};
  const float ox = static_cast<float>(item_.left) + origin_x_;
  const float oy = static_cast<float>(item_.top) + origin_y_;
  const float max_width = paragraph_->getMaxWidth();
  float left = ox, top = oy, right = ox + max_width, bottom = oy + paragraph_->getHeight();
  float longest = paragraph_->getLongestLine();
  if (ellipsis_paragraph_ != nullptr) {
    longest = std::max(longest, ellipsis_paragraph_->getMaxWidth() + ellipsis_x_);
  }
  // The unused width is taken from the side the text is not aligned to. With a layout width of 200
  // and a longest line of 120, right-aligned text moves its left edge by 80, centred text loses 40
  // on each side, and justified text keeps the full width.
  const float free = max_width - longest;
  if (text_align_ == kAlignRight || text_align_ == kAlignEnd) {
    left += free;
  } else if (text_align_ == kAlignCenter) {
    left += free / 2;
    right -= free / 2;
  } else if (text_align_ != kAlignJustify) {
    right -= free;
  }
  if (with_padding) {
    left -= text_padding_.left;
    top -= text_padding_.top;
    right += text_padding_.right;
    bottom += text_padding_.bottom;
  }
  return {static_cast<LONG>(left), static_cast<LONG>(top), static_cast<LONG>(right),
          static_cast<LONG>(bottom)};
}

// Asks the paragraph for the boxes of the links and of the non-selectable pieces once per layout;
// boxes_resolved_ stops repeats until the level falls below 3.
void CTextViewUI::ResolveBox() {
  if (layout_level_ < 3) {
    qvr::LogPrint(kLogInfo, __FILE__, __LINE__, "lumo::CTextViewUI::ResolveBox", "CTextViewUI",
                  "resolve not ready");
    return;
  }
  if (boxes_resolved_ || paragraph_ == nullptr) return;
  auto boxes_of = [this](uint64_t start, uint64_t end, std::vector<RECT>* rects) {
    for (const qvr::TextBox& box :
         paragraph_->getRectsForRange(static_cast<unsigned>(start), static_cast<unsigned>(end),
                                      qvr::RectHeightStyle::kMax, qvr::RectWidthStyle::kTight)) {
      rects->push_back({static_cast<LONG>(box.rect.left), static_cast<LONG>(box.rect.top),
                        static_cast<LONG>(box.rect.right), static_cast<LONG>(box.rect.bottom)});
    }
  };
  for (LinkSpot& spot : link_spots_) {
    const uint64_t start = pieces_[spot.first_piece].position;
    uint64_t end = start;
    for (size_t i = 0; i < spot.piece_count; ++i) {
      end += pieces_[spot.first_piece + i].text.size();
    }
    std::vector<RECT> rects;
    boxes_of(start, end, &rects);
    spot.region = qvr::Region::Make(nullptr);
    spot.region->setRects(rects);
  }
  std::vector<RECT> fixed;
  for (const Piece& piece : pieces_) {
    if (!piece.selectable) boxes_of(piece.position, piece.position + piece.text.size(), &fixed);
  }
  non_selectable_ = qvr::Region::Make(nullptr);
  non_selectable_->setRects(fixed);
  if (IsCutOff()) {
    // Non-selectable boxes behind the cut are hidden, so only their visible part counts. The
    // ellipsis is then added, as it is no part of the content and must not look selected.
    non_selectable_->op(main_clip_, kRegionIntersect);
    non_selectable_->op(
        RECT{static_cast<int>(ellipsis_x_), static_cast<int>(last_line_top_),
             static_cast<int>(ellipsis_x_) +
                 static_cast<int>(ellipsis_paragraph_->getMaxIntrinsicWidth()),
             static_cast<int>(last_line_top_) + static_cast<int>(paragraph_->getHeight())},
        kRegionUnion);
  }
  boxes_resolved_ = true;
}

// The clip is made only when MakeTextLayout cuts the text, so its presence marks a cut. Callers
// rely on this before using the ellipsis paragraph.
bool CTextViewUI::IsCutOff() const {
  return main_clip_ != nullptr && ellipsis_paragraph_ != nullptr;
}

// Offers the full text as the tool tip while part of it is cut off, and an empty one when the text
// fits or the option is off.
void CTextViewUI::UpdateEllipsisToolTip() {
  const bool cut = paragraph_ != nullptr && layout_level_ >= 3 &&
                   (autowrap_ ? paragraph_->didExceedMaxLines() : overflow_);
  SetToolTip(ellipsis_tooltips_ && cut ? text_.GetData() : u"");
}

// Collects the overlap of each piece with the range. For "Hello " at 0 and "world" at 6, the range
// 3 to 8 gives "lo " and "wo". An empty or reversed range, or one past the end, gives an empty
// string.
std::u16string CTextViewUI::GetTextRange(uint64_t start, uint64_t end, bool selectable_only) const {
  std::u16string out;
  if (layout_level_ <= 0 || start >= end || end > position_count_) return out;
  for (const Piece& piece : pieces_) {
    if (selectable_only && !piece.selectable) continue;
    const uint64_t piece_end = piece.position + piece.text.size();
    if (piece_end < start) continue;
    const uint64_t s = std::max(start, piece.position), e = std::min(end, piece_end);
    if (s < e) out.append(piece.text, s - piece.position, e - s);
    if (piece_end >= end) break;
  }
  return out;
}

SIZE CTextViewUI::EstimateSize(SIZE available) {
  LayoutInRect({0, 0, available.cx, available.cy});
  int w = 0, h = 0;
  GetTextSize(&w, &h);
  // Only the width is held to the available space; the height may exceed it, so the caller sees
  // what the text needs.
  return {std::min<LONG>(available.cx, w), h};
}

SIZE CTextViewUI::GetFixedSize() const {
  if (estimate_mode_ == 1 || (fixed_width_ != 0 && fixed_height_ != 0)) {
    return CControlUI::GetFixedSize();
  }
  // The layout is a cache of the content, so measuring through a const query is sound.
  CTextViewUI* self = const_cast<CTextViewUI*>(this);
  if (fixed_width_ == 0) {
    // The engine's query carries no available size: the text's own, up to the max width.
    return self->EstimateSize({INT_MAX, INT_MAX});
  }
  self->LayoutForWidth(-100);
  int w = 0, h = 0;
  GetTextSize(&w, &h);
  return {fixed_width_, h};
}

void CTextViewUI::SetPos(RECT rect) {
  const RECT requested = rect;
  CControlUI::SetPos(rect);
  LayoutInRect(requested);
}

void CTextViewUI::SetMinWidth(int width) {
  CControlUI::SetMinWidth(width);
  // LayoutInRect applies the limits, so lines broken under the old one are dropped, while the
  // paragraph itself can stay.
  if (layout_level_ > 2) {
    ResetLayoutState(2);
    Invalidate();
  }
}

void CTextViewUI::SetMaxWidth(int width) {
  CControlUI::SetMaxWidth(width);
  if (layout_level_ > 2) {
    ResetLayoutState(2);
    Invalidate();
  }
}

}  // namespace UiLib
