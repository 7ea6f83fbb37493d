// The engine's gallery: fragments that each show one family of the branded components from
// their own layout in the engine package, some of them acting on their controls'
// notifications. The engine start-up registers them under their class names. UI thread only.
#pragma once

#include <memory>
#include <vector>

#include "platform/win32.h"
#include "ui/UiLib/Core/layout/window_fragment.h"
#include "ui/controls/shadow/shadow_wnd.h"

namespace UiLib {
class CLabelUI;
class CTabLayoutUI;
class CTileLayoutUI;
class CImageButtonUI;
class FragmentRegister;
}  // namespace UiLib

namespace lumo {

class CColumnLayoutUI;
class DropdownTextRichEdit;
class CRowLayoutUI;
class CommonToast;
class CircleProgressUI;
class PictureArcProgressUI;

class ColorTableFragment : public UiLib::WindowFragment {
 public:
  UiLib::CUiString GetLayoutFile() const override { return u"lumo\\ColorTableFragment.xml"; }
};

class FontTableFragment : public UiLib::WindowFragment {
 public:
  UiLib::CUiString GetLayoutFile() const override { return u"lumo\\FontTableFragment.xml"; }
};

// "openLayerWindow" opens an OpacityLayerDemo.
class OpacitySupportFragment : public UiLib::WindowFragment {
 public:
  UiLib::CUiString GetLayoutFile() const override { return u"lumo\\OpacitySupportFragment.xml"; }
  void Notify(UiLib::UiNotification& msg) override;
};

// A borderless window painted with per-pixel alpha; it deletes itself once closed (Escape).
class OpacityLayerDemo : public UiLib::ShadowWnd {
 public:
  OpacityLayerDemo() : ShadowWnd(false) {}
  const char16_t* GetWindowClassName() const override { return u"LumoDemo"; }
  UiLib::CUiString GetSkinFolder() override { return UiLib::CUiString(); }
  UiLib::CUiString GetSkinFile() override { return u"lumo\\OpacityLayerDemo.xml"; }
  UiLib::CUiString GetNonClientBarFile() override { return UiLib::CUiString(); }
  void Notify(UiLib::UiNotification&) override {}

  // Made without a parent, layered, shown with the focus and painted whole. Null when the
  // window cannot be made (the object is gone then).
  static OpacityLayerDemo* Open();
};

class LayoutExampleFragment : public UiLib::WindowFragment {
 public:
  UiLib::CUiString GetLayoutFile() const override { return u"lumo\\LayoutExampleFragment.xml"; }
  // "text_row_layout", "text_column_layout", "selectLayout".
  void OnAttached() override;
  // "itemselect" of the alignment combos aligns both layouts; of "layout_combo", picks the
  // tab layout's page.
  void Notify(UiLib::UiNotification& msg) override;

  CRowLayoutUI* GetRowLayout() const { return row_; }
  CColumnLayoutUI* GetColumnLayout() const { return column_; }
  UiLib::CTabLayoutUI* GetTabLayout() const { return tabs_; }

 private:
  CRowLayoutUI* row_ = nullptr;
  CColumnLayoutUI* column_ = nullptr;
  UiLib::CTabLayoutUI* tabs_ = nullptr;
};

class ButtonExampleFragment : public UiLib::WindowFragment {
 public:
  UiLib::CUiString GetLayoutFile() const override { return u"lumo\\CommonButtonsFragment.xml"; }
  // "test_image_button".
  void OnAttached() override;
  UiLib::CImageButtonUI* GetImageButton() const { return image_button_; }

 private:
  UiLib::CImageButtonUI* image_button_ = nullptr;
};

// A drop-down text edit that lists suggestions for what is typed.
class InputFragment : public UiLib::WindowFragment {
 public:
  UiLib::CUiString GetLayoutFile() const override { return u"lumo\\InputTableFragment.xml"; }
  // "dropdown_edit" gets a factory of suggestion fragments.
  void OnAttached() override;
  DropdownTextRichEdit* GetDropdownEdit() const { return edit_; }

 private:
  DropdownTextRichEdit* edit_ = nullptr;
};

// Opens the common dialog in each of its types and writes each result into "result".
class DialogExampleFragment : public UiLib::WindowFragment {
 public:
  UiLib::CUiString GetLayoutFile() const override { return u"lumo\\DialogExampleFragment.xml"; }
  // "result".
  void OnAttached() override;
  // The "open…" buttons, "openDropDown", "closeAllDialog" and "changeMode".
  void Notify(UiLib::UiNotification& msg) override;

  // A text dialog of the type over the fragment's window; its handle joins the list.
  void ShowDialog(int dialog_type, int icon_id);
  // "true" or "false", "，点击了", then the button's name.
  static UiLib::CUiString ResultText(bool accepted, int button);

  const std::vector<HWND>& GetDialogs() const { return dialogs_; }
  // Set: the dialogs are modal over the fragment's window.
  bool GetMode() const { return mode_; }

 private:
  UiLib::CLabelUI* result_ = nullptr;
  std::vector<HWND> dialogs_;
  bool mode_ = false;
  // What the dialogs' callbacks hold to know whether the fragment is still there.
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

class LoadingControlsFragment : public UiLib::WindowFragment {
 public:
  UiLib::CUiString GetLayoutFile() const override { return u"lumo\\LoadingControlsFragment.xml"; }
  // "arcprogress1" to "arcprogress3", "circleProgress1" to "circleProgress3".
  void OnAttached() override;
  // Any "click" raises the percentage by 10, back to 0 past 100, and shows it on all six.
  void Notify(UiLib::UiNotification& msg) override;

  int GetPercent() const { return percent_; }

 private:
  PictureArcProgressUI* arcs_[3] = {};
  CircleProgressUI* circles_[3] = {};
  int percent_ = 0;
};

// Shows toasts of every kind over its window; "closeAllToast" closes those still alive.
class ToastExampleFragment : public UiLib::WindowFragment {
 public:
  UiLib::CUiString GetLayoutFile() const override { return u"lumo\\ToastExampleFragment.xml"; }
  void Notify(UiLib::UiNotification& msg) override;

  int GetIconId() const { return icon_id_; }
  int GetDuration() const { return duration_; }
  const std::vector<CommonToast*>& GetToasts() const { return toasts_; }

 private:
  void Keep(CommonToast* toast);

  int icon_id_ = 1;
  int duration_ = 500;
  std::vector<CommonToast*> toasts_;
};

// Every state icon with its name under it, in the grid "icon_gallery".
class IconExampleFragment : public UiLib::WindowFragment {
 public:
  UiLib::CUiString GetLayoutFile() const override { return u"lumo\\IconExampleFragment.xml"; }
  void OnAttached() override;
  UiLib::CTileLayoutUI* GetGrid() const { return grid_; }

 private:
  UiLib::CTileLayoutUI* grid_ = nullptr;
};

// The gallery fragments and SimpleFragment under their class names; the controls' start-up
// installs it as the engine's fragment filler (LumoEngine::SetFragmentRegisterFiller).
void RegisterGalleryFragments(UiLib::FragmentRegister* registry);

}  // namespace lumo
