// One line of text on a canvas kept between paints: its paragraph is built again only when
// the text, the colour or the font changes, and laid out again only when the width does.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/win32.h"
#include "ui/qvRender/canvas.h"
#include "ui/qvRender/font.h"
#include "ui/qvRender/paragraph.h"

namespace UiLib {

class CanvasTextLine {
 public:
  // As CGdiRenderer::DrawCanvasText, which draws through a line of its own.
  void Draw(qvr::Canvas* canvas, const RECT& rect, const char16_t* text, uint32_t argb,
            const qvr::Font::Ptr& font, int flags);
  // How many times the paragraph was built and laid out.
  int builds() const { return builds_; }
  int layouts() const { return layouts_; }

 private:
  std::u16string text_;
  uint32_t argb_ = 0;
  qvr::Font::Ptr font_;
  float width_ = -1;
  qvr::TextParagraph::Ptr paragraph_;
  int builds_ = 0;
  int layouts_ = 0;
};

}  // namespace UiLib
