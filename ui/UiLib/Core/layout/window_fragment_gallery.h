// The engine's gallery fragments, each showing its own layout from the engine package. The
// engine start-up registers them under their class names.
#pragma once

#include "ui/UiLib/Core/layout/window_fragment.h"

namespace UiLib {

class FragmentRegister;

class ColorTableFragment : public WindowFragment {
 public:
  CUiString GetLayoutFile() const override { return u"lumo\\ColorTableFragment.xml"; }
};

class FontTableFragment : public WindowFragment {
 public:
  CUiString GetLayoutFile() const override { return u"lumo\\FontTableFragment.xml"; }
};

class OpacitySupportFragment : public WindowFragment {
 public:
  CUiString GetLayoutFile() const override { return u"lumo\\OpacitySupportFragment.xml"; }
};

class LayoutExampleFragment : public WindowFragment {
 public:
  CUiString GetLayoutFile() const override { return u"lumo\\LayoutExampleFragment.xml"; }
};

class ButtonExampleFragment : public WindowFragment {
 public:
  CUiString GetLayoutFile() const override { return u"lumo\\CommonButtonsFragment.xml"; }
};

class DialogExampleFragment : public WindowFragment {
 public:
  CUiString GetLayoutFile() const override { return u"lumo\\DialogExampleFragment.xml"; }
};

class InputFragment : public WindowFragment {
 public:
  CUiString GetLayoutFile() const override { return u"lumo\\InputTableFragment.xml"; }
};

class LoadingControlsFragment : public WindowFragment {
 public:
  CUiString GetLayoutFile() const override { return u"lumo\\LoadingControlsFragment.xml"; }
};

class ToastExampleFragment : public WindowFragment {
 public:
  CUiString GetLayoutFile() const override { return u"lumo\\ToastExampleFragment.xml"; }
};

class IconExampleFragment : public WindowFragment {
 public:
  CUiString GetLayoutFile() const override { return u"lumo\\IconExampleFragment.xml"; }
};

// Shows the layout file its "file" attribute names.
class SimpleFragment : public WindowFragment {
 public:
  // "file"; the rest goes to the fragment base.
  void SetAttribute(const char16_t* name, const char16_t* value) override;
  CUiString GetLayoutFile() const override { return file_; }

 private:
  CUiString file_;
};

// Registers the eleven under their class names, in the gallery's order.
void RegisterGalleryFragments(FragmentRegister* registry);

}  // namespace UiLib
