// LumoGallery: the engine's components on one screen, a tab per gallery fragment, for a
// person to look at. It reads the engine package from LumoResource.dll beside it.
#include <memory>

#include "platform/win32.h"
#include "tools/lumo_gallery/gallery_window.h"
#include "ui/UiLib/Core/base/dpi.h"
#include "ui/UiLib/Core/paint/paint_manager.h"
#include "ui/UiLib/Core/resources/theme.h"
#include "ui/controls/ui_engine.h"

extern "C" int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, LPWSTR, int) {
  // No program package: every file the gallery shows is the engine's.
  UiLib::StartUiEngine(instance, nullptr);
  UiLib::CPaintManagerUI::SetResourceLanguageChinese();
  UiLib::CDPI::GetInstance()->Init();
  // An empty global theme over the engine's, as a program without a theme of its own has.
  auto theme = std::make_unique<UiLib::Theme>();
  UiLib::UseDefaultThemeAsGlobal(theme.get());

  auto* window = new lumo_gallery::GalleryWindow(true);
  if (window->Create(nullptr, u"Lumo 组件库", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 0, 0, 0) ==
      nullptr) {
    // A window destroyed while it was made has deleted its object: it is not touched again.
    return 1;
  }
  window->CenterWindow();
  window->ShowWindow(true, true);
  UiLib::CPaintManagerUI::MessageLoop();

  UiLib::UseDefaultThemeAsGlobal(nullptr);
  UiLib::StopUiEngine();
  return 0;
}
