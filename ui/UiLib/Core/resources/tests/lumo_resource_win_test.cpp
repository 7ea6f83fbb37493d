// LumoResource.dll as Wine's loader and version reader see it, loaded as data as the engine
// loads it.
#include <gtest/gtest.h>

#include <string>

#include "platform/win32.h"
#include "testing/test_support.h"
#include "ui/UiLib/Core/resources/res_package.h"

namespace zp {
namespace {

// This is 0x0804, the same language that the version block names in its translation entry and
// string table key.
const WORD kChinese = MAKELANGID(LANG_CHINESE, SUBLANG_CHINESE_SIMPLIFIED);
const WORD kEnglish = MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US);

std::u16string DllPath() { return pavoke::testing::WinPath(PAVOKE_LUMO_RESOURCE_DLL); }

TEST(LumoResource, LoadsAsDataAndCarriesTheEnginePackage) {
  // Mapped as data, the library has no entry point run and no imports resolved, but its resources
  // can still be searched.
  HMODULE module = LoadLibraryExW(DllPath().c_str(), nullptr,
                                  LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
  ASSERT_NE(module, nullptr) << GetLastError();
  HRSRC found = FindResourceExW(module, u"TKZ", MAKEINTRESOURCEW(102), kChinese);
  ASSERT_NE(found, nullptr);
  // Asks for the same type and id in the other language, which shows that the package is filed
  // under Chinese and has no English twin.
  EXPECT_EQ(FindResourceExW(module, u"TKZ", MAKEINTRESOURCEW(102), kEnglish), nullptr);
  // The manifest and the version block (RT_MANIFEST and RT_VERSION).
  EXPECT_NE(FindResourceExW(module, MAKEINTRESOURCEW(24), MAKEINTRESOURCEW(2), kEnglish), nullptr);
  EXPECT_NE(FindResourceExW(module, MAKEINTRESOURCEW(16), MAKEINTRESOURCEW(1), kChinese), nullptr);
  const DWORD size = SizeofResource(module, found);
  // The pointer leads into the mapped module and is not a copy, so it is good only until
  // FreeLibrary.
  const void* bytes = LockResource(LoadResource(module, found));
  ASSERT_NE(bytes, nullptr);
  {
    // The inner scope closes the package before the module under its bytes is unmapped.
    Package p(PackageSource{PackageSource::Kind::kMemory, bytes, nullptr, size});
    ASSERT_TRUE(p.IsOpen());
    EXPECT_EQ(p.GetFileCount(), 567u);
    // The case and the slashes differ on purpose from the stored name, so the lookup has to even
    // out both.
    IReadFile* f = p.OpenFile(u"theme/default/THEME.xml");
    ASSERT_NE(f, nullptr);
    std::string text(f->Size(), '\0');
    EXPECT_EQ(f->Read(reinterpret_cast<uint8_t*>(text.data()), f->Size()), text.size());
    p.CloseFile(f);
    EXPECT_EQ(text, pavoke::testing::ReadFile(pavoke::testing::SourceDir() /
                                              "resources/lumo/theme/default/theme.xml"));
  }
  EXPECT_TRUE(FreeLibrary(module));
}

TEST(LumoResource, HasTheVersionBlock) {
  const std::u16string path = DllPath();
  const LPCWSTR file = path.c_str();
  // The call demands this argument but only ever sets it to zero.
  DWORD ignored = 0;
  const DWORD size = GetFileVersionInfoSizeW(file, &ignored);
  ASSERT_GT(size, 0u);
  std::string block(size, '\0');
  ASSERT_TRUE(GetFileVersionInfoW(file, 0, size, block.data()));
  VS_FIXEDFILEINFO* fixed = nullptr;
  UINT length = 0;
  // The query returns pointers into the block, so nothing is freed here and the block must outlive
  // every use of them.
  ASSERT_TRUE(VerQueryValueW(block.data(), u"\\", reinterpret_cast<void**>(&fixed), &length));
  EXPECT_EQ(fixed->dwFileVersionMS, 0x00010000u);
  EXPECT_EQ(fixed->dwFileVersionLS, 0u);
  EXPECT_EQ(fixed->dwProductVersionMS, 0x00010000u);
  EXPECT_EQ(fixed->dwProductVersionLS, 0u);
  EXPECT_EQ(fixed->dwFileFlags, 0u);
  // VOS_NT_WINDOWS32, which is VOS_NT (0x40000) combined with VOS__WINDOWS32 (4).
  EXPECT_EQ(fixed->dwFileOS, 0x40004u);
  EXPECT_EQ(fixed->dwFileType, static_cast<DWORD>(VFT_DLL));
  WORD* translation = nullptr;
  ASSERT_TRUE(VerQueryValueW(block.data(), u"\\VarFileInfo\\Translation",
                             reinterpret_cast<void**>(&translation), &length));
  // Four bytes are exactly one pair of language and code page, so the file has a single
  // translation.
  ASSERT_EQ(length, 4u);
  EXPECT_EQ(translation[0], 0x0804);
  // 0x04b0 is 1200, the code page number of UTF-16.
  EXPECT_EQ(translation[1], 0x04b0);
  struct {
    const char16_t* key;
    const char16_t* value;
  } strings[] = {
      {u"CompanyName", u"Veltrix"},
      {u"FileDescription", u"lumo resource"},
      {u"FileVersion", u"1.0.0.0"},
      {u"InternalName", u"LumoReso.dll"},
      {u"OriginalFilename", u"LumoResource.dll"},
      {u"ProductName", u"Tolmak"},
      {u"ProductVersion", u"1.0.0.0"},
  };
  for (const auto& s : strings) {
    // The table's key is the translation pair in hex, language first: 0804 and then 04b0. If the
    // pair changes, this path has to change with it.
    const std::u16string query = std::u16string(u"\\StringFileInfo\\080404b0\\") + s.key;
    char16_t* value = nullptr;
    ASSERT_TRUE(
        VerQueryValueW(block.data(), query.c_str(), reinterpret_cast<void**>(&value), &length));
    // The value ends with a null, so it is compared as a string and the returned length is not
    // needed.
    EXPECT_EQ(std::u16string(value), s.value);
  }
}

}  // namespace
}  // namespace zp
