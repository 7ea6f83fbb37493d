/*
 * Reads image descriptions, written as key='value' pairs, into ImageDescription records.
 * ForEachDescriptionPair does the scanning and hands each pair with a non-empty value to a
 * callback; it stops silently at the first malformed piece, and the pairs before it stay applied.
 * ParseImageDescription folds the pairs into one record for the canvas, while
 * ImageDescriptionReader keeps its state across Read calls and reports an image when the key of
 * another one arrives. ApplyKey holds the keys common to both.
 */
#include "ui/qvRender/gdi/image_description.h"

#include <algorithm>

#include "ui/UiLib/Core/base/detail/wide_char.h"
#include "ui/UiLib/Core/base/dpi.h"

namespace UiLib {

namespace {

// The terminator is not a blank, which is what stops the skipping loops at the end of the text.
bool IsBlank(char16_t unit) { return unit > 0 && unit <= 32; }

const char16_t* SkipBlanks(const char16_t* p) {
  while (IsBlank(*p)) p = detail::CharNext(p);
  return p;
}

// Appends the units of one character (as the platform steps it) and moves past it.
const char16_t* TakeChar(const char16_t* p, CUiString* into) {
  const char16_t* next = detail::CharNext(p);
  while (p < next) *into += *p++;
  return next;
}

// Negative numbers become 0, so rectangles and sizes read here never hold one.
int32_t Clamp(int32_t value) { return std::clamp(value, 0, kDescriptionMaxValue); }

// One number of a comma list; the one character after it (normally the comma) is skipped,
// but never the terminator.
int32_t NextNumber(const char16_t** p, bool vertical, int unit) {
  // The parser moves *p past the number it read, so the calls for one list must run in the order
  // the list is written.
  const int32_t value = vertical ? ParseScaledValueY(*p, p, unit) : ParseScaledValueX(*p, p, unit);
  if (**p != u'\0') ++*p;
  return Clamp(value);
}

DescriptionRect ReadRect(const CUiString& value, int unit) {
  const char16_t* p = value.GetData();
  DescriptionRect rc;
  rc.left = NextNumber(&p, false, unit);
  rc.top = NextNumber(&p, true, unit);
  rc.right = NextNumber(&p, false, unit);
  rc.bottom = NextNumber(&p, true, unit);
  return rc;
}

uint32_t ReadColor(const CUiString& value) {
  const char16_t* p = value.GetData();
  if (*p == u'#') ++p;
  return detail::ParseHex(p);
}

bool IsTrue(const CUiString& value) { return value == u"true"; }

enum class Parser { kCanvas, kDrawing };

// The keys both parsers share; the image keys and "dest" are the caller's, and unknown keys
// change nothing.
void ApplyKey(Parser parser, const CUiString& key, const CUiString& value, bool scale_seen,
              ImageDescription* s) {
  if (key == u"source") {
    // source and corner count bitmap pixels and are read in kUnitPx, unlike dest and scalesize,
    // which use kUnitDp.
    s->source = ReadRect(value, kUnitPx);
  } else if (key == u"corner") {
    s->corner = ReadRect(value, kUnitPx);
    // A corner turns scaling off. With "scale='true' corner='4,4,4,4'" the canvas parser ends with
    // scale false, while the drawing parser has seen the scale key and keeps true. With the keys
    // the other way round both end with true.
    if (parser == Parser::kCanvas || !scale_seen) s->scale = false;
  } else if (key == u"mask") {
    s->mask = ReadColor(value);
  } else if (key == u"maskdest") {
    if (parser == Parser::kDrawing) s->maskReplacement = ReadColor(value);
  } else if (key == u"fade") {
    // Only the low eight bits count: 255 stays 255, but 300 becomes 44.
    s->fade = static_cast<uint8_t>(detail::ParseDecimal(value.GetData()) & 0xFF);
  } else if (key == u"hole") {
    s->hole = IsTrue(value);
  } else if (key == u"xtiled") {
    s->xTiled = IsTrue(value);
  } else if (key == u"ytiled") {
    s->yTiled = IsTrue(value);
  } else if (key == u"scale") {
    s->scale = IsTrue(value);
  } else if (key == u"scalesize") {
    const char16_t* p = value.GetData();
    s->scaleWidth = NextNumber(&p, false, kUnitDp);
    s->scaleHeight = NextNumber(&p, true, kUnitDp);
  }
}

}  // namespace

void ForEachDescriptionPair(
    const char16_t* text,
    const std::function<void(const CUiString& key, const CUiString& value)>& pair) {
  if (text == nullptr) return;
  const char16_t* p = text;
  CUiString key;
  CUiString value;
  while (*p != u'\0') {
    key.Empty();
    value.Empty();
    p = SkipBlanks(p);
    while (*p != u'\0' && *p != u'=' && !IsBlank(*p)) p = TakeChar(p, &key);
    p = SkipBlanks(p);
    // A plain file name such as "a.png" ends here: it is read as a key with no '=' after it, and
    // no pair is reported.
    if (*p != u'=') return;
    p = SkipBlanks(p + 1);
    if (*p != u'\'') return;
    ++p;
    while (*p != u'\0' && *p != u'\'') p = TakeChar(p, &value);
    if (*p != u'\'') return;
    ++p;
    // The callback gets references to buffers that the next round empties, so it must copy what it
    // keeps. An empty value is skipped and leaves the earlier setting alone.
    if (!value.IsEmpty()) pair(key, value);
    // Another pair is read only if a space directly follows the quote; a comma or a tab ends the
    // scan.
    if (*p != u' ') return;
    ++p;
  }
}

void ParseImageDescription(const char16_t* text, ImageDescription* out) {
  if (text == nullptr) text = u"";
  // The default for a text without pairs, where the whole text is the file name; a file or res
  // pair replaces it.
  out->file = text;
  ForEachDescriptionPair(text, [out](const CUiString& key, const CUiString& value) {
    if (key == u"file" || key == u"res") {
      out->file = value;
    } else if (key == u"restype") {
      out->resType = value;
    } else if (key == u"dest") {
      out->dest = ReadRect(value, kUnitDp);
    } else {
      ApplyKey(Parser::kCanvas, key, value, false, out);
    }
  });
}

ImageDescriptionReader::ImageDescriptionReader(const DescriptionRect& item,
                                               const char16_t* description)
    : item_(item) {
  state_.file = description != nullptr ? description : u"";
  state_.dest = item;
}

void ImageDescriptionReader::Read(const char16_t* text,
                                  const std::function<void(const ImageDescription&)>& draw) {
  int images = 0;
  // Local to one call, while state_ is not: a corner in a later text turns off a scale set by an
  // earlier one, unless that later text names scale first.
  bool scale_seen = false;
  ForEachDescriptionPair(text, [&](const CUiString& key, const CUiString& value) {
    const bool file = key == u"file";
    const bool res = key == u"res";
    const bool type = key == u"restype";
    if (file || res || type) {
      // For "file='a' file='b'" the second key draws a with all the settings read so far, then b
      // takes its place. The last image is not drawn here but left in state_.
      if (images > 0) draw(state_);
      if (type) {
        state_.resType = value;
      } else {
        state_.file = value;
      }
      // res is not counted, so that a restype right after it completes the same image instead of
      // drawing it early.
      if (!res) ++images;
    } else if (key == u"dest") {
      const DescriptionRect rc = ReadRect(value, kUnitDp);
      // dest is relative to the item, and its right and bottom are cut at the item's edges. For an
      // item from 100 to 200, an offset of 10 to 150 after scaling gives 110 to 200.
      state_.dest.left = item_.left + rc.left;
      state_.dest.top = item_.top + rc.top;
      state_.dest.right = std::min(item_.left + rc.right, item_.right);
      state_.dest.bottom = std::min(item_.top + rc.bottom, item_.bottom);
    } else {
      if (key == u"scale") scale_seen = true;
      ApplyKey(Parser::kDrawing, key, value, scale_seen, &state_);
    }
  });
}

}  // namespace UiLib
