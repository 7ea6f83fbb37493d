// Any bytes as a set of theme files (testing/virtual_file_set.h: the first is "theme.xml"),
// so include cycles, depth and fan-out are exercised with the files the input names; nothing
// bounds the reads but the theme's own budget.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "ui/UiLib/Core/base/engine_log.h"
#include "ui/UiLib/Core/resources/theme.h"
#include "ui/UiLib/Core/testing/virtual_file_set.h"

namespace {

class CountingTarget : public UiLib::IStyleTarget {
 public:
  void SetStyleAttribute(const char16_t* name, const char16_t* value) override {
    for (; *name != u'\0'; ++name) ++units;
    for (; *value != u'\0'; ++value) ++units;
  }
  size_t units = 0;
};

void DropLine(int, const char*, int, const char*, const char*, const char*) {}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  UiLib::EngineLogSink::Get()->SetCallback(&DropLine);
  UiLib::testing::VirtualFileSet files(std::string_view(reinterpret_cast<const char*>(data), size),
                                       u"theme.xml");
  UiLib::SetThemeFileReader(
      [&files](const UiLib::CUiString& name, std::string* out) { return files.Read(name, out); });
  UiLib::Theme parent;
  UiLib::Theme theme(&parent);
  theme.Load(UiLib::CUiString(u"theme.xml"));
  if (files.reads() > UiLib::Theme::kMaxFilesPerLoad) __builtin_trap();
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
