/*
 * Checks how a resource path becomes bytes: the scale folders tried for it, the choice between
 * engine and global loader, and the reading of package entries. The lookup tests use a fake loader
 * that logs each name it is asked for, so they can check the order of attempts as well as the
 * result. The package tests build a real package in memory and read it through the package loader.
 * Loader slots and DPI scale are process-wide, so whatever a test changes there has to be put
 * back.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ui/UiLib/Core/base/dpi.h"
#include "ui/UiLib/Core/resources/res_loader.h"
#include "ui/UiLib/Core/resources/res_package_writer.h"

namespace UiLib {
namespace {

using Bytes = std::vector<uint8_t>;

Bytes Text(const std::string& s) { return Bytes(s.begin(), s.end()); }

// A miss gets its own text so that it cannot be confused with a file that was found empty.
std::string Read(ResourceBuffer* buffer) {
  return buffer == nullptr ? "<miss>"
                           : std::string(reinterpret_cast<const char*>(buffer->Data()),
                                         static_cast<size_t>(buffer->Size()));
}

// Records every name it is asked for; answers for the names it holds.
class RecordingLoader : public IResLoader {
 public:
  explicit RecordingLoader(std::vector<std::u16string> files) : files_(std::move(files)) {}
  bool Load(const CUiString& name, ResourceBuffer* buffer) override {
    // Logged before the search, so misses show up in the list too.
    asked.emplace_back(name.GetData());
    for (const auto& f : files_) {
      if (f == name.GetData()) {
        // The content is the file's own name, so the bytes that come back tell which path was
        // answered. Names must stay ASCII, as each unit is cut to one byte.
        buffer->Resize(static_cast<int>(f.size()));
        for (size_t i = 0; i < f.size(); ++i) buffer->Data()[i] = static_cast<uint8_t>(f[i]);
        return true;
      }
    }
    return false;
  }
  std::vector<std::u16string> asked;

 private:
  std::vector<std::u16string> files_;
};

// Each test leaves the process-wide slots empty again.
class ResLoaderTest : public testing::Test {
 protected:
  // The tests install loaders that are locals of the test body, so a slot left set would point at
  // a dead object in the next test.
  void TearDown() override {
    SetResLoader(nullptr);
    SetEngineResLoader(nullptr);
  }
};

TEST_F(ResLoaderTest, ScaledPathsAndThePrefix) {
  // Scale 1 has no folder of its own; the other scales get one, placed in front of the whole path,
  // subfolders included.
  EXPECT_EQ(MakeScaledResourcePath(1.0f, u"a.png"), u"a.png");
  EXPECT_EQ(MakeScaledResourcePath(1.25f, u"a.png"), u"Res@1.25x\\a.png");
  EXPECT_EQ(MakeScaledResourcePath(1.5f, u"a.png"), u"Res@1.5x\\a.png");
  EXPECT_EQ(MakeScaledResourcePath(2.0f, u"a.png"), u"Res@2x\\a.png");
  EXPECT_EQ(MakeScaledResourcePath(2.5f, u"x\\a.png"), u"Res@2.5x\\x\\a.png");
  EXPECT_EQ(MakeScaledResourcePath(3.0f, u"a.png"), u"Res@3x\\a.png");

  // Has to run before the engine loader is set just below, since it checks the case without one.
  EXPECT_EQ(StripEnginePrefix(u"lumo\\x.xml"), u"") << "no engine loader, no prefix";
  RecordingLoader engine({});
  SetEngineResLoader(&engine);
  // An empty result means that the path is not an engine path. The prefix must match in case, be
  // followed by either slash, and leave something after it.
  const struct {
    const char16_t* path;
    const char16_t* stripped;
  } cases[] = {
      {u"lumo\\theme\\default\\theme.xml", u"theme\\default\\theme.xml"},
      {u"lumo/x.xml", u"x.xml"},
      {u"Lumo\\x.xml", u""},
      {u"lumo\\", u""},
      {u"lumo", u""},
      {u"lumox.xml", u""},
      {u"x.xml", u""},
  };
  for (const auto& c : cases)
    EXPECT_EQ(StripEnginePrefix(c.path), c.stripped) << std::u16string(c.path).size();
}

TEST_F(ResLoaderTest, ScaleFoldersAreTriedInStepOrder) {
  RecordingLoader both({u"Res@2x\\a.png", u"a.png"});
  // The exact scale is asked for first, then the steps from 3 downwards. The search stops at the
  // first hit, so the plain file is never asked for although it exists.
  ResourceBuffer* found = LoadScaledResource(&both, u"a.png", false, 1.5f);
  EXPECT_EQ(Read(found), "Res@2x\\a.png");
  EXPECT_EQ(found->GetScale(), 2.0f) << "3.0, 2.5 and 2.0 come before 1.0";
  EXPECT_EQ(both.asked, (std::vector<std::u16string>{u"Res@1.5x\\a.png", u"Res@3x\\a.png",
                                                     u"Res@2.5x\\a.png", u"Res@2x\\a.png"}));
  both.asked.clear();
  // With the flag set, the steps in between are skipped: only the exact scale and then the
  // unscaled file are tried.
  found = LoadScaledResource(&both, u"a.png", true, 1.5f);
  EXPECT_EQ(Read(found), "a.png");
  EXPECT_EQ(found->GetScale(), 1.0f);
  EXPECT_EQ(both.asked, (std::vector<std::u16string>{u"Res@1.5x\\a.png", u"a.png"}));

  RecordingLoader none({});
  EXPECT_EQ(LoadScaledResource(&none, u"a.png", false, 1.0f), nullptr);
  // The requested scale is not left out of the steps, so at scale 1 the plain name is asked for
  // twice, first and last, making seven requests.
  EXPECT_EQ(none.asked, (std::vector<std::u16string>{u"a.png", u"Res@3x\\a.png", u"Res@2.5x\\a.png",
                                                     u"Res@2x\\a.png", u"Res@1.5x\\a.png",
                                                     u"Res@1.25x\\a.png", u"a.png"}));
  // A null loader and an empty path both count as misses.
  EXPECT_EQ(LoadScaledResource(nullptr, u"a.png", false, 1.0f), nullptr);
  EXPECT_EQ(LoadScaledResource(&none, u"", false, 1.0f), nullptr);

  // A scale of 0 is the current DPI scale.
  CDPI::GetInstance()->InitWithScreenDpi(240, 240);
  none.asked.clear();
  LoadScaledResource(&none, u"a.png", true, 0.0f);
  EXPECT_EQ(none.asked.front(), u"Res@2.5x\\a.png");
  // The DPI object is shared by the whole process, so it goes back to scale 1 for the tests that
  // follow.
  CDPI::GetInstance()->InitWithScreenDpi(96, 96);
}

TEST_F(ResLoaderTest, TheEngineLoaderAnswersPrefixedPathsFirst) {
  // The engine loader holds the name without its prefix, while the global one holds the full path.
  // The bytes returned therefore show which of them answered and with what name.
  RecordingLoader engine({u"x.xml"});
  RecordingLoader global({u"lumo\\y.xml", u"Lumo\\x.xml", u"z.xml"});
  SetResLoader(&global);
  SetEngineResLoader(&engine);
  EXPECT_EQ(Read(LoadResourceFile(u"lumo\\x.xml", true, 1.0f)), "x.xml");
  EXPECT_TRUE(global.asked.empty());
  // A miss in the engine package falls through with the full path.
  EXPECT_EQ(Read(LoadResourceFile(u"lumo\\y.xml", true, 1.0f)), "lumo\\y.xml");
  // The capital letter makes this an ordinary path, so the global loader gets it unchanged.
  EXPECT_EQ(Read(LoadResourceFile(u"Lumo\\x.xml", true, 1.0f)), "Lumo\\x.xml");
  engine.asked.clear();
  EXPECT_EQ(Read(LoadResourceFile(u"z.xml", true, 1.0f)), "z.xml");
  EXPECT_TRUE(engine.asked.empty()) << "an unprefixed path never reaches the engine loader";
  EXPECT_EQ(LoadResourceFile(u"missing.xml", false, 1.0f), nullptr);

  // The copy survives the next lookup.
  std::string first;
  float scale = 0.0f;
  ASSERT_TRUE(ReadResourceFile(u"lumo\\x.xml", true, 1.0f, &first, &scale));
  // Both output pointers may be null when only the presence of the file matters.
  ASSERT_TRUE(ReadResourceFile(u"z.xml", true, 1.0f, nullptr, nullptr));
  EXPECT_EQ(first, "x.xml");
  EXPECT_EQ(scale, 1.0f);
}

TEST_F(ResLoaderTest, PackageLoaderReadsWholeFilesAndGrowsTheBuffer) {
  // The small chunk size splits the 9000-byte file into three chunks, so reading it whole has to
  // cross chunk borders.
  zp::PackageWriter writer(4096);
  const std::string big(9000, 'b');
  ASSERT_TRUE(writer.AddFile(u"Res@2x/big.bin", Text(big), true));
  ASSERT_TRUE(writer.AddFile(u"small.xml", Text(std::string(100, 's')), false));
  ASSERT_TRUE(writer.AddFile(u"empty.txt", {}, false));
  // With the factor 131 this name gives 98 * 131 + 122 = 12960, and the colliding name below gives
  // 97 * 131 + 253 = 12960.
  ASSERT_TRUE(writer.AddFile(u"bz", Text("bz"), false));
  const Bytes pkg = writer.Finish();
  ResLoaderTKZ loader(pkg.data(), pkg.size());
  ASSERT_TRUE(loader.HasPackage());

  // The file exists only in the 2x folder, so the search must pass the plain name and the 3x and
  // 2.5x folders before it finds it.
  ResourceBuffer* found = LoadScaledResource(&loader, u"BIG.bin", false, 1.0f);
  ASSERT_NE(found, nullptr) << "names are found without regard to case and slashes";
  EXPECT_EQ(Read(found), big);
  EXPECT_EQ(found->GetScale(), 2.0f);
  EXPECT_FALSE(found->IsInline());
  // The small file follows the big one on purpose, to show that the buffer goes back to its inline
  // storage.
  found = LoadScaledResource(&loader, u"small.xml", true, 1.0f);
  EXPECT_EQ(Read(found), std::string(100, 's'));
  EXPECT_TRUE(found->IsInline()) << "the heap block went";
  // An empty file is a hit with no bytes, not a miss.
  EXPECT_EQ(Read(LoadScaledResource(&loader, u"empty.txt", true, 1.0f)), "");

  // 'a' * 131 + 0xFD hashes as "bz": the stored name decides, not the hash.
  EXPECT_EQ(LoadScaledResource(&loader, u"a\u00FD", true, 1.0f), nullptr);
  EXPECT_EQ(Read(LoadScaledResource(&loader, u"BZ", true, 1.0f)), "bz");

  const Bytes junk(200, 7);
  EXPECT_FALSE(ResLoaderTKZ(junk.data(), junk.size()).HasPackage());
  EXPECT_FALSE(ResLoaderTKZ(nullptr, 0).HasPackage());
  ResLoaderTKZ empty(nullptr, 0);
  // A loader without a package can still be asked; it just finds nothing.
  EXPECT_FALSE(empty.Load(u"small.xml", GetResourceBuffer()));
}

TEST_F(ResLoaderTest, AShortReadIsAMiss) {
  zp::PackageWriter writer;
  // Repeated text is sure to shrink, so the entry is compressed. At about 3000 bytes it fits the
  // default chunk, which makes it one stream without an offset table.
  std::string prose;
  while (prose.size() < 3000) prose += "the quick brown fox jumps over the lazy dog ";
  ASSERT_TRUE(writer.AddFile(u"one.xml", Text(prose), true));
  Bytes pkg = writer.Finish();
  {
    // Reads the undamaged package first, so that the later miss can only come from the changed
    // byte.
    ResLoaderTKZ loader(pkg.data(), pkg.size());
    EXPECT_EQ(Read(LoadScaledResource(&loader, u"one.xml", true, 1.0f)), prose);
  }
  // Damage the compressed stream: the file still opens but reads nothing.
  zp::Package probe(
      zp::PackageSource{zp::PackageSource::Kind::kMemory, pkg.data(), nullptr, pkg.size()});
  // A copy of the entry, as the bytes of the package are changed below while the probe is still
  // open.
  const zp::FileEntry entry = *probe.Entry(0);
  ASSERT_NE(entry.flag & zp::kFlagCompressed, 0u);
  // The byte is in the middle of the entry's data, so the header and both tables stay intact and
  // the package still opens. An XOR with a value other than 0 is certain to change it.
  pkg[entry.byte_offset + entry.packed_size / 2] ^= 0x55;
  ResLoaderTKZ loader(pkg.data(), pkg.size());
  ASSERT_TRUE(loader.HasPackage());
  EXPECT_FALSE(loader.Load(u"one.xml", GetResourceBuffer()));
  // The other scale folders hold nothing either, so the search runs through its steps and ends in
  // a miss.
  EXPECT_EQ(LoadScaledResource(&loader, u"one.xml", false, 1.0f), nullptr);
}

}  // namespace
}  // namespace UiLib
