// The common dialog's text body: a message, an optional detail text below it and an optional
// state icon, in one of three layouts of the engine's package (with the icon, left-aligned,
// or centred).
#pragma once

#include "ui/LumoComponents/src/dialogs/dialog_base_fragment.h"

namespace UiLib {
class CTextUI;
}  // namespace UiLib

namespace lumo {

class DialogTextFragment : public DialogBaseFragment {
 public:
  DialogTextFragment(bool with_icon, bool align_left)
      : with_icon_(with_icon), align_left_(align_left) {}

  // "lumo/Dialog/LumoDialogTextWithIcon.xml" with the icon, else
  // "lumo/Dialog/LumoDialogTextAlignLeft.xml" when aligned left, else
  // "lumo/Dialog/LumoDialogText.xml".
  UiLib::CUiString GetLayoutFile() const override;
  UiLib::CUiString GetFragmentName() const override { return u"DialogTextFragment"; }
  // 260 x 140 at 96 DPI, scaled.
  SIZE GetPreferredSize() const override;

  // Fills "content" and "detail" (hidden when empty), each as tall as its wrapped text at
  // its fixed width, up to its maximum height, and gives "icon" a non-zero icon id; the
  // dialog re-fits after each step. Parts the layout lacks are skipped. Needs the layout,
  // built when the fragment was hosted.
  void SetContent(const UiLib::CUiString& content, const UiLib::CUiString& detail, int icon_id);

  bool HasIcon() const { return with_icon_; }
  bool IsAlignLeft() const { return align_left_; }

 private:
  bool with_icon_;
  bool align_left_;
  // The texts' paddings as the layout gave them, before their lines were balanced.
  struct KeptPadding {
    RECT padding{};
    bool kept = false;
  };
  KeptPadding content_padding_;
  KeptPadding detail_padding_;

  static void FitText(UiLib::CTextUI* text, const UiLib::CUiString& value,
                      KeptPadding* layout_padding);
};

}  // namespace lumo
