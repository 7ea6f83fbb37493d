/*
 * Turns a family name and style, or a code point, into an open face by asking fontconfig for the
 * nearest font and loading its file once. A family request tries the name as installed first and
 * its table row second; a character request sends each named family down that same path before it
 * searches by coverage. The public lookups take the mutex, and the private helpers rely on it
 * being held. Results, failed ones included, are kept in maps, so a repeated request skips
 * fontconfig.
 */
#include "ui/qvRender/font_mgr.h"

#include <fontconfig/fontconfig.h>
#include <strings.h>

#include <algorithm>

#if defined(__SANITIZE_ADDRESS__)
// fontconfig keeps what it parsed of its configuration until the process ends.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }
#endif

namespace qvr {

namespace {

int FcSlant(int slant) {
  return slant == 1 ? FC_SLANT_ITALIC : slant == 2 ? FC_SLANT_OBLIQUE : FC_SLANT_ROMAN;
}

// Widths outside 1 to 9 are clamped: 0 gives the ultra-condensed entry, 5 reads index 4, the
// normal width, and 12 gives the ultra-expanded one.
int FcWidth(int width) {
  static const int kWidths[] = {
      FC_WIDTH_ULTRACONDENSED, FC_WIDTH_EXTRACONDENSED, FC_WIDTH_CONDENSED,
      FC_WIDTH_SEMICONDENSED,  FC_WIDTH_NORMAL,         FC_WIDTH_SEMIEXPANDED,
      FC_WIDTH_EXPANDED,       FC_WIDTH_EXTRAEXPANDED,  FC_WIDTH_ULTRAEXPANDED};
  return kWidths[std::max(1, std::min(9, width)) - 1];
}

// The caller owns the pattern and must destroy it. The weight is converted because fontconfig has
// its own scale, on which OpenType 400 is 80.
FcPattern* StylePattern(FontStyle style) {
  FcPattern* p = FcPatternCreate();
  FcPatternAddInteger(p, FC_WEIGHT, FcWeightFromOpenType(style.weight()));
  FcPatternAddInteger(p, FC_SLANT, FcSlant(style.slant()));
  FcPatternAddInteger(p, FC_WIDTH, FcWidth(style.width()));
  FcPatternAddBool(p, FC_SCALABLE, FcTrue);
  return p;
}

// A font names its family in several languages; any of them counts.
bool HasFamily(FcPattern* font, const std::string& family) {
  FcChar8* name = nullptr;
  for (int i = 0; FcPatternGetString(font, FC_FAMILY, i, &name) == FcResultMatch; ++i) {
    if (strcasecmp(reinterpret_cast<const char*>(name), family.c_str()) == 0) return true;
  }
  return false;
}

// Copies the path, since the string belongs to the pattern and the callers destroy that. A pattern
// without an index leaves 0.
bool FileOf(FcPattern* font, std::string* path, int* index) {
  FcChar8* file = nullptr;
  if (FcPatternGetString(font, FC_FILE, 0, &file) != FcResultMatch) return false;
  *path = reinterpret_cast<const char*>(file);
  *index = 0;
  FcPatternGetInteger(font, FC_INDEX, 0, index);
  return true;
}

}  // namespace

const FontMgr::FamilyTable& FontMgr::BuiltInFamilyTable() {
  // Fonts of fonts-dejavu-core, fonts-wqy-microhei and fonts-noto-color-emoji.
  static const FamilyTable table = {
      {"", "DejaVu Sans"},
      {"Microsoft YaHei", "WenQuanYi Micro Hei"},
      {"Microsoft YaHei UI", "WenQuanYi Micro Hei"},
      {"Segoe UI Emoji", "Noto Color Emoji"},
  };
  return table;
}

FontMgr& FontMgr::Default() {
  static FontMgr* mgr = new FontMgr();
  return *mgr;
}

FontMgr::FontMgr() : table_(BuiltInFamilyTable()) { FcInit(); }

void FontMgr::setFamilyTable(FamilyTable table) {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  table_ = std::move(table);
  // Family answers, nulls included, may come from the old table and must go. Opened faces depend
  // only on path and index, so byFile_ stays.
  byFamily_.clear();
  byCharacter_.clear();
}

detail::Face FontMgr::open(const std::string& path, int index) {
  auto key = std::make_pair(path, index);
  auto it = byFile_.find(key);
  if (it != byFile_.end()) return it->second;
  detail::Face f = detail::FaceData::Load(path, index);
  byFile_[key] = f;
  return f;
}

detail::Face FontMgr::lookUp(const std::string& family, FontStyle style) {
  if (family.empty()) return nullptr;
  FcPattern* p = StylePattern(style);
  FcPatternAddString(p, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
  // Configuration rules and defaults have to be filled in before FcFontMatch, which expects a
  // completed pattern.
  FcConfigSubstitute(nullptr, p, FcMatchPattern);
  FcDefaultSubstitute(p);
  FcResult result;
  FcPattern* font = FcFontMatch(nullptr, p, &result);
  FcPatternDestroy(p);
  detail::Face face;
  std::string path;
  int index = 0;
  // fontconfig always answers with something; only the family asked for is taken.
  if (font && HasFamily(font, family) && FileOf(font, &path, &index)) face = open(path, index);
  if (font) FcPatternDestroy(font);
  return face;
}

detail::Face FontMgr::matchFamilyStyle(const char* family, FontStyle style) {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  const std::string name = family ? family : "";
  auto key = std::make_pair(name, style.value());
  auto it = byFamily_.find(key);
  if (it != byFamily_.end()) return it->second;
  detail::Face face = lookUp(name, style);
  // A null family arrives here as "": lookUp refuses it, the row with the empty name matches, and
  // its installed family is looked up instead. Only the first matching row is tried, and its name
  // is not sent through the table again.
  if (!face) {
    for (const auto& [engine, installed] : table_) {
      if (strcasecmp(engine.c_str(), name.c_str()) == 0) {
        face = lookUp(installed, style);
        break;
      }
    }
  }
  byFamily_[key] = face;
  return face;
}

detail::Face FontMgr::matchCharacter(const std::vector<std::string>& families, FontStyle style,
                                     int32_t codePoint) {
  // matchFamilyStyle locks the same mutex again below, which works only because it is recursive.
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  for (const std::string& f : families) {
    detail::Face face = matchFamilyStyle(f.c_str(), style);
    if (face && face->glyphOf(codePoint)) return face;
  }
  // The families have all failed by now and play no part in the search below, so code point and
  // style are enough as the key.
  auto key = std::make_pair(codePoint, style.value());
  auto it = byCharacter_.find(key);
  if (it != byCharacter_.end()) return it->second;
  detail::Face face;
  FcPattern* p = StylePattern(style);
  FcCharSet* cs = FcCharSetCreate();
  FcCharSetAddChar(cs, FcChar32(codePoint));
  FcPatternAddCharSet(p, FC_CHARSET, cs);
  FcConfigSubstitute(nullptr, p, FcMatchPattern);
  FcDefaultSubstitute(p);
  FcResult result;
  FcPattern* font = FcFontMatch(nullptr, p, &result);
  FcPatternDestroy(p);
  FcCharSetDestroy(cs);
  FcCharSet* has = nullptr;
  std::string path;
  int index = 0;
  // The nearest font may still lack the character, so its own character set is checked before the
  // file is opened. That set belongs to the font pattern, which must outlive the check.
  if (font && FcPatternGetCharSet(font, FC_CHARSET, 0, &has) == FcResultMatch &&
      FcCharSetHasChar(has, FcChar32(codePoint)) && FileOf(font, &path, &index)) {
    face = open(path, index);
  }
  if (font) FcPatternDestroy(font);
  byCharacter_[key] = face;
  return face;
}

}  // namespace qvr
