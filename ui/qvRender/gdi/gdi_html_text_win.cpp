/*
 * Lays out marked-up text line by line and draws it, or just measures it under DT_CALCRECT.
 * DrawHtmlText prepares the device context, aligns the rectangle with a nested measuring call, and
 * hands over to HtmlLayout::Run. For drawing, Run takes each line twice: the first pass settles
 * the line's height and link rectangles, then the tag state is rewound and the second pass paints
 * with that height. TextState carries open tags from line to line, LinkState an open link.
 */
#include <algorithm>
#include <vector>

#include "ui/UiLib/Core/base/dpi.h"
#include "ui/qvRender/gdi/gdi_renderer.h"
#include "ui/qvRender/gdi/html_text_scanner.h"

namespace UiLib {

namespace {

// COLORREF keeps red in its low byte, so 0xFF8000 becomes 0x0080FF; the top byte of the input is
// dropped.
COLORREF ToColorRef(DWORD rgb) { return RGB((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF); }

bool IsAsciiLetter(char16_t c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); }

int LineHeightOf(const GdiFontInfo* f) { return f->tm.tmHeight + f->tm.tmExternalLeading; }

// Numbers in tags that move text reach no further than this, far past any screen; positions
// saturate, so no marked-up text overflows them however many tags it holds.
constexpr int32_t kMaxTagOffset = 1 << 16;
constexpr int64_t kMaxPosition = int64_t{1} << 30;

// An argument of 70000 becomes 65536, and -70000 becomes -65536.
int TagOffset(const char16_t* args) {
  return std::clamp(HtmlTagNumber(args), -kMaxTagOffset, kMaxTagOffset);
}

// The sum is made in 64 bits and clamped before it is narrowed, so it cannot wrap.
int Advance(int position, int64_t by) {
  return static_cast<int>(std::clamp(position + by, -kMaxPosition, kMaxPosition));
}

enum class Style { kBold, kUnderline, kItalic };

// What a line starts from and the drawing pass goes back to.
struct TextState {
  // The last entry of each stack is in force, and an empty stack means the default. The font
  // records are borrowed from the host and must stay valid for the whole run.
  std::vector<const GdiFontInfo*> fonts;
  std::vector<DWORD> colors;
  std::vector<int> spacings;
  std::vector<DWORD> backgrounds;
  bool raw = false;
  bool selected = false;
  bool opaque = false;  // background drawn (a "g" block or a selection)
  int roundWidth = 0;
  int roundHeight = 0;
  int yOffset = 0;
};

// The index is both the next free slot in the link arrays and the number of slots filled; start is
// the top left of the link's piece on the current line.
struct LinkState {
  bool inLink = false;
  POINT start = {};
  int index = 0;
};

class HtmlLayout {
 public:
  // Capacity drops to 0 unless both link arrays are given, so the test of the index against it
  // guards both pointers.
  HtmlLayout(HDC dc, GdiPaintHost* host, const RECT& rc, DWORD argb, RECT* rects,
             CUiString* targets, int capacity, UINT style, const CUiString& hovered)
      : dc_(dc),
        host_(host),
        rc_(rc),
        argb_(argb),
        rects_(rects),
        targets_(targets),
        capacity_(rects != nullptr && targets != nullptr ? capacity : 0),
        style_(style),
        draw_((style & DT_CALCRECT) == 0),
        hovered_(hovered),
        y_(rc.top) {}

  void Run(const char16_t* text) {
    const char16_t* p = text;
    while (*p != u'\0') {
      // Copied before the measuring pass because tags change it; the drawing pass must meet the
      // same tags from the same state.
      const TextState at_start = s_;
      drawing_ = false;
      const char16_t* next = Line(p);
      if (draw_) {
        const TextState at_end = s_;
        const LinkState links = link_;
        s_ = at_start;
        drawing_ = true;
        Line(p);
        // The next line goes on from what the measuring pass left, so the drawing pass cannot
        // disturb the link count or an open link.
        s_ = at_end;
        link_ = links;
      }
      y_ = Advance(y_, line_height_);
      // A line that took nothing at its start would come round again unchanged.
      if (next == p) break;
      p = next;
      if ((style_ & DT_SINGLELINE) != 0) break;
      // Lines below the rectangle are skipped when drawing, while a measuring run goes on to get
      // the full height.
      if (draw_ && y_ > rc_.bottom) break;
    }
  }

