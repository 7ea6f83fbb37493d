// The system font manager: finds installed families through fontconfig and opens their
// faces through FreeType. A family that is not installed is never quietly replaced by
// another; the engine's own family names reach installed fonts only through the family
// table below.
#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "ui/qvRender/detail/font_face.h"
#include "ui/qvRender/typeface.h"

namespace qvr {

// The engine's default family, drawn with when nothing else is named.
inline constexpr char kEngineDefaultFamily[] = "Microsoft YaHei";

class FontMgr {
 public:
  // (engine family, installed family); the row with an empty engine family names the
  // system default typeface (a null family name).
  using FamilyTable = std::vector<std::pair<std::string, std::string>>;

  // The process's manager, made on first use (thread-safe) and never destroyed.
  static FontMgr& Default();
  // The engine's families on the fonts the set-up script installs.
  static const FamilyTable& BuiltInFamilyTable();

  // Tests replace the table to pin their fonts or to take a family away.
  void setFamilyTable(FamilyTable table);

  // The installed face of that family (or of its table row) nearest to the style; null
  // when neither is installed. A null or empty family is the system default.
  detail::Face matchFamilyStyle(const char* family, FontStyle style);
  // A face with a glyph for the code point: the named families in order, then any
  // installed font fontconfig offers for it; null when none has one.
  detail::Face matchCharacter(const std::vector<std::string>& families, FontStyle style,
                              int32_t codePoint);
  detail::Face defaultFace(FontStyle style) { return matchFamilyStyle(nullptr, style); }

 private:
  FontMgr();
  detail::Face lookUp(const std::string& installedFamily, FontStyle style);
  detail::Face open(const std::string& path, int index);

  std::recursive_mutex mutex_;
  FamilyTable table_;
  std::map<std::pair<std::string, uint32_t>, detail::Face> byFamily_;
  std::map<std::pair<std::string, int>, detail::Face> byFile_;
  std::map<std::pair<int32_t, uint32_t>, detail::Face> byCharacter_;
};

}  // namespace qvr
