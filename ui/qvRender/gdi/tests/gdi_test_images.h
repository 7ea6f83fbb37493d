// In-memory PNG files for the GDI image tests, served through the GDI resource reader, and a
// paint-manager stand-in that keeps an image map.
#pragma once

#include <stb_image_write.h>

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "ui/qvRender/gdi/gdi_renderer.h"
#include "ui/qvRender/gdi/gdi_resource_reader.h"

namespace UiLib::testing {

// Straight RGBA pixels (0xRRGGBBAA each), top row first, as a PNG.
inline std::vector<uint8_t> Png(int w, int h, const std::vector<uint32_t>& rgba) {
  std::vector<uint8_t> raw;
  for (uint32_t p : rgba) {
    // push_back keeps the low byte of each shifted value, so 0xFF000080 becomes the bytes FF 00 00
    // 80, the R, G, B, A order the PNG writer takes.
    raw.push_back(p >> 24);
    raw.push_back(p >> 16);
    raw.push_back(p >> 8);
    raw.push_back(p);
  }
  std::vector<uint8_t> bytes;
  stbi_write_png_to_func(
      [](void* context, void* data, int size) {
        // Appends, so the result is the same whether the writer hands the file over whole or in
        // pieces.
        auto* out = static_cast<std::vector<uint8_t>*>(context);
        out->insert(out->end(), static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + size);
      },
      &bytes, w, h, 4, raw.data(), w * 4);
  return bytes;
}

struct TestFile {
  std::vector<uint8_t> bytes;
  float variantScale = 1.0f;
};

// The reader callback has no context argument, so it finds its files in this one shared map.
inline std::map<std::u16string, TestFile>& TestFiles() {
  static std::map<std::u16string, TestFile> files;
  return files;
}

// Matches the exact name and ignores the unnamed float. An unknown name returns false and leaves
// both outputs untouched.
inline bool ReadTestFile(const CUiString& name, float, std::vector<uint8_t>* bytes,
                         float* variantScale) {
  auto it = TestFiles().find(name.GetData());
  if (it == TestFiles().end()) return false;
  *bytes = it->second.bytes;
  *variantScale = it->second.variantScale;
  return true;
}

// Serves the files of TestFiles() while it lives.
struct TestFileReader {
  TestFileReader() { SetGdiResourceReader(ReadTestFile); }
  ~TestFileReader() {
    // The reader is unset before its files go, and the cleared map keeps one test's files out of
    // the next.
    SetGdiResourceReader(nullptr);
    TestFiles().clear();
  }
  void Add(const char16_t* name, std::vector<uint8_t> bytes, float variantScale = 1.0f) {
    // Adding a name again replaces its earlier file.
    TestFiles()[name] = {std::move(bytes), variantScale};
  }
};

class FakePaintHost : public GdiPaintHost {
 public:
  ~FakePaintHost() {
    // The host owns the records LoadImage returned, so pointers given out by GetImage and AddImage
    // end with it.
    for (auto& [name, record] : images_) CGdiRenderer::FreeImage(record);
  }
  bool IsLayered() const override { return layered; }
  const GdiImageRecord* GetImage(const CUiString& name) override {
    auto it = images_.find(name.GetData());
    return it == images_.end() ? nullptr : it->second;
  }
  const GdiImageRecord* AddImage(const CUiString& name, const CUiString& type, DWORD mask,
                                 DWORD maskReplacement, bool scale, int width,
                                 int height) override {
    // Noted before loading, so a failed load is listed too, as name, slash and type.
    added.push_back(name.ToUtf8() + "/" + type.ToUtf8());
    GdiImageRecord* record =
        CGdiRenderer::LoadImage(name, scale, width, height, mask, maskReplacement, 0, true);
    if (record == nullptr) return nullptr;
    record->resType = type;
    record->mask = mask;
    images_[name.GetData()] = record;
    return record;
  }

  bool layered = false;
  std::vector<std::string> added;

 private:
  std::map<std::u16string, GdiImageRecord*> images_;
};

}  // namespace UiLib::testing