  int Links() const { return link_.index; }
  int Bottom() const { return std::max(y_, image_bottom_); }
  int Widest() const { return widest_; }

 private:
  const GdiFontInfo* Font() const {
    // DrawHtmlText has already returned when the host has no default font, so callers use the
    // result without a null test.
    return s_.fonts.empty() ? host_->GetDefaultFontInfo() : s_.fonts.back();
  }
  int Spacing() const { return s_.spacings.empty() ? 0 : s_.spacings.back(); }
  bool Single() const { return (style_ & DT_SINGLELINE) != 0; }

  // Derives the device context's whole text state from s_, so after a push, a pop or a rewind one
  // call brings it up to date. Line calls it first for that reason.
  void ApplyState() {
    SelectObject(dc_, Font()->font);
    SetTextColor(dc_, s_.colors.empty() ? ToColorRef(argb_) : ToColorRef(s_.colors.back()));
    SetBkColor(dc_, ToColorRef(s_.backgrounds.empty() ? host_->GetDefaultSelectedBkColor()
                                                      : s_.backgrounds.back()));
    SetBkMode(dc_, drawing_ && s_.opaque ? OPAQUE : TRANSPARENT);
  }

  // Height grows in the measuring pass alone; TextY needs the finished value from the first
  // character on, even if a taller font comes later in the line.
  void RaiseLine(int height) {
    if (!drawing_) line_height_ = std::max(line_height_, height);
  }
  void FontChanged() {
    ApplyState();
    RaiseLine(Spacing() + LineHeightOf(Font()));
  }

  void PushFont(const GdiFontInfo* info) {
    // An entry is pushed even when no font was found, so that the closing tag pops its own entry.
    s_.fonts.push_back(info != nullptr ? info : host_->GetDefaultFontInfo());
    FontChanged();
  }

  void PushVariant(Style style) {
    const GdiFontInfo* cur = Font();
    bool bold = cur->bold, underline = cur->underline, italic = cur->italic;
    // Refers to whichever of the three locals the tag is about; setting it leaves the other two as
    // in the current font, so bold inside italic gives both.
    bool& flag = style == Style::kBold ? bold : style == Style::kUnderline ? underline : italic;
    if (flag) {
      // Already so: the same font again keeps the closing tag's pop balanced.
      PushFont(cur);
      return;
    }
    flag = true;
    HFONT font = host_->FindFont(cur->face, cur->size, bold, underline, italic);
    if (font == nullptr) font = host_->AddFont(cur->face, cur->size, bold, underline, italic);
    PushFont(font != nullptr ? host_->GetFontInfo(font) : nullptr);
  }

  void PopFont() {
    if (s_.fonts.empty()) return;
    const GdiFontInfo* left = s_.fonts.back();
    s_.fonts.pop_back();
    if (left->italic && !Font()->italic) {
      // The slant of the last italic character reaches into what follows.
      ABC abc = {};
      SelectObject(dc_, left->font);
      // The call fails for fonts that are not TrueType, and the position then stays as it is.
      if (GetCharABCWidthsW(dc_, u' ', u' ', &abc)) x_ = Advance(x_, abc.abcC / 2);
    }
    FontChanged();
  }

  template <typename T>
  static void Pop(std::vector<T>& stack) {
    if (!stack.empty()) stack.pop_back();
  }

