// Any bytes as a theme file. Every name the file includes is served the same bytes, up to a
// bound on reads per input, so include cycles and depth are exercised without blowing up.
#include <cstddef>
#include <cstdint>
#include <string>

#include "ui/UiLib/Core/resources/theme.h"

namespace {

class CountingTarget : public UiLib::IStyleTarget {
 public:
  void SetStyleAttribute(const char16_t* name, const char16_t* value) override {
    for (; *name != u'\0'; ++name) ++units;
    for (; *value != u'\0'; ++value) ++units;
  }
  size_t units = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  int reads = 0;
  UiLib::SetThemeFileReader([&](const UiLib::CUiString&, std::string* out) {
    if (++reads > 64) return false;
    *out = bytes;
    return true;
  });
  UiLib::Theme parent;
  UiLib::Theme theme(&parent);
  theme.Load(UiLib::CUiString(u"theme.xml"));
  CountingTarget target;
  for (const char16_t* key : {u"a", u"b", u"s", u"x"}) {
    const UiLib::CUiString k(key);
    target.units += theme.GetColor(k) & 1;
    if (auto style = theme.GetStyle(k)) style->ApplyTo(&target);
    if (auto image = theme.GetMultiStatusImage(k)) image->ApplyTo(&target);
    if (auto font = theme.GetFontEntry(k)) target.units += font->face_name.GetLength();
    if (auto entry = theme.GetImageEntry(k)) target.units += entry->GetDescription().GetLength();
    if (theme.GetTagDefault(k) != nullptr) ++target.units;
  }
  if (theme.GetDefaultFont()) ++target.units;
  UiLib::SetThemeFileReader(nullptr);
  return target.units == SIZE_MAX ? 1 : 0;
}
