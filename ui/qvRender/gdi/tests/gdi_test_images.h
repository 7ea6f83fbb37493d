// In-memory PNG files for the GDI image tests, served through the GDI resource reader, and a
// paint-manager stand-in that keeps an image map.
#pragma once

#include <stb_image_write.h>

#include <cstdint>
#include <map>
#include <memory>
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
    raw.push_back(p >> 24);
    raw.push_back(p >> 16);
    raw.push_back(p >> 8);
    raw.push_back(p);
  }
  std::vector<uint8_t> bytes;
  stbi_write_png_to_func(
      [](void* context, void* data, int size) {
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

inline std::map<std::u16string, TestFile>& TestFiles() {
  static std::map<std::u16string, TestFile> files;
  return files;
}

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
    SetGdiResourceReader(nullptr);
    TestFiles().clear();
  }
  void Add(const char16_t* name, std::vector<uint8_t> bytes, float variantScale = 1.0f) {
    TestFiles()[name] = {std::move(bytes), variantScale};
  }
};

// Fonts are DejaVu Sans (fonts-dejavu-core) unless a test names another face.
class FakePaintHost : public GdiPaintHost {
 public:
  static constexpr const char16_t* kFace = u"DejaVu Sans";

  FakePaintHost() { AddFont(kFace, 14, false, false, false); }
  ~FakePaintHost() {
    for (auto& [name, record] : images_) CGdiRenderer::FreeImage(record);
    for (auto& font : fonts_) DeleteObject(font->font);
  }

  const GdiFontInfo* GetDefaultFontInfo() override { return fonts_.front().get(); }
  const GdiFontInfo* GetFontInfoByRef(const ThemeFontValue& ref) override {
    const int i = ref.GetIndex();
    return i >= 0 && i < static_cast<int>(fonts_.size()) ? fonts_[i].get() : GetDefaultFontInfo();
  }
  const GdiFontInfo* GetFontInfo(HFONT font) override {
    for (auto& f : fonts_) {
      if (f->font == font) return f.get();
    }
    return GetDefaultFontInfo();
  }
  HFONT FindFont(const CUiString& face, int size, bool bold, bool underline, bool italic) override {
    for (auto& f : fonts_) {
      if (f->face == face && f->size == size && f->bold == bold && f->underline == underline &&
          f->italic == italic) {
        return f->font;
      }
    }
    return nullptr;
  }
  HFONT AddFont(const CUiString& face, int size, bool bold, bool underline, bool italic) override {
    HFONT font = CreateFontW(-size, 0, 0, 0, bold ? FW_BOLD : FW_NORMAL, italic, underline, 0,
                             DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                             NONANTIALIASED_QUALITY, DEFAULT_PITCH, face.GetData());
    if (font == nullptr) return nullptr;
    auto info = std::make_unique<GdiFontInfo>();
    info->font = font;
    info->face = face;
    info->size = size;
    info->bold = bold;
    info->underline = underline;
    info->italic = italic;
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, font);
    GetTextMetricsW(dc, &info->tm);
    SelectObject(dc, old);
    DeleteDC(dc);
    fonts_.push_back(std::move(info));
    ++fonts_added;
    return font;
  }
  DWORD GetDefaultLinkFontColor() override { return 0xFF0000FF; }
  DWORD GetDefaultSelectedBkColor() override { return 0xFFBAE4FF; }
  POINT GetMousePos() const override { return mouse; }
  bool IsLayered() const override { return layered; }
  const GdiImageRecord* GetImage(const CUiString& name) override {
    auto it = images_.find(name.GetData());
    return it == images_.end() ? nullptr : it->second;
  }
  const GdiImageRecord* AddImage(const CUiString& name, const CUiString& type, DWORD mask,
                                 DWORD maskReplacement, bool scale, int width,
                                 int height) override {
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
  POINT mouse = {-1, -1};
  std::vector<std::string> added;
  int fonts_added = 0;

 private:
  std::map<std::u16string, GdiImageRecord*> images_;
  std::vector<std::unique_ptr<GdiFontInfo>> fonts_;
};

}  // namespace UiLib::testing
