/*
 * Brings the engine up and down around process-wide hooks. Init opens the package in the resource
 * module, publishes its loader, installs the file readers and only then loads the default theme,
 * which is read through them. It then registers the shadow window class and swaps in freshly
 * filled registries. The hooks and the paint manager's lists hold raw pointers to objects owned
 * here, so replacements are published before old objects die, and the destructor withdraws each
 * pointer before freeing its target.
 */
#include "ui/UiLib/Core/resources/lumo_engine.h"

#include "ui/UiLib/Core/base/engine_log.h"
#include "ui/UiLib/Core/layout/child_layout_ui.h"
#include "ui/UiLib/Core/layout/control_register.h"
#include "ui/UiLib/Core/layout/fragment_register.h"
#include "ui/UiLib/Core/layout/layout_builder.h"
#include "ui/UiLib/Core/layout/layout_builder_document.h"
#include "ui/UiLib/Core/paint/paint_manager.h"
#include "ui/UiLib/Core/resources/res_loader.h"
#include "ui/UiLib/Core/resources/theme.h"
#include "ui/UiLib/Core/window/message_gate.h"
#include "ui/qvRender/log_print.h"

namespace UiLib {

namespace {

constexpr int kEnginePackageId = 102;

LumoEngine::ControlRegisterFiller g_filler = nullptr;
LumoEngine::FragmentRegisterFiller g_fragment_filler = nullptr;

bool ReadNoFallback(const CUiString& path, std::string* bytes) {
  return ReadResourceFile(path, true, 0.0f, bytes, nullptr);
}

LRESULT CALLBACK PopupShadowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  void* object = nullptr;
  if (!EnterWindowProc(window, message, wparam, lparam, BoundType::kPopupShadow, &object)) {
    return 0;
  }
  auto* handler = static_cast<IPopupShadowHandler*>(object);
  // The handler was fetched above, so it still receives this last message although the window is
  // already unbound.
  if (message == WM_NCDESTROY) UnbindWindow(window);
  LRESULT result = 0;
  if (handler != nullptr &&
      handler->HandleShadowMessage(window, message, wparam, lparam, &result)) {
    return result;
  }
  return DefWindowProcW(window, message, wparam, lparam);
}

void RegisterPopupShadowClass() {
  HINSTANCE instance = CPaintManagerUI::GetInstance();
  // Dropping an earlier registration lets a repeated Init register the class again instead of
  // failing on a duplicate name.
  UnregisterClassW(kPopupShadowClass, instance);
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof(wc);
  wc.style = CS_HREDRAW | CS_VREDRAW;
  wc.lpfnWndProc = &PopupShadowProc;
  wc.hInstance = instance;
  wc.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(COLOR_WINDOW + 1));
  wc.lpszClassName = kPopupShadowClass;
  RegisterClassExW(&wc);
}

}  // namespace

HWND CreatePopupShadowWindow(DWORD ex_style, DWORD style, HWND owner,
                             IPopupShadowHandler* handler) {
  // Must stay in scope across CreateWindowExW, which sends the window its first messages before it
  // returns.
  const WindowCreation creation(handler, BoundType::kPopupShadow, GateWindowKind::kEngine);
  return CreateWindowExW(ex_style, kPopupShadowClass, u"", style, 0, 0, 0, 0, owner, nullptr,
                         CPaintManagerUI::GetInstance(), handler);
}

void LumoEngine::SetControlRegisterFiller(ControlRegisterFiller filler) { g_filler = filler; }

void LumoEngine::SetFragmentRegisterFiller(FragmentRegisterFiller filler) {
  g_fragment_filler = filler;
}

LumoEngine::LumoEngine() = default;

LumoEngine::~LumoEngine() {
  if (theme_ != nullptr) {
    // The theme slots point at the engine theme: empty them before it goes.
    ReleaseProcessThemes();
    theme_.reset();
  }
  // The global pointer is cleared before the loader goes, and the loader goes before the module,
  // whose memory holds the package bytes it was opened on.
  SetEngineResLoader(nullptr);
  loader_.reset();
  if (module_ != nullptr) FreeLibrary(module_);
  if (controls_ != nullptr) CPaintManagerUI::RemoveControlFactory(controls_.get());
  if (fragments_ != nullptr) CPaintManagerUI::RemoveFragmentFactory(fragments_.get());
}

