/*
 * Reads layout files for the builder, limits how much one build may do, and decodes resource
 * elements and window attributes into plain values. Nested builds share one static
 * LayoutBuildStack, on which Enter and Leave bracket a file, and EnterLevel and LeaveLevel an
 * element level. A refusal sets a failure mark that makes later entries and charges fail too,
 * until the outermost file or level is left.
 */
#include "ui/UiLib/Core/layout/layout_builder_document.h"

#include <algorithm>
#include <string_view>
#include <utility>

#include "ui/UiLib/Core/base/detail/wide_char.h"
#include "ui/UiLib/Core/base/dpi.h"
#include "ui/UiLib/Core/base/engine_log.h"

namespace UiLib {

namespace {

constexpr int kLogError = 4;

// A function-local static is constructed on first use, so a reader can be set before this file's
// other statics exist.
LayoutFileReader& Reader() {
  static LayoutFileReader reader;
  return reader;
}

// Null matches nothing, and the comparison is case-sensitive.
bool Is(const char16_t* a, std::u16string_view b) { return a != nullptr && b == a; }

bool IsTrue(const char16_t* value) { return Is(value, u"true"); }

// Folds slashes and ASCII case so that two spellings of a file compare equal: "Sub/Main.xml"
// becomes "sub\main.xml". Other letters and relative parts such as ".." stay as written.
std::u16string FileIdentity(const CUiString& name) {
  std::u16string id(name.GetData());
  for (char16_t& c : id) {
    if (c == u'/') c = u'\\';
    if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
  }
  return id;
}

// Up to `count` lengths separated by one character each, alternately horizontal and
// vertical from the first.
void ReadLengths(const char16_t* value, int count, int32_t* out) {
  const char16_t* p = value;
  for (int i = 0; i < count; ++i) {
    out[i] = i % 2 == 0 ? ParseScaledValueX(p, &p, kUnitDp) : ParseScaledValueY(p, &p, kUnitDp);
    // Never steps past the terminator: when "10,20" is read for four lengths, the last two are
    // parsed from the empty rest.
    if (*p != u'\0') ++p;
  }
}

struct AttributeName {
  std::u16string_view name;
  WindowAttribute kind;
};

// A kind without its own case in DecodeWindowAttribute is read as a true/false flag, so a new
// entry needs a case only for other values.
constexpr AttributeName kWindowAttributes[] = {
    {u"size", WindowAttribute::kSize},
    {u"sizebox", WindowAttribute::kSizeBox},
    {u"caption", WindowAttribute::kCaption},
    {u"roundcorner", WindowAttribute::kRoundCorner},
    {u"mininfo", WindowAttribute::kMinInfo},
    {u"maxinfo", WindowAttribute::kMaxInfo},
    {u"showdirty", WindowAttribute::kShowDirty},
    {u"alpha", WindowAttribute::kAlpha},
    {u"bktrans", WindowAttribute::kBackgroundTransparent},
    {u"disabledfontcolor", WindowAttribute::kDisabledFontColor},
    {u"defaultfontcolor", WindowAttribute::kDefaultFontColor},
    {u"linkfontcolor", WindowAttribute::kLinkFontColor},
    {u"linkhoverfontcolor", WindowAttribute::kLinkHoverFontColor},
    {u"selectedcolor", WindowAttribute::kSelectedColor},
    {u"centerwindow", WindowAttribute::kCenterWindow},
    {u"enablepaintlayer", WindowAttribute::kEnablePaintLayer},
    {u"onlyrenderoffscreen", WindowAttribute::kOnlyRenderOffscreen},
    {u"noactivate", WindowAttribute::kNoActivate},
    {u"theme", WindowAttribute::kTheme},
};

}  // namespace

void SetLayoutFileReader(LayoutFileReader reader) { Reader() = std::move(reader); }

// Fails when no reader is set.
bool ReadLayoutFile(const CUiString& name, std::string* bytes) {
  return Reader() && Reader()(name, bytes);
}

LayoutBuildStack& LayoutBuildStack::Get() {
  static LayoutBuildStack stack;
  return stack;
}

// Does nothing while a file or level is open, so an included file spends the budget of the build
// that includes it.
void LayoutBuildStack::StartIfOutermost() {
  if (!files_.empty() || levels_ != 0) return;
  controls_ = 0;
  resources_ = 0;
  files_entered_ = 0;
  charges_ = Charges{};
  read_.clear();
  failed_ = false;
}

void LayoutBuildStack::Fail(const char* what, int64_t limit) {
  // One line for the build: everything after the first refusal is refused silently.
  if (!failed_) {
    EngineLog(kLogError, __FILE__, __LINE__, __func__, "layout",
              "layout build makes more than %lld %s; the build fails",
              static_cast<long long>(limit), what);
  }
  failed_ = true;
}

// After true the caller owes one Leave. After false nothing was pushed, and a Leave would pop the
// including file instead.
bool LayoutBuildStack::Enter(const CUiString& name) {
  StartIfOutermost();
  std::u16string id = FileIdentity(name);
  // Only files still open are compared, so including the same file twice in a row is allowed.
  if (std::find(files_.begin(), files_.end(), id) != files_.end()) {
    EngineLog(kLogError, __FILE__, __LINE__, __func__, "layout",
              "layout file %s is already being built (it includes itself); the build fails",
              name.ToUtf8().c_str());
    failed_ = true;
    return false;
  }
  // Tested before the push, so at most kMaxDepth files are open at once.
  if (GetDepth() >= kMaxDepth) {
    EngineLog(kLogError, __FILE__, __LINE__, __func__, "layout",
              "layout file %s nests more than %d files deep; the build fails",
              name.ToUtf8().c_str(), kMaxDepth);
    failed_ = true;
    return false;
  }
  // Comes after the two checks above, so their log lines appear even in a build that has already
  // failed.
  if (failed_) return false;
  // Counts entries, not distinct files: entering one file five times uses five of kMaxFiles.
  if (++files_entered_ > kMaxFiles) {
    Fail("file reads", kMaxFiles);
    return false;
  }
  files_.push_back(std::move(id));
  return true;
}

// The mark outlives inner files, so the outer builds still see that an include failed.
void LayoutBuildStack::Leave() {
  if (!files_.empty()) files_.pop_back();
  if (files_.empty() && levels_ == 0) {
    failed_ = false;
    read_.clear();
  }
}

// Bytes are cached under the folded name until the outermost file leaves, but every call is
// charged for the full size, since each caller parses them again. The shared pointer keeps the
// bytes alive for a caller after the cache is cleared.
std::shared_ptr<const std::string> LayoutBuildStack::Read(const CUiString& name) {
  if (failed_) return nullptr;
  std::shared_ptr<const std::string>& bytes = read_[FileIdentity(name)];
  if (!bytes) {
    auto read = std::make_shared<std::string>();
    // The map entry stays null after a failed read, so a later call tries again; the failure mark
    // is not set.
    if (!ReadLayoutFile(name, read.get())) return nullptr;
    bytes = std::move(read);
  }
  charges_.parsed_bytes += bytes->size();
  if (!Charge(bytes->size() * kParseUnitsPerByte)) return nullptr;
  return bytes;
}

// The level is counted even when this returns false, so every call needs its LeaveLevel, unlike
// Enter.
bool LayoutBuildStack::EnterLevel() {
  StartIfOutermost();
  if (++levels_ > kMaxLevels) Fail("element levels", kMaxLevels);
  return !failed_;
}

void LayoutBuildStack::LeaveLevel() {
  if (levels_ > 0) --levels_;
  // While a file is open the mark stays, and Leave clears it.
  if (files_.empty() && levels_ == 0) failed_ = false;
}

// One weighted total for all kinds of work: a build can keep within each separate limit and still
// fail here. Exactly kMaxUnits still passes.
bool LayoutBuildStack::Charge(uint64_t units) {
  if (failed_) return false;
  charges_.units += units;
  if (charges_.units > static_cast<uint64_t>(kMaxUnits)) Fail("units of work", kMaxUnits);
  return !failed_;
}

bool LayoutBuildStack::CountControl() {
  // Counted before the test: control number kMaxControls passes and the next one fails, with
  // Charge returning false because the mark is set.
  if (++controls_ > kMaxControls) Fail("controls", kMaxControls);
  ++charges_.controls;
  return Charge(kControlUnits);
}

bool LayoutBuildStack::CountResource() {
  if (++resources_ > kMaxResources) Fail("resource elements", kMaxResources);
  ++charges_.resources;
  return Charge(kResourceUnits);
}

// Attributes have no limit of their own, only their share of the total: 3 attributes with 40 units
// of text cost 3 * kAttributeUnits + 40 * kTextUnitUnits.
bool LayoutBuildStack::CountAttributes(uint64_t count, uint64_t units) {
  charges_.attributes += count;
  charges_.text_units += units;
  return Charge(count * kAttributeUnits + units * kTextUnitUnits);
}

// Null counts as empty text; the clamp turns -3 into 0 and caps large numbers at kMaxIncludeCount.
int ParseIncludeCount(const char16_t* value) {
  return std::clamp(detail::ParseDecimal(value != nullptr ? value : u""), 0, kMaxIncludeCount);
}

// True means a name attribute was present, whatever its text. The other fields may be filled even
// when the result is false.
bool ReadImageResource(CLayoutMarkupNode node, LayoutImageResource* image) {
  *image = LayoutImageResource{};
  bool named = false;
  for (int i = 0; i < node.GetAttributeCount(); ++i) {
    const char16_t* name = node.GetAttributeName(i);
    const char16_t* value = node.GetAttributeValue(i);
    if (Is(name, u"name")) {
      image->name = value;
      named = true;
    } else if (Is(name, u"restype")) {
      image->type = value;
      // Lets the caller tell an empty restype from a missing one.
      image->has_type = true;
    } else if (Is(name, u"mask")) {
      // The leading '#' is optional: "#FF00FF" and "FF00FF" give the same mask.
      image->mask = detail::ParseHex(*value == u'#' ? value + 1 : value);
    }
  }
  return named;
}

bool ReadFontResource(CLayoutMarkupNode node, LayoutFontResource* font) {
  *font = LayoutFontResource{};
  // Set before the loop, so that an element without a size keeps 12 scaled to the screen.
  font->size = CDPI::GetInstance()->ScaleY(12);
  bool named = false;
  for (int i = 0; i < node.GetAttributeCount(); ++i) {
    const char16_t* name = node.GetAttributeName(i);
    const char16_t* value = node.GetAttributeValue(i);
    if (Is(name, u"name")) {
      font->face = value;
      named = true;
    } else if (Is(name, u"size")) {
      font->size = ParseScaledValueX(value, nullptr, kUnitDp);
    } else if (Is(name, u"bold")) {
      font->bold = IsTrue(value);
    } else if (Is(name, u"underline")) {
      font->underline = IsTrue(value);
    } else if (Is(name, u"italic")) {
      font->italic = IsTrue(value);
    } else if (Is(name, u"default")) {
      font->is_default = IsTrue(value);
    }
  }
  return named;
}

// A name without a value still succeeds, leaving the value at its initial state.
bool ReadDefaultResource(CLayoutMarkupNode node, LayoutDefaultResource* list) {
  *list = LayoutDefaultResource{};
  bool named = false;
  for (int i = 0; i < node.GetAttributeCount(); ++i) {
    const char16_t* name = node.GetAttributeName(i);
    if (Is(name, u"name")) {
      list->name = node.GetAttributeValue(i);
      named = true;
    } else if (Is(name, u"value")) {
      list->value = node.GetAttributeValue(i);
    }
  }
  return named;
}

bool DecodeWindowAttribute(const char16_t* name, const char16_t* value,
                           WindowAttributeValue* attribute) {
  if (name == nullptr) return false;
  if (value == nullptr) value = u"";
  const auto* entry = std::find_if(std::begin(kWindowAttributes), std::end(kWindowAttributes),
                                   [name](const AttributeName& a) { return a.name == name; });
  // An unknown name returns before the reset, so the caller's attribute is left untouched.
  if (entry == std::end(kWindowAttributes)) return false;
  *attribute = WindowAttributeValue{};
  attribute->kind = entry->kind;
  switch (entry->kind) {
    case WindowAttribute::kSize:
    case WindowAttribute::kRoundCorner:
    case WindowAttribute::kMinInfo:
    case WindowAttribute::kMaxInfo:
      // Fills numbers[0] and numbers[1] only; the others keep their initial values.
      ReadLengths(value, 2, attribute->numbers);
      break;
    case WindowAttribute::kSizeBox:
    case WindowAttribute::kCaption:
      ReadLengths(value, 4, attribute->numbers);
      break;
    case WindowAttribute::kAlpha:
      // Keeps the result within a byte: "300" gives 255.
      attribute->numbers[0] = std::clamp(detail::ParseDecimal(value), 0, 255);
      break;
    case WindowAttribute::kDisabledFontColor:
    case WindowAttribute::kDefaultFontColor:
    case WindowAttribute::kLinkFontColor:
    case WindowAttribute::kLinkHoverFontColor:
    case WindowAttribute::kSelectedColor:
      attribute->color.Parse(value);
      break;
    case WindowAttribute::kTheme:
      // Any text other than "dark" clears the flag.
      attribute->flag = Is(value, u"dark");
      break;
    default:
      attribute->flag = IsTrue(value);
      break;
  }
  return true;
}

}  // namespace UiLib
