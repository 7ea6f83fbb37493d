/*
 * Gives the simple fragment its configurable layout file and enters the gallery's fragment classes
 * in a register under their names.
 */
#include "ui/UiLib/Core/layout/window_fragment_gallery.h"

#include <string_view>

#include "ui/UiLib/Core/layout/fragment_register.h"

namespace UiLib {

void SimpleFragment::SetAttribute(const char16_t* name, const char16_t* value) {
  if (name == nullptr || value == nullptr) return;
  if (std::u16string_view(name) == u"file") {
    // GetLayoutFile returns this when CreateContent runs, so a later change shows only after the
    // content is built again.
    file_ = value;
  } else {
    WindowFragment::SetAttribute(name, value);
  }
}

// The caller must pass a registry that is not null.
void RegisterGalleryFragments(FragmentRegister* registry) {
  registry->Register<ColorTableFragment>(u"ColorTableFragment");
  registry->Register<FontTableFragment>(u"FontTableFragment");
  registry->Register<OpacitySupportFragment>(u"OpacitySupportFragment");
  registry->Register<SimpleFragment>(u"SimpleFragment");
  registry->Register<LayoutExampleFragment>(u"LayoutExampleFragment");
  registry->Register<ButtonExampleFragment>(u"ButtonExampleFragment");
  registry->Register<DialogExampleFragment>(u"DialogExampleFragment");
  registry->Register<InputFragment>(u"InputFragment");
  registry->Register<LoadingControlsFragment>(u"LoadingControlsFragment");
  registry->Register<ToastExampleFragment>(u"ToastExampleFragment");
  registry->Register<IconExampleFragment>(u"IconExampleFragment");
}

}  // namespace UiLib
