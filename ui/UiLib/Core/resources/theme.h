// Themes: named colours, fonts, images, multi-status images and styles read from theme XML
// files, answered along a chain of parent themes. Besides the per-window themes, the process
// keeps the engine's and the application's default and dark themes; the application's default
// theme is the global theme that theme values resolve against.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "ui/UiLib/Core/base/layout_markup.h"
#include "ui/UiLib/Core/base/ui_string.h"

namespace UiLib {

// What a style or a multi-status image sets its attributes on; controls forward to their
// SetAttribute.
class IStyleTarget {
 public:
  virtual void SetStyleAttribute(const char16_t* name, const char16_t* value) = 0;

 protected:
  ~IStyleTarget() = default;
};

class Theme;

class CThemeResource {
 public:
  virtual ~CThemeResource() = default;
  CUiString id;
  Theme* owner = nullptr;  // the theme that read it (not owned); null for entries made by hand
};

class CThemeColor : public CThemeResource {
 public:
  void SetArgb(uint32_t argb) { argb_ = argb; }
  // Clamped to 0..1.
  void SetOpacity(float opacity);
  void SetBlendColor(uint32_t argb) { blend_color_ = argb; }
  // Also marks the colour blended.
  void SetBlendOpacity(float opacity);
  uint32_t GetArgb() const { return argb_; }
  float GetOpacity() const { return opacity_; }  // -1 when none was given
  uint32_t GetBlendColor() const { return blend_color_; }
  float GetBlendOpacity() const { return blend_opacity_; }
  bool HasBlend() const { return blended_; }
  // The colour to paint with: blended once and cached, or the ARGB with its opacity applied
  // (a colour without opacity that fits in 24 bits is opaque).
  uint32_t GetValue() const;

 private:
  uint32_t argb_ = 0;
  float opacity_ = -1.0f;
  uint32_t blend_color_ = 0;
  float blend_opacity_ = 1.0f;
  bool blended_ = false;
  mutable uint32_t computed_ = 0;
  mutable bool computed_valid_ = false;
};

class CThemeFont : public CThemeResource {
 public:
  CUiString face_name;
  int32_t size = 0;
  bool bold = false;
  bool underline = false;
  bool italic = false;
};

class ThemeImage : public CThemeResource {
 public:
  void SetDescription(const CUiString& description) { description_ = description; }
  const CUiString& GetDescription() const { return description_; }

 private:
  CUiString description_;
};

// Styles and multi-status images may name other styles and images ("style", "image"), so
// applying one can apply others on the same target. An entry already being applied to that
// target, one nested more than kMaxThemeApplyNesting deep, or one past
// kMaxThemeApplications entries applied under one outermost application, is skipped; and one
// outermost application sets at most kMaxThemeAttributeSets attributes, the parent chains of
// every style it applies and the entries they name included, then stops. Entries that name
// each other in a cycle would otherwise recurse without end, entries that each name two others
// would multiply the work level by level, and long chains of long styles would set hundreds
// of thousands of attributes on one control. Each of these is logged once per load of the
// theme that read the entry, not once per application.
constexpr int kMaxThemeApplyNesting = 32;
constexpr int kMaxThemeApplications = 256;
constexpr int kMaxThemeAttributeSets = 4096;

// Units of attribute names and values, and attributes, that theme entries have handed to
// targets on this thread: a layout build reads them around each control to count what styles
// copied into the control.
uint64_t ThemeTextUnitsApplied();
uint64_t ThemeAttributeSetsApplied();

class CThemeMultiStatusImage : public CThemeResource {
 public:
  // Every stored attribute, in ascending name order.
  void ApplyTo(IStyleTarget* target) const;

  CUiString bkimage, hotimage, pushedimage, normalimage;
  std::map<CUiString, CUiString> attributes;
};

class CStyle : public CThemeResource {
 public:
  // The parent style first (looked up in the owning theme's chain), then the own attributes
  // in ascending name order. A parent chain that comes back to a style already in it stops
  // there; one longer than kMaxThemeApplyNesting styles keeps the nearest ones and drops the
  // farther ancestors with a log line.
  void ApplyTo(IStyleTarget* target) const;

  std::map<CUiString, CUiString> attributes;
  CUiString parent_key;
};

// Reads a theme file by name: the engine start-up installs the resource lookup here. False
// when the file cannot be had.
using ThemeFileReader = std::function<bool(const CUiString& path, std::string* bytes)>;
void SetThemeFileReader(ThemeFileReader reader);

class Theme {
 public:
  // Includes nest at most this deep below the file loaded; a deeper one is refused like a
  // cycle.
  static constexpr int kMaxIncludeDepth = 32;
  // One load reads at most this many files, includes counted wherever they sit: files that
  // each include the next one several times would otherwise multiply the reads level by
  // level. Past it the load stops with a log line and fails.
  static constexpr int kMaxFilesPerLoad = 512;
  // One load parses at most this many bytes of theme text, each include counted again. Each
  // file is read once per load; its bytes serve every include of it.
  static constexpr int64_t kMaxBytesPerLoad = 16 << 20;

