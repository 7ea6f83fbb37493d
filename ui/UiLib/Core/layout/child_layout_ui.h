// Fills itself, when initialised, with the control tree of another layout file.
#pragma once

#include "ui/UiLib/Core/control/container_ui.h"
#include "ui/UiLib/Core/base/ui_string.h"

namespace UiLib {

class CPaintManagerUI;

// Builds the control tree of a layout file for a window's manager; null when the file is
// missing or does not build. The engine installs the layout builder here at start-up.
using ChildLayoutSource = CControlUI* (*)(const CUiString& file, CPaintManagerUI* manager);
void SetChildLayoutSource(ChildLayoutSource source);

class CChildLayoutUI : public CContainerUI {
 public:
  const char16_t* GetClass() const override { return u"ChildLayoutUI"; }
  // "ChildLayout" gives the layout; other names go to the control base, so it answers
  // neither "Container" nor "IContainer".
  void* GetInterface(const char16_t* name) override;
  // With a file name: the built tree becomes the child, or, when nothing is built (no
  // source installed either), every child goes. Without one nothing happens. The base's
  // own initialisation is not run for this control.
  void Init() override;
  // "xmlfile"; the rest goes to the container.
  void SetAttribute(const char16_t* name, const char16_t* value) override;

  void SetChildLayoutXML(const CUiString& file) { file_ = file; }
  const CUiString& GetChildLayoutXML() const { return file_; }

 private:
  CUiString file_;
};

}  // namespace UiLib
