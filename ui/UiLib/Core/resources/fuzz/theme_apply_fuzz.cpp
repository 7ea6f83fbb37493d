// Any bytes as a theme ("theme.xml") and a control tree ("tree.xml") in one file set
// (testing/virtual_file_set.h). Each element of the tree is a node that takes its attributes
// as a control does: its class style (named after its tag) first, then its "style", then
// the rest in order, where "style" applies that style and "image" that multi-status image to
// the node again. However the styles and images name each other, applying them ends, nests
// no deeper than the theme allows and sets a bounded number of attributes.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "ui/UiLib/Core/base/engine_log.h"
#include "ui/UiLib/Core/base/layout_markup.h"
#include "ui/UiLib/Core/base/theme_value.h"
#include "ui/UiLib/Core/resources/theme.h"
#include "ui/UiLib/Core/testing/virtual_file_set.h"

namespace {

using UiLib::CLayoutMarkupNode;
using UiLib::CUiString;

int g_depth = 0;
size_t g_calls = 0;

class Node : public UiLib::IStyleTarget {
 public:
  Node(const UiLib::Theme* theme, const char16_t* tag) : theme_(theme), tag_(tag) {}

  void SetStyleAttribute(const char16_t* name, const char16_t* value) override {
    // Each nested call comes from one more entry being applied.
    if (++g_depth > UiLib::kMaxThemeApplyNesting + 1) __builtin_trap();
    // A node takes at most 64 attributes from its element besides its class style and its
    // "style", each of which starts one application of at most kMaxThemeAttributeSets sets.
    if (++g_calls > 66u * UiLib::kMaxThemeAttributeSets) __builtin_trap();
    Set(name, value);
    --g_depth;
  }

  void Set(const char16_t* name, const char16_t* value) {
    const std::u16string_view n = name;
    if (n == u"style") {
      if (const char16_t* key = UiLib::GetStyleReferenceKey(value)) ApplyStyle(CUiString(key));
    } else if (n == u"image") {
      if (const char16_t* key = UiLib::GetImageReferenceKey(value)) {
        if (auto image = theme_->GetMultiStatusImage(CUiString(key))) image->ApplyTo(this);
      }
    } else {
      units += n.size() + std::u16string_view(value).size();
    }
  }

  // A control's style: its class style, then the style it was given.
  void ApplyStyle(const CUiString& key) {
    if (auto style = theme_->GetStyle(tag_)) style->ApplyTo(this);
    if (auto style = theme_->GetStyle(key)) style->ApplyTo(this);
  }

  size_t units = 0;

 private:
  const UiLib::Theme* theme_;
  CUiString tag_;
};

size_t Walk(const UiLib::Theme* theme, CLayoutMarkupNode level) {
  size_t units = 0;
  for (CLayoutMarkupNode element = level.GetChild(); element.IsValid();
       element = element.GetSibling()) {
    Node node(theme, element.GetName());
    g_calls = 0;
    if (auto style = theme->GetStyle(CUiString(element.GetName()))) style->ApplyTo(&node);
    for (int i = 0; i < element.GetAttributeCount(); ++i) {
      if (std::u16string_view(element.GetAttributeName(i)) == u"style") {
        node.Set(u"style", element.GetAttributeValue(i));
      }
    }
    for (int i = 0; i < element.GetAttributeCount(); ++i) {
      if (std::u16string_view(element.GetAttributeName(i)) != u"style") {
        node.Set(element.GetAttributeName(i), element.GetAttributeValue(i));
      }
    }
    units += node.units + Walk(theme, element);
  }
  return units;
}

void DropLine(int, const char*, int, const char*, const char*, const char*) {}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  UiLib::EngineLogSink::Get()->SetCallback(&DropLine);
  UiLib::testing::VirtualFileSet files(std::string_view(reinterpret_cast<const char*>(data), size),
                                       u"theme.xml");
  UiLib::SetThemeFileReader(
      [&files](const CUiString& name, std::string* out) { return files.Read(name, out); });
  UiLib::Theme theme;
  theme.Load(CUiString(u"theme.xml"));
  std::string tree_bytes;
  UiLib::CLayoutMarkup tree;
  size_t units = 0;
  if (files.Read(CUiString(u"tree.xml"), &tree_bytes) &&
      tree.LoadFromMem(tree_bytes.data(), tree_bytes.size()) && tree.GetRoot().IsValid()) {
    units = Walk(&theme, tree.GetRoot());
  }
  if (g_depth != 0) __builtin_trap();
  UiLib::SetThemeFileReader(nullptr);
  return units == SIZE_MAX ? 1 : 0;
}
