#include "testing/reference_image.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

// Static: the picture tests of the renderer build stb_image into their own programs.
#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#include <stb/stb_image.h>

namespace pavoke::testing {

namespace {

struct Rgba {
  std::unique_ptr<stbi_uc, void (*)(void*)> pixels{nullptr, stbi_image_free};
  int width = 0;
  int height = 0;
};

Rgba Load(const std::filesystem::path& file) {
  Rgba image;
  int channels = 0;
  image.pixels.reset(stbi_load(file.string().c_str(), &image.width, &image.height, &channels, 4));
  return image;
}

bool UpdateRequested() {
  const char* update = std::getenv("PAVOKE_UPDATE_REFERENCES");
  return update != nullptr && std::strcmp(update, "1") == 0;
}

}  // namespace

::testing::AssertionResult MatchesReference(const PixelView& view,
                                            const std::filesystem::path& reference,
                                            const std::filesystem::path& artefact,
                                            ReferenceTolerance tolerance) {
  if (!WritePng(view, artefact)) {
    return ::testing::AssertionFailure() << "cannot write " << artefact;
  }
  if (UpdateRequested()) {
    std::error_code ec;
    std::filesystem::create_directories(reference.parent_path(), ec);
    std::filesystem::copy_file(artefact, reference,
                               std::filesystem::copy_options::overwrite_existing, ec);
    if (ec) return ::testing::AssertionFailure() << "cannot write " << reference;
    return ::testing::AssertionSuccess();
  }
  const Rgba want = Load(reference);
  const Rgba got = Load(artefact);
  if (!want.pixels) {
    return ::testing::AssertionFailure()
           << "no reference " << reference << " (PAVOKE_UPDATE_REFERENCES=1 writes it from "
           << artefact << ")";
  }
  if (!got.pixels || got.width != want.width || got.height != want.height) {
    return ::testing::AssertionFailure()
           << artefact << " is " << got.width << "x" << got.height << ", the reference "
           << reference << " " << want.width << "x" << want.height;
  }
  const size_t count = size_t(want.width) * want.height;
  size_t differ = 0;
  int worst = 0;
  for (size_t i = 0; i < count * 4; i += 4) {
    int largest = 0;
    for (int c = 0; c < 4; ++c)
      largest =
          std::max(largest, std::abs(int(want.pixels.get()[i + c]) - int(got.pixels.get()[i + c])));
    worst = std::max(worst, largest);
    differ += largest > tolerance.channel;
  }
  if (differ * 1000 <= count * size_t(tolerance.per_mille)) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure()
         << differ << " of " << count << " pixels of " << artefact << " differ from " << reference
         << " by more than " << tolerance.channel << " (worst " << worst << ")";
}

}  // namespace pavoke::testing
