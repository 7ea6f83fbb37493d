#include <memory>
#include <string>
#include <string_view>

#include "app/base/install_utils.h"
#include "app/base/log.h"
#include "app/base/log_bridges.h"
#include "app/base/log_init.h"
#include "app/base/qvkv_utils.h"
#include "app/crash/crash_client.h"
#include "app/event/event_center.h"
#include "app/http_client/curl_http_client.h"
#include "app/http_client/http_client.h"
#include "app/hub/util_window.h"
#include "app/resource.h"
#include "app/windows/about_window.h"
#include "app/windows/config_menu_window.h"
#include "generated/settings.h"
#include "ime/base/logging.h"
#include "platform/system_function.h"
#include "platform/win32.h"
#include "ui/UiLib/Core/layout/layout_builder_document.h"
#include "ui/UiLib/Core/resources/res_loader.h"
#include "ui/UiLib/Core/resources/theme.h"
#include "ui/controls/text_view/text_features.h"
#include "ui/controls/ui_engine.h"
#include "ui/UiLib/Core/base/dpi.h"
#include "ui/UiLib/Core/paint/paint_manager.h"

namespace {

using SetProcessDpiAwarenessFn = HRESULT(WINAPI*)(int awareness);

constexpr int kProgramPackageId = 105;

// The text views copy through the clipboard service.
class ClipboardCopyFeature : public UiLib::TextCopyFeature {
 public:
  void OnCopy(std::u16string_view text) override {
    pavoke::app::TextViewTextCopyFeatureImpl::getInstance()->OnCopy(text);
  }
};

// UI engine state; the engine object goes at shut-down, after the message loop.
std::unique_ptr<UiLib::ResLoaderTKZ> g_program_loader;
std::unique_ptr<UiLib::Theme> g_app_theme;
ClipboardCopyFeature g_copy_feature;

void InitUiEngine(HINSTANCE instance) {
  // The program's own package: resource "tkz" 105 of this module.
  g_program_loader =
      std::make_unique<UiLib::ResLoaderTKZ>(GetModuleHandleW(nullptr), kProgramPackageId);
  UiLib::StartUiEngine(instance, g_program_loader.get());
  UiLib::CPaintManagerUI::SetResourceLanguageChinese();
  // Per-monitor awareness where Shcore has it; without it the program runs unaware.
  if (HMODULE shcore = LoadLibraryW(u"Shcore.dll")) {
    if (auto set_awareness = pavoke::platform::ModuleFunction<SetProcessDpiAwarenessFn>(
            shcore, "SetProcessDpiAwareness")) {
      set_awareness(2);
    }
    FreeLibrary(shcore);
  }
  UiLib::CDPI::GetInstance()->Init();
  if (g_app_theme == nullptr) g_app_theme = std::make_unique<UiLib::Theme>();
  g_app_theme->Load(u"Theme\\default\\theme_default.xml");
  UiLib::UseDefaultThemeAsGlobal(g_app_theme.get());
  UiLib::TextCopyFeatureProvider::GetInstance()->SetFeature(&g_copy_feature);
}

// The services' end, in the order the modules rely on. It runs once: after the message loop,
// or inside WM_ENDSESSION, after which the system may end the process at any moment.
void ShutDown() {
  static bool done = false;
  if (done) return;
  done = true;

  // A menu still open goes with its mouse hook.
  pavoke::app::DestroyConfigMenuWindow();

  // The downloads and libcurl. Running transfers are ended and, for a short while, waited for,
  // so that none leaves a partial file or an empty version folder behind.
  pavoke::app::HttpClient::Shutdown(2000);
  pavoke::app::CurlHttpClient::cleanup();

  // Flush and close the key-value stores.
  pavoke::app::QVKVUtils::UnInitQVKV();

  // Stop the flush thread before the appender closes.
  pavoke::app::StopLogFlushThread();
  kesk::qlog::qlog_close();

  // Undo the crash client's patch and handlers and free its block.
  pavoke::app::UninstallCrashClient();

  // The engine: its theme, its resource library and its registry.
  UiLib::TextCopyFeatureProvider::GetInstance()->SetFeature(nullptr);
  UiLib::StopUiEngine();
}

// The session ends (log-off, shut-down, restart): the orderly end, then the process ends with 0
// itself; ended from outside, it would take the logger's and the stores' last writes along.
[[noreturn]] void EndWithSession() {
  ShutDown();
  ExitProcess(0);
}

#if PAVOKE_TEST_HOOKS
// PAVOKE_TEST_REFUSED_LAYOUT names a layout of the program's package that the builder then
// cannot read, as it refuses one past its budget: the tests' way to a window that cannot be
// built.
void RefuseLayoutForTest() {
  char16_t name[MAX_PATH] = {};
  const DWORD length = GetEnvironmentVariableW(u"PAVOKE_TEST_REFUSED_LAYOUT", name, MAX_PATH);
  if (length == 0 || length >= MAX_PATH) return;
  static const std::u16string* refused = new std::u16string(name, length);
  UiLib::SetLayoutFileReader([](const UiLib::CUiString& path, std::string* bytes) {
    if (*refused == path.GetData()) return false;
    return UiLib::ReadResourceFile(path, true, 0.0f, bytes, nullptr);
  });
}
#endif

}  // namespace

extern "C" int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, LPWSTR, int) {
  using pavoke::app::EventCenter;

  // One instance per session. The handle stays open until the process ends.
  SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  HANDLE instance_mutex = CreateMutexW(&inheritable, FALSE, u"PavokeUpdate");
  if (GetLastError() == ERROR_ALREADY_EXISTS) {
    CloseHandle(instance_mutex);
    return 0;
  }

  // Accelerators for the skinned windows; null translates nothing.
  HACCEL accelerators = LoadAcceleratorsW(instance, MAKEINTRESOURCEW(IDR_ACCELERATORS));

  // The logger and its flush thread; from here on lines are written.
  pavoke::app::InitLog();
  PV_LOG(pavoke::app::kLogInfo, "PavokeUpdate", "wWinMain", "start");

  // The IME code base's lines go to the logger.
  sorq::Logging::OpenStream("", &pavoke::app::SorqLogSink);

  // The crash client: its block, filter and vectored handler.
  pavoke::app::SetupCrashReporting();

  // libcurl's loading and global set-up wait for the first transfer (a download, which only
  // a dictionary offer or an accepted update starts): nothing before it needs libcurl, and the
  // idle program holds none of its libraries' memory. A failure is logged there.

  // The UI engine.
  InitUiEngine(instance);
#if PAVOKE_TEST_HOOKS
  RefuseLayoutForTest();
#endif

  // The key-value stores under "QVKV\" of the data folder.
  pavoke::app::QVKVUtils::InitQVKV();

  // The event hub and its dispatch window.
  EventCenter::getInstance()->init();

  // The hidden hub window; its "windowinit" initialises the business library. From here
  // on event 6, WM_DPICHANGED at the hub window and the hub window's end end the program.
  pavoke::app::CreateUtilWindow();
  if (pavoke::app::UtilWindow* hub = pavoke::app::GetUtilWindow()) {
    hub->setAccelerators(accelerators);
    // The input method's menu command opens the configuration menu at the point it gives.
    hub->setMenuShower(pavoke::app::ShowConfigMenuWindowAt);
    hub->setSessionEnder(EndWithSession);
  }

  // The about window, built hidden; the hub window and the update check show it.
  pavoke::app::CreateAboutWindow();

  // The engine's message loop, until WM_QUIT; only the end of the session ends the process
  // inside it.
  UiLib::CPaintManagerUI::MessageLoop();

  ShutDown();
  return 0;
}
