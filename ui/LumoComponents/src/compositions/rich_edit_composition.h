// A single text field composed from its own layout: a rich edit ("RichEdit_text"), a
// placeholder label ("RichEdit_bktext"), a clear button ("RichEdit_cancelBtn") and an
// optional label with the length and the limit ("RichEdit_limittips"). Attributes named
// "inRichEdit_", "inLabel_", "inButton_" or "inLimitTips_" and a part's own attribute name
// style that part.
#pragma once

#include "ui/controls/composition_box.h"
#include "ui/controls/rich_edit/rich_edit.h"

namespace UiLib {
class CButtonUI;
class CLabelUI;
}  // namespace UiLib

namespace lumo {

class RichEditComposition : public UiLib::CCompositionBoxUI,
                            public UiLib::CRichEditUI::IRichEditOleExCallback {
 public:
  static constexpr char16_t kLayout[] = u"lumo\\Composition\\RichEditComposition.xml";

  RichEditComposition();
  ~RichEditComposition() override;

  const char16_t* GetClass() const override { return u"RichEditComposition"; }
  UiLib::CUiString GetCompositionXml() override { return UiLib::CUiString(kLayout); }
  // Finds the parts again in the new content.
  void OnCompositionLoaded() override;
  // The parts' delegates, the mouse event mask, the limit label and its text.
  void DoInit() override;
  // The box's attributes first, then the flags and the prefixed names.
  void SetAttribute(const char16_t* name, const char16_t* value) override;

  UiLib::CRichEditUI* GetRichEdit() const { return edit_; }
  UiLib::CLabelUI* GetPlaceholder() const { return placeholder_; }
  UiLib::CLabelUI* GetLimitTips() const { return limit_tips_; }
  UiLib::CButtonUI* GetCancelButton() const { return cancel_; }
  bool IsCancelButtonWanted() const { return want_cancel_; }
  bool IsTextLimitShown() const { return show_limit_; }

 private:
  void FindParts();
  // "%d/%d" of the length in UTF-16 units and the edit's limit, while the limit is shown.
  void UpdateLimitText();
  bool OnPartNotify(void* param);

  UiLib::CRichEditUI* edit_ = nullptr;
  UiLib::CLabelUI* placeholder_ = nullptr;
  UiLib::CLabelUI* limit_tips_ = nullptr;
  UiLib::CButtonUI* cancel_ = nullptr;
  bool want_cancel_ = false;
  bool show_limit_ = false;
};

}  // namespace lumo
