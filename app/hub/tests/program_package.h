// What the program sets up in the engine before it creates the hub window: the DPI scaler,
// and the program's package as the build made it, installed as the application loader and
// layout source, so the hub window builds "util_window.xml" as it does in the program.
#pragma once

#include <memory>
#include <string>

#include "testing/test_support.h"
#include "ui/UiLib/Core/base/dpi.h"
#include "ui/UiLib/Core/layout/layout_builder_document.h"
#include "ui/UiLib/Core/resources/res_loader.h"

namespace pavoke::app::hubtest {

inline void InstallProgramPackage() {
  UiLib::CDPI::GetInstance()->Init();
  // The loader reads the bytes in place, so both stay for the test program's life.
  static const std::string bytes =
      pavoke::testing::ReadFile(std::string(PAVOKE_RESOURCES_BUILD_DIR) + "/app.zkmt");
  static auto loader = std::make_unique<UiLib::ResLoaderTKZ>(bytes.data(), bytes.size());
  UiLib::SetResLoader(loader.get());
  UiLib::SetLayoutFileReader([](const UiLib::CUiString& name, std::string* out) {
    return UiLib::ReadResourceFile(name, true, 0.0f, out, nullptr);
  });
}

}  // namespace pavoke::app::hubtest
