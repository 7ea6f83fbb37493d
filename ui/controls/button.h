// The push button: a label that tracks hover, press, focus and disabled states, paints a state
// image, a fore image, a cover image and a text colour for each, shows its own cursor and
// sends "click" when the mouse or the keyboard activates it. It paints on both paths.
#pragma once

#include <cstdint>

#include "ui/controls/label/label.h"
#include "ui/controls/state_color.h"
#include "ui/qvRender/gdi/canvas_text_line.h"

namespace UiLib {

class CButtonUI : public CLabelUI {
 public:
  // Button state bits, shared by the button family.
  enum : uint32_t {
    kStateFocused = 0x01,
    kStateSelected = 0x02,
    kStateDisabled = 0x04,
    kStateHot = 0x08,
    kStatePushed = 0x10,
    kStateCaptured = 0x40,
  };

  CButtonUI();
  ~CButtonUI() override;

  // True for this class itself only.
  bool SupportsCanvasDraw() const override;
  const char16_t* GetClass() const override { return u"ButtonUI"; }
  void* GetInterface(const char16_t* name) override;
  // 1 with the keyboard enabled, plus 2 (set-cursor events) while enabled.
  uint32_t GetControlFlags() const override;
  // Sends "click" (wParam 1 enabled, 0 disabled with "click_force_notify").
  bool Activate() override;
  // A push button named by its accessibility name, text or tooltip; pressed while pushed.
  void GetAxNodeData(AxNodeData* node) override;
  // This class itself with neither text nor image nor a look of its own: a hot spot.
  bool IsBlank() const override;
  // Disabling clears the whole state; assistive technology hears of it either way.
  void SetEnabled(bool enabled) override;
  SIZE EstimateSize(SIZE available) override;
  SIZE EstimateItemSize(SIZE available) override;
  void DoEvent(UiEvent& event) override;
  void SetAttribute(const char16_t* name, const char16_t* value) override;

  void PaintStatusImage(qvr::Canvas* canvas) override;
  void PaintForeImage(qvr::Canvas* canvas) override;
  void PaintText(qvr::Canvas* canvas) override;
  void PaintStatusImageGdi(HDC dc) override;
  void PaintForeImageGdi(HDC dc) override;
  void PaintTextGdi(HDC dc) override;

  uint32_t GetButtonState() const { return state_; }
  bool IsClickForceNotify() const { return click_force_notify_; }
  // The system cursor id shown over the button.
  int GetCursorId() const { return cursor_; }
  const CUiString& GetHotText() const { return hot_text_; }

  void SetNormalImage(const char16_t* image);
  void SetHotImage(const char16_t* image);
  void SetPushedImage(const char16_t* image);
  void SetFocusedImage(const char16_t* image);
  void SetDisabledImage(const char16_t* image);
  void SetKeyboardFocusedImage(const char16_t* image);
  void SetForeImage(const char16_t* image);
  void SetHotForeImage(const char16_t* image);
  // No repaint.
  void SetPushedForeImage(const char16_t* image) { pushed_fore_image_ = image; }
  void SetKeyboardFocusedBkColor(const ThemeColorValue& color);

 protected:
  // Where a state image step goes next.
  enum class Next { kNormal, kFore, kStop };

  // The focused and disabled bits follow the control before each paint step.
  void RefreshState();
  // Draws an image description on the current path; a description that fails is emptied.
  bool DrawStateImage(CUiString* image);
  void FillState(const ThemeColorValue& color);
  void FillState(uint32_t color);
  // The skin's normal, hover and pressed fills, from which a state without one of its own
  // takes a derived fill.
  StateColors StateFills() const;
  // The button's state-image order on whichever path is painting.
  void PaintButtonStatusImage();
  // The button's text colour for the current state.
  uint32_t StateTextColor() const;

  uint32_t state_ = 0;
  bool click_force_notify_ = false;
  ThemeColorValue hot_bk_color_;
  ThemeColorValue pushed_bk_color_;
  ThemeColorValue hot_text_color_;
  ThemeColorValue pushed_text_color_;
  ThemeColorValue focused_text_color_;
  ThemeColorValue keyboard_focused_bk_color_;
  int cursor_ = 32649;  // IDC_HAND
  CUiString normal_image_;
  CUiString hot_image_;
  CUiString hot_fore_image_;
  CUiString pushed_image_;
  CUiString pushed_fore_image_;
  CUiString focused_image_;
  CUiString disabled_image_;
  CUiString keyboard_focused_image_;
  CUiString disabled_cover_;
  CUiString focused_cover_;
  CUiString normal_cover_;
  CUiString hot_cover_;
  CUiString pushed_cover_;
  CUiString hot_text_;
  CUiString fore_image_;

  // The path being painted: a canvas or a device context.
  qvr::Canvas* paint_canvas_ = nullptr;
  HDC paint_dc_ = nullptr;

 private:
  void PaintCover();

  // The text as last painted on a canvas, laid out again only when it or its font changes.
  CanvasTextLine text_line_;
};

}  // namespace UiLib
