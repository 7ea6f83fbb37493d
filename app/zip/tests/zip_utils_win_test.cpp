#include "app/zip/zip_utils.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "platform/win32.h"
#include "testing/test_support.h"
// After the Windows headers, as in the library.
#include <zip.h>

namespace pavoke::app {
namespace {

namespace fs = std::filesystem;
using pavoke::testing::ReadFile;
using pavoke::testing::TempDir;
using pavoke::testing::WinPath;
using pavoke::testing::WriteFile;

constexpr uLong kHostMsDos = 0;
constexpr uLong kHostUnix = 3;

struct Item {
  std::string name;  // stored bytes
  std::string data;
  bool folder = false;
  uLong host = kHostUnix;
  uLong attributes = 0;  // low byte of the external attributes
  uLong dos_date = 0;
  bool utf8 = false;
};

// Writes the archive with minizip's writer (the Unix path; the writer uses the C library).
void WriteZip(const fs::path& path, const std::vector<Item>& items) {
  zipFile zip = zipOpen64(path.c_str(), APPEND_STATUS_CREATE);
  ASSERT_NE(zip, nullptr);
  for (const Item& item : items) {
    zip_fileinfo info{};
    info.dosDate = item.dos_date;
    info.external_fa = item.attributes | (item.folder ? FILE_ATTRIBUTE_DIRECTORY : 0);
    ASSERT_EQ(zipOpenNewFileInZip4_64(zip, item.name.c_str(), &info, nullptr, 0, nullptr, 0,
                                      nullptr, Z_DEFLATED, Z_DEFAULT_COMPRESSION, 0, -MAX_WBITS,
                                      DEF_MEM_LEVEL, Z_DEFAULT_STRATEGY, nullptr, 0,
                                      (item.host << 8) | 20, item.utf8 ? (1u << 11) : 0u, 0),
              ZIP_OK);
    if (!item.data.empty()) {
      ASSERT_EQ(zipWriteInFileInZip(zip, item.data.data(), static_cast<unsigned>(item.data.size())),
                ZIP_OK);
    }
    ASSERT_EQ(zipCloseFileInZip(zip), ZIP_OK);
  }
  ASSERT_EQ(zipClose(zip, nullptr), ZIP_OK);
}

// Bytes deflate cannot shrink, so the stored data sits at a known place.
std::string Noise(size_t size) {
  std::string bytes(size, '\0');
  uint32_t x = 12345;
  for (char& c : bytes) {
    x = x * 1103515245u + 12345u;
    c = static_cast<char>(x >> 24);
  }
  return bytes;
}

// Every file and folder under `root`: relative path (folders end in "/") → content.
std::map<std::string, std::string> Listing(const fs::path& root) {
  std::map<std::string, std::string> out;
  if (!fs::exists(root)) return out;
  for (const auto& e : fs::recursive_directory_iterator(root)) {
    const std::string rel = fs::relative(e.path(), root).generic_string();
    if (e.is_directory()) {
      out[rel + "/"] = "";
    } else {
      out[rel] = ReadFile(e.path());
    }
  }
  return out;
}

class ZipUtilsTest : public ::testing::Test {
 protected:
  int Extract(const std::vector<Item>& items) {
    WriteZip(archive_, items);
    return ExtractArchive();
  }
  // The archive as it is on disk.
  int ExtractArchive() {
    return ZipUtils::ExtractZipToDir(ime::WideString(WinPath(archive_).c_str()),
                                     ime::WideString(WinPath(out_).c_str()));
  }

