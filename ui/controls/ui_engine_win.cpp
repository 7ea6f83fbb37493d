#include "ui/controls/ui_engine.h"

#include "ui/UiLib/Core/paint/paint_manager.h"
#include "ui/UiLib/Core/resources/res_loader.h"
#include "ui/LumoComponents/src/gallery/gallery_fragments.h"
#include "ui/LumoComponents/src/lumo_controls.h"
#include "ui/controls/register_controls.h"

namespace UiLib {

namespace {

// Ended by StopUiEngine alone, never by the C library's exit handlers: under Wine those run on
// the Unix side of the last thread, where a process ended from outside (the session's end
// terminating it) has no Win32 left, and the engine's FreeLibrary there faulted the process.
LumoEngine*& Engine() {
  static LumoEngine* engine = nullptr;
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
  LumoEngine*& engine = Engine();
  if (engine == nullptr) engine = new LumoEngine();
  engine->Init();
  return engine;
}

void StopUiEngine() {
  delete Engine();
  Engine() = nullptr;
  SetResLoader(nullptr);
}

}  // namespace UiLib