  // Lays out one line from p; returns where the next line starts.
  const char16_t* Line(const char16_t* p) {
    x_ = rc_.left;
    if (!drawing_) line_height_ = Spacing() + LineHeightOf(Font());
    const int first_link = link_.index;
    // A link carried over from the line before starts a new piece at the left edge.
    if (link_.inLink) link_.start = {rc_.left, y_};
    ApplyState();
    bool end = false;
    while (*p != u'\0' && !end) {
      // Leaves the token unread, so the next line begins with it.
      if (x_ >= rc_.right) break;
      const HtmlToken t = NextHtmlToken(p, s_.raw, s_.roundWidth == 0 && s_.roundHeight == 0);
      switch (t.kind) {
        case HtmlTokenKind::kEnd:
          return p;
        case HtmlTokenKind::kNewLine:
          p = t.end;
          end = true;
          break;
        case HtmlTokenKind::kOpenTag:
          // On false, p stays on the tag and the next line reads it again.
          if (OpenTag(t, &end)) p = t.end;
          break;
        case HtmlTokenKind::kCloseTag:
          CloseTag(t, &end);
          p = t.end;
          break;
        case HtmlTokenKind::kEscape:
          if (TextRun(&t.escaped, 1, &end) == 1) p = t.end;
          break;
        case HtmlTokenKind::kBlank:
        case HtmlTokenKind::kText:
          // A run may take just part of the token; the rest starts the next line.
          p = t.begin + TextRun(t.begin, static_cast<int>(t.end - t.begin), &end);
          break;
      }
    }
    widest_ = std::max(widest_, x_);
    if (!drawing_) EndLineLinks(first_link, *p != u'\0');
    return p;
  }

  void EndLineLinks(int first_link, bool more) {
    // A link still open at the line's end gets a rectangle for this line's piece, so a link over
    // three lines fills three slots with the same target.
    if (link_.inLink && link_.index < capacity_) {
      rects_[link_.index] = {link_.start.x, link_.start.y, std::min<LONG>(x_, rc_.right),
                             y_ + LineHeightOf(Font())};
      ++link_.index;
      // The link goes on in the next slot on the next line.
      if (more && link_.index < capacity_) targets_[link_.index] = targets_[link_.index - 1];
    }
    // The links closed on this line got their bottom from the font; now that the line's height is
    // known, they reach down to its end.
    for (int i = first_link; i < link_.index && i < capacity_; ++i) {
      rects_[i].bottom = y_ + line_height_;
    }
  }

  int TextY() const {
    // Smaller text sits at the bottom of the line: with y_ 100, line height 30 and font height 20
    // it starts at 110, before any scaled offset.
    return y_ + line_height_ - LineHeightOf(Font()) + CDPI::GetInstance()->ScaleY(s_.yOffset);
  }

  // Measures (and in the drawing pass draws) up to n units; returns how many were taken.
  int TextRun(const char16_t* text, int n, bool* end) {
    const TEXTMETRICW& tm = Font()->tm;
    int count = 0;
    int last_break = 0;
    bool overflow = false;
    SIZE size = {};
    while (count < n) {
      ++count;
      // Widest-character width times count is a cheap estimate, and the text is measured only once
      // that reaches the right edge. From x 0 to 200 with a width of 20, nine characters pass
      // unmeasured.
      size.cx = static_cast<LONG>(std::min(int64_t{count} * tm.tmMaxCharWidth, kMaxPosition));
      if (int64_t{x_} + size.cx >= rc_.right) GetTextExtentPoint32W(dc_, text, count, &size);
      if (int64_t{x_} + size.cx > rc_.right) {
        // At the left edge the character that does not fit is kept, so that a very narrow
        // rectangle still moves on through the text.
        if (x_ != rc_.left) --count;
        // Goes back to just after the last character that is not an ASCII letter: if "ab-cdef"
        // overflows at its sixth character, "ab-" is taken. Without such a place the word is cut.
        if ((style_ & DT_WORDBREAK) != 0 && last_break > 0) count = last_break;
        // Up to two more characters give way to the dots.
        if ((style_ & DT_END_ELLIPSIS) != 0) count -= std::min(2, count);
        overflow = true;
        break;
      }
      if (!IsAsciiLetter(text[count - 1])) last_break = count;
    }
    size = {};
    // Measured afresh, as size may still hold the estimate or the width before the cut.
    GetTextExtentPoint32W(dc_, text, count, &size);
    if (drawing_) {
      int left = x_;
      if (!Single()) {
        const int room = rc_.right - rc_.left;
        if ((style_ & DT_CENTER) != 0) left += (room - size.cx) / 2;
        if ((style_ & DT_RIGHT) != 0) left += room - size.cx;
      }
      const int top = TextY();
      if (count > 0) DrawRun(text, count, left, top, size);
      if (overflow && (style_ & DT_END_ELLIPSIS) != 0) {
        TextOutW(dc_, x_ + size.cx, y_ + CDPI::GetInstance()->ScaleY(s_.yOffset), u"...", 3);
      }
    }
    x_ = Advance(x_, size.cx);
    if (overflow) *end = true;
    return count;
  }

