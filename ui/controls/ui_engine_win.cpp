#include "ui/controls/ui_engine.h"

#include <memory>

#include "ui/UiLib/Core/paint/paint_manager.h"
#include "ui/UiLib/Core/resources/res_loader.h"
#include "ui/LumoComponents/src/gallery/gallery_fragments.h"
#include "ui/LumoComponents/src/lumo_controls.h"
#include "ui/controls/register_controls.h"

namespace UiLib {

namespace {

std::unique_ptr<LumoEngine>& Engine() {
  static std::unique_ptr<LumoEngine> engine;
  return engine;
}

}  // namespace

LumoEngine* StartUiEngine(HINSTANCE instance, IResLoader* program_package) {
  CPaintManagerUI::SetInstance(instance);
  // The GDI helpers, their image reader and the standard controls.
  RegisterStandardControls();
  LumoEngine::SetControlRegisterFiller(&FillLumoControlRegister);
  LumoEngine::SetFragmentRegisterFiller(&lumo::RegisterGalleryFragments);
  SetResLoader(program_package);
  std::unique_ptr<LumoEngine>& engine = Engine();
  if (engine == nullptr) engine = std::make_unique<LumoEngine>();
  engine->Init();
  return engine.get();
}

void StopUiEngine() {
  Engine().reset();
  SetResLoader(nullptr);
}

}  // namespace UiLib
