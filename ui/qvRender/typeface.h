// A font face: family, style and glyph tables. Typefaces come from the system font manager
// (font_mgr.h); an object without a face answers every query with 0, false or empty.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "ui/qvRender/data.h"
#include "ui/qvRender/detail/font_face.h"

namespace qvr {

// Weight in bits 0-15 (400 normal, 700 bold), width in bits 16-23 (5 normal), slant in bits
// 24-31 (0 upright, 1 italic, 2 oblique).
class FontStyle {
 public:
  enum Weight { kNormal_Weight = 400, kBold_Weight = 700 };
  enum Width { kNormal_Width = 5 };
  enum Slant { kUpright_Slant = 0, kItalic_Slant = 1, kOblique_Slant = 2 };

  constexpr FontStyle() : value_(kNormal_Weight | kNormal_Width << 16) {}
  constexpr FontStyle(int weight, int width, int slant)
      : value_(uint32_t(Clamp(weight, 0, 1000)) | uint32_t(Clamp(width, 1, 9)) << 16 |
               uint32_t(Clamp(slant, 0, 2)) << 24) {}
  static constexpr FontStyle FromValue(uint32_t v) {
    FontStyle s;
    s.value_ = v;
    return s;
  }
  static constexpr FontStyle Normal() { return FontStyle(); }
  static constexpr FontStyle Bold() { return FontStyle(kBold_Weight, kNormal_Width, 0); }
  static constexpr FontStyle Italic() { return FontStyle(kNormal_Weight, kNormal_Width, 1); }

  constexpr int weight() const { return int(value_ & 0xFFFF); }
  constexpr int width() const { return int(value_ >> 16 & 0xFF); }
  constexpr int slant() const { return int(value_ >> 24 & 0xFF); }
  constexpr uint32_t value() const { return value_; }
  constexpr bool operator==(const FontStyle&) const = default;

 private:
  static constexpr int Clamp(int v, int lo, int hi) { return v < lo ? lo : v > hi ? hi : v; }
  uint32_t value_;
};

// Ascent and top are negative (above the baseline); positions of lines are below it.
struct FontMetrics {
  enum : uint32_t {
    kUnderlineThicknessIsValid_Flag = 1,
    kUnderlinePositionIsValid_Flag = 2,
    kStrikeoutThicknessIsValid_Flag = 4,
    kStrikeoutPositionIsValid_Flag = 8,
    kBoundsInvalid_Flag = 16,
  };
  uint32_t fFlags = 0;
  float fTop = 0, fAscent = 0, fDescent = 0, fBottom = 0, fLeading = 0;
  float fAvgCharWidth = 0, fMaxCharWidth = 0, fXMin = 0, fXMax = 0, fXHeight = 0, fCapHeight = 0;
  float fUnderlineThickness = 0, fUnderlinePosition = 0;
  float fStrikeoutThickness = 0, fStrikeoutPosition = 0;
};

enum class TextEncoding : int32_t { kUTF8 = 0, kUTF16 = 1, kUTF32 = 2, kGlyphID = 3 };

class Typeface {
 public:
  using Ptr = std::shared_ptr<Typeface>;
  virtual ~Typeface() = default;

  // The engine's default family in that style; the object exists even when the family is
  // not installed (it then holds no face).
  static Ptr MakeDefault(FontStyle style);

  virtual FontStyle fontStyle() const = 0;
  // Weight of 600 or more.
  virtual bool isBold() const = 0;
  virtual bool isItalic() const = 0;
  virtual bool isFixedPitch() const = 0;
  virtual uint32_t uniqueID() const = 0;
  virtual void unicharsToGlyphs(const int32_t* uni, int count, uint16_t glyphs[]) const = 0;
  // Number of glyphs the text needs; writes at most capacity of them.
  virtual int textToGlyphs(const void* text, size_t byteLength, TextEncoding encoding,
                           uint16_t glyphs[], int capacity) const = 0;
  virtual uint16_t unicharToGlyph(int32_t uni) const = 0;
  virtual int countGlyphs() const = 0;
  virtual int countTables() const = 0;
  virtual int getTableTags(uint32_t tags[]) const = 0;
  virtual size_t getTableSize(uint32_t tag) const = 0;
  virtual std::string getFamilyName() const = 0;
  virtual size_t getTableData(uint32_t tag, size_t offset, size_t length, void* data) const = 0;
  virtual std::shared_ptr<Data> copyTableData(uint32_t tag) const = 0;
  virtual int getUnitsPerEm() const = 0;
  // Kerning between neighbours in font units (count - 1 values); false without kerning data.
  virtual bool getKerningPairAdjustments(const uint16_t glyphs[], int count,
                                         int32_t adjustments[]) const = 0;
};

class TypefaceImpl_Sk : public Typeface {
 public:
  explicit TypefaceImpl_Sk(detail::Face face) : face_(std::move(face)) {}
  const detail::Face& face() const { return face_; }

  FontStyle fontStyle() const override;
  bool isBold() const override;
  bool isItalic() const override;
  bool isFixedPitch() const override;
  uint32_t uniqueID() const override;
  void unicharsToGlyphs(const int32_t* uni, int count, uint16_t glyphs[]) const override;
  int textToGlyphs(const void* text, size_t byteLength, TextEncoding encoding, uint16_t glyphs[],
                   int capacity) const override;
  uint16_t unicharToGlyph(int32_t uni) const override;
  int countGlyphs() const override;
  int countTables() const override;
  int getTableTags(uint32_t tags[]) const override;
  size_t getTableSize(uint32_t tag) const override;
  std::string getFamilyName() const override;
  size_t getTableData(uint32_t tag, size_t offset, size_t length, void* data) const override;
  std::shared_ptr<Data> copyTableData(uint32_t tag) const override;
  int getUnitsPerEm() const override;
  bool getKerningPairAdjustments(const uint16_t glyphs[], int count,
                                 int32_t adjustments[]) const override;

 private:
  detail::Face face_;
};

namespace detail {

// Code points of text in an encoding (glyph ids pass through as they are); malformed
// sequences become U+FFFD, a trailing partial unit is dropped.
void DecodeText(const void* text, size_t byteLength, TextEncoding encoding,
                std::vector<int32_t>* out);
// Glyph ids of text for a face (none: all 0).
std::vector<uint16_t> GlyphsOf(const FaceData* face, const void* text, size_t byteLength,
                               TextEncoding encoding);

}  // namespace detail

}  // namespace qvr
