/*
 * Builds the slider's bubble and fills in its layout. CreateFor() makes the window with zero size,
 * leaving size and place to the slider, and the "windowinit" notification looks up the two
 * controls that the setters write to. Before that notification, or where the layout lacks a
 * control, the setter concerned does nothing.
 */
#include "ui/controls/slider/slider_value_wnd.h"

#include "ui/controls/label/label.h"

namespace UiLib {

namespace {

// The number the next nameless slider's bubble takes (UI thread only).
int g_nameless_bubbles = 0;

}  // namespace

SliderValueWnd::SliderValueWnd(const CUiString& layout, const CUiString& slider_name)
    : layout_(layout) {
  title_ = kTitlePrefix;
  if (!slider_name.IsEmpty()) {
    title_ += slider_name;
  } else {
    CUiString number;
    // Counts bubbles, not sliders: the first nameless one is SliderValueWnd_0, and a bubble made
    // again takes the next number.
    number.SmallFormat(u"%d", g_nameless_bubbles++);
    title_ += number;
  }
}

SliderValueWnd::~SliderValueWnd() = default;

HWND SliderValueWnd::CreateFor(HWND owner) {
  HWND hwnd = Create(owner, title_.GetData(), WS_POPUP, WS_EX_TOPMOST, 0, 0, 0, 0);
  if (hwnd != nullptr) pm_.SetLayered(true);
  return hwnd;
}

void SliderValueWnd::Notify(UiNotification& msg) {
  if (msg.sType == u"windowinit") {
    CControlUI* show = pm_.FindControl(u"show");
    show_ = show != nullptr ? static_cast<CLabelUI*>(show->GetInterface(u"Label")) : nullptr;
    CControlUI* container = pm_.FindControl(u"show_container");
    // The interface lookup serves as a type check; the control itself is kept.
    container_ = container != nullptr && container->GetInterface(u"RelativeLayout") != nullptr
                     ? container
                     : nullptr;
  }
  WindowImplBase::Notify(msg);
}

void SliderValueWnd::SetValueText(const char16_t* text) {
  if (show_ != nullptr) show_->SetText(text);
}

void SliderValueWnd::SetTextPadding(const RECT& padding) {
  if (show_ != nullptr) show_->SetTextPadding(padding);
}

void SliderValueWnd::SetBkImage(const char16_t* image) {
  if (container_ != nullptr) container_->SetBkImage(image);
}

}  // namespace UiLib