  TempDir dir_;
  const fs::path archive_ = dir_.path() / "dict.zip";
  const fs::path root_ = dir_.path() / "root";
  const fs::path out_ = root_ / "out";
};

TEST_F(ZipUtilsTest, UnpacksNestedFoldersExactly) {
  const std::string big = Noise(300000);
  EXPECT_EQ(Extract({
                {.name = "a/", .folder = true},
                {.name = "a/b/", .folder = true},
                {.name = "a/b/c.txt", .data = "hello"},
                {.name = "a/b/empty.txt"},
                {.name = "top.bin", .data = big},
                {.name = "\xE8\xAF\x8D\xE5\xBA\x93.txt", .data = "utf8", .utf8 = true},
            }),
            ZipUtils::kZipOk);
  const std::map<std::string, std::string> expected = {
      {"a/", ""},
      {"a/b/", ""},
      {"a/b/c.txt", "hello"},
      {"a/b/empty.txt", ""},
      {"top.bin", big},
      {"\xE8\xAF\x8D\xE5\xBA\x93.txt", "utf8"},
  };
  EXPECT_EQ(Listing(out_), expected);
}

TEST_F(ZipUtilsTest, RefusesNamesThatLeaveTheFolderAndWritesNothingOutside) {
  // Names unique to this process, so a stray file could not be an old one.
  const std::string stray = "pavoke-zip-stray-" + std::to_string(GetCurrentProcessId()) + ".txt";
  const std::u16string stray16(stray.begin(), stray.end());
  const std::string names[] = {
      "../" + stray, "..\\" + stray, "sub/../../" + stray, "sub\\..\\..\\" + stray, "/" + stray,
      "\\" + stray,  "C:\\" + stray, "C:" + stray,         "first.txt:" + stray,    "./../" + stray,
  };
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    fs::remove_all(root_);
    EXPECT_EQ(Extract({{.name = "first.txt", .data = "1"},
                       {.name = name, .data = "escaped"},
                       {.name = "after.txt", .data = "2"}}),
              ZipUtils::kZipDamaged);
    // What the call wrote before the refused entry goes again, the folder it made too.
    EXPECT_TRUE(Listing(root_).empty());
    for (const std::u16string& outside :
         {u"\\" + stray16, u"C:\\" + stray16, WinPath(dir_.path()) + u"\\" + stray16}) {
      EXPECT_EQ(GetFileAttributesW(outside.c_str()), INVALID_FILE_ATTRIBUTES);
    }
  }
}

TEST_F(ZipUtilsTest, EmptyArchiveOnlyCreatesTheFolder) {
  EXPECT_EQ(Extract({}), ZipUtils::kZipOk);
  EXPECT_TRUE(fs::is_directory(out_));
  EXPECT_TRUE(Listing(out_).empty());
}

TEST_F(ZipUtilsTest, DamagedArchivesFail) {
  WriteZip(archive_, {{.name = "a.txt", .data = "a"}, {.name = "big.bin", .data = Noise(200000)}});
  const std::string whole = ReadFile(archive_);

  // Cut in half: no central directory.
  const fs::path truncated = dir_.path() / "truncated.zip";
  WriteFile(truncated, whole.substr(0, whole.size() / 2));
  EXPECT_EQ(ZipUtils::ExtractZipToDir(ime::WideString(WinPath(truncated).c_str()),
                                      ime::WideString(WinPath(out_).c_str())),
            ZipUtils::kZipDamaged);
  EXPECT_TRUE(Listing(out_).empty());

  // One byte of the second entry's data changed: its CRC fails and its file goes again.
  std::string flipped = whole;
  flipped[whole.size() / 2] ^= 0x5A;
  const fs::path corrupt = dir_.path() / "corrupt.zip";
  WriteFile(corrupt, flipped);
  EXPECT_EQ(ZipUtils::ExtractZipToDir(ime::WideString(WinPath(corrupt).c_str()),
                                      ime::WideString(WinPath(out_).c_str())),
            ZipUtils::kZipDamaged);
  EXPECT_TRUE(Listing(out_).empty());
}

TEST_F(ZipUtilsTest, MissingArchiveOrFolderNameTouchesNothing) {
  WriteZip(archive_, {{.name = "a.txt", .data = "a"}});
  const std::u16string archive = WinPath(archive_);
  const std::u16string out = WinPath(out_);
  const struct {
    std::u16string zip, folder;
  } cases[] = {
      {archive, u""},
      {u"", out},
      {u" \t\r\n", out},
      {WinPath(dir_.path() / "missing.zip"), out},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ZipUtils::ExtractZipToDir(ime::WideString(c.zip.c_str()),
                                        ime::WideString(c.folder.c_str())),
              ZipUtils::kZipNotFound);
    EXPECT_FALSE(fs::exists(root_));
  }
}

TEST_F(ZipUtilsTest, ReplacesAnExistingFile) {
  WriteFile(out_ / "a.txt", std::string(5000, 'o'));
  SetFileAttributesW(WinPath(out_ / "a.txt").c_str(), FILE_ATTRIBUTE_READONLY);
  EXPECT_EQ(Extract({{.name = "a.txt", .data = "new"}}), ZipUtils::kZipOk);
  EXPECT_EQ(ReadFile(out_ / "a.txt"), "new");
}

TEST_F(ZipUtilsTest, FileWithoutItsFolderEntryStopsTheExtraction) {
  EXPECT_EQ(Extract({{.name = "first.txt", .data = "1"},
                     {.name = "nodir/c.txt", .data = "c"},
                     {.name = "after.txt", .data = "2"}}),
            ZipUtils::kZipCannotCreate);
  EXPECT_TRUE(Listing(out_).empty());
}

