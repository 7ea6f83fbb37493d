// Any bytes as a set of layout files (testing/virtual_file_set.h: the first is "layout.xml"),
// read the way the layout builder reads its documents: the root's resource elements and
// window attributes decoded, every element's resource readers run, one level of the build's
// budget per element level and one control per element, and every Include followed through
// the build stack into the files of the set. Nothing bounds the walk but the build's own
// budget. The controls themselves exist only in the Windows build, where the builder's tests
// replay these seeds and their mutations through the whole builder.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "ui/UiLib/Core/base/dpi.h"
#include "ui/UiLib/Core/base/engine_log.h"
#include "ui/UiLib/Core/base/layout_markup.h"
#include "ui/UiLib/Core/layout/layout_builder_document.h"
#include "ui/UiLib/Core/testing/virtual_file_set.h"

namespace {

using UiLib::CLayoutMarkupNode;
using UiLib::CUiString;
using UiLib::LayoutBuildStack;

struct Walk {
  size_t units = 0;
  int controls = 0;
};

void Build(Walk* walk, const CUiString& name);

bool IsResourceTag(std::u16string_view tag) {
  for (std::u16string_view skipped :
       {u"Image", u"Font", u"Default", u"Color", u"Style", u"IncludeTheme"}) {
    if (skipped == tag) return true;
  }
  return false;
}

void Elements(Walk* walk, CLayoutMarkupNode level) {
  LayoutBuildStack& stack = LayoutBuildStack::Get();
  const bool entered = stack.EnterLevel();
  if (stack.GetLevels() > LayoutBuildStack::kMaxLevels && entered) __builtin_trap();
  for (CLayoutMarkupNode node = level.GetChild(); entered && node.IsValid() && !stack.HasFailed();
       node = node.GetSibling()) {
    UiLib::LayoutImageResource image;
    UiLib::LayoutFontResource font;
    UiLib::LayoutDefaultResource list;
    walk->units += UiLib::ReadImageResource(node, &image) ? image.name.GetLength() + image.mask : 0;
    walk->units += UiLib::ReadFontResource(node, &font)
                       ? font.face.GetLength() + static_cast<uint32_t>(font.size)
                       : 0;
    walk->units += UiLib::ReadDefaultResource(node, &list) ? list.value.GetLength() : 0;
    const std::u16string_view tag = node.GetName();
    if (IsResourceTag(tag)) continue;
    if (tag != u"Include") {
      if (!stack.CountControl()) break;
      if (++walk->controls > LayoutBuildStack::kMaxControls) __builtin_trap();
      Elements(walk, node);
      continue;
    }
    const char16_t* source = nullptr;
    int count = 1;
    for (int i = 0; i < node.GetAttributeCount(); ++i) {
      const std::u16string_view name = node.GetAttributeName(i);
      if (name == u"source") source = node.GetAttributeValue(i);
      if (name == u"count") count = UiLib::ParseIncludeCount(node.GetAttributeValue(i));
    }
    if (count < 0 || count > UiLib::kMaxIncludeCount) __builtin_trap();
    for (int i = 0; source != nullptr && i < count && !stack.HasFailed(); ++i) {
      Build(walk, CUiString(source));
    }
  }
  stack.LeaveLevel();
}

void Build(Walk* walk, const CUiString& name) {
  LayoutBuildStack& stack = LayoutBuildStack::Get();
  if (!stack.Enter(name)) return;
  if (stack.GetDepth() > LayoutBuildStack::kMaxDepth) __builtin_trap();
  UiLib::CLayoutMarkup markup;
  const std::shared_ptr<const std::string> bytes = stack.Read(name);
  if (bytes && markup.LoadFromMem(bytes->data(), bytes->size()) && markup.GetRoot().IsValid()) {
    CLayoutMarkupNode root = markup.GetRoot();
    // The root's resource elements are registered, each in the build's budget.
    for (CLayoutMarkupNode node = root.GetChild(); node.IsValid(); node = node.GetSibling()) {
      const std::u16string_view tag = node.GetName();
      if ((tag == u"Image" || tag == u"Font" || tag == u"Default") && !stack.CountResource()) {
        break;
      }
    }
    for (int i = 0; i < root.GetAttributeCount(); ++i) {
      UiLib::WindowAttributeValue a;
      if (!UiLib::DecodeWindowAttribute(root.GetAttributeName(i), root.GetAttributeValue(i), &a)) {
        continue;
      }
      if (a.kind == UiLib::WindowAttribute::kAlpha && (a.numbers[0] < 0 || a.numbers[0] > 255)) {
        __builtin_trap();
      }
      walk->units += static_cast<uint32_t>(a.numbers[0]) + static_cast<uint32_t>(a.numbers[3]);
      walk->units += a.color.GetKey().GetLength();
    }
    Elements(walk, root);
  }
  stack.Leave();
}

void DropLine(int, const char*, int, const char*, const char*, const char*) {}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  UiLib::CDPI::GetInstance()->InitWithScreenDpi(96, 96);
  UiLib::EngineLogSink::Get()->SetCallback(&DropLine);
  UiLib::testing::VirtualFileSet files(std::string_view(reinterpret_cast<const char*>(data), size),
                                       u"layout.xml");
  UiLib::SetLayoutFileReader(
      [&files](const CUiString& name, std::string* out) { return files.Read(name, out); });
  Walk walk;
  Build(&walk, CUiString(u"layout.xml"));
  if (files.reads() > LayoutBuildStack::kMaxFiles) __builtin_trap();
  // Every build has left and the failure mark is gone with the outermost one.
  if (LayoutBuildStack::Get().GetDepth() != 0 || LayoutBuildStack::Get().GetLevels() != 0 ||
      LayoutBuildStack::Get().HasFailed()) {
    __builtin_trap();
  }
  UiLib::SetLayoutFileReader(nullptr);
  return walk.units == SIZE_MAX ? 1 : 0;
}