// "C:\App\bin\a.exe" gives the folder "C:\App\bin", then one separator and the name; "C:\a.exe"
// keeps "C:\" as it is. A module path without a separator yields the name alone.
std::u16string LumoEngine::PathBeside(std::u16string_view module_file, std::u16string_view name) {
  std::u16string_view folder = module_file;
  const size_t last = folder.find_last_of(u"\\/");
  folder = last == std::u16string_view::npos ? std::u16string_view() : folder.substr(0, last + 1);
  // Drop trailing separators, but keep a root such as "C:\" or "\".
  while (!folder.empty() && (folder.back() == u'\\' || folder.back() == u'/')) {
    const bool root = folder.size() == 1 || (folder.size() == 3 && folder[1] == u':');
    if (root) break;
    folder.remove_suffix(1);
  }
  std::u16string path(folder);
  if (!path.empty() && path.back() != u'\\' && path.back() != u'/') path += u'\\';
  path += name;
  return path;
}

HMODULE LumoEngine::GetResourceModule() {
  if (module_ != nullptr) return module_;
  HMODULE beside = GetModuleHandleW(u"TolmakWin.dll");
  char16_t file[MAX_PATH + 1] = {};
  const DWORD length = GetModuleFileNameW(beside, file, MAX_PATH);
  // A path that filled the buffer was cut: loading beside it would pick the wrong folder.
  if (length == 0 || length >= MAX_PATH) return nullptr;
  const std::u16string path = PathBeside(std::u16string_view(file, length), u"LumoResource.dll");
  // Only its resources are read: it is mapped as data and never run.
  module_ = LoadLibraryExW(path.c_str(), nullptr,
                           LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
  if (module_ == nullptr) {
    // 4: the error level. The engine's own layouts (its dialogs) cannot be built then.
    const DWORD error = GetLastError();
    EngineLog(4, __FILE__, __LINE__, __func__, "resources", "%s cannot be loaded: error %lu",
              CUiString(path.c_str()).ToUtf8().c_str(), static_cast<unsigned long>(error));
  }
  return module_;
}

bool LumoEngine::Init() {
  // Without LumoResource the program's own module answers, which has no package 102.
  auto loader = std::make_unique<ResLoaderTKZ>(GetResourceModule(), kEnginePackageId);
  // The new loader is published before the assignment below destroys the old one, so the global
  // pointer does not dangle when Init runs again.
  SetEngineResLoader(loader.get());
  loader_ = std::move(loader);
  SetLayoutFileReader(&ReadNoFallback);
  SetThemeFileReader(&ReadNoFallback);
  SetChildLayoutSource(&BuildChildLayout);

  if (theme_ == nullptr) {
    // Needs the loader and theme reader set above: the "lumo\" prefix sends the read to the engine
    // package, as "theme\default\theme.xml".
    theme_ = std::make_unique<Theme>();
    theme_->Load(u"lumo\\theme\\default\\theme.xml");
    SetExtraTheme(theme_.get());
  }

  RegisterPopupShadowClass();

  auto controls = std::make_unique<ControlRegister>();
  if (g_filler != nullptr) g_filler(controls.get());
  // The new registry is listed before the old one is taken out, and the old one is out before the
  // assignment destroys it. The fragments below follow the same order.
  CPaintManagerUI::AddControlFactory(controls.get());
  if (controls_ != nullptr) CPaintManagerUI::RemoveControlFactory(controls_.get());
  controls_ = std::move(controls);

  auto fragments = std::make_unique<FragmentRegister>();
  if (g_fragment_filler != nullptr) g_fragment_filler(fragments.get());
  CPaintManagerUI::AddFragmentFactory(fragments.get());
  if (fragments_ != nullptr) CPaintManagerUI::RemoveFragmentFactory(fragments_.get());
  fragments_ = std::move(fragments);

  // The drawing layer logs to the debugger output.
  qvr::SetLogSink(nullptr);
  return true;
}

}  // namespace UiLib
