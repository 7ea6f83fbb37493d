/*
 * Turns an icon id or name into a background image with a natural size, or into a spinner child
 * for the loading id. SetAttribute looks a name up in a shared table and hands the id to
 * SetIconId, which picks the content and stores the scaled size. EstimateSize later reports that
 * size to layout on the axes that wrap their content.
 */
#include "ui/LumoComponents/src/icon.h"

#include <cstdlib>
#include <map>
#include <string_view>

#include "platform/win32.h"
#include "ui/LumoComponents/src/indicators/progress_indicators.h"
#include "ui/UiLib/Core/base/dpi.h"

namespace lumo {

namespace {

struct IconMaps {
  std::map<std::u16string_view, int> by_name;
  std::map<int, const DialogIconInfo*> by_id;
};

// Built once per process and kept to its end.
const IconMaps& Maps() {
  static INIT_ONCE once = INIT_ONCE_STATIC_INIT;
  static IconMaps* maps = nullptr;
  BOOL pending = FALSE;
  if (!InitOnceBeginInitialize(&once, 0, &pending, nullptr)) std::abort();
  // One thread gets pending as TRUE and fills the maps; others arriving meanwhile wait in
  // InitOnceBeginInitialize until InitOnceComplete, so none reads a half-built map.
  if (pending) {
    maps = new IconMaps;
    // The loop must bind by reference, because by_id keeps the address of each row and a copy
    // would be gone after its iteration. On a duplicate key emplace keeps the first row.
    for (const DialogIconInfo& row : kDialogIcons) {
      maps->by_name.emplace(row.name, row.id);
      maps->by_id.emplace(row.id, &row);
    }
    if (!InitOnceComplete(&once, 0, nullptr)) std::abort();
  }
  return *maps;
}

}  // namespace

Icon::Icon() {
  SetFixedWidth(UiLib::kSizeWrapContent);
  SetFixedHeight(UiLib::kSizeWrapContent);
}

Icon::~Icon() = default;

void* Icon::GetInterface(const char16_t* name) {
  if (name != nullptr && std::u16string_view(name) == u"Icon") return this;
  return CContainerUI::GetInterface(name);
}

SIZE Icon::EstimateSize(SIZE available) {
  if (icon_width_ == 0 || icon_height_ == 0) return CContainerUI::EstimateSize(available);
  return {GetWidthMode() == UiLib::kSizeWrapContent ? icon_width_ : GetFixedWidth(),
          GetHeightMode() == UiLib::kSizeWrapContent ? icon_height_ : GetFixedHeight()};
}

void Icon::SetAttribute(const char16_t* name, const char16_t* value) {
  if (name == nullptr || value == nullptr) return;
  if (std::u16string_view(name) == u"iconid") {
    const auto& by_name = Maps().by_name;
    const auto it = by_name.find(std::u16string_view(value));
    SetIconId(it == by_name.end() ? kIconUnknown : it->second);
  } else {
    CContainerUI::SetAttribute(name, value);
  }
}

void Icon::SetIconId(int id) {
  // This also stops a repeated loading id from adding a second spinner.
  if (id == icon_id_) return;
  const int old_width = icon_width_;
  const int old_height = icon_height_;
  icon_id_ = id;
  UiLib::CDPI* dpi = UiLib::CDPI::GetInstance();
  if (id == kIconLoading) {
    icon_width_ = dpi->ScaleX(48);
    icon_height_ = dpi->ScaleY(48);
    auto* spinner = new PictureArcLoadingUI;
    spinner->SetAttribute(u"arccolor", u"white");  // the theme's "BG_1"
    spinner->Invalidate();
    Add(spinner);
  } else {
    const auto& by_id = Maps().by_id;
    const auto it = by_id.find(id);
    if (it != by_id.end()) {
      image_ = it->second->image;
      icon_width_ = dpi->ScaleX(it->second->width);
      icon_height_ = dpi->ScaleY(it->second->height);
    }
    SetBkImage(image_.GetData());
    // Takes out the spinner when the icon leaves the loading state.
    RemoveAll();
  }
  // Layout depends on the icon's size only along a wrap-content axis. With both axes fixed, or the
  // size unchanged, a repaint is enough.
  if ((icon_width_ != old_width && GetWidthMode() == UiLib::kSizeWrapContent) ||
      (icon_height_ != old_height && GetHeightMode() == UiLib::kSizeWrapContent)) {
    NeedUpdate();
  } else {
    Invalidate();
  }
}

}  // namespace lumo
