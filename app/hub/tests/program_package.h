// What the program sets up in the engine before it creates the hub window: the DPI scaler,
// and the engine started as the program starts it, with the program's package as the build
// made it, so the hub window builds "util_window.xml" as it does in the program.
#pragma once

#include <memory>
#include <string>

#include "testing/test_support.h"
#include "platform/win32.h"
#include "ui/UiLib/Core/base/dpi.h"
#include "ui/UiLib/Core/resources/res_loader.h"
#include "ui/controls/ui_engine.h"

namespace pavoke::app::hubtest {

inline void InstallProgramPackage() {
  UiLib::CDPI::GetInstance()->Init();
  // The loader reads the bytes in place, so both stay for the test program's life.
  static const std::string bytes =
      pavoke::testing::ReadFile(std::string(PAVOKE_RESOURCES_BUILD_DIR) + "/app.zkmt");
  static auto loader = std::make_unique<UiLib::ResLoaderTKZ>(bytes.data(), bytes.size());
  UiLib::StartUiEngine(GetModuleHandleW(nullptr), loader.get());
}

}  // namespace pavoke::app::hubtest
