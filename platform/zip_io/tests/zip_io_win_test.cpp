// minizip over a file handle and over memory, on one small archive: an entry "a.txt" holding
// "hi", stored.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/zip_io/zip_io_win.h"
#include "testing/small_zip.h"
#include "testing/test_support.h"

namespace pavoke::platform {
namespace {

const std::vector<uint8_t>& kArchive = pavoke::testing::SmallZip();

// Returns the entry's text, or a marker in angle brackets that tells a missing entry from an
// unreadable one when a comparison fails. It reads once into 16 bytes, so a longer entry would
// come back cut.
std::string EntryText(unzFile zip, const char* name) {
  if (zip == nullptr || unzLocateFile(zip, name, 0) != UNZ_OK) return "<missing>";
  if (unzOpenCurrentFile(zip) != UNZ_OK) return "<unreadable>";
  char buffer[16] = {};
  const int n = unzReadCurrentFile(zip, buffer, sizeof(buffer));
  unzCloseCurrentFile(zip);
  return n < 0 ? "<unreadable>" : std::string(buffer, static_cast<size_t>(n));
}

TEST(ZipIo, AnArchiveInMemoryAndOnDiskReadsTheSame) {
  // The address of this struct takes the place of the file name, and its bytes must stay valid
  // until unzClose.
  ZipMemory memory{kArchive.data(), kArchive.size()};
  zlib_filefunc64_def in_memory = ZipMemoryFunctions();
  unzFile from_memory = unzOpen2_64(&memory, &in_memory);
  ASSERT_NE(from_memory, nullptr);
  EXPECT_EQ(EntryText(from_memory, "a.txt"), "hi");
  EXPECT_EQ(EntryText(from_memory, "b.txt"), "<missing>");
  unzClose(from_memory);

  pavoke::testing::TempDir dir;
  pavoke::testing::WriteFile(dir.path() / "a.zip", std::string(kArchive.begin(), kArchive.end()));
  // The same file under its Windows name, which is what CreateFileW needs; the line above wrote it
  // through the host path.
  const std::u16string windows_path = dir.win() + u"\\a.zip";
  zlib_filefunc64_def on_disk = Win32ZipFileFunctions();
  unzFile from_file = unzOpen2_64(windows_path.c_str(), &on_disk);
  ASSERT_NE(from_file, nullptr);
  EXPECT_EQ(EntryText(from_file, "a.txt"), "hi");
  unzClose(from_file);

  const std::u16string missing = windows_path + u".gone";
  EXPECT_EQ(unzOpen2_64(missing.c_str(), &on_disk), nullptr);
}

TEST(ZipIo, DamagedOrEmptyBytesOpenNoArchive) {
  zlib_filefunc64_def in_memory = ZipMemoryFunctions();
  // A zip is opened from the end record at its tail, 22 bytes when it has no comment, so losing
  // the last 30 bytes leaves nothing to start from.
  const std::vector<uint8_t> cut(kArchive.begin(), kArchive.end() - 30);
  const std::vector<uint8_t> garbage(200, 0x5a);
  for (const auto* bytes : {&cut, &garbage}) {
    ZipMemory memory{bytes->data(), bytes->size()};
    EXPECT_EQ(unzOpen2_64(&memory, &in_memory), nullptr) << bytes->size() << " bytes";
  }
  // Null data with size 0 is a valid empty stream, so the open callback accepts it and minizip
  // then fails to find an end record.
  ZipMemory empty{};
  EXPECT_EQ(unzOpen2_64(&empty, &in_memory), nullptr);
}

TEST(ZipIo, AMemoryStreamRefusesAPositionPastItsEnd) {
  zlib_filefunc64_def in_memory = ZipMemoryFunctions();
  ZipMemory memory{kArchive.data(), kArchive.size()};
  // Calls the callbacks directly, without minizip between, to see their exact results.
  voidpf stream = in_memory.zopen64_file(nullptr, &memory, 0);
  ASSERT_NE(stream, nullptr);
  // The end itself is a valid position; a read there gives 0 bytes, and only one step further is
  // refused.
  EXPECT_EQ(in_memory.zseek64_file(nullptr, stream, 0, ZLIB_FILEFUNC_SEEK_END), 0);
  EXPECT_EQ(in_memory.ztell64_file(nullptr, stream), kArchive.size());
  char byte = 0;
  EXPECT_EQ(in_memory.zread_file(nullptr, stream, &byte, 1), 0u);
  EXPECT_EQ(in_memory.zseek64_file(nullptr, stream, 1, ZLIB_FILEFUNC_SEEK_END), -1);
  // A local entry starts with the bytes 'P', 'K', 3, 4, so offset 3 holds 0x04 and reading it
  // moves the position to 4.
  EXPECT_EQ(in_memory.zseek64_file(nullptr, stream, 3, ZLIB_FILEFUNC_SEEK_SET), 0);
  EXPECT_EQ(in_memory.zread_file(nullptr, stream, &byte, 1), 1u);
  EXPECT_EQ(byte, 0x04);
  EXPECT_EQ(in_memory.ztell64_file(nullptr, stream), 4u);
  in_memory.zclose_file(nullptr, stream);
}

}  // namespace
}  // namespace pavoke::platform
