// What the layout builder reads from a layout document besides its controls: where the file
// bytes come from, the stack of files being built, and the root's resource elements and
// window attributes decoded into the values the paint manager takes. Portable, so the
// document side of a build runs under the sanitizers and the fuzzer.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "ui/UiLib/Core/base/layout_markup.h"
#include "ui/UiLib/Core/base/theme_value.h"
#include "ui/UiLib/Core/base/ui_string.h"

namespace UiLib {

// Reads a layout file by name (as the resource lookup takes it): the engine start-up installs
// the resource lookup here. False when the file cannot be had.
using LayoutFileReader = std::function<bool(const CUiString& name, std::string* bytes)>;
void SetLayoutFileReader(LayoutFileReader reader);
// False without a reader.
bool ReadLayoutFile(const CUiString& name, std::string* bytes);

// The layout files being built, outermost first, and the budget of one outermost build.
// Builds nest through includes, child layouts and composition boxes; a file that is already
// on the stack would nest forever, and includes with counts multiply what the files below
// them make. A refused entry marks the whole nested build failed, with a log line, until the
// stack is empty again; the budget starts afresh with the next outermost build.
//
// The budget is one cost model in units of about a nanosecond of the UI thread, charged where
// the work is done: each parse of a file by its bytes before it is parsed, each control,
// fragment and tree node as it is made, and the attributes it is given (its element's, its
// default list's and those the styles it names set on it, by their number and their units of
// text) once they are applied. The charges are measured under Wine with
// bench/layouts/layout_trial over ordinary and hostile shapes (its README has the table), so
// that the budget predicts time: a build refused at the budget has spent about a quarter of
// a second, and a settings page of 4,000 rows of four controls or a list of 15,000 rows of
// a text and a height builds with room.
class LayoutBuildStack {
 public:
  static constexpr int kMaxDepth = 32;
  // Element levels nested across all the files of a build. The builder needs about 2.3 KB
  // of stack per level (measured under Wine by the builder's tests), so the deepest build
  // takes under a quarter of the UI thread's 1 MB stack; a real layout nests a few dozen
  // levels at most.
  static constexpr int kMaxLevels = 100;
  // Controls, fragments and tree nodes, whatever their cost: what they hold in memory.
  static constexpr int kMaxControls = 65536;
  static constexpr int kMaxFiles = 2000;
  // "Image", "Font" and "Default" elements registered by one build, the included files'
  // included: each font and image holds GDI objects of the process.
  static constexpr int kMaxResources = 1000;

  // The budget and the charges, in units of work.
  static constexpr int64_t kMaxUnits = 200'000'000;
  static constexpr uint64_t kParseUnitsPerByte = 7;
  static constexpr uint64_t kControlUnits = 3000;
  static constexpr uint64_t kAttributeUnits = 1000;
  static constexpr uint64_t kTextUnitUnits = 5;
  static constexpr uint64_t kResourceUnits = 1000;

  // What one outermost build was charged, by site; kept until the next one starts.
  struct Charges {
    uint64_t parsed_bytes = 0;
    uint64_t controls = 0;
    uint64_t attributes = 0;
    uint64_t text_units = 0;
    uint64_t resources = 0;
    uint64_t units = 0;
  };

  // The process's stack (builds run on the UI thread only).
  static LayoutBuildStack& Get();

  // False, with a log line, when the file (names compare without case, '\' and '/' alike)
  // is being built already, kMaxDepth files are, or the build has entered kMaxFiles files.
  bool Enter(const CUiString& name);
  void Leave();
  // The bytes of a file entered by this build, charged for their parse: read through the
  // layout file reader the first time, the same bytes again for the rest of the outermost
  // build. Null when the file cannot be had, or when its parse takes the build past the
  // budget (failing it with a log line).
  std::shared_ptr<const std::string> Read(const CUiString& name);
  // One element level deeper; false, failing the build with a log line, past kMaxLevels.
  // Every EnterLevel is matched by a LeaveLevel, whatever it answered.
  bool EnterLevel();
  void LeaveLevel();
  // One more control made; false, failing the build with a log line, past kMaxControls or
  // past the budget.
  bool CountControl();
  // `count` attributes of `units` units of text in all given to a control; false, failing
  // the build with a log line, past the budget.
  bool CountAttributes(uint64_t count, uint64_t units);
  // One more resource element; false, failing the build with a log line, past kMaxResources
  // or past the budget.
  bool CountResource();
  bool HasFailed() const { return failed_; }
  int GetDepth() const { return static_cast<int>(files_.size()); }
  int GetLevels() const { return levels_; }
  const Charges& GetCharges() const { return charges_; }

 private:
  // A build that starts with nothing open: the budget starts afresh.
  void StartIfOutermost();
  void Fail(const char* what, int64_t limit);
  bool Charge(uint64_t units);

  std::vector<std::u16string> files_;
  std::map<std::u16string, std::shared_ptr<const std::string>> read_;
  Charges charges_;
  int levels_ = 0;
  int controls_ = 0;
  int resources_ = 0;
  int files_entered_ = 0;
  bool failed_ = false;
};

// "count" of an include: decimal, at most this many copies.
constexpr int kMaxIncludeCount = 1000;
int ParseIncludeCount(const char16_t* value);

// An "Image" element; false without "name". A missing "restype" leaves has_type false.
struct LayoutImageResource {
  CUiString name;
  CUiString type;
  bool has_type = false;
  uint32_t mask = 0;
};
bool ReadImageResource(CLayoutMarkupNode node, LayoutImageResource* image);

// A "Font" element; false without "name". The size starts as 12 scaled vertically.
struct LayoutFontResource {
  CUiString face;
  int32_t size = 0;
  bool bold = false;
  bool underline = false;
  bool italic = false;
  bool is_default = false;
};
bool ReadFontResource(CLayoutMarkupNode node, LayoutFontResource* font);

// A "Default" element (the last "name" and "value" count); false without "name".
struct LayoutDefaultResource {
  CUiString name;
  CUiString value;
};
bool ReadDefaultResource(CLayoutMarkupNode node, LayoutDefaultResource* list);

enum class WindowAttribute {
  kSize,
  kSizeBox,
  kCaption,
  kRoundCorner,
  kMinInfo,
  kMaxInfo,
  kShowDirty,
  kAlpha,
  kBackgroundTransparent,
  kDisabledFontColor,
  kDefaultFontColor,
  kLinkFontColor,
  kLinkHoverFontColor,
  kSelectedColor,
  kCenterWindow,
  kEnablePaintLayer,
  kOnlyRenderOffscreen,
  kNoActivate,
  kTheme,
};

// One attribute of a "Window" root. Lengths are read as X, Y, X, Y (each scaled, "dp" by
// default) into numbers; the alpha is clamped to 0..255 into numbers[0]; booleans (true
// only for "true") and theme="dark" (exactly) into flag.
struct WindowAttributeValue {
  WindowAttribute kind = WindowAttribute::kSize;
  int32_t numbers[4] = {};
  bool flag = false;
  ThemeColorValue color;
};
// False for names that are not window attributes.
bool DecodeWindowAttribute(const char16_t* name, const char16_t* value,
                           WindowAttributeValue* attribute);

}  // namespace UiLib