  Theme() = default;
  explicit Theme(Theme* parent) : parent_(parent) {}
  Theme(const Theme&) = delete;
  Theme& operator=(const Theme&) = delete;

  // A parent whose chain leads back to this theme would make every lookup of a missing key
  // walk forever: such a parent is refused and the theme keeps none.
  void SetParent(Theme* parent);
  Theme* GetParent() const { return parent_; }

  // Reads the file and every child of its root. False when the file is missing, does not
  // parse, has no root or its includes read more than kMaxFilesPerLoad files or
  // kMaxBytesPerLoad bytes; entries already read stay.
  bool Load(const CUiString& path);
  // The same without keeping the document or the path.
  bool LoadInclude(const CUiString& path);
  // The parent first; then, with a path, the maps are emptied and the path read again.
  bool Reload();
  void Clear();
  bool IsLoaded() const { return loaded_; }
  const CUiString& GetPath() const { return path_; }

  // Each lookup asks this theme and then every parent in turn.
  std::shared_ptr<CStyle> GetStyle(const CUiString& key) const;
  std::shared_ptr<CThemeColor> GetColorEntry(const CUiString& key) const;
  uint32_t GetColor(const CUiString& key) const;  // 0 when no theme has the key
  std::shared_ptr<CThemeFont> GetFontEntry(const CUiString& key) const;
  std::shared_ptr<CThemeFont> GetDefaultFont() const;
  std::shared_ptr<ThemeImage> GetImageEntry(const CUiString& key) const;
  std::shared_ptr<CThemeMultiStatusImage> GetMultiStatusImage(const CUiString& key) const;
  // "@style:" and the style key, or null.
  const CUiString* GetTagDefault(const CUiString& tag) const;

  // True the first time it is asked after the theme was (re)loaded: applying its entries logs
  // one warning per load.
  bool TakeWarning() const;

 private:
  bool ReadFile(const CUiString& path, CLayoutMarkup* markup, int depth);
  bool ReadOneFile(const CUiString& path, CLayoutMarkup* markup, int depth);
  void ReadElements(CLayoutMarkupNode root, int depth);
  void ReadStyle(CLayoutMarkupNode node);
  void ReadColor(CLayoutMarkupNode node);
  void ReadFont(CLayoutMarkupNode node);
  void ReadImage(CLayoutMarkupNode node);
  void ReadMultiStatusImage(CLayoutMarkupNode node);

  template <typename Entry>
  using Map = std::map<CUiString, std::shared_ptr<Entry>>;
  template <typename Entry>
  std::shared_ptr<Entry> Find(Map<Entry> Theme::*map, const CUiString& key) const;

  CUiString path_;
  std::unique_ptr<CLayoutMarkup> markup_;
  Map<CStyle> styles_;
  Map<CThemeColor> colors_;
  Map<CThemeMultiStatusImage> multi_status_images_;
  Map<CThemeFont> fonts_;
  CUiString default_font_key_;
  Map<ThemeImage> images_;
  std::map<CUiString, CUiString> tag_defaults_;
  Theme* parent_ = nullptr;
  bool loaded_ = false;
  // Files being read, outermost first, as their names compare (case and slashes ignored).
  std::vector<std::u16string> open_files_;
  // Files read by the load under way; past the budget the load is abandoned.
  int files_read_ = 0;
  int64_t bytes_read_ = 0;
  std::map<std::u16string, std::shared_ptr<const std::string>> file_bytes_;
  bool over_budget_ = false;
  mutable bool warned_ = false;
};

// The process-wide themes (UI thread only, none owned by the caller except those made here).
// Remembers the engine default theme and makes it the parent of the global theme, if any.
void SetExtraTheme(Theme* theme);
// Makes `theme` the global theme, with the engine default theme as its parent when one was
// set, and lets theme values resolve against the themes.
void UseDefaultThemeAsGlobal(Theme* theme);
Theme* GetGlobalTheme();
// The engine dark theme, made on first use: engine dark, then application dark, then the
// global theme's chain.
Theme* GetDarkTheme();
// Engine shut-down: theme values stop resolving, the slots are emptied and the dark themes
// made here are freed.
void ReleaseProcessThemes();

}  // namespace UiLib