TEST_F(ZipUtilsTest, FailureRemovesOnlyWhatTheCallWrote) {
  WriteFile(out_ / "replaced.txt", "before");
  fs::create_directories(out_ / "old");
  EXPECT_EQ(Extract({{.name = "new/", .folder = true},
                     {.name = "new/deep/", .folder = true},
                     {.name = "new/deep/a.txt", .data = "a"},
                     {.name = "old/b.txt", .data = "b"},
                     {.name = "replaced.txt", .data = "new"},
                     {.name = "../escape.txt", .data = "x"}}),
            ZipUtils::kZipDamaged);
  EXPECT_EQ(Listing(out_), (std::map<std::string, std::string>{{"old/", ""}}));
}

// Limits on entries and bytes, each at, and one past, the boundary.
TEST_F(ZipUtilsTest, ArchivesOverTheLimitsAreRefusedBeforeWriting) {
  const std::vector<Item> items = {{.name = "d/", .folder = true},
                                   {.name = "d/a.bin", .data = std::string(600, 'a')},
                                   {.name = "b.bin", .data = std::string(400, 'b')}};
  WriteZip(archive_, items);
  const struct {
    ZipLimits limits;
    int code;
  } cases[] = {
      {{.max_total_bytes = 1000, .max_entries = 3}, ZipUtils::kZipOk},
      {{.max_total_bytes = 1000, .max_entries = 2}, ZipUtils::kZipTooLarge},
      {{.max_total_bytes = 999, .max_entries = 3}, ZipUtils::kZipTooLarge},
      {{.max_total_bytes = 599, .max_entries = 3}, ZipUtils::kZipTooLarge},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.limits.max_total_bytes) + " " +
                 std::to_string(c.limits.max_entries));
    fs::remove_all(root_);
    std::vector<std::u16string> written;
    EXPECT_EQ(ZipUtils::ExtractZipToDir(ime::WideString(WinPath(archive_).c_str()),
                                        ime::WideString(WinPath(out_).c_str()), c.limits, &written),
              c.code);
    if (c.code == ZipUtils::kZipOk) {
      EXPECT_EQ(written, (std::vector<std::u16string>{u"d/a.bin", u"b.bin"}));
      EXPECT_EQ(Listing(out_).size(), 3u);
    } else {
      EXPECT_TRUE(written.empty());
      EXPECT_TRUE(Listing(root_).empty());
    }
  }
  const ZipLimits defaults = ZipUtils::DefaultLimits();
  EXPECT_EQ(defaults.max_total_bytes, 512u << 20);
  EXPECT_EQ(defaults.max_entries, 10000u);
}

// An archive that inflates far past what it weighs is refused before anything is written, above
// the floor under which small repeated text may; so is one that the caller's admit refuses,
// on its declared total or as the writing goes on, and then nothing of it stays.
TEST_F(ZipUtilsTest, BombsAndArchivesTheCallerRefusesWriteNothing) {
  constexpr size_t kMiB = size_t{1} << 20;
  struct Case {
    const char* what;
    std::string data;
    uint64_t max_ratio;
    uint64_t refuse_total_over;  // the admit refuses a larger declared total
    int refuse_check;            // the admit's nth check during writing refuses (0: none)
    int code;
  };
  const Case cases[] = {
      {"8 MiB of zeros, about 1000 to 1", std::string(8 * kMiB, '\0'), 100, UINT64_MAX, 0,
       ZipUtils::kZipTooLarge},
      {"the same without a ratio limit", std::string(8 * kMiB, '\0'), 0, UINT64_MAX, 0,
       ZipUtils::kZipOk},
      {"zeros up to the floor", std::string(kZipRatioFloorBytes - 2, '\0'), 100, UINT64_MAX, 0,
       ZipUtils::kZipOk},
      {"noise", Noise(2 * kMiB), 100, UINT64_MAX, 0, ZipUtils::kZipOk},
      // The total counts "a.txt" too.
      {"a total the admit refuses", Noise(2 * kMiB), 100, 2 * kMiB + 1, 0, ZipUtils::kZipTooLarge},
      {"a total the admit just takes", Noise(2 * kMiB), 100, 2 * kMiB + 2, 0, ZipUtils::kZipOk},
      {"a volume that fills while writing", std::string(9 * kMiB, 'x'), 0, UINT64_MAX, 2,
       ZipUtils::kZipTooLarge},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(root_);
    WriteZip(archive_, {{.name = "a.txt", .data = "hi"}, {.name = "dict.bin", .data = c.data}});
    ZipLimits limits{.max_total_bytes = 512 * kMiB, .max_entries = 10, .max_ratio = c.max_ratio};
    std::vector<uint64_t> asked;
    limits.admit = [&](uint64_t more) {
      asked.push_back(more);
      if (asked.size() == 1) return more <= c.refuse_total_over;
      return c.refuse_check == 0 || static_cast<int>(asked.size()) - 1 < c.refuse_check;
    };
    std::vector<std::u16string> written;
    EXPECT_EQ(ZipUtils::ExtractZipToDir(ime::WideString(WinPath(archive_).c_str()),
                                        ime::WideString(WinPath(out_).c_str()), limits, &written),
              c.code);
    if (c.code == ZipUtils::kZipOk) {
      EXPECT_TRUE(ReadFile(out_ / "dict.bin") == c.data);
      ASSERT_FALSE(asked.empty());
      EXPECT_EQ(asked[0], c.data.size() + 2);
      // Asked again once per 4 MiB written, with nothing more to charge.
      EXPECT_EQ(asked.size(), 1 + c.data.size() / (4 * kMiB));
      for (size_t i = 1; i < asked.size(); ++i) EXPECT_EQ(asked[i], 0u);
    } else {
      EXPECT_TRUE(written.empty());
      EXPECT_TRUE(Listing(root_).empty());
    }
  }
  EXPECT_EQ(ZipUtils::DefaultLimits().max_ratio, 100u);
}

