// The packages the build makes from resources/, read back through the reader.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/utf.h"
#include "testing/test_support.h"
#include "ui/UiLib/Core/resources/res_package.h"

namespace zp {
namespace {

namespace fs = std::filesystem;
using pavoke::platform::Utf16ToUtf8;
using pavoke::platform::Utf8ToUtf16;

std::string ReadEntry(Package& p, const std::u16string& name) {
  IReadFile* f = p.OpenFile(name.c_str());
  // A text of its own, so that a missing entry does not compare equal to an empty source file.
  if (f == nullptr) return "<missing>";
  std::string out(f->Size(), '\0');
  // Cuts the text to what was really read, so a short read shows up as a difference in the
  // comparison.
  out.resize(f->Read(reinterpret_cast<uint8_t*>(out.data()), f->Size()));
  p.CloseFile(f);
  return out;
}

// Every file of the source folder is in the package with the same bytes.
void ExpectFolderInPackage(Package& p, const fs::path& folder) {
  for (const auto& e : fs::recursive_directory_iterator(folder)) {
    if (!e.is_regular_file()) continue;
    std::u16string name = Utf8ToUtf16(fs::relative(e.path(), folder).generic_string());
    // The relative path comes with forward slashes, while the package's names use backslashes.
    std::replace(name.begin(), name.end(), u'/', u'\\');
    EXPECT_EQ(ReadEntry(p, name), pavoke::testing::ReadFile(e.path())) << Utf16ToUtf8(name);
  }
}

// The path must stay declared before the package: members are initialised in that order, and the
// package is opened with a pointer into the path.
struct Opened {
  std::u16string path;
  Package package;
  explicit Opened(const char* file)
      : path(Utf8ToUtf16(PAVOKE_RESOURCES_BUILD_DIR "/" + std::string(file))),
        package(PackageSource{PackageSource::Kind::kFile, nullptr, path.c_str(), 0}) {}
};

TEST(ShippedPackage, TheEnginePackageHasTheShippedShape) {
  Opened o("lumo.zkmt");
  Package& p = o.package;
  ASSERT_TRUE(p.IsOpen());
  const PackageHeader& h = p.Header();
  EXPECT_EQ(h.version, 0x30303031u);  // "1000"
  // Adding or removing an engine resource changes this count, here and in the size check below.
  EXPECT_EQ(h.file_count, 567u);
  EXPECT_EQ(h.chunk_size, 262144u);
  EXPECT_EQ(h.flag, 1u);
  EXPECT_EQ(h.file_entry_size, 48u);
  // Uncompressed, the table would take 567 * 48 = 27216 bytes, so anything less shows that it was
  // packed.
  EXPECT_LT(h.all_file_entry_size, 567u * 48);  // zlib
  EXPECT_EQ(h.filename_offset, h.file_entry_offset + h.all_file_entry_size);
  // The name table ends exactly where the package does, with nothing after it.
  EXPECT_EQ(h.filename_offset + h.all_filename_size, p.StreamSize());
  // Holds where the next entry's data must begin: it starts after the header and moves on by each
  // packed size, so a gap, an overlap or a change of order fails at the entry concerned.
  uint64_t end = kHeaderSize;
  for (uint32_t i = 0; i < p.GetFileCount(); ++i) {
    const FileEntry& e = *p.Entry(i);
    const std::string name = Utf16ToUtf8(p.FileName(i));
    // Data from the header's end on, in entry order, without gaps, the tables after it.
    EXPECT_EQ(e.byte_offset, end) << name;
    end = e.byte_offset + e.packed_size;
    EXPECT_EQ(e.flag & kFlagDeleted, 0u) << name;
    // Zero stands for the header's default of 262144. As the next check keeps each file below that
    // size, each is a single chunk and has no offset table.
    EXPECT_EQ(e.chunk_size, 0u) << name;
    EXPECT_LT(e.original_size, 262144u) << name;
    EXPECT_EQ(e.available_size, e.packed_size) << name;
    // Compressed only where that made the file smaller.
    if ((e.flag & kFlagCompressed) != 0) {
      EXPECT_LT(e.packed_size, e.original_size) << name;
    } else {
      EXPECT_EQ(e.packed_size, e.original_size) << name;
    }
    if (name.ends_with(".png")) {
      // The first 8 bytes are the PNG signature, which shows that image entries unpack to real
      // image data.
      EXPECT_EQ(ReadEntry(p, p.FileName(i)).substr(0, 8), "\x89PNG\r\n\x1a\n") << name;
    }
  }
  // The data of the last entry must run right up to the entry table.
  EXPECT_EQ(end, h.file_entry_offset);
  EXPECT_TRUE(p.HasFile(u"Res@2x\\window\\imgs\\topbar_square_btn_light_bg\\Topmost.png"));
  ExpectFolderInPackage(p, pavoke::testing::SourceDir() / "resources" / "lumo");
}

TEST(ShippedPackage, TheProgramPackageHoldsItsThemesAndTheHubLayout) {
  Opened o("app.zkmt");
  Package& p = o.package;
  ASSERT_TRUE(p.IsOpen());
  // Names the files that must be there whatever the source folder holds, since the folder
  // comparison below would not miss one deleted from both.
  for (const char16_t* name :
       {u"Theme\\default\\theme_default.xml", u"Theme\\dark\\theme_dark.xml", u"util_window.xml"}) {
    EXPECT_TRUE(p.HasFile(name)) << Utf16ToUtf8(name);
  }
  ExpectFolderInPackage(p, pavoke::testing::SourceDir() / "resources" / "app");
}

}  // namespace
}  // namespace zp
