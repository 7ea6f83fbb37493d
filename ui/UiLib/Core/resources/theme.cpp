/*
 * Loads theme documents into maps of styles, colors, fonts and images, resolves keys through a
 * chain of parent themes, and applies entries to targets as attribute sets. A load reads one file
 * and its includes into the same theme under shared file and byte budgets; lookups then walk
 * parent_ from the nearest theme outward. ApplyTo goes through ApplyScope and SetOn, whose
 * per-thread counters bound nested applications. The process-wide slots chain the dark themes to
 * the global one and back the lookup that theme values use. Styles and multi-status images hold a
 * plain pointer to their theme, which must outlive their use.
 */
#include "ui/UiLib/Core/resources/theme.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <vector>

#include "ui/UiLib/Core/base/detail/wide_char.h"
#include "ui/UiLib/Core/base/engine_log.h"
#include "ui/UiLib/Core/base/theme_value.h"

namespace UiLib {

namespace {

constexpr int kLogWarning = 3;
constexpr std::u16string_view kStylePrefix = u"@style:";

// A function-local static is built on first use, so a reader can be installed even during static
// initialization.
ThemeFileReader& Reader() {
  static ThemeFileReader reader;
  return reader;
}

bool Equals(const char16_t* a, const char16_t* b) { return std::u16string_view(a) == b; }

// The low byte of the integer part, as a cast to an integer and then to a byte would give,
// for every finite value (NaN counts as 0).
uint32_t LowByteOfIntegerPart(double value) {
  if (std::isnan(value)) return 0;
  // fmod keeps the value within the range of the integer cast, and the mask folds negatives: 300.7
  // gives 300, then 44; -1.5 gives -1, then 255.
  return static_cast<uint32_t>(static_cast<int64_t>(std::fmod(std::trunc(value), 256.0))) & 0xFF;
}

float ParseFloat(const char16_t* text) {
  // Decimal text is ASCII; anything else ends the number.
  char narrow[64];
  size_t n = 0;
  for (; text[n] != u'\0' && n + 1 < sizeof narrow; ++n) {
    // Cutting a wide character to its low byte could forge a digit (U+0131 would become '1'), so
    // non-ASCII input turns into a byte at which strtof stops.
    narrow[n] = text[n] < 0x80 ? static_cast<char>(text[n]) : '\x01';
  }
  narrow[n] = '\0';
  return std::strtof(narrow, nullptr);
}

uint32_t ParseColorText(const char16_t* text) {
  if (*text == u'#') ++text;
  return detail::ParseHex(text);
}

// Resource names compare without case and treat both slashes alike.
std::u16string FileIdentity(const CUiString& path) {
  std::u16string id(path.GetData());
  for (char16_t& c : id) {
    if (c == u'/') c = u'\\';
    if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
  }
  return id;
}

// The first two pointers are borrowed from the callers that set them; the dark themes are owned
// here and built on demand by GetDarkTheme.
struct ProcessThemes {
  Theme* engine_default = nullptr;
  Theme* global = nullptr;
  std::unique_ptr<Theme> engine_dark;
  std::unique_ptr<Theme> app_dark;
};

ProcessThemes& Slots() {
  static ProcessThemes slots;
  return slots;
}

// Theme values resolve through the process-wide themes.
class ProcessThemeLookup : public ThemeLookup {
 public:
  // Yields 0 both for a missing theme and for an unknown key. Asking for a dark value can trigger
  // the loading of the dark themes.
  uint32_t GetColor(const CUiString& key, bool dark) const override {
    const Theme* theme = dark ? GetDarkTheme() : GetGlobalTheme();
    return theme != nullptr ? theme->GetColor(key) : 0;
  }
  CUiString GetImageDescription(const CUiString& key, bool dark) const override {
    const Theme* theme = dark ? GetDarkTheme() : GetGlobalTheme();
    if (theme == nullptr) return CUiString();
    auto entry = theme->GetImageEntry(key);
    return entry ? entry->GetDescription() : CUiString();
  }
};

const ProcessThemeLookup g_process_lookup;

// The theme entries being applied on this thread, outermost first, each with its target.
struct Application {
  const IStyleTarget* target;
  const CThemeResource* entry;
};
thread_local std::vector<Application> t_applying;
// Entries applied and attributes set since the outermost open application began.
thread_local int t_applied = 0;
thread_local int t_sets = 0;
// Unlike the two counters above, these run on across applications, so a caller measures one
// application by the difference between two readings.
thread_local uint64_t t_text_units = 0;
thread_local uint64_t t_sets_total = 0;

// One line per load of the entry's theme (entries made by hand log every time).
bool ShouldWarn(const CThemeResource* entry) {
  return entry->owner == nullptr || entry->owner->TakeWarning();
}

// False, with the application's line, once the outermost application has set its budget of
// attributes: the caller stops.
bool SetOn(IStyleTarget* target, const CThemeResource* entry, const CUiString& name,
           const CUiString& value) {
  if (t_sets >= kMaxThemeAttributeSets) {
    // The increment carries the counter past the limit, so later refusals in the same application
    // no longer compare equal and stay silent.
    if (t_sets++ == kMaxThemeAttributeSets && ShouldWarn(entry)) {
      EngineLog(kLogWarning, __FILE__, __LINE__, __func__, "theme",
                "theme entry %s would set more than %d attributes in one application; the rest "
                "are not set",
                entry->id.ToUtf8().c_str(), kMaxThemeAttributeSets);
    }
    return false;
  }
  // Counted before the call, so that an application started from inside SetStyleAttribute draws on
  // the same budget.
  ++t_sets;
  ++t_sets_total;
  t_text_units += static_cast<uint64_t>(name.GetLength()) + value.GetLength();
  target->SetStyleAttribute(name.GetData(), value.GetData());
  return true;
}

// Marks an entry as being applied to a target for its lifetime; not entered (and logged) when
// that entry is already being applied to the target or the nesting is too deep.
class ApplyScope {
 public:
  ApplyScope(const IStyleTarget* target, const CThemeResource* entry) {
    for (const Application& open : t_applying) {
      // Both must match: one entry may be open on several targets, and one target may have several
      // entries open, without that being a cycle.
      if (open.target == target && open.entry == entry) {
        if (ShouldWarn(entry))
          EngineLog(kLogWarning, __FILE__, __LINE__, __func__, "theme",
                    "theme entry %s names itself through its attributes; not applied again",
                    entry->id.ToUtf8().c_str());
        return;
      }
    }
    if (static_cast<int>(t_applying.size()) >= kMaxThemeApplyNesting) {
      if (ShouldWarn(entry))
        EngineLog(kLogWarning, __FILE__, __LINE__, __func__, "theme",
                  "theme entry %s is nested more than %d entries deep; not applied",
                  entry->id.ToUtf8().c_str(), kMaxThemeApplyNesting);
      return;
    }
    // Only the outermost application starts the counters afresh. Resetting them at a nested one
    // would let entries that apply each other escape both limits.
    if (t_applying.empty()) {
      t_applied = 0;
      t_sets = 0;
    }
    // Repeats and entries nested too deep have already returned and are not counted; entries
    // refused here are, which is what keeps the message to the first one over the limit.
    if (++t_applied > kMaxThemeApplications) {
      // One line for the outermost application.
      if (t_applied == kMaxThemeApplications + 1 && ShouldWarn(entry)) {
        EngineLog(kLogWarning, __FILE__, __LINE__, __func__, "theme",
                  "theme entry %s would be entry %d of one application; not applied",
                  entry->id.ToUtf8().c_str(), t_applied);
      }
      return;
    }
    t_applying.push_back({target, entry});
    entered_ = true;
  }
  ~ApplyScope() {
    // Scopes are locals of ApplyTo and close in reverse order, so the last element is this scope's
    // own. A refused scope pushed nothing and must pop nothing.
    if (entered_) t_applying.pop_back();
  }
  ApplyScope(const ApplyScope&) = delete;
  ApplyScope& operator=(const ApplyScope&) = delete;
  bool Entered() const { return entered_; }