// An entry whose records declare another size than its data inflates to.
TEST_F(ZipUtilsTest, EntryThatInflatesToAnotherSizeThanDeclaredFails) {
  WriteZip(archive_,
           {{.name = "first.txt", .data = "1"}, {.name = "z.bin", .data = std::string(5000, 'z')}});
  const std::string whole = ReadFile(archive_);
  for (const uint32_t declared : {100u, 9000u}) {
    SCOPED_TRACE(declared);
    std::string patched = whole;
    // The size field of the second entry's local header (offset 22) and central record
    // (offset 24).
    const auto put = [&](size_t at) {
      for (int i = 0; i < 4; ++i) patched[at + i] = static_cast<char>(declared >> (8 * i));
    };
    put(patched.find(std::string("PK", 4), 4) + 22);
    put(patched.rfind(std::string("PK", 4)) + 24);
    WriteFile(archive_, patched);
    fs::remove_all(root_);
    EXPECT_EQ(ExtractArchive(), ZipUtils::kZipDamaged);
    EXPECT_TRUE(Listing(root_).empty());
  }
}

TEST_F(ZipUtilsTest, KeepsTheEntryTimeAndWindowsAttributes) {
  // 2021-03-04 05:06:08 local time in MS-DOS form.
  const uLong dos_date =
      ((2021u - 1980u) << 25) | (3u << 21) | (4u << 16) | (5u << 11) | (6u << 5) | (8u / 2u);
  ASSERT_EQ(Extract({{.name = "windows.txt",
                      .data = "w",
                      .host = kHostMsDos,
                      .attributes = FILE_ATTRIBUTE_READONLY,
                      .dos_date = dos_date},
                     {.name = "unix.txt", .data = "u", .attributes = FILE_ATTRIBUTE_READONLY}}),
            ZipUtils::kZipOk);

  WIN32_FILE_ATTRIBUTE_DATA windows{};
  ASSERT_TRUE(
      GetFileAttributesExW(WinPath(out_ / "windows.txt").c_str(), GetFileExInfoStandard, &windows));
  EXPECT_TRUE(windows.dwFileAttributes & FILE_ATTRIBUTE_READONLY);
  FILETIME local;
  SYSTEMTIME when;
  ASSERT_TRUE(FileTimeToLocalFileTime(&windows.ftLastWriteTime, &local));
  ASSERT_TRUE(FileTimeToSystemTime(&local, &when));
  EXPECT_EQ(when.wYear, 2021);
  EXPECT_EQ(when.wMonth, 3);
  EXPECT_EQ(when.wDay, 4);
  EXPECT_EQ(when.wHour, 5);
  EXPECT_EQ(when.wMinute, 6);
  EXPECT_EQ(when.wSecond, 8);

  // Attributes of an archive made elsewhere mean something else.
  EXPECT_FALSE(GetFileAttributesW(WinPath(out_ / "unix.txt").c_str()) & FILE_ATTRIBUTE_READONLY);
}

}  // namespace
}  // namespace pavoke::app
