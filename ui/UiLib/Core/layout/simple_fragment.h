// A fragment whose content is whatever layout file its "file" attribute names: a page of a
// layout that needs no code of its own.
#pragma once

#include "ui/UiLib/Core/layout/window_fragment.h"

namespace UiLib {

class SimpleFragment : public WindowFragment {
 public:
  // "file"; the rest goes to the fragment base.
  void SetAttribute(const char16_t* name, const char16_t* value) override;
  CUiString GetLayoutFile() const override { return file_; }

 private:
  CUiString file_;
};

}  // namespace UiLib