 private:
  bool entered_ = false;
};

}  // namespace

void SetThemeFileReader(ThemeFileReader reader) { Reader() = std::move(reader); }

uint64_t ThemeTextUnitsApplied() { return t_text_units; }

uint64_t ThemeAttributeSetsApplied() { return t_sets_total; }

void CThemeColor::SetOpacity(float opacity) {
  // NaN fails the comparison and becomes 0, as negatives do. A negative is thus never stored here,
  // which leaves it free to mean "no opacity set" in GetValue.
  opacity_ = opacity > 0.0f ? std::min(opacity, 1.0f) : 0.0f;
  computed_valid_ = false;
}

void CThemeColor::SetBlendOpacity(float opacity) {
  // Kept as given, without a clamp; GetValue wraps an out-of-range channel to its low byte.
  // Calling this is also what switches GetValue to the blended path.
  blend_opacity_ = opacity;
  blended_ = true;
  computed_valid_ = false;
}

// Without blending, the color's own alpha or the opacity decides the result on each call. With
// blending, the mix is computed once and kept until a setter clears computed_valid_.
uint32_t CThemeColor::GetValue() const {
  if (blended_) {
    if (!computed_valid_) {
      const double a = blend_opacity_;
      const double c = 1.0 - a;
      const double o = opacity_ < 0.0f ? 0.0 : opacity_;
      // The blend layer lies over the color, whose opacity counts only for the share left
      // uncovered; an unset opacity adds nothing. With opacity 0.5 and blend opacity 0.5 this is
      // 63.75 + 127.5 = 191.25, so alpha is 191.
      uint32_t value = LowByteOfIntegerPart(o * c * 255.0 + a * 255.0) << 24;
      for (int shift : {16, 8, 0}) {
        const double blend = (blend_color_ >> shift) & 0xFF;
        const double own = (argb_ >> shift) & 0xFF;
        // Each channel is mixed separately and truncated, not rounded: blend 255 over own 0 at
        // blend opacity 0.5 gives 127.5, stored as 127.
        value |= LowByteOfIntegerPart(blend * a + own * c) << shift;
      }
      computed_ = value;
      computed_valid_ = true;
    }
    return computed_;
  }
  // A zero alpha byte reads as "no alpha given": 0x00FF0000 becomes opaque 0xFFFF0000, while
  // 0x80FF0000 stays as it is. Full transparency therefore needs an explicit opacity of 0.
  if (opacity_ < 0.0f) return argb_ > 0xFFFFFF ? argb_ : argb_ | 0xFF000000u;
  if (opacity_ == 1.0f) return argb_ | 0xFF000000u;
  // For a color without alpha bits, opacity 0.5 gives 127.5, cut to 127, so 0x00112233 becomes
  // 0x7F112233.
  return argb_ | LowByteOfIntegerPart(opacity_ * 255.0) << 24;
}

void CThemeMultiStatusImage::ApplyTo(IStyleTarget* target) const {
  if (target == nullptr) return;
  // Must stay open through the loop: setting an attribute may lead back to this entry on the same
  // target, and the open scope is what stops that.
  ApplyScope scope(target, this);
  if (!scope.Entered()) return;
  for (const auto& [name, value] : attributes) {
    if (!SetOn(target, this, name, value)) return;
  }
}

// Applies the parent chain and then the style's own attributes as a single application. Every set
// is charged to this style, so ancestors take no nesting level and no place in the entry count.
void CStyle::ApplyTo(IStyleTarget* target) const {
  if (target == nullptr) return;
  ApplyScope scope(target, this);
  if (!scope.Entered()) return;
  // The chain is gathered first and applied from its far end, without a call per link: a theme
  // may chain its styles a hundred thousand deep.
  std::vector<std::shared_ptr<const CStyle>> ancestors;
  std::unordered_set<const CStyle*> seen{this};
  for (const CStyle* at = this; !at->parent_key.IsEmpty() && at->owner != nullptr;) {
    // The key is resolved from the theme that owns the current link, not from the theme of the
    // style being applied. A style whose parent key leads back to itself is caught by the seen set
    // and ends the chain.
    std::shared_ptr<const CStyle> parent = at->owner->GetStyle(at->parent_key);
    if (!parent || !seen.insert(parent.get()).second) break;
    // The style itself counts as one, so at most kMaxThemeApplyNesting - 1 ancestors are gathered.
    // The nearest ones are kept.
    if (static_cast<int>(ancestors.size()) + 1 >= kMaxThemeApplyNesting) {
      if (ShouldWarn(this))
        EngineLog(kLogWarning, __FILE__, __LINE__, __func__, "theme",
                  "the parent chain of style %s is longer than %d styles; the farther ones are "
                  "not applied",
                  id.ToUtf8().c_str(), kMaxThemeApplyNesting);
      break;
    }
    at = parent.get();
    ancestors.push_back(std::move(parent));
  }
  // Farthest ancestor first, so that nearer values come later: with width 10 in the grandparent,
  // 20 in the parent and 30 here, the target receives 10, 20, 30.
  for (auto it = ancestors.rbegin(); it != ancestors.rend(); ++it) {
    for (const auto& [name, value] : (*it)->attributes) {
      if (!SetOn(target, this, name, value)) return;
    }
  }
  for (const auto& [name, value] : attributes) {
    if (!SetOn(target, this, name, value)) return;
  }
}

bool Theme::TakeWarning() const {
  if (warned_) return false;
  warned_ = true;
  return true;
}

// Adds to the entries already present, replacing those with equal ids; Reload is the variant that
// clears first. The path is stored before reading, so a failed load can still be retried by
// Reload.
bool Theme::Load(const CUiString& path) {
  warned_ = false;
  auto markup = std::make_unique<CLayoutMarkup>();
  path_ = path;
  const bool ok = ReadFile(path, markup.get(), 0);
  markup_ = std::move(markup);
  return ok;
}

// Called while a file is being read, this counts as an include of it and shares its budgets;
// called on its own, it is an outermost read with fresh budgets.
bool Theme::LoadInclude(const CUiString& path) {
  CLayoutMarkup markup;
  return ReadFile(path, &markup, static_cast<int>(open_files_.size()));
}

bool Theme::ReadFile(const CUiString& path, CLayoutMarkup* markup, int depth) {
  const bool outermost = open_files_.empty();
  if (!outermost) return ReadOneFile(path, markup, depth);
  files_read_ = 0;
  bytes_read_ = 0;
  over_budget_ = false;
  const bool ok = ReadOneFile(path, markup, depth);
  file_bytes_.clear();
  // An include that cannot be read does not fail the load, but exceeding a budget anywhere does.
  // Entries read up to that point stay in the maps.
  return ok && !over_budget_;
}

bool Theme::ReadOneFile(const CUiString& path, CLayoutMarkup* markup, int depth) {
  if (over_budget_) return false;
  const std::u16string identity = FileIdentity(path);
  // Only files still open are compared, so a file may be included twice side by side but not from
  // within itself.
  if (std::find(open_files_.begin(), open_files_.end(), identity) != open_files_.end()) {
    EngineLog(kLogWarning, __FILE__, __LINE__, __func__, "theme",
              "theme file %s includes itself; not read again", path.ToUtf8().c_str());
    return false;
  }
  if (depth > kMaxIncludeDepth) {
    EngineLog(kLogWarning, __FILE__, __LINE__, __func__, "theme",
              "theme file %s is nested more than %d includes deep; not read", path.ToUtf8().c_str(),
              kMaxIncludeDepth);
    return false;
  }
  // Counted before reading, so failed reads and repeated includes use up the budget too.
  if (++files_read_ > kMaxFilesPerLoad) {
    EngineLog(kLogWarning, __FILE__, __LINE__, __func__, "theme",
              "theme file %s would be file %d of one load, past the %d allowed; the load stops",
              path.ToUtf8().c_str(), files_read_, kMaxFilesPerLoad);
    over_budget_ = true;
    return false;
  }
  // Cached for the length of one outermost load. A failed read leaves the slot null, so a later
  // include of the same file asks the reader again.
  std::shared_ptr<const std::string>& bytes = file_bytes_[identity];
  if (!bytes) {
    auto read = std::make_shared<std::string>();
    if (!Reader() || !Reader()(path, read.get())) return false;
    bytes = std::move(read);
  }
  // Cached bytes are charged again on each include because they are parsed again: a 1000-byte file
  // included three times counts as 3000.
  bytes_read_ += static_cast<int64_t>(bytes->size());
  if (bytes_read_ > kMaxBytesPerLoad) {
    EngineLog(kLogWarning, __FILE__, __LINE__, __func__, "theme",
              "theme file %s takes one load past %lld bytes; the load stops", path.ToUtf8().c_str(),
              static_cast<long long>(kMaxBytesPerLoad));
    over_budget_ = true;
    return false;
  }
  if (!markup->LoadFromMem(bytes->data(), bytes->size())) return false;
  CLayoutMarkupNode root = markup->GetRoot();
  if (!root.IsValid()) return false;
  // Pushed only after parsing succeeds, so the early returns above have nothing to pop. It must be
  // on the stack while elements are read, or an include could not detect its own file.
  open_files_.push_back(identity);
  ReadElements(root, depth);
  open_files_.pop_back();
  return true;
}

// Document order decides between equal ids: includes are expanded in place, so elements after an
// include override what it brought in. Names match by exact case, and unknown elements are
// skipped.
void Theme::ReadElements(CLayoutMarkupNode root, int depth) {
  for (CLayoutMarkupNode node = root.GetChild(); node.IsValid() && !over_budget_;
       node = node.GetSibling()) {
    const char16_t* name = node.GetName();
    if (Equals(name, u"IncludeTheme")) {
      for (int i = 0; i < node.GetAttributeCount(); ++i) {
        if (!Equals(node.GetAttributeName(i), u"source")) continue;
        // The include's document lives only while its elements are read.
        CLayoutMarkup markup;
        ReadOneFile(CUiString(node.GetAttributeValue(i)), &markup, depth + 1);
        break;
      }
    } else if (Equals(name, u"Style")) {
      ReadStyle(node);
    } else if (Equals(name, u"Color")) {
      ReadColor(node);
    } else if (Equals(name, u"Font")) {
      ReadFont(node);
    } else if (Equals(name, u"Image")) {
      ReadImage(node);
    } else if (Equals(name, u"MultiStatusImage")) {
      ReadMultiStatusImage(node);
    }
  }
}

void Theme::ReadStyle(CLayoutMarkupNode node) {
  auto style = std::make_shared<CStyle>();
  style->owner = this;
  bool has_id = false;
  CUiString default_to;
  for (int i = 0; i < node.GetAttributeCount(); ++i) {
    const char16_t* name = node.GetAttributeName(i);
    const char16_t* value = node.GetAttributeValue(i);
    if (Equals(name, u"id")) {
      // The first id wins; a repeated one is neither used nor stored as an ordinary attribute.
      if (!has_id) style->id = value;
      has_id = true;
    } else if (Equals(name, u"parent")) {
      if (const char16_t* key = GetStyleReferenceKey(value)) style->parent_key = key;
    } else if (Equals(name, u"defaulttocontrol")) {
      default_to = value;
    } else {
      style->attributes[CUiString(name)] = value;
    }
  }
  if (!has_id) return;
  if (!default_to.IsEmpty()) {
    // Stored as a reference, not a bare key: id Big with defaulttocontrol Button maps Button to
    // "@style:Big".
    CUiString reference(kStylePrefix.data(), static_cast<int>(kStylePrefix.size()));
    reference += style->id;
    tag_defaults_[default_to] = reference;
  }
  // std::move is only a cast here; the pointer is emptied inside the assignment, after style->id
  // has chosen the slot.
  styles_[style->id] = std::move(style);
}

void Theme::ReadColor(CLayoutMarkupNode node) {
  auto color = std::make_shared<CThemeColor>();
  bool has_id = false;
  bool has_color = false;
  for (int i = 0; i < node.GetAttributeCount(); ++i) {
    const char16_t* name = node.GetAttributeName(i);
    const char16_t* value = node.GetAttributeValue(i);
    if (Equals(name, u"id")) {
      if (!has_id) color->id = value;
      has_id = true;
    } else if (Equals(name, u"color")) {
      color->SetArgb(ParseColorText(value));
      has_color = true;
    } else if (Equals(name, u"opacity")) {
      color->SetOpacity(ParseFloat(value));
    } else if (Equals(name, u"blendcolor")) {
      color->SetBlendColor(ParseColorText(value));
    } else if (Equals(name, u"blendopacity")) {
      color->SetBlendOpacity(ParseFloat(value));
    }
  }
  if (!has_id) return;
  // The element's text is only a fallback, so a color attribute takes precedence even when both
  // are present. Leading spaces and control characters are skipped to reach an optional '#'.
  if (!has_color) {
    const char16_t* text = node.GetValue();
    while (*text >= 1 && *text <= 32) ++text;
    color->SetArgb(ParseColorText(text));
  }
  colors_[color->id] = std::move(color);
}

void Theme::ReadFont(CLayoutMarkupNode node) {
  auto font = std::make_shared<CThemeFont>();
  // Stands when the element has no size attribute.
  font->size = 12;
  bool has_id = false;
  bool is_default = false;
  for (int i = 0; i < node.GetAttributeCount(); ++i) {
    const char16_t* name = node.GetAttributeName(i);
    const char16_t* value = node.GetAttributeValue(i);
    // Exact text only: "True" or "1" counts as false.
    const bool yes = Equals(value, u"true");
    if (Equals(name, u"id")) {
      font->id = value;
      has_id = true;
    } else if (Equals(name, u"name")) {
      font->face_name = value;
    } else if (Equals(name, u"size")) {
      font->size = detail::ParseDecimal(value);
    } else if (Equals(name, u"bold")) {
      font->bold = yes;
    } else if (Equals(name, u"underline")) {
      font->underline = yes;
    } else if (Equals(name, u"italic")) {
      font->italic = yes;
    } else if (Equals(name, u"default")) {
      is_default = yes;
    }
  }
  if (!has_id) return;
  // Only the key is kept, so the font is looked up anew on each request. If several fonts claim to
  // be the default, the last one read wins.
  if (is_default) default_font_key_ = font->id;
  fonts_[font->id] = std::move(font);
}

void Theme::ReadImage(CLayoutMarkupNode node) {
  auto image = std::make_shared<ThemeImage>();
  bool has_id = false;
  for (int i = 0; i < node.GetAttributeCount(); ++i) {
    const char16_t* name = node.GetAttributeName(i);
    const char16_t* value = node.GetAttributeValue(i);
    if (Equals(name, u"id")) {
      image->id = value;
      has_id = true;
    } else if (Equals(name, u"file")) {
      image->SetDescription(CUiString(value));
    }
  }
  if (!has_id) return;
  images_[image->id] = std::move(image);
}

void Theme::ReadMultiStatusImage(CLayoutMarkupNode node) {
  auto image = std::make_shared<CThemeMultiStatusImage>();
  image->owner = this;
  bool has_id = false;
  for (int i = 0; i < node.GetAttributeCount(); ++i) {
    const char16_t* name = node.GetAttributeName(i);
    const char16_t* value = node.GetAttributeValue(i);
    if (Equals(name, u"id")) {
      if (!has_id) image->id = value;
      has_id = true;
      continue;
    }
    // Empty values are kept here and will reach the target in ApplyTo, but they never overwrite
    // the four named fields below.
    image->attributes[CUiString(name)] = value;
    if (*value == u'\0') continue;
    if (Equals(name, u"bkimage")) {
      image->bkimage = value;
    } else if (Equals(name, u"hotimage")) {
      image->hotimage = value;
    } else if (Equals(name, u"pushedimage")) {
      image->pushedimage = value;
    } else if (Equals(name, u"normalimage")) {
      image->normalimage = value;
    }
  }
  if (!has_id) return;
  multi_status_images_[image->id] = std::move(image);
}

// Parents are reloaded first, up the whole chain, and their results are ignored. A theme that was
// never loaded from a path keeps its entries and returns false.
bool Theme::Reload() {
  if (parent_ != nullptr) parent_->Reload();
  if (path_.IsEmpty()) return false;
  Clear();
  loaded_ = true;
  // Passes a copy because Load assigns its argument to path_.
  return Load(CUiString(path_));
}

// Entries handed out earlier live on through their shared pointers.
void Theme::Clear() {
  styles_.clear();
  colors_.clear();
  multi_status_images_.clear();
  fonts_.clear();
  images_.clear();
  loaded_ = false;
}

// Keeps the parent chain free of cycles, which the lookups and Reload rely on to end. If A's
// parent is B, then B.SetParent(A) meets B on the way up and leaves B with no parent rather than
// its previous one. Null simply detaches.
void Theme::SetParent(Theme* parent) {
  for (const Theme* theme = parent; theme != nullptr; theme = theme->parent_) {
    if (theme == this) {
      parent_ = nullptr;
      return;
    }
  }
  parent_ = parent;
}

// Takes the map as a member pointer so that one walk serves each kind of entry. The nearest theme
// holding the key wins, which is how a child overrides its parents.
template <typename Entry>
std::shared_ptr<Entry> Theme::Find(Map<Entry> Theme::*map, const CUiString& key) const {
  for (const Theme* theme = this; theme != nullptr; theme = theme->parent_) {
    const auto& entries = theme->*map;
    auto it = entries.find(key);
    if (it != entries.end()) return it->second;
  }
  return nullptr;
}

std::shared_ptr<CStyle> Theme::GetStyle(const CUiString& key) const {
  return Find(&Theme::styles_, key);
}

std::shared_ptr<CThemeColor> Theme::GetColorEntry(const CUiString& key) const {
  return Find(&Theme::colors_, key);
}

uint32_t Theme::GetColor(const CUiString& key) const {
  auto entry = GetColorEntry(key);
  return entry ? entry->GetValue() : 0;
}

std::shared_ptr<CThemeFont> Theme::GetFontEntry(const CUiString& key) const {
  return Find(&Theme::fonts_, key);
}

std::shared_ptr<CThemeFont> Theme::GetDefaultFont() const {
  // A theme without its own default hands the whole question to its parent, so the parent's key is
  // resolved from the parent up and a font of the same id in this theme is not considered.
  if (default_font_key_.IsEmpty()) return parent_ != nullptr ? parent_->GetDefaultFont() : nullptr;
  return GetFontEntry(default_font_key_);
}

std::shared_ptr<ThemeImage> Theme::GetImageEntry(const CUiString& key) const {
  return Find(&Theme::images_, key);
}

std::shared_ptr<CThemeMultiStatusImage> Theme::GetMultiStatusImage(const CUiString& key) const {
  return Find(&Theme::multi_status_images_, key);
}

// The result points into the map of the theme that holds it; the caller does not own it and must
// not keep it beyond that theme.
const CUiString* Theme::GetTagDefault(const CUiString& tag) const {
  for (const Theme* theme = this; theme != nullptr; theme = theme->parent_) {
    auto it = theme->tag_defaults_.find(tag);
    if (it != theme->tag_defaults_.end()) return &it->second;
  }
  return nullptr;
}

void SetExtraTheme(Theme* theme) {
  Slots().engine_default = theme;
  // Together with UseDefaultThemeAsGlobal this makes the order of the two calls irrelevant:
  // whichever comes second makes the link.
  if (Slots().global != nullptr) Slots().global->SetParent(theme);
}

void UseDefaultThemeAsGlobal(Theme* theme) {
  ProcessThemes& slots = Slots();
  slots.global = theme;
  if (theme != nullptr && slots.engine_default != nullptr) theme->SetParent(slots.engine_default);
  SetThemeLookup(&g_process_lookup);
}

Theme* GetGlobalTheme() { return Slots().global; }

// Builds the dark themes on the first call. Keys are then searched in engine_dark, app_dark, the
// global theme and the global theme's parents. app_dark takes the global theme as it stands at
// that moment, so set it beforehand. Load results are not checked: a missing file leaves that
// theme empty, and lookups fall through to the next.
Theme* GetDarkTheme() {
  ProcessThemes& slots = Slots();
  if (!slots.engine_dark) {
    slots.engine_dark = std::make_unique<Theme>();
    slots.engine_dark->Load(CUiString(u"lumo\\theme\\dark\\theme.xml"));
    slots.app_dark = std::make_unique<Theme>(slots.global);
    slots.app_dark->Load(CUiString(u"Theme\\dark\\theme_dark.xml"));
    slots.engine_dark->SetParent(slots.app_dark.get());
  }
  return slots.engine_dark.get();
}

void ReleaseProcessThemes() {
  // Withdrawn first, so that no theme value resolves through themes that are being released.
  SetThemeLookup(nullptr);
  ProcessThemes& slots = Slots();
  slots.engine_default = nullptr;
  slots.global = nullptr;
  // Released before app_dark, which is its parent, so its parent pointer never outlives the theme
  // it names. The global and default themes belong to their callers and are only forgotten.
  slots.engine_dark.reset();
  slots.app_dark.reset();
}

}  // namespace UiLib
