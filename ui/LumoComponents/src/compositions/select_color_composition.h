// A colour field composed from its own layout: a click on its button opens the colour picker
// (select_color_wnd.h) under it, and the picked colour is shown in a label. The background
// mode ("selectBkColor") uses the background set of parts and offers "transparent" in the
// picker. The picker cannot be reopened within 500 ms of closing, so the click that closed it
// does not open it again.
#pragma once

#include <cstdint>

#include "platform/win32.h"
#include "ui/UiLib/Core/base/theme_value.h"
#include "ui/controls/composition_box.h"

namespace lumo {

// What the picker tells the field.
class SelectColorOwnWndInterface {
 public:
  virtual void OnColorWndClosed() = 0;
  // 0 means transparent.
  virtual void OnColorSelected(const UiLib::ThemeColorValue& color) = 0;

 protected:
  ~SelectColorOwnWndInterface() = default;
};

class SelectColorWnd;

class SelectColorComposition : public UiLib::CCompositionBoxUI, public SelectColorOwnWndInterface {
 public:
  static constexpr char16_t kLayout[] = u"lumo\\Composition\\SelectColorComposition.xml";
  static constexpr DWORD kReopenPauseMs = 500;
  using TickSource = DWORD (*)();

  SelectColorComposition();
  // An open picker forgets the field and closes.
  ~SelectColorComposition() override;

  UiLib::CUiString GetCompositionXml() override { return UiLib::CUiString(kLayout); }
  // The button's delegate; the plain or the background set shown.
  void DoInit() override;
  // The box's attributes first, then "selectBkColor", "selectWndBkColor" and "inButton_".
  void SetAttribute(const char16_t* name, const char16_t* value) override;

  void OnColorWndClosed() override;
  void OnColorSelected(const UiLib::ThemeColorValue& color) override;

  bool IsBackgroundMode() const { return bk_mode_; }
  const UiLib::ThemeColorValue& GetStartColor() const { return start_color_; }
  const UiLib::ThemeColorValue& GetChosenColor() const { return chosen_; }
  // The open picker, or null.
  SelectColorWnd* GetColorWnd() const { return wnd_; }
  // GetTickCount unless replaced (null restores it).
  void SetTickSource(TickSource source) { tick_ = source; }

 private:
  bool OnButtonNotify(void* param);
  void OpenPicker();

  bool bk_mode_ = false;
  UiLib::ThemeColorValue start_color_;
  UiLib::ThemeColorValue chosen_;
  DWORD closed_tick_ = 0;
  DWORD Now() const { return tick_ != nullptr ? tick_() : ::GetTickCount(); }

  TickSource tick_ = nullptr;
  SelectColorWnd* wnd_ = nullptr;
};

}  // namespace lumo
