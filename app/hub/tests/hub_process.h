// The test process set up as the program sets itself up before its hub window: the business
// library's journal and user, no converter server registered (one left by another run would be
// started, and would hold the test's pipes), the engine started with the program's package at
// 96 DPI, the event hub ready and no renderer message seen yet.
#pragma once

#include <filesystem>

#include "app/event/event_center.h"
#include "app/hub/tests/program_package.h"
#include "app/hub/tests/renderer_peer.h"
#include "platform/win32.h"
#include "testing/test_support.h"
#include "ui/UiLib/Core/base/dpi.h"
#include "ui/UiLib/Core/paint/paint_manager.h"

namespace pavoke::app::hubtest {

inline void SetUpHubProcess(const std::filesystem::path& journal) {
  SetEnvironmentVariableW(u"KOVAR_BUSINESS_JOURNAL", pavoke::testing::WinPath(journal).c_str());
  SetEnvironmentVariableW(u"KOVAR_BUSINESS_UIN", u"5555");
  RegDeleteKeyValueW(HKEY_CURRENT_USER, u"Software\\Veltrix\\Pavoke", u"InstallPath");
  UiLib::CPaintManagerUI::SetInstance(GetModuleHandleW(nullptr));
  InstallProgramPackage();
  UiLib::CDPI::GetInstance()->InitWithScreenDpi(96, 96);
  EventCenter::getInstance()->init();
  RendererMessages().clear();
}

}  // namespace pavoke::app::hubtest
