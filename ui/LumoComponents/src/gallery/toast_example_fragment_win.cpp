/*
 * Reacts to the gallery page's combo boxes and buttons by showing sample toasts. Combo selections
 * are stored in icon_id_ and duration_ and read by later clicks, so a change affects the next
 * toast and not the ones already shown. The toasts created are remembered in toasts_ until the
 * close-all button empties the list.
 */
#include <string>
#include <string_view>

#include "ui/LumoComponents/src/toasts/common_toast.h"
#include "ui/LumoComponents/src/gallery/gallery_fragments.h"
#include "ui/LumoComponents/src/toasts/icon_text_toast_fragment.h"
#include "ui/UiLib/Core/paint/paint_manager.h"

namespace lumo {

namespace {

UiLib::CUiString Repeated(const char16_t* text, int times) {
  std::u16string out;
  for (int i = 0; i < times; ++i) out += text;
  return UiLib::CUiString(out.c_str());
}

}  // namespace

// Drops null, so a Show call that yields no toast leaves no entry behind.
void ToastExampleFragment::Keep(CommonToast* toast) {
  if (toast != nullptr) toasts_.push_back(toast);
}

void ToastExampleFragment::Notify(UiLib::UiNotification& msg) {
  if (msg.pSender == nullptr) return;
  const std::u16string_view type = msg.sType.GetData();
  const std::u16string_view sender = msg.pSender->GetName().GetData();
  if (type == u"itemselect") {
    const int index = static_cast<int>(msg.wParam);
    if (sender == u"icon_combo") {
      // Ids start one above the row numbers: row 0 selects id 1.
      icon_id_ = index + 1;
    } else if (sender == u"duration_combo") {
      constexpr int kDurations[] = {500, 1000, 2000, 5000, CommonToast::kNoTimeout};
      // An index outside the table, such as -1, leaves the previous duration in place.
      if (index >= 0 && index < 5) duration_ = kDurations[index];
    }
    return;
  }
  if (type != u"click") return;
  UiLib::CPaintManagerUI* manager = GetManager();
  if (manager == nullptr) return;
  if (sender == u"singleTextIconToast") {
    Keep(CommonToast::ShowIconText(manager, icon_id_, u"测试文本测试", duration_));
  } else if (sender == u"multiTextIconToast") {
    Keep(CommonToast::ShowIconText(manager, icon_id_, u"测试文本测试文本测试文本", duration_));
  } else if (sender == u"multiTextToast") {
    // The temporary string lives until the end of the full expression, so the pointer from GetData
    // stays valid throughout the ShowText call.
    Keep(CommonToast::ShowText(manager, Repeated(u"测试文本", 15).GetData(), duration_));
  } else if (sender == u"singleTextToast") {
    Keep(CommonToast::ShowText(manager, u"测试文本测试文本测试文本", duration_));
  } else if (sender == u"userCloseToast") {
    auto* fragment = new IconTextToastFragment(icon_id_, Repeated(u"测试文本", 15).GetData(),
                                               IconTextToastFragment::kUserClose);
    CommonToast* toast =
        CommonToast::Show(manager->GetRoot(), fragment, CommonToast::kNoTimeout, true);
    if (toast == nullptr) return;
    // The fragment is built before its toast exists, so it learns its owner here, before the toast
    // is made visible.
    fragment->SetOwner(toast);
    toast->SetVisible(true);
    Keep(toast);
  } else if (sender == u"closeAllToast") {
    // A toast that timed out or was closed by its button is gone already.
    for (CommonToast* toast : toasts_) {
      if (CommonToast::IsAlive(toast)) static_cast<IToastBase*>(toast)->Close();
    }
    toasts_.clear();
  }
}

}  // namespace lumo
