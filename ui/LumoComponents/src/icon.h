// Shows one of the state icons by id or "iconid" name, at the icon's DPI-scaled size unless
// a size is fixed; "loading" shows the spinning arc instead of a picture.
#pragma once

#include "ui/LumoComponents/src/dialogs/dialog_icons.h"
#include "ui/UiLib/Core/control/container_ui.h"

namespace lumo {

class Icon : public UiLib::CContainerUI {
 public:
  Icon();
  ~Icon() override;

  const char16_t* GetClass() const override { return u"Icon"; }
  void* GetInterface(const char16_t* name) override;
  SIZE EstimateSize(SIZE available) override;
  // "iconid" by name (case-sensitive; unknown names give id 0); the rest to the container.
  void SetAttribute(const char16_t* name, const char16_t* value) override;

  void SetIconId(int id);
  int GetIconId() const { return icon_id_; }

 private:
  UiLib::CUiString image_;
  int icon_width_ = 0;
  int icon_height_ = 0;
  int icon_id_ = kIconUnknown;
};

}  // namespace lumo
