/*
 * Fills a drop-down's result list with three sample rows built from the owner's text. Attaching
 * finds the list and builds the first rows; each later text replaces them all and then asks the
 * window to fit itself again.
 */
#include "ui/LumoComponents/src/dropdown/dropdown_fragments.h"

#include "ui/controls/list/list.h"
#include "ui/controls/list/list_element.h"
#include "ui/controls/rich_edit/rich_edit.h"

namespace lumo {

using UiLib::CUiString;

DropdownTextRichEditFragment::DropdownTextRichEditFragment(UiLib::CControlUI* owner) {
  if (owner != nullptr && owner->GetInterface(u"RichEdit") != nullptr) text_ = owner->GetText();
}

SIZE DropdownTextRichEditFragment::GetWindowSize() const {
  if (GetOwnerControl() == nullptr) return DropdownBaseFragment::GetWindowSize();
  const RECT& field = GetOwnerControl()->GetPos();
  // A field from x 10 to x 250 gives a width of 240; the -1 lets the height follow the rows.
  return {field.right - field.left, -1};
}

void DropdownTextRichEditFragment::OnAttached() {
  UiLib::CControlUI* list = FindControl(u"result_list");
  list_ = list != nullptr ? static_cast<UiLib::CListUI*>(list->GetInterface(u"List")) : nullptr;
  // The layout's own widths are for a popup of no owner: under a field, the panel and its
  // list stretch to the window, which is the field's width.
  if (GetOwnerControl() != nullptr) {
    if (UiLib::CControlUI* panel = FindControl(u"TestDropdown")) panel->SetFixedWidth(0);
    if (list_ != nullptr) list_->SetFixedWidth(0);
  }
  Refresh();
}

void DropdownTextRichEditFragment::Refresh() {
  // Text may be set before attachment, when there is no list yet: it is only stored then, and
  // OnAttached builds the rows from it.
  if (list_ == nullptr) return;
  list_->RemoveAll();
  for (int i = 0; i < 3; ++i) {
    auto* item = new UiLib::CListLabelElementUI;
    item->SetFixedHeight(kItemHeight);
    item->SetFixedWidth(UiLib::kSizeWrapContent);
    CUiString text;
    // For the text "ab", row 1 reads "[1]ab".
    text.Format(u"[%d]", i);
    text += text_;
    item->SetText(text.GetData());
    list_->Add(item);
  }
}

void DropdownTextRichEditFragment::SetText(const CUiString& text) {
  text_ = text;
  Refresh();
  if (GetFragmentDelegate() != nullptr) GetFragmentDelegate()->RequestResize();
}

// Answers true whether or not there is a list; from a key handler that means consumed, so the edit
// does not act on the key as well.
bool DropdownTextRichEditFragment::ToList(UiLib::UiEvent& event) {
  if (list_ != nullptr) list_->DoEvent(event);
  return true;
}

}  // namespace lumo