  void DrawRun(const char16_t* text, int count, int left, int top, const SIZE& size) {
    if (s_.roundWidth == 0 && s_.roundHeight == 0) {
      TextOutW(dc_, left, top, text, count);
      return;
    }
    // The rounded clip must hold for this run alone, so the context is saved here and restored
    // after the text.
    const int saved = SaveDC(dc_);
    HRGN round = CreateRoundRectRgn(left, top, left + size.cx, top + size.cy + 2, s_.roundWidth,
                                    s_.roundHeight);
    ExtSelectClipRgn(dc_, round, RGN_AND);
    HBRUSH brush = CreateSolidBrush(GetBkColor(dc_));
    FillRgn(dc_, round, brush);
    DeleteObject(brush);
    DeleteObject(round);
    TextOutW(dc_, left, top, text, count);
    RestoreDC(dc_, saved);
  }

  // Returns false when the tag must be read again on the next line (an image that does not
  // fit).
  bool OpenTag(const HtmlToken& t, bool* end) {
    const bool no_args = t.args == t.argsEnd;
    switch (t.tag) {
      case u'a': {
        const CUiString target = HtmlTagText(t.args, t.argsEnd);
        if (!drawing_ && link_.index < capacity_) targets_[link_.index] = target;
        s_.colors.push_back(host_->GetDefaultLinkFontColor());
        if (!hovered_.IsEmpty() && hovered_ == target) {
          PushVariant(Style::kUnderline);
        } else {
          // Pushes the same font again because the closing tag pops a font whether or not the link
          // was hovered.
          PushFont(Font());
        }
        // Only the measuring pass records links; a second recording while drawing would fill
        // further slots.
        if (!drawing_) link_ = {true, {x_, y_}, link_.index};
        break;
      }
      case u'b':
        PushVariant(Style::kBold);
        break;
      case u'u':
        PushVariant(Style::kUnderline);
        break;
      case u'i':
        if (no_args) {
          PushVariant(Style::kItalic);
        } else {
          return InlineImage(t, end);
        }
        break;
      case u'c':
        s_.colors.push_back(HtmlTagColor(t.args));
        ApplyState();
        break;
      case u'f':
        // A leading digit means a theme font index; anything else is read as a font description.
        if (*t.args >= u'0' && *t.args <= u'9') {
          PushFont(host_->GetFontInfoByRef(ThemeFontValue(HtmlTagNumber(t.args))));
        } else {
          const HtmlFontArgs f = ParseHtmlFontArgs(t.args, t.argsEnd);
          HFONT font = host_->FindFont(f.face, f.size, f.bold, f.underline, f.italic);
          if (font == nullptr) font = host_->AddFont(f.face, f.size, f.bold, f.underline, f.italic);
          PushFont(font != nullptr ? host_->GetFontInfo(font) : nullptr);
        }
        break;
      case u'g':
        s_.backgrounds.push_back(HtmlTagColor(t.args));
        s_.opaque = true;
        ApplyState();
        break;
      case u'n':
        if (!Single()) *end = true;
        break;
      case u'p':
        if (x_ != rc_.left) *end = true;
        s_.spacings.push_back(TagOffset(t.args));
        // If the tag ended the line, the new spacing counts from the next one, whose starting
        // height includes it.
        if (!*end) RaiseLine(Spacing() + LineHeightOf(Font()));
        break;
      case u'r':
        s_.raw = true;
        break;
      case u'R': {
        // Skips to the first digit, then reads a width, one separator and a height, so "8,4" gives
        // 8 by 4 before scaling.
        const char16_t* p = t.args;
        while (p < t.argsEnd && !(*p >= u'0' && *p <= u'9')) ++p;
        s_.roundWidth = ParseScaledValueX(p, &p, kUnitDp);
        if (*p != u'\0') ++p;
        s_.roundHeight = ParseScaledValueY(p, &p, kUnitDp);
        break;
      }
      case u's':
        s_.selected = !s_.selected;
        s_.opaque = s_.selected;
        ApplyState();
        break;
      case u'x':
        x_ = Advance(x_, TagOffset(t.args));
        break;
      case u'y':
        s_.spacings.push_back(TagOffset(t.args));
        // Unlike a paragraph tag, this does not end the line, so the spacing raises the current
        // one.
        RaiseLine(Spacing() + LineHeightOf(Font()));
        break;
      case u'Y':
        s_.yOffset = TagOffset(t.args);
        break;
      default:
        break;
    }
    return true;
  }

