// Any bytes as a layout document; a document that loads is walked through every query.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "ui/UiLib/Core/base/layout_markup.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  UiLib::CLayoutMarkup markup;
  if (!markup.LoadFromMem(reinterpret_cast<const char*>(data), size)) return 0;
  // An explicit stack replaces recursion; the order of visits does not matter, only that each node
  // is reached.
  std::vector<UiLib::CLayoutMarkupNode> pending;
  for (auto n = markup.GetRoot(); n.IsValid(); n = n.GetSibling()) pending.push_back(n);
  char16_t value[UiLib::CLayoutMarkupNode::kValueUnits] = {};
  size_t units = 0;
  while (!pending.empty()) {
    UiLib::CLayoutMarkupNode node = pending.back();
    pending.pop_back();
    // Reading up to the zero unit shows whether each text ends inside the parser's buffer.
    for (const char16_t* p = node.GetName(); *p != u'\0'; ++p) ++units;
    for (const char16_t* p = node.GetValue(); *p != u'\0'; ++p) ++units;
    const int count = node.GetAttributeCount();
    // Starts at -1 and ends at count to cover both out-of-range sides, which must give empty text.
    for (int i = -1; i <= count; ++i) {
      const char16_t* name = node.GetAttributeName(i);
      for (const char16_t* p = node.GetAttributeValue(i); *p != u'\0'; ++p) ++units;
      if (node.GetAttributeValue(name, value)) units += value[0];
    }
    for (auto c = node.GetChild(); c.IsValid(); c = c.GetSibling()) pending.push_back(c);
  }
  // The result depends on the sum, so the reads above cannot be optimized away.
  return units == SIZE_MAX ? 1 : 0;
}
