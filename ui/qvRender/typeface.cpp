/*
 * Turns encoded text into glyph ids and answers queries about a font face, reading its tables and
 * kerning through FreeType. Text is first decoded to code points, which are then looked up one by
 * one in the face. Table reads build on each other: the size query bounds the partial read, and
 * the full copy uses both. Queries on an object without a face end early with an empty result.
 */
#include "ui/qvRender/typeface.h"

#include FT_TRUETYPE_TABLES_H

#include <algorithm>
#include <cstring>
#include <vector>

#include "ui/qvRender/font_mgr.h"

namespace qvr {

namespace detail {

// The output is cleared before the null check, so null text leaves it empty rather than with old
// contents.
void DecodeText(const void* text, size_t byteLength, TextEncoding encoding,
                std::vector<int32_t>* out) {
  out->clear();
  if (!text) return;
  const auto* b = static_cast<const uint8_t*>(text);
  switch (encoding) {
    case TextEncoding::kUTF8: {
      size_t i = 0;
      while (i < byteLength) {
        const uint8_t c = b[i];
        int n;
        int32_t cp;
        if (c < 0x80) {
          n = 0;
          cp = c;
        } else if ((c & 0xE0) == 0xC0) {
          n = 1;
          cp = c & 0x1F;
        } else if ((c & 0xF0) == 0xE0) {
          n = 2;
          cp = c & 0x0F;
        } else if ((c & 0xF8) == 0xF0) {
          n = 3;
          cp = c & 0x07;
        } else {
          // A stray continuation byte or a lead of 0xF8 and above costs one byte and yields one
          // U+FFFD.
          out->push_back(0xFFFD);
          ++i;
          continue;
        }
        // i + n is the index of the sequence's last byte. With E2 82 at the end of the text, n is
        // 2 and i + 2 equals the length, so decoding stops without output.
        if (i + n >= byteLength) break;  // a partial sequence at the end
        bool ok = true;
        for (int k = 1; k <= n && ok; ++k) {
          ok = (b[i + k] & 0xC0) == 0x80;
          // Each continuation byte adds six bits: E2 82 AC goes from 0x2 to 0x82 to 0x20AC.
          cp = cp << 6 | (b[i + k] & 0x3F);
        }
        if (!ok) {
          out->push_back(0xFFFD);
          // Only the lead byte is skipped, so the byte that broke the sequence is decoded again:
          // C3 41 gives U+FFFD, then 'A'.
          ++i;
          continue;
        }
        out->push_back(cp);
        i += size_t(n) + 1;
      }
      break;
    }
    case TextEncoding::kUTF16: {
      const size_t n = byteLength / 2;
      for (size_t i = 0; i < n; ++i) {
        uint16_t u;
        // memcpy is used because the text may start at an address not aligned for 16-bit reads.
        std::memcpy(&u, b + 2 * i, 2);
        if (u >= 0xD800 && u < 0xDC00 && i + 1 < n) {
          uint16_t lo;
          std::memcpy(&lo, b + 2 * (i + 1), 2);
          if (lo >= 0xDC00 && lo < 0xE000) {
            // D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600. The extra increment steps over
            // the low half.
            out->push_back(0x10000 + ((u - 0xD800) << 10) + (lo - 0xDC00));
            ++i;
            continue;
          }
        }
        // A surrogate reaching this point has no partner.
        out->push_back(u >= 0xD800 && u < 0xE000 ? 0xFFFD : u);
      }
      break;
    }
    case TextEncoding::kUTF32: {
      for (size_t i = 0; i + 4 <= byteLength; i += 4) {
        int32_t u;
        std::memcpy(&u, b + i, 4);
        out->push_back(u);
      }
      break;
    }
    case TextEncoding::kGlyphID: {
      for (size_t i = 0; i + 2 <= byteLength; i += 2) {
        uint16_t g;
        std::memcpy(&g, b + i, 2);
        out->push_back(g);
      }
      break;
    }
  }
}

std::vector<uint16_t> GlyphsOf(const FaceData* face, const void* text, size_t byteLength,
                               TextEncoding encoding) {
  std::vector<int32_t> cps;
  DecodeText(text, byteLength, encoding, &cps);
  std::vector<uint16_t> glyphs(cps.size(), 0);
  for (size_t i = 0; i < cps.size(); ++i) {
    // Ids pass through without consulting the face, so they survive even when it is null.
    if (encoding == TextEncoding::kGlyphID) {
      glyphs[i] = uint16_t(cps[i]);
    } else if (face) {
      glyphs[i] = face->glyphOf(cps[i]);
    }
  }
  return glyphs;
}

}  // namespace detail

Typeface::Ptr Typeface::MakeDefault(FontStyle style) {
  return std::make_shared<TypefaceImpl_Sk>(
      FontMgr::Default().matchFamilyStyle(kEngineDefaultFamily, style));
}

FontStyle TypefaceImpl_Sk::fontStyle() const {
  return face_ ? FontStyle::FromValue(face_->style()) : FontStyle();
}

bool TypefaceImpl_Sk::isBold() const { return face_ && fontStyle().weight() >= 600; }

// Oblique (slant 2) counts as italic too.
bool TypefaceImpl_Sk::isItalic() const { return face_ && fontStyle().slant() != 0; }

bool TypefaceImpl_Sk::isFixedPitch() const { return face_ && face_->fixedPitch(); }

uint32_t TypefaceImpl_Sk::uniqueID() const { return face_ ? face_->id() : 0; }

void TypefaceImpl_Sk::unicharsToGlyphs(const int32_t* uni, int count, uint16_t glyphs[]) const {
  if (!uni || !glyphs) return;
  for (int i = 0; i < count; ++i) glyphs[i] = face_ ? face_->glyphOf(uni[i]) : 0;
}

// The return value is the full count even if fewer ids were written: five glyphs with a capacity
// of 3 write three and return 5. Null glyphs just measures.
int TypefaceImpl_Sk::textToGlyphs(const void* text, size_t byteLength, TextEncoding encoding,
                                  uint16_t glyphs[], int capacity) const {
  if (!face_) return 0;
  const std::vector<uint16_t> g = detail::GlyphsOf(face_.get(), text, byteLength, encoding);
  if (glyphs) {
    for (int i = 0; i < capacity && i < int(g.size()); ++i) glyphs[i] = g[i];
  }
  return int(g.size());
}

uint16_t TypefaceImpl_Sk::unicharToGlyph(int32_t uni) const {
  return face_ ? face_->glyphOf(uni) : 0;
}

int TypefaceImpl_Sk::countGlyphs() const { return face_ ? int(face_->face()->num_glyphs) : 0; }

int TypefaceImpl_Sk::countTables() const {
  if (!face_) return 0;
  FT_ULong count = 0;
  // Given a null tag pointer, FreeType reports the number of tables through the length argument; a
  // font not in sfnt format fails and counts as 0.
  if (FT_Sfnt_Table_Info(face_->face(), 0, nullptr, &count) != 0) return 0;
  return int(count);
}

// There is no capacity argument, so the array must hold countTables() entries; call with null
// first to learn the count.
int TypefaceImpl_Sk::getTableTags(uint32_t tags[]) const {
  const int count = countTables();
  if (tags) {
    for (int i = 0; i < count; ++i) {
      FT_ULong tag = 0, length = 0;
      FT_Sfnt_Table_Info(face_->face(), FT_UInt(i), &tag, &length);
      tags[i] = uint32_t(tag);
    }
  }
  return count;
}

size_t TypefaceImpl_Sk::getTableSize(uint32_t tag) const {
  if (!face_) return 0;
  FT_ULong length = 0;
  // A length of 0 makes FreeType report the table's size without reading it. A missing table gives
  // 0, just like an empty one.
  if (FT_Load_Sfnt_Table(face_->face(), tag, 0, nullptr, &length) != 0) return 0;
  return length;
}

std::string TypefaceImpl_Sk::getFamilyName() const { return face_ ? face_->family() : ""; }

size_t TypefaceImpl_Sk::getTableData(uint32_t tag, size_t offset, size_t length, void* data) const {
  const size_t size = getTableSize(tag);
  if (size == 0 || offset >= size) return 0;
  // Reading 20 bytes at offset 90 of a 100-byte table is cut to 10. Null data returns that count
  // without copying.
  const size_t n = std::min(length, size - offset);
  if (!data) return n;
  // FreeType reads from an offset up to the length asked for, checked against the table.
  FT_ULong len = n;
  if (FT_Load_Sfnt_Table(face_->face(), tag, FT_Long(offset), static_cast<FT_Byte*>(data), &len) !=
      0) {
    return 0;
  }
  // len cannot be returned instead: for a request of 0 bytes FreeType overwrites it with the full
  // table size.
  return n;
}

std::shared_ptr<Data> TypefaceImpl_Sk::copyTableData(uint32_t tag) const {
  const size_t size = getTableSize(tag);
  if (size == 0) return nullptr;
  std::vector<uint8_t> bytes(size);
  if (getTableData(tag, 0, size, bytes.data()) != size) return nullptr;
  return DataImpl_Sk::Make(detail::DataBytes::MakeWithCopy(bytes.data(), size));
}

int TypefaceImpl_Sk::getUnitsPerEm() const { return face_ ? face_->unitsPerEm() : 0; }

bool TypefaceImpl_Sk::getKerningPairAdjustments(const uint16_t glyphs[], int count,
                                                int32_t adjustments[]) const {
  if (!face_ || !FT_HAS_KERNING(face_->face())) return false;
  // Without pairs to measure, the result just tells whether the face has kerning data.
  if (!glyphs || count <= 0) return true;
  for (int i = 0; i + 1 < count; ++i) {
    // Starting from zero makes a failed lookup count as no adjustment.
    FT_Vector k{0, 0};
    FT_Get_Kerning(face_->face(), glyphs[i], glyphs[i + 1], FT_KERNING_UNSCALED, &k);
    if (adjustments) adjustments[i] = int32_t(k.x);
  }
  return true;
}

}  // namespace qvr
