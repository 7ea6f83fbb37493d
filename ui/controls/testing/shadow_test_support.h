// What the image and shadow tests share: PNG files made in memory, the engine package the
// build makes, and a zeroed 32-bit surface whose pixels are read back.
#pragma once

#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "testing/pixel_probe.h"
#include "testing/test_support.h"
#include "testing/wait.h"
#include "ui/qvRender/gdi/offscreen_dc.h"
#include "ui/UiLib/Core/resources/lumo_engine.h"
#include "ui/UiLib/Core/paint/paint_manager.h"
#include "ui/UiLib/Core/resources/res_loader.h"
#include "ui/controls/ui_engine.h"

namespace UiLib::testing {

struct Rgba {
  uint8_t r, g, b, a;
};

// An 8-bit RGBA PNG (colour type 6), or RGB (type 2) when `alpha` is false.
inline std::vector<uint8_t> MakePng(int width, int height, const std::vector<Rgba>& pixels,
                                    bool alpha = true, const std::vector<Rgba>* palette = nullptr,
                                    const std::vector<uint8_t>* indexes = nullptr) {
  auto put32 = [](std::vector<uint8_t>* out, uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) out->push_back(static_cast<uint8_t>(v >> shift));
  };
  std::vector<uint8_t> out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  auto chunk = [&](const char* kind, const std::vector<uint8_t>& data) {
    put32(&out, static_cast<uint32_t>(data.size()));
    std::vector<uint8_t> body(kind, kind + 4);
    body.insert(body.end(), data.begin(), data.end());
    out.insert(out.end(), body.begin(), body.end());
    put32(&out, static_cast<uint32_t>(crc32(0, body.data(), static_cast<uInt>(body.size()))));
  };
  std::vector<uint8_t> header;
  put32(&header, width);
  put32(&header, height);
  const uint8_t colour_type = palette != nullptr ? 3 : alpha ? 6 : 2;
  header.insert(header.end(), {8, colour_type, 0, 0, 0});
  chunk("IHDR", header);
  if (palette != nullptr) {
    std::vector<uint8_t> entries;
    for (const Rgba& c : *palette) entries.insert(entries.end(), {c.r, c.g, c.b});
    chunk("PLTE", entries);
  }
  std::vector<uint8_t> raw;
  for (int y = 0; y < height; ++y) {
    raw.push_back(0);
    for (int x = 0; x < width; ++x) {
      if (indexes != nullptr) {
        raw.push_back((*indexes)[y * width + x]);
        continue;
      }
      const Rgba& p = pixels[y * width + x];
      raw.insert(raw.end(), {p.r, p.g, p.b});
      if (alpha) raw.push_back(p.a);
    }
  }
  uLongf size = compressBound(static_cast<uLong>(raw.size()));
  std::vector<uint8_t> packed(size);
  compress(packed.data(), &size, raw.data(), static_cast<uLong>(raw.size()));
  packed.resize(size);
  chunk("IDAT", packed);
  chunk("IEND", {});
  return out;
}

// An 8-bit palette PNG (colour type 3): `indexes` into `palette`, whose alpha is ignored.
inline std::vector<uint8_t> MakePalettePng(int width, int height, const std::vector<Rgba>& palette,
                                           const std::vector<uint8_t>& indexes) {
  return MakePng(width, height, {}, false, &palette, &indexes);
}

// A stream over a copy of the bytes.
inline IStream* StreamOver(const std::vector<uint8_t>& bytes) {
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, bytes.size());
  memcpy(GlobalLock(block), bytes.data(), bytes.size());
  GlobalUnlock(block);
  IStream* stream = nullptr;
  CreateStreamOnHGlobal(block, TRUE, &stream);
  return stream;
}

// The engine as the program starts it, with the package the build made from resources/lumo
// as its engine package (the test program has no LumoResource beside it).
class ShippedEngine {
 public:
  ShippedEngine()
      : bytes_(pavoke::testing::ReadFile(PAVOKE_RESOURCES_BUILD_DIR "/lumo.zkmt")),
        loader_(bytes_.data(), bytes_.size()) {
    LumoEngine* engine = StartUiEngine(GetModuleHandleW(nullptr), nullptr);
    SetEngineResLoader(&loader_);
    // Init read the engine theme before the package was the engine's loader.
    engine->GetDefaultTheme()->Load(u"lumo\\theme\\default\\theme.xml");
  }
  ~ShippedEngine() {
    SetEngineResLoader(nullptr);
    StopUiEngine();
  }
  bool HasPackage() const { return loader_.HasPackage(); }

 private:
  std::string bytes_;
  ResLoaderTKZ loader_;
};

// A zeroed (transparent black) 32-bit top-down surface.
class ClearSurface {
 public:
  ClearSurface(int width, int height) : width_(width) {
    void* bits = nullptr;
    bitmap_ = CreateTopDownDIB32(width, height, &bits);
    pixels_ = static_cast<uint32_t*>(bits);
    memset(pixels_, 0, static_cast<size_t>(width) * height * 4);
    dc_ = CreateCompatibleDC(nullptr);
    previous_ = SelectObject(dc_, bitmap_);
  }
  ~ClearSurface() {
    SelectObject(dc_, previous_);
    DeleteDC(dc_);
    DeleteObject(bitmap_);
  }
  ClearSurface(const ClearSurface&) = delete;
  ClearSurface& operator=(const ClearSurface&) = delete;
  HDC dc() const { return dc_; }
  // BGRA as 0xAARRGGBB.
  uint32_t At(int x, int y) const {
    GdiFlush();
    return pixels_[y * width_ + x];
  }

 private:
  int width_;
  HBITMAP bitmap_;
  uint32_t* pixels_;
  HDC dc_;
  HGDIOBJ previous_;
};

// One pixel of the screen as 0xAARRGGBB. Under Wine a layered window reads back with the
// alpha it was given.
inline uint32_t ScreenPixel(int x, int y) {
  ClearSurface pixel(1, 1);
  HDC screen = GetDC(nullptr);
  BitBlt(pixel.dc(), 0, 0, 1, 1, screen, x, y, SRCCOPY);
  ReleaseDC(nullptr, screen);
  return pixel.At(0, 0);
}

// `premultiplied` over the opaque `behind`, as a compositing desktop shows a layered pixel.
inline uint32_t Composited(uint32_t premultiplied, uint32_t behind) {
  const uint32_t a = premultiplied >> 24;
  uint32_t out = 0xFF000000u;
  for (int shift = 0; shift <= 16; shift += 8) {
    const uint32_t over =
        (premultiplied >> shift & 0xFF) + ((behind >> shift & 0xFF) * (255 - a) + 127) / 255;
    out |= std::min<uint32_t>(over, 255) << shift;
  }
  return out;
}

// True once the screen pixel is within 2 of `want` in each colour channel: the compositor
// shows what a layered window drew a little after it drew it. Waits without pumping messages,
// at most the scaled deadline; the failure says what it waited for.
inline ::testing::AssertionResult ScreenShowsSoon(int x, int y, uint32_t want, uint32_t* last) {
  return pavoke::testing::WaitFor("the layered window's pixel on the screen",
                                  std::chrono::seconds(2), [&] {
                                    *last = ScreenPixel(x, y) | 0xFF000000u;
                                    return pavoke::testing::ColorsNear(*last, want, 2);
                                  });
}

inline RECT WindowRect(HWND hwnd) {
  RECT r{};
  GetWindowRect(hwnd, &r);
  return r;
}

}  // namespace UiLib::testing
