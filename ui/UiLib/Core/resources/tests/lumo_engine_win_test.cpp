// The engine start-up against the real LumoResource.dll, copied beside the test program as
// it ships beside PavokeUpdate.exe.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/win32.h"
#include "testing/test_support.h"
#include "ui/UiLib/Core/layout/control_register.h"
#include "ui/UiLib/Core/layout/fragment_register.h"
#include "ui/UiLib/Core/resources/lumo_engine.h"
#include "ui/UiLib/Core/paint/paint_manager.h"
#include "ui/UiLib/Core/resources/res_loader.h"
#include "ui/UiLib/Core/resources/res_package_writer.h"
#include "ui/UiLib/Core/resources/theme.h"
#include "ui/UiLib/Core/layout/simple_fragment.h"

namespace UiLib {
namespace {

std::vector<uint8_t> Text(const std::string& s) { return {s.begin(), s.end()}; }

std::u16string ProgramFile() {
  char16_t file[MAX_PATH] = {};
  // The returned length leaves out the terminating null, so the string gets exactly the path.
  const DWORD length = GetModuleFileNameW(nullptr, file, MAX_PATH);
  return std::u16string(file, length);
}

// Counts filler runs over the whole process and is never reset, so tests compare differences and
// not totals.
int g_filled = 0;
void FillProbe(ControlRegister* registry) {
  ++g_filled;
  registry->Register<CControlUI>(u"EngineProbe");
}

void FillFragmentProbe(FragmentRegister* registry) {
  registry->Register<SimpleFragment>(u"EngineProbeFragment");
}

// Answers one private message with twice its wparam and declines the rest, so that creation and
// destruction messages still get their normal handling.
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
  // A doubled separator before the file name is dropped whole, while the next case keeps the
  // single one after the drive. Without a folder the bare library name comes back.
  EXPECT_EQ(LumoEngine::PathBeside(u"C:\\app\\\\x.exe", u"L.dll"), u"C:\\app\\L.dll");
  EXPECT_EQ(LumoEngine::PathBeside(u"C:\\x.exe", u"L.dll"), u"C:\\L.dll");
  EXPECT_EQ(LumoEngine::PathBeside(u"x.exe", u"L.dll"), u"L.dll");
}

// One case: it owns the DLL copy beside the test program for its whole run.
TEST(LumoEngine, StartsWithItsLibraryOrFallsBackToTheGlobalPackage) {
  const std::u16string beside = LumoEngine::PathBeside(ProgramFile(), u"LumoResource.dll");
  // Removes a copy left by an earlier run. The result is ignored because there is usually nothing
  // to delete.
  DeleteFileW(beside.c_str());
  CPaintManagerUI::SetInstance(GetModuleHandleW(nullptr));
  zp::PackageWriter writer;
  // The name keeps the "lumo" prefix because, with no engine package, the lookup reaches this
  // loader with the full path. The colour id marks the theme as coming from here, which both
  // halves of the test rely on.
  ASSERT_TRUE(writer.AddFile(u"lumo\\theme\\default\\theme.xml",
                             Text(R"(<Theme><Color id="from_global" color="#102030"/></Theme>)"),
                             false));
  const std::vector<uint8_t> global_bytes = writer.Finish();
  ResLoaderTKZ global(global_bytes.data(), global_bytes.size());
  SetResLoader(&global);
  // The fillers have to be set before an engine is initialised, since Init is what runs them.
  LumoEngine::SetControlRegisterFiller(&FillProbe);
  LumoEngine::SetFragmentRegisterFiller(&FillFragmentProbe);

  {
    // Without the library every engine lookup falls through with the prefixed path.
    LumoEngine engine;
    // Init succeeds without the library too; only the module handle stays null.
    EXPECT_TRUE(engine.Init());
    EXPECT_EQ(engine.GetResourceModule(), nullptr);
    ASSERT_NE(engine.GetDefaultTheme(), nullptr);
    EXPECT_NE(engine.GetDefaultTheme()->GetColorEntry(u"from_global"), nullptr);
  }
  // The registry list is process-wide, so the engine has to take its own entry out when it goes
  // out of scope.
  EXPECT_EQ(CPaintManagerUI::GetControlFactories().GetSize(), 0) << "the registry left";

  // The FALSE lets the copy overwrite an existing file.
  ASSERT_TRUE(
      CopyFileW(pavoke::testing::WinPath(PAVOKE_LUMO_RESOURCE_DLL).c_str(), beside.c_str(), FALSE))
      << GetLastError();
  {
    LumoEngine engine;
    engine.Init();
    HMODULE module = engine.GetResourceModule();
    ASSERT_NE(module, nullptr);
    EXPECT_EQ(GetProcAddress(module, "DllMain"), nullptr) << "mapped as data, not run";
    Theme* theme = engine.GetDefaultTheme();
    // The marker colour must be absent now: it would show that the global package had still
    // supplied the theme.
    EXPECT_EQ(theme->GetColorEntry(u"from_global"), nullptr);
    EXPECT_NE(theme->GetColorEntry(u"Color_text_primary"), nullptr) << "with its includes";
    std::string bytes;
    ASSERT_TRUE(ReadResourceFile(u"lumo/theme/default/theme.xml", true, 1.0f, &bytes, nullptr));
    EXPECT_NE(bytes.find("<Theme>"), std::string::npos);

    // A second Init keeps the theme and replaces the registries.
    ControlRegister* first = engine.GetControlRegister();
    FragmentRegister* first_fragments = engine.GetFragmentRegister();
    ASSERT_NE(first_fragments, nullptr);
    // Earlier Init calls have already raised the counter, so the second Init is measured from
    // here.
    const int filled = g_filled;
    engine.Init();
    EXPECT_EQ(engine.GetDefaultTheme(), theme);
    EXPECT_EQ(g_filled, filled + 1);
    const CUiPtrArray& lists = CPaintManagerUI::GetControlFactories();
    ASSERT_EQ(lists.GetSize(), 1);
    // The old pointer is only compared and never followed, since the second Init may have freed
    // its registry.
    EXPECT_NE(lists[0], first);
    EXPECT_EQ(lists[0], engine.GetControlRegister());
    ASSERT_EQ(CPaintManagerUI::GetFragmentFactories().GetSize(), 1);
    EXPECT_NE(CPaintManagerUI::GetFragmentFactories()[0], first_fragments);
    CControlUI* probe = engine.GetControlRegister()->Create(u"EngineProbe");
    EXPECT_NE(probe, nullptr);
    // Create hands the control to the caller, who has to delete it; the same goes for the fragment
    // below.
    delete probe;
    const CUiPtrArray& fragment_lists = CPaintManagerUI::GetFragmentFactories();
    ASSERT_EQ(fragment_lists.GetSize(), 1);
    EXPECT_EQ(fragment_lists[0], engine.GetFragmentRegister());
    WindowFragment* fragment = engine.GetFragmentRegister()->Create(u"EngineProbeFragment");
    // The cast gives null both for a failed Create and for an object of another type, so one check
    // covers the two.
    EXPECT_NE(dynamic_cast<SimpleFragment*>(fragment), nullptr) << "filled by its filler";
    delete fragment;

    // The shadow class hands messages to the creation parameter.
    WNDCLASSEXW wc{sizeof(wc)};
    ASSERT_TRUE(GetClassInfoExW(CPaintManagerUI::GetInstance(), kPopupShadowClass, &wc));
    EXPECT_EQ(wc.style, static_cast<UINT>(CS_HREDRAW | CS_VREDRAW));
    // A system colour used as a class brush is given as its index plus one, so that index 0 is not
    // mistaken for no brush.
    EXPECT_EQ(wc.hbrBackground, reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1));
    // The window keeps using this handler, so it is declared outside the call and the window is
    // destroyed before it goes out of scope.
    CountingShadow handler;
    HWND shadow = CreatePopupShadowWindow(WS_EX_TOOLWINDOW, WS_POPUP, nullptr, &handler);
    ASSERT_NE(shadow, nullptr);
    // Default handling would return 0 for this message, so 42 shows that the handler was reached
    // and its result passed back.
    EXPECT_EQ(SendMessageW(shadow, WM_APP + 7, 21, 0), 42);
    DestroyWindow(shadow);
  }
  EXPECT_EQ(CPaintManagerUI::GetControlFactories().GetSize(), 0);
  EXPECT_EQ(CPaintManagerUI::GetFragmentFactories().GetSize(), 0);
  // Windows does not delete a library file that is still mapped, so a successful delete shows that
  // the engine let go of it.
  EXPECT_TRUE(DeleteFileW(beside.c_str())) << "the library was freed";
  // Fillers and loader slot outlive the test, and the loader is a local, so all three are cleared
  // before it returns.
  LumoEngine::SetControlRegisterFiller(nullptr);
  LumoEngine::SetFragmentRegisterFiller(nullptr);
  SetResLoader(nullptr);
}

// The library is looked for beside "TolmakWin.dll" when that is loaded. A folder whose path
// does not fit the path buffer gives no library, where the cut path would name a folder
// further up (which holds a decoy here); the same files in a short folder load.
TEST(LumoEngine, AModulePathLongerThanTheBufferLoadsNoLibrary) {
  pavoke::testing::TempDir temp;
  const std::filesystem::path dll = PAVOKE_LUMO_RESOURCE_DLL;
  const std::filesystem::path decoy_folder = temp.path() / std::string(120, 'a');
  // With a temporary path of 40 characters the decoy folder is 161 long and this one 282, past the
  // 260 of MAX_PATH. A path cut there still holds the separator after the decoy folder, so taking
  // its parent would lead to the decoy.
  const std::filesystem::path long_folder = decoy_folder / std::string(120, 'b');
  std::filesystem::create_directories(long_folder);
  std::filesystem::copy_file(dll, decoy_folder / "LumoResource.dll");
  // The cut falls inside the last folder's name.
  ASSERT_LT(pavoke::testing::WinPath(decoy_folder).size() + 1, static_cast<size_t>(MAX_PATH - 1));
  // Both limits depend on the length of the temporary path, so they are asserted here: otherwise
  // the test could pass without a cut in the right place.
  ASSERT_GT(pavoke::testing::WinPath(long_folder).size(), static_cast<size_t>(MAX_PATH));
  // The short folder goes first and shows that the same files do load, so the null module in the
  // second round can only come from the path.
  for (const std::filesystem::path& folder : {temp.path(), long_folder}) {
    SCOPED_TRACE(folder.string());
    // The resource library itself stands in for TolmakWin: it loads and runs nothing.
    std::filesystem::copy_file(dll, folder / "TolmakWin.dll");
    std::filesystem::copy_file(dll, folder / "LumoResource.dll");
    HMODULE tolmak = LoadLibraryW(pavoke::testing::WinPath(folder / "TolmakWin.dll").c_str());
    ASSERT_NE(tolmak, nullptr) << GetLastError();
    // The lookup by bare name must give this copy, as the engine's search for its folder depends
    // on it.
    ASSERT_EQ(GetModuleHandleW(u"TolmakWin.dll"), tolmak);
    {
      // Init is not called: the module is already there, or known to be absent, without it.
      LumoEngine engine;
      HMODULE module = engine.GetResourceModule();
      if (folder == long_folder) {
        EXPECT_EQ(module, nullptr);
      } else {
        EXPECT_NE(module, nullptr);
      }
    }
    // Unloading lets the next round's lookup find the copy in the other folder, and frees the file
    // so that the temporary folder can be removed.
    FreeLibrary(tolmak);
  }
}

}  // namespace
}  // namespace UiLib
