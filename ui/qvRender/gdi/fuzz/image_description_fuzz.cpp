// Any bytes as UTF-16 image descriptions (the first byte picks the screen DPI): the pair
// grammar, the canvas parser and the drawing parser with a modifier.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "ui/UiLib/Core/base/dpi.h"
#include "ui/qvRender/gdi/image_description.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  UiLib::CDPI::GetInstance()->InitWithScreenDpi(72 + data[0], 72 + data[0] / 2);
  std::vector<char16_t> text;
  for (size_t i = 1; i + 1 < size; i += 2) {
    text.push_back(static_cast<char16_t>(data[i] | (data[i + 1] << 8)));
  }
  text.push_back(u'\0');
  // The second half doubles as the modifier.
  const char16_t* description = text.data();
  const char16_t* modifier = text.data() + text.size() / 2;

  int64_t sum = 0;
  UiLib::ImageDescription d;
  UiLib::ParseImageDescription(description, &d);
  sum += d.file.GetLength() + d.dest.right + d.source.bottom + d.corner.left + d.scaleWidth;
  if (d.corner.left < 0 || d.corner.left > UiLib::kDescriptionMaxValue) __builtin_trap();

  UiLib::ImageDescriptionReader reader({0, 0, 640, 480}, description);
  const auto draw = [&](const UiLib::ImageDescription& s) {
    sum += s.file.GetLength() + s.resType.GetLength() + s.fade;
    if (s.scaleWidth < 0 || s.scaleHeight > UiLib::kDescriptionMaxValue) __builtin_trap();
  };
  reader.Read(description, draw);
  reader.Read(modifier, draw);
  draw(reader.State());
  return sum == INT64_MIN ? 1 : 0;
}
