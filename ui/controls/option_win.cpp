/*
 * Keeps an option's selected state in step with its group, its notifications and its painting.
 * Attributes, activation and other group members all change the state through Selected, which sets
 * selected_ and the kStateSelected bit together. The manager holds the member list of each group;
 * an option enters it from SetManager or SetGroup and leaves it from SetGroup or the destructor.
 * Painting picks the selected look from selected_ and otherwise falls back to the button.
 */
#include "ui/controls/option.h"

#include <string_view>
#include <vector>

#include "ui/UiLib/Core/ax/ax_node_data.h"
#include "ui/UiLib/Core/control/control_gdi_helpers.h"
#include "ui/UiLib/Core/paint/paint_manager.h"
#include "ui/UiLib/Core/base/detail/wide_char.h"

namespace UiLib {

namespace {

bool Is(const char16_t* a, const char16_t* b) { return std::u16string_view(a) == b; }

}  // namespace

COptionUI::COptionUI() = default;

COptionUI::~COptionUI() {
  // The manager's list holds plain pointers, so a destroyed option left in it would still be
  // reached when another member is selected.
  if (!group_.IsEmpty() && manager_ != nullptr) manager_->RemoveOptionGroup(group_, this);
}

void* COptionUI::GetInterface(const char16_t* name) {
  return Is(name, u"Option") ? this : CButtonUI::GetInterface(name);
}

void COptionUI::SetManager(CPaintManagerUI* manager, CControlUI* parent, bool init) {
  CButtonUI::SetManager(manager, parent, init);
  // Without a manager, SetGroup only stores the name; the joining is made up here.
  if (init && !group_.IsEmpty() && manager_ != nullptr) manager_->AddOptionGroup(group_, this);
}

void COptionUI::GetAxNodeData(AxNodeData* node) {
  CButtonUI::GetAxNodeData(node);
  if (node == nullptr) return;
  node->role = kAxRoleCheckButton;
  if (selected_) node->AddState(kAxStateChecked);
}

void COptionUI::SetGroup(const char16_t* group) {
  if (group_ == (group != nullptr ? group : u"")) return;
  // Leaving needs the old name, so it comes before group_ is overwritten.
  if (!group_.IsEmpty() && manager_ != nullptr) manager_->RemoveOptionGroup(group_, this);
  group_ = group;
  if (!group_.IsEmpty() && manager_ != nullptr) manager_->AddOptionGroup(group_, this);
  Selected(selected_);
}

void COptionUI::Selected(bool selected) {
  // Setting the current state again ends here, so clearing a member that is already clear raises
  // no event.
  if (selected_ == selected) return;
  selected_ = selected;
  if (selected) {
    state_ |= kStateSelected;
  } else {
    state_ &= ~kStateSelected;
  }
  if (manager_ != nullptr) {
    if (group_.IsEmpty()) {
      manager_->SendNotify(this, u"selectchanged", 0, 0, false);
    } else if (selected) {
      // The others are gathered before any is cleared, so the loop doesn't depend on the manager's
      // list staying unchanged. If A is selected and B becomes so, B's state is already set, A is
      // cleared without a notification, and then B sends "selectchanged"; its receiver finds A
      // cleared.
      std::vector<COptionUI*> others;
      if (const CUiPtrArray* members = manager_->GetOptionGroup(group_)) {
        for (int i = 0; i < members->GetSize(); ++i) {
          auto* member = static_cast<COptionUI*>(static_cast<CControlUI*>(members->GetAt(i)));
          if (member != this) others.push_back(member);
        }
      }
      for (COptionUI* other : others) other->Selected(false);
      manager_->SendNotify(this, u"selectchanged", 0, 0, false);
    }
  }
  RaiseAxEvent(kAxEventStateChanged);
  Invalidate();
}

bool COptionUI::Activate() {
  if (!CButtonUI::Activate()) return false;
  // Activating a grouped option that is already selected passes true again, so Selected returns
  // early and no "selectchanged" follows the click.
  Selected(group_.IsEmpty() ? !selected_ : true);
  return true;
}

void COptionUI::SetEnabled(bool enabled) {
  CControlUI::SetEnabled(enabled);
  if (!IsEnabled()) state_ &= kStateSelected;
}

void COptionUI::DoEvent(UiEvent& event) {
  if (event.Type == kEventKeyDown && IsKeyboardEnabled() && event.chKey == VK_RETURN) return;
  CButtonUI::DoEvent(event);
}

void COptionUI::SetAttribute(const char16_t* name, const char16_t* value) {
  if (name == nullptr || value == nullptr) return;
  if (Is(name, u"group")) {
    SetGroup(value);
  } else if (Is(name, u"selected")) {
    // The match is exact: "True" or "1" clears the option.
    Selected(Is(value, u"true"));
  } else if (Is(name, u"selectedimage")) {
    selected_image_ = value;
    Invalidate();
  } else if (Is(name, u"selectedhotimage")) {
    selected_hot_image_ = value;
    Invalidate();
  } else if (detail::EqualsAsciiNoCase(name, u"selectedpushedimage")) {
    selected_pushed_image_ = value;
    Invalidate();
  } else if (Is(name, u"foreimage")) {
    option_fore_image_ = value;
    Invalidate();
  } else if (Is(name, u"selectedbkcolor")) {
    selected_bk_color_.Parse(value);
  } else if (Is(name, u"selectedtextcolor")) {
    selected_text_color_.Parse(value);
  } else {
    CButtonUI::SetAttribute(name, value);
  }
}

void COptionUI::PaintStatusImageGdi(HDC dc) {
  // Dropped first because the button's painting, used as the fallback below, works on the same
  // state_.
  state_ &= ~kStatePushed;
  paint_dc_ = dc;
  bool fore = true;
  // A hot selected option without a hot image takes the next branch and looks the same as one that
  // isn't hot.
  if ((state_ & kStateHot) && selected_ && !selected_hot_image_.IsEmpty()) {
    if (!DrawStateImage(&selected_hot_image_)) CButtonUI::PaintStatusImageGdi(dc);
  } else if (selected_) {
    if (!selected_image_.IsEmpty()) {
      if (!DrawStateImage(&selected_image_)) CButtonUI::PaintStatusImageGdi(dc);
    } else if (selected_bk_color_.HasColor()) {
      if (ControlGdiHelpers* gdi = GetControlGdiHelpers()) {
        gdi->DrawColor(dc, paint_rect_, GetAdjustColor(selected_bk_color_.GetColor()));
      }
      // The plain colour fill is the one case that leaves out the fore image; an unselected option
      // still gets it.
      fore = false;
    } else {
      CButtonUI::PaintStatusImageGdi(dc);
    }
  } else {
    CButtonUI::PaintStatusImageGdi(dc);
  }
  // The button's step resets the path when it returns.
  paint_dc_ = dc;
  if (fore && !option_fore_image_.IsEmpty()) DrawStateImage(&option_fore_image_);
  paint_dc_ = nullptr;
}

void COptionUI::PaintTextGdi(HDC dc) {
  if (!selected_) {
    CButtonUI::PaintTextGdi(dc);
    return;
  }
  // Must run before text_color_ and disabled_text_color_ are read below.
  FillDefaultTextColors();
  const CUiString& text = CControlUI::GetText();
  if (text.IsEmpty()) return;
  // The selected colour stands in for this paint only; the stored colour stays.
  const uint32_t enabled_color =
      selected_text_color_.HasColor() ? selected_text_color_.GetColor() : text_color_.GetColor();
  // A disabled option takes the disabled colour even when a selected text colour is set.
  const uint32_t argb = IsEnabled() ? enabled_color : disabled_text_color_.GetColor();
  DrawTextGdi(dc, TextRect(), text, argb, text_style_);
}

}  // namespace UiLib
