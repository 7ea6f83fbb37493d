/*
 * Keeps a text field's placeholder, clear button and length label in step with its rich edit. The
 * parts are looked up by name once the layout is loaded; attributes are then passed on to them,
 * and DoInit subscribes to the edit and the button. From there one notification handler drives the
 * changes: focus toggles placeholder and button, text changes refresh the count, and a click on
 * the button empties the edit.
 */
#include "ui/LumoComponents/src/compositions/rich_edit_composition.h"

#include <string_view>

#include "ui/UiLib/Core/paint/paint_manager.h"
#include "ui/controls/button.h"
#include "ui/controls/label/label.h"

namespace lumo {

using UiLib::CControlUI;
using UiLib::CUiString;

namespace {

// The rest of `name` after `prefix`, or null when it does not begin so.
const char16_t* AfterPrefix(const char16_t* name, std::u16string_view prefix) {
  // The result points into `name` and lives no longer than it does: "inLabel_text" gives "text". A
  // name that is just the prefix gives an empty string, not null.
  const std::u16string_view text(name);
  return text.substr(0, prefix.size()) == prefix ? name + prefix.size() : nullptr;
}

}  // namespace

RichEditComposition::RichEditComposition() = default;
RichEditComposition::~RichEditComposition() = default;

// Runs on loading and again in DoInit, so pointers to parts of earlier content are not kept. The
// casts are unchecked: the layout must give each of these names to a control of the matching
// class.
void RichEditComposition::FindParts() {
  edit_ = nullptr;
  placeholder_ = nullptr;
  limit_tips_ = nullptr;
  cancel_ = nullptr;
  edit_ = static_cast<UiLib::CRichEditUI*>(FindPart(u"RichEdit_text"));
  placeholder_ = static_cast<UiLib::CLabelUI*>(FindPart(u"RichEdit_bktext"));
  limit_tips_ = static_cast<UiLib::CLabelUI*>(FindPart(u"RichEdit_limittips"));
  cancel_ = static_cast<UiLib::CButtonUI*>(FindPart(u"RichEdit_cancelBtn"));
}

void RichEditComposition::OnCompositionLoaded() { FindParts(); }

void RichEditComposition::DoInit() {
  UiLib::CCompositionBoxUI::DoInit();
  FindParts();
  if (edit_ != nullptr) {
    edit_->OnNotify += UiLib::MakeDelegate(this, &RichEditComposition::OnPartNotify);
    edit_->SetEventMask(ENM_MOUSEEVENTS);
  }
  if (cancel_ != nullptr) {
    cancel_->OnNotify += UiLib::MakeDelegate(this, &RichEditComposition::OnPartNotify);
  }
  // The label's visibility is applied here and not in SetAttribute, so "showtextlimit" has to be
  // set before this runs.
  if (limit_tips_ != nullptr) limit_tips_->SetVisible(show_limit_);
  UpdateLimitText();
}

void RichEditComposition::UpdateLimitText() {
  if (!show_limit_ || limit_tips_ == nullptr || edit_ == nullptr) return;
  CUiString text;
  // Three typed characters with a limit of 20 read "3/20".
  text.Format(u"%d/%d", static_cast<int>(edit_->GetText().GetLength()),
              static_cast<int>(edit_->GetLimitText()));
  limit_tips_->SetText(text.GetData());
}

bool RichEditComposition::OnPartNotify(void* param) {
  auto* msg = static_cast<UiLib::UiNotification*>(param);
  const CUiString& type = msg->sType;
  if (cancel_ != nullptr && msg->pSender == cancel_ && type == u"click") {
    if (edit_ != nullptr) edit_->SetText(u"");
    // Shown here directly, because otherwise only a loss of focus with an empty text brings the
    // placeholder back.
    if (placeholder_ != nullptr) placeholder_->SetVisible(true);
    cancel_->SetVisible(false);
  } else if (edit_ != nullptr && msg->pSender == edit_) {
    if (type == u"setfocus") {
      if (cancel_ != nullptr && want_cancel_) cancel_->SetVisible(true);
      if (placeholder_ != nullptr) placeholder_->SetVisible(false);
      edit_->SetSel(0, 0);
    } else if (type == u"killfocus") {
      // wParam is taken as the control that gains the focus. When that is the clear button itself,
      // it stays visible so that the click which moved the focus can still reach it.
      if (cancel_ != nullptr && reinterpret_cast<CControlUI*>(msg->wParam) != cancel_) {
        cancel_->SetVisible(false);
      }
      if (placeholder_ != nullptr && edit_->GetText().IsEmpty()) placeholder_->SetVisible(true);
      edit_->SetSel(0, 0);
    } else if (type == u"textchanged") {
      UpdateLimitText();
    }
  }
  return false;
}

void RichEditComposition::SetAttribute(const char16_t* name, const char16_t* value) {
  if (name == nullptr || value == nullptr) return;
  CControlUI::SetAttribute(name, value);
  const std::u16string_view n(name);
  if (n == u"needcancelbutton") {
    // Exactly "true" switches the flag on; other values switch it off.
    want_cancel_ = std::u16string_view(value) == u"true";
    return;
  }
  if (n == u"showtextlimit") {
    show_limit_ = std::u16string_view(value) == u"true";
    return;
  }
  struct Route {
    std::u16string_view prefix;
    CControlUI* part;
  };
  const Route routes[] = {{u"inRichEdit_", edit_},
                          {u"inLabel_", placeholder_},
                          {u"inButton_", cancel_},
                          {u"inLimitTips_", limit_tips_}};
  for (const Route& route : routes) {
    if (const char16_t* rest = AfterPrefix(name, route.prefix)) {
      // "inRichEdit_limittext" reaches the edit as "limittext". If the part has not been found yet
      // the attribute is dropped, not kept for later.
      if (route.part != nullptr) route.part->SetAttribute(rest, value);
      return;
    }
  }
}

}  // namespace lumo
