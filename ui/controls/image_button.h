// The image button: a button that sets an image of a given size and its text side by side or
// one above the other, centred as a block inside an inset, and paints its state image into
// the image's own rectangle. It keeps the button's states, covers and "click"; on the canvas
// path it paints as a plain button.
#pragma once

#include <cstdint>

#include "ui/controls/button.h"

namespace UiLib {

class CImageButtonUI : public CButtonUI {
 public:
  enum ImagePos : int { kImageLeft = 1, kImageRight = 2, kImageTop = 3, kImageBottom = 4 };

  CImageButtonUI();
  ~CImageButtonUI() override;

  const char16_t* GetClass() const override { return u"CImageButtonUI"; }
  void* GetInterface(const char16_t* name) override;
  // Visible and enabled: "click" with wParam 0.
  bool Activate() override;
  // A push button named by its tooltip, else its text; pressed while pushed.
  void GetAxNodeData(AxNodeData* node) override;
  // The control text; image and text are placed again at the next paint.
  void SetText(const char16_t* text) override;
  // The inset, the text block and the image block; the available size plays no part.
  SIZE EstimateSize(SIZE available) override;
  void SetAttribute(const char16_t* name, const char16_t* value) override;
  void PaintBkColorGdi(HDC dc) override;
  void PaintBkImageGdi(HDC dc) override;
  void PaintStatusImageGdi(HDC dc) override;
  void PaintTextGdi(HDC dc) override;

  // Always an empty rectangle, whatever inset is set.
  virtual RECT GetInset() const;
  // Stores the inset and asks for a relayout.
  virtual void SetInset(const RECT& inset);
  // Stores the state bits and repaints when they change.
  virtual void SetButtonState(uint32_t state);

  // Places the text and the image (once; later calls move them with the control).
  void LayoutText();
  void LayoutImage();
  const RECT& GetImageRect() const { return image_rect_; }
  const RECT& GetTextRect() const { return text_rect_; }
  int GetImagePos() const { return image_pos_; }
  bool IsImageVisible() const { return image_visible_; }
  const RECT& GetStoredInset() const { return inset_; }

 private:
  // The control rectangle less the inset.
  RECT InsetRect() const;
  // The control text on one line in the label's font.
  SIZE MeasureText() const;
  bool Horizontal() const { return image_pos_ == kImageLeft || image_pos_ == kImageRight; }

  RECT image_padding_{0, 0, 0, 0};
  RECT image_rect_{0, 0, 0, 0};
  RECT text_rect_{0, 0, 0, 0};
  RECT image_offsets_{0, 0, 0, 0};  // x, y, width, height
  RECT text_offsets_{0, 0, 0, 0};   // left, top, right, bottom
  int text_width_ = 0;
  int image_height_ = 0;
  int image_width_ = 0;
  bool image_visible_ = true;
  RECT inset_{0, 0, 0, 0};
  int image_pos_ = kImageLeft;
  bool render_bk_image_ = true;
};

}  // namespace UiLib