  void CloseTag(const HtmlToken& t, bool* end) {
    switch (t.tag) {
      case u'a':
        if (!drawing_) {
          if (link_.index < capacity_) {
            rects_[link_.index] = {link_.start.x, link_.start.y, x_, y_ + LineHeightOf(Font())};
            ++link_.index;
          }
          link_.inLink = false;
        }
        // The colour goes first because PopFont reapplies the state and should find the earlier
        // colour on top.
        Pop(s_.colors);
        PopFont();
        break;
      case u'b':
      case u'u':
      case u'i':
      case u'f':
        PopFont();
        break;
      case u'c':
        Pop(s_.colors);
        ApplyState();
        break;
      case u'g':
        Pop(s_.backgrounds);
        s_.opaque = false;
        ApplyState();
        break;
      case u'p':
        if (x_ != rc_.left) *end = true;
        Pop(s_.spacings);
        break;
      case u'r':
        s_.raw = false;
        break;
      case u'R':
        s_.roundWidth = 0;
        s_.roundHeight = 0;
        break;
      case u's':
        s_.selected = !s_.selected;
        s_.opaque = s_.selected;
        ApplyState();
        break;
      case u'Y':
        s_.yOffset = 0;
        break;
      default:
        break;
    }
  }

  bool InlineImage(const HtmlToken& t, bool* end) {
    const HtmlImageArgs a = ParseHtmlImageArgs(t.args, t.argsEnd);
    const GdiImageRecord* image = host_->GetImage(a.name);
    if (image == nullptr) image = host_->AddImage(a.name, a.resType, 0, 0, true, 0, 0);
    // An image that cannot be loaded takes no room; true lets the line move past its tag.
    if (image == nullptr) return true;
    const int frame = a.count > 1 ? image->width / a.count : image->width;
    // At the left edge an image that is too wide is placed anyway, since wrapping it would bring
    // the same tag round again.
    if (x_ + frame > rc_.right && x_ != rc_.left && !Single()) {
      *end = true;
      return false;
    }
    if (drawing_) {
      RECT dest = {x_, y_ + line_height_ - image->height, x_ + frame, y_ + line_height_};
      if (image->height < line_height_) {
        // A lower image is centred: 20 high in a line of 30 at y_ 100 runs from 105 to 125.
        dest.top = y_ + (line_height_ - image->height) / 2;
        dest.bottom = dest.top + image->height;
      }
      // Frames lie side by side: a 96 pixel image of 4 frames has 24 each, and index 2 covers 48
      // to 72.
      const RECT source = {a.index * frame, 0, a.index * frame + frame, image->height};
      CGdiRenderer::DrawImage(dc_, image->bitmap, dest, dest, source, {0, 0, 0, 0}, image->alpha,
                              255, false, false, false);
    }
    x_ = Advance(x_, frame);
    RaiseLine(image->height);
    image_bottom_ = std::max(image_bottom_, y_ + image->height);
    return true;
  }

