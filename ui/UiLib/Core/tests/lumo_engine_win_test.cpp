// The engine start-up against the real LumoResource.dll, copied beside the test program as
// it ships beside PavokeUpdate.exe.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/win32.h"
#include "testing/test_support.h"
#include "ui/UiLib/Core/control_register.h"
#include "ui/UiLib/Core/lumo_engine.h"
#include "ui/UiLib/Core/paint_manager.h"
#include "ui/UiLib/Core/res_loader.h"
#include "ui/UiLib/Core/res_package_writer.h"
#include "ui/UiLib/Core/theme.h"

namespace UiLib {
namespace {

// Copies only the characters, without a terminating zero, so the package entry is exactly as long
// as the XML text.
std::vector<uint8_t> Text(const std::string& s) { return {s.begin(), s.end()}; }

std::u16string ProgramFile() {
  char16_t file[MAX_PATH] = {};
  // The returned length cuts the buffer down to the path itself; a failed call returns 0 and so
  // yields an empty string.
  const DWORD length = GetModuleFileNameW(nullptr, file, MAX_PATH);
  return std::u16string(file, length);
}

// Counts the filler's runs. The test compares it before and after one Init, so runs caused by
// earlier engines do not matter.
int g_filled = 0;
void FillProbe(ControlRegister* registry) {
  ++g_filled;
  registry->Register<CControlUI>(u"EngineProbe");
}

// Answers a single message with a value computed from wparam, so a correct reply proves that the
// message, its parameter and the result pointer all reached this object. Other messages return
// false and leave the result unset.
class CountingShadow : public IPopupShadowHandler {
 public:
  bool HandleShadowMessage(HWND, UINT message, WPARAM wparam, LPARAM, LRESULT* result) override {
    if (message != WM_APP + 7) return false;
    *result = static_cast<LRESULT>(wparam) * 2;
    return true;
  }
};

TEST(LumoEngine, PathBesideTheModule) {
  EXPECT_EQ(LumoEngine::PathBeside(u"C:\\app\\PavokeUpdate.exe", u"LumoResource.dll"),
            u"C:\\app\\LumoResource.dll");
  // Repeated separators before the file name collapse into one, a drive root keeps its separator,
  // and a bare file name gives a bare library name.
  EXPECT_EQ(LumoEngine::PathBeside(u"C:\\app\\\\x.exe", u"L.dll"), u"C:\\app\\L.dll");
  EXPECT_EQ(LumoEngine::PathBeside(u"C:\\x.exe", u"L.dll"), u"C:\\L.dll");
  EXPECT_EQ(LumoEngine::PathBeside(u"x.exe", u"L.dll"), u"L.dll");
}

// One case: it owns the DLL copy beside the test program for its whole run.
TEST(LumoEngine, StartsWithItsLibraryOrFallsBackToTheGlobalPackage) {
  const std::u16string beside = LumoEngine::PathBeside(ProgramFile(), u"LumoResource.dll");
  // A copy left behind by an aborted run would defeat the first half of the test. The result is
  // ignored because the file may not exist.
  DeleteFileW(beside.c_str());
  CPaintManagerUI::SetInstance(GetModuleHandleW(nullptr));
  // The colour id from_global is a marker: a theme that knows it was read from this package.
  zp::PackageWriter writer;
  ASSERT_TRUE(writer.AddFile(u"lumo\\theme\\default\\theme.xml",
                             Text(R"(<Theme><Color id="from_global" color="#102030"/></Theme>)"),
                             false));
  const std::vector<uint8_t> global_bytes = writer.Finish();
  ResLoaderTKZ global(global_bytes.data(), global_bytes.size());
  SetResLoader(&global);
  LumoEngine::SetControlRegisterFiller(&FillProbe);

  {
    // Without the library every engine lookup falls through with the prefixed path.
    LumoEngine engine;
    EXPECT_TRUE(engine.Init());
    EXPECT_EQ(engine.GetResourceModule(), nullptr);
    ASSERT_NE(engine.GetDefaultTheme(), nullptr);
    EXPECT_NE(engine.GetDefaultTheme()->GetColorEntry(u"from_global"), nullptr);
  }
  EXPECT_EQ(CPaintManagerUI::GetControlFactories().GetSize(), 0) << "the registry left";

  ASSERT_TRUE(
      CopyFileW(pavoke::testing::WinPath(PAVOKE_LUMO_RESOURCE_DLL).c_str(), beside.c_str(), FALSE))
      << GetLastError();
  {
    LumoEngine engine;
    engine.Init();
    HMODULE module = engine.GetResourceModule();
    ASSERT_NE(module, nullptr);
    EXPECT_EQ(GetProcAddress(module, "DllMain"), nullptr) << "mapped as data, not run";
    // The global loader is still set here, so the absence of from_global shows that the library's
    // theme was read in place of the package's.
    Theme* theme = engine.GetDefaultTheme();
    EXPECT_EQ(theme->GetColorEntry(u"from_global"), nullptr);
    EXPECT_NE(theme->GetColorEntry(u"Color_text_primary"), nullptr) << "with its includes";
    std::string bytes;
    ASSERT_TRUE(ReadResourceFile(u"lumo/theme/default/theme.xml", true, 1.0f, &bytes, nullptr));
    EXPECT_NE(bytes.find("<Theme>"), std::string::npos);

    // A second Init keeps the theme and replaces the registry.
    ControlRegister* first = engine.GetControlRegister();
    const int filled = g_filled;
    engine.Init();
    EXPECT_EQ(engine.GetDefaultTheme(), theme);
    EXPECT_EQ(g_filled, filled + 1);
    const CUiPtrArray& lists = CPaintManagerUI::GetControlFactories();
    ASSERT_EQ(lists.GetSize(), 1);
    // The old pointer is only compared by address; the registry it named has been replaced, so it
    // must not be dereferenced.
    EXPECT_NE(lists[0], first);
    EXPECT_EQ(lists[0], engine.GetControlRegister());
    CControlUI* probe = engine.GetControlRegister()->Create(u"EngineProbe");
    EXPECT_NE(probe, nullptr);
    delete probe;

    // The shadow class hands messages to the creation parameter.
    WNDCLASSEXW wc{sizeof(wc)};
    ASSERT_TRUE(GetClassInfoExW(CPaintManagerUI::GetInstance(), kPopupShadowClass, &wc));
    EXPECT_EQ(wc.style, static_cast<UINT>(CS_HREDRAW | CS_VREDRAW));
    EXPECT_EQ(wc.hbrBackground, reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1));
    CountingShadow handler;
    // The creation parameter travels as void*, so the pointer is converted to the interface type
    // first; the receiver can then cast back to that same type. The handler lives on the stack and
    // has to outlast the window, which is destroyed before the block ends.
    HWND shadow = CreateWindowExW(WS_EX_TOOLWINDOW, kPopupShadowClass, u"", WS_POPUP, 0, 0, 0, 0,
                                  nullptr, nullptr, CPaintManagerUI::GetInstance(),
                                  static_cast<IPopupShadowHandler*>(&handler));
    ASSERT_NE(shadow, nullptr);
    EXPECT_EQ(SendMessageW(shadow, WM_APP + 7, 21, 0), 42);
    DestroyWindow(shadow);
  }
  EXPECT_EQ(CPaintManagerUI::GetControlFactories().GetSize(), 0);
  // Windows refuses to delete a library file that is still mapped, so success shows that the
  // engine's end released it.
  EXPECT_TRUE(DeleteFileW(beside.c_str())) << "the library was freed";
  // Both settings are global and would outlast the test, while the loader is a local object
  // destroyed on return.
  LumoEngine::SetControlRegisterFiller(nullptr);
  SetResLoader(nullptr);
}

}  // namespace
}  // namespace UiLib
