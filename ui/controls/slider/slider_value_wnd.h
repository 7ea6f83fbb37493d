// The slider's value bubble: a small topmost skinned pop-up, painted with per-pixel alpha,
// whose layout has a label "show" for the value and a relative layout "show_container" for
// the background image. A layout without either control just lacks that part.
#pragma once

#include "ui/UiLib/Core/window/window_impl_base.h"

namespace UiLib {

class CLabelUI;

class SliderValueWnd : public WindowImplBase {
 public:
  static constexpr char16_t kClassName[] = u"slider_value";
  static constexpr char16_t kTitlePrefix[] = u"SliderValueWnd_";

  // `layout` is the skin file; `slider_name` goes into the title.
  SliderValueWnd(const CUiString& layout, const CUiString& slider_name);
  ~SliderValueWnd() override;

  const char16_t* GetWindowClassName() const override { return kClassName; }
  CUiString GetSkinFolder() override { return CUiString(); }
  CUiString GetSkinFile() override { return layout_; }
  void Notify(UiNotification& msg) override;

  // A hidden pop-up of `owner` at (0, 0), titled "SliderValueWnd_" and the slider's name, or
  // the next number of a process-wide count for a slider without one.
  HWND CreateFor(HWND owner);
  void SetValueText(const char16_t* text);
  void SetTextPadding(const RECT& padding);
  void SetBkImage(const char16_t* image);
  const CUiString& GetTitle() const { return title_; }

 private:
  CUiString layout_;
  CUiString title_;
  CLabelUI* show_ = nullptr;
  CControlUI* container_ = nullptr;
};

}  // namespace UiLib