  HDC dc_;
  GdiPaintHost* host_;
  RECT rc_;
  DWORD argb_;
  RECT* rects_;
  CUiString* targets_;
  int capacity_;
  UINT style_;
  bool draw_;
  CUiString hovered_;
  TextState s_;
  LinkState link_;
  bool drawing_ = false;
  int x_ = 0;
  int y_;
  int line_height_ = 0;
  int widest_ = 0;
  int image_bottom_ = 0;
};

}  // namespace

void CGdiRenderer::DrawHtmlText(HDC dc, GdiPaintHost* host, RECT& rc, const char16_t* text,
                                DWORD argb, RECT* linkRects, CUiString* linkTargets, int& linkCount,
                                UINT style) {
  // linkCount comes in as the size of the link arrays and goes out as the number of slots filled;
  // zeroing it now makes the early returns report no links.
  const int capacity = linkCount;
  linkCount = 0;
  if (text == nullptr || host == nullptr || IsRectEmpty(&rc)) return;
  const GdiFontInfo* font = host->GetDefaultFontInfo();
  if (font == nullptr) return;
  const bool draw = (style & DT_CALCRECT) == 0;
  // The clip as it was (a round one keeps its corners), or none (result 0).
  HRGN kept = nullptr;
  int hadClip = 0;
  if (draw) {
    kept = CreateRectRgn(0, 0, 0, 0);
    hadClip = GetClipRgn(dc, kept);
    HRGN limit = CreateRectRgnIndirect(&rc);
    // Narrowed before alignment moves rc, so text larger than the caller's rectangle is still cut
    // at its edges.
    ExtSelectClipRgn(dc, limit, RGN_AND);
    DeleteObject(limit);
  }
  HGDIOBJ old_font = SelectObject(dc, font->font);
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, ToColorRef(argb));
  SetBkColor(dc, ToColorRef(host->GetDefaultSelectedBkColor()));

  constexpr UINT kAlign = DT_CENTER | DT_RIGHT | DT_VCENTER | DT_BOTTOM;
  if (draw && (style & kAlign) != 0) {
    RECT measured = {0, 0, 9999, 100};
    int none = 0;
    // DT_CALCRECT turns drawing off in the nested call, which ends the recursion there, and
    // without link arrays it leaves the caller's links alone.
    DrawHtmlText(dc, host, measured, text, argb, nullptr, nullptr, none, style | DT_CALCRECT);
    const int w = measured.right - measured.left;
    const int h = measured.bottom - measured.top;
    if ((style & DT_SINGLELINE) != 0) {
      if ((style & DT_CENTER) != 0) {
        // From 0 to 200 with a text width of 80, left becomes 60 and right 140.
        rc.left = rc.left + ((rc.right - rc.left) - w) / 2;
        rc.right = rc.left + w;
      }
      if ((style & DT_RIGHT) != 0) rc.left = rc.right - w;
    }
    if ((style & DT_VCENTER) != 0) {
      rc.top = rc.top + ((rc.bottom - rc.top) - h) / 2;
      rc.bottom = rc.top + h;
    }
    if ((style & DT_BOTTOM) != 0) rc.top = rc.bottom - h;
  }

  CUiString hovered;
  if (linkRects != nullptr && linkTargets != nullptr) {
    // The rectangles still hold what the caller passed in, so the hovered target must be copied
    // before the layout overwrites them. All slots up to the capacity are read and must be
    // initialised.
    const POINT mouse = host->GetMousePos();
    for (int i = 0; i < capacity; ++i) {
      if (PtInRect(&linkRects[i], mouse)) {
        hovered = linkTargets[i];
        break;
      }
    }
  }

  HtmlLayout layout(dc, host, rc, argb, linkRects, linkTargets, capacity, style, hovered);
  layout.Run(text);
  linkCount = layout.Links();
  if (!draw) {
    rc.bottom = layout.Bottom();
    rc.right = std::min<LONG>(rc.right, layout.Widest());
  }
  SelectObject(dc, old_font);
  if (kept != nullptr) {
    // Without an earlier clip region, selecting null removes the limit set above.
    SelectClipRgn(dc, hadClip == 1 ? kept : nullptr);
    DeleteObject(kept);
  }
}

}  // namespace UiLib
