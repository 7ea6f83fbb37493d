// Drawing helpers that draw nothing, for tests that override only the calls they watch.
#pragma once

#include <memory>

#include "ui/UiLib/Core/control/control_gdi_helpers.h"

namespace UiLib {

// Implements each drawing call as a no-op, so a test can derive from it and override just the
// calls it wants to observe. Calls with a result return a fixed neutral answer.
class NullGdiHelpers : public ControlGdiHelpers {
 public:
  void ParseImageString(const char16_t*, ImageDescription*) override {}
  void DrawColor(HDC, const RECT&, uint32_t) override {}
  void DrawGradient(HDC, const RECT&, uint32_t, uint32_t, int) override {}
  void DrawLine(HDC, const RECT&, int, uint32_t, int) override {}
  void DrawRect(HDC, const RECT&, int, uint32_t) override {}
  void DrawRoundRect(HDC, const RECT&, int, int, int, uint32_t) override {}
  // Reports that no image was drawn, whatever the arguments.
  bool DrawImageString(HDC, CPaintManagerUI*, const RECT&, const RECT&, const ThemeImageValue&,
                       const char16_t*) override {
    return false;
  }
  // The colour comes back unchanged, so tests see the very value the control passed in.
  uint32_t AdjustColor(uint32_t argb, short, short, short) override { return argb; }
  // No clip object is made; callers receive an empty pointer and the DC keeps its clipping.
  std::unique_ptr<ScopedGdiClip> GenerateClip(HDC, const RECT&) override { return nullptr; }
  std::unique_ptr<ScopedGdiClip> GenerateRoundClip(HDC, const RECT&, const RECT&, int,
                                                   int) override {
    return nullptr;
  }
};

}  // namespace UiLib
