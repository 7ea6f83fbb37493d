// A GDI stand-in for the fill tests of the progress family: it records each image draw with
// its modifier and each colour fill with its rectangle.
#pragma once

#include <cstdio>
#include <string>

#include "ui/controls/testing/control_test_support.h"

namespace UiLib::testing {

// "image:<description>|<modifier>" and "color:AARRGGBB@l,t,r,b"; an image whose
// description contains "missing" fails to draw.
class ModifierGdi : public RecordingGdi {
 public:
  void DrawColor(HDC, const RECT& r, uint32_t argb) override {
    char text[80];
    snprintf(text, sizeof text, "color:%08X@%ld,%ld,%ld,%ld", argb, long(r.left), long(r.top),
             long(r.right), long(r.bottom));
    calls.push_back(text);
  }
  bool DrawImageString(HDC, CPaintManagerUI*, const RECT&, const RECT&,
                       const ThemeImageValue& image, const char16_t* modifier) override {
    const CUiString text = image.GetImage();
    calls.push_back("image:" + text.ToUtf8() + "|" +
                    (modifier != nullptr ? CUiString(modifier).ToUtf8() : std::string()));
    return text.Find(u"missing") < 0;
  }
};

}  // namespace UiLib::testing
