// Any bytes as a layout file, read the way the layout builder reads a document: the root's
// resource elements and window attributes decoded, every element's resource readers run, and
// every Include followed through the build stack with each name served the same bytes (at
// most 64 reads per input). The controls themselves exist only in the Windows build, where
// the builder's tests replay these seeds and their mutations through the whole builder.
#include <cstddef>
#include <cstdint>
#include <string>

#include "ui/UiLib/Core/base/dpi.h"
#include "ui/UiLib/Core/base/engine_log.h"
#include "ui/UiLib/Core/layout/layout_builder_document.h"
#include "ui/UiLib/Core/base/layout_markup.h"

namespace {

using UiLib::CLayoutMarkupNode;
using UiLib::CUiString;
using UiLib::LayoutBuildStack;

struct Walk {
  int reads = 0;
  size_t units = 0;
};

void Build(Walk* walk, const CUiString& name);

void Elements(Walk* walk, CLayoutMarkupNode level) {
  for (CLayoutMarkupNode node = level.GetChild(); node.IsValid(); node = node.GetSibling()) {
    if (LayoutBuildStack::Get().HasFailed()) return;
    UiLib::LayoutImageResource image;
    UiLib::LayoutFontResource font;
    UiLib::LayoutDefaultResource list;
    walk->units += UiLib::ReadImageResource(node, &image) ? image.name.GetLength() + image.mask : 0;
    walk->units += UiLib::ReadFontResource(node, &font)
                       ? font.face.GetLength() + static_cast<uint32_t>(font.size)
                       : 0;
    walk->units += UiLib::ReadDefaultResource(node, &list) ? list.value.GetLength() : 0;
    if (std::u16string_view(node.GetName()) != u"Include") {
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
    for (int i = 0; source != nullptr && i < count && !LayoutBuildStack::Get().HasFailed(); ++i) {
      Build(walk, CUiString(source));
    }
  }
}

void Build(Walk* walk, const CUiString& name) {
  LayoutBuildStack& stack = LayoutBuildStack::Get();
  if (!stack.Enter(name)) return;
  if (stack.GetDepth() > LayoutBuildStack::kMaxDepth) __builtin_trap();
  std::string bytes;
  UiLib::CLayoutMarkup markup;
  if (++walk->reads <= 64 && UiLib::ReadLayoutFile(name, &bytes) &&
      markup.LoadFromMem(bytes.data(), bytes.size()) && markup.GetRoot().IsValid()) {
    CLayoutMarkupNode root = markup.GetRoot();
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
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  UiLib::SetLayoutFileReader([&bytes](const CUiString&, std::string* out) {
    *out = bytes;
    return true;
  });
  Walk walk;
  Build(&walk, CUiString(u"layout.xml"));
  // Every build has left and the failure mark is gone with the outermost one.
  if (LayoutBuildStack::Get().GetDepth() != 0 || LayoutBuildStack::Get().HasFailed()) {
    __builtin_trap();
  }
  UiLib::SetLayoutFileReader(nullptr);
  return walk.units == SIZE_MAX ? 1 : 0;
}
