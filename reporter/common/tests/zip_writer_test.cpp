/*
 * Builds archives in memory with ZipWriter and checks them twice: field by field at offsets worked
 * out by hand, and by letting Python and unzip read them. The helpers read little-endian numbers
 * and unpack an entry with zlib. The flag passed to Finish decides whether the writer is emptied
 * afterwards, and the tests cover both values.
 */
#include "reporter/common/zip_writer.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>
#include <string>

#include "testing/test_support.h"
#include "testing/unix_process.h"

namespace pavoke::reporter {
namespace {

uint32_t U16(const std::string& s, size_t at) {
  // The bytes are joined by hand, so the offset needs no alignment. The casts keep a byte of 0x80
  // or more from being widened as a negative number.
  return static_cast<uint8_t>(s[at]) | static_cast<uint8_t>(s[at + 1]) << 8;
}
uint32_t U32(const std::string& s, size_t at) { return U16(s, at) | U16(s, at + 2) << 16; }

std::string Inflate(const std::string& packed, size_t size) {
  std::string out(size, '\0');
  z_stream z{};
  // Negative window bits mean a raw deflate stream without the zlib header and checksum, which is
  // how zip stores its data.
  inflateInit2(&z, -15);
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(packed.data()));
  z.avail_in = static_cast<uInt>(packed.size());
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = static_cast<uInt>(out.size());
  const int rc = inflate(&z, Z_FINISH);
  inflateEnd(&z);
  // Z_STREAM_END is reached only if the whole stream fits in the expected size; otherwise the
  // returned text fails the caller's comparison.
  return rc == Z_STREAM_END ? out : "inflate failed";
}

TEST(ZipWriter, WritesTheHeadersByteForByte) {
  ZipWriter zip;
  const std::string text(1000, 'x');
  // The backslash is turned into a slash in the archive, as the name check below shows.
  ASSERT_TRUE(zip.AddEntry(text.data(), text.size(), "logs\\a.txt"));
  ASSERT_TRUE(zip.AddEntry(nullptr, 0, "empty.bin"));
  ASSERT_TRUE(zip.AddEntry(nullptr, 0, "dir\\"));
  // Finish must replace this text, or the first header would not be found at offset 0.
  std::string archive = "old";
  ASSERT_TRUE(zip.Finish(archive, false));
  // With false the entries stay in the writer, so the count is still 3.
  EXPECT_EQ(zip.entry_count(), 3);

  // First local header.
  EXPECT_EQ(U32(archive, 0), 0x04034B50u);
  EXPECT_EQ(U16(archive, 4), 20u);
  EXPECT_EQ(U16(archive, 6), 0u);
  // Method 8 is deflate.
  EXPECT_EQ(U16(archive, 8), 8u);
  EXPECT_EQ(U16(archive, 10), 0u);
  // The DOS date for 1 January 1980: year 0, month 1 shifted left by 5, day 1, which gives 0x21.
  // The time before it is midnight.
  EXPECT_EQ(U16(archive, 12), 0x0021u);
  EXPECT_EQ(U32(archive, 14),
            static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(text.data()), 1000)));
  // The packed size depends on zlib, so it is read from the header and the later offsets are built
  // on it.
  const uint32_t packed = U32(archive, 18);
  EXPECT_EQ(U32(archive, 22), 1000u);
  EXPECT_EQ(U16(archive, 26), 10u);
  EXPECT_EQ(U16(archive, 28), 0u);
  // The fixed part of a local header is 30 bytes and this name is 10, so the data begins at 40.
  EXPECT_EQ(archive.substr(30, 10), "logs/a.txt");
  EXPECT_EQ(Inflate(archive.substr(40, packed), 1000), text);

  // The empty entry is stored: method 0, CRC and sizes 0.
  const size_t second = 40 + packed;
  EXPECT_EQ(U32(archive, second), 0x04034B50u);
  EXPECT_EQ(U16(archive, second + 8), 0u);
  EXPECT_EQ(U32(archive, second + 14), 0u);
  EXPECT_EQ(U32(archive, second + 18), 0u);
  EXPECT_EQ(U32(archive, second + 22), 0u);
  // 9 is the length of "empty.bin", and an empty entry has no data after its name. The folder's 4
  // on the next line is "dir/".
  const size_t third = second + 30 + 9;
  const size_t central = third + 30 + 4;

  // End record: counts 3, the directory after the three local parts, 3 x 46 + names long.
  const size_t end = archive.size() - 22;
  // The end record is 22 bytes when it carries no comment, so it can be found from the back of the
  // archive.
  EXPECT_EQ(U32(archive, end), 0x06054B50u);
  EXPECT_EQ(U16(archive, end + 4), 0u);
  EXPECT_EQ(U16(archive, end + 6), 0u);
  EXPECT_EQ(U16(archive, end + 8), 3u);
  EXPECT_EQ(U16(archive, end + 10), 3u);
  // 138 bytes of fixed records and 23 of names make 161.
  EXPECT_EQ(U32(archive, end + 12), 3u * 46 + 10 + 9 + 4);
  EXPECT_EQ(U32(archive, end + 16), central);
  EXPECT_EQ(U16(archive, end + 20), 0u);
  EXPECT_EQ(end, central + 3 * 46 + 10 + 9 + 4);

  // Central records: offsets of their local headers, the folder attribute.
  const uint32_t offsets[] = {0, static_cast<uint32_t>(second), static_cast<uint32_t>(third)};
  // 0x10 is the DOS directory attribute, set for the name that ended in a backslash.
  const uint32_t attributes[] = {0, 0, 0x10};
  const uint32_t methods[] = {8, 0, 0};
  size_t at = central;
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(U32(archive, at), 0x02014B50u);
    EXPECT_EQ(U16(archive, at + 4), 20u);
    EXPECT_EQ(U16(archive, at + 6), 20u);
    EXPECT_EQ(U16(archive, at + 10), methods[i]);
    EXPECT_EQ(U16(archive, at + 12), 0u);
    EXPECT_EQ(U16(archive, at + 14), 0x0021u);
    EXPECT_EQ(U16(archive, at + 30), 0u);
    EXPECT_EQ(U16(archive, at + 32), 0u);
    EXPECT_EQ(U32(archive, at + 38), attributes[i]);
    EXPECT_EQ(U32(archive, at + 42), offsets[i]);
    // A record is 46 bytes plus its name. The extra field and comment were just checked to be
    // empty, so this lands on the next signature.
    at += 46 + U16(archive, at + 28);
  }
}

TEST(ZipWriter, FinishOnAnEmptyWriterLeavesTheOutputAlone) {
  ZipWriter zip;
  std::string out = "keep";
  // Finish fails without entries and does not touch the output, even when asked to reset.
  EXPECT_FALSE(zip.Finish(out, true));
  EXPECT_EQ(out, "keep");
  ASSERT_TRUE(zip.AddEntry("a", 1, "a"));
  ASSERT_TRUE(zip.Finish(out, true));
  // This time the flag was true, so the writer is empty again and the next Finish fails.
  EXPECT_EQ(zip.entry_count(), 0);
  std::string again = "keep";
  EXPECT_FALSE(zip.Finish(again, false));
  EXPECT_EQ(again, "keep");
  ASSERT_TRUE(zip.AddEntry("a", 1, "a"));
  std::string second;
  ASSERT_TRUE(zip.Finish(second, false));
  EXPECT_EQ(second, out);  // a reset writer starts from nothing
}

TEST(ZipWriter, ANameTooLongForItsFieldIsRefused) {
  ZipWriter zip;
  // The name length field has 16 bits, so 65535 is the longest that fits. The refused entry is not
  // counted.
  EXPECT_FALSE(zip.AddEntry("a", 1, std::string(65536, 'n')));
  EXPECT_EQ(zip.entry_count(), 0);
  ASSERT_TRUE(zip.AddEntry("a", 1, std::string(65535, 'n')));
  std::string out;
  ASSERT_TRUE(zip.Finish(out, true));
  uint16_t length = 0;
  std::memcpy(&length, out.data() + 26, 2);  // the local header's name length
  EXPECT_EQ(length, 65535);
}

// Python's zipfile and Info-ZIP's unzip read the archive back.
TEST(ZipWriter, IndependentReadersAcceptTheArchive) {
  testing::TempDir dir;
  ZipWriter zip;
  std::string big;
  // The bytes repeat after 251 steps, so the data shrinks well while still using many different
  // values.
  for (int i = 0; i < 200000; ++i) big += static_cast<char>((i * 7919) % 251);  // several chunks
  ASSERT_TRUE(zip.AddEntry(big.data(), big.size(), "dump\\mini.dmp"));
  ASSERT_TRUE(zip.AddEntry("", 0, "empty.txt"));
  ASSERT_TRUE(zip.AddEntry("hello", 5, "\xE6\x97\xA5\xE5\xBF\x97.txt"));
  std::string archive;
  ASSERT_TRUE(zip.Finish(archive, true));
  const auto file = dir.path() / "detail.zip";
  testing::WriteFile(file, archive);

  const auto report = dir.path() / "report.txt";
  // The entries do not carry the UTF-8 flag, so zipfile decodes their names as cp437; encoding
  // them back recovers the original bytes. testzip checks the CRC of the entries, and a failed
  // assert ends the script with a nonzero exit code.
  const std::string script =
      "import sys, zipfile\n"
      "z = zipfile.ZipFile(sys.argv[1])\n"
      "assert z.testzip() is None\n"
      "for i in z.infolist():\n"
      "    print(i.filename.encode('cp437').decode('utf-8'), i.date_time, i.compress_type,"
      " i.file_size, i.CRC)\n"
      "assert z.read('dump/mini.dmp') == open(sys.argv[2], 'rb').read()\n";
  testing::WriteFile(dir.path() / "check.py", script);
  testing::WriteFile(dir.path() / "big.bin", big);
  testing::UnixProcess python;
  ASSERT_TRUE(python.Start({"python3", (dir.path() / "check.py").string(), file.string(),
                            (dir.path() / "big.bin").string()},
                           report.string()));
  ASSERT_EQ(python.Wait(30000), 0);
  const std::string listed = testing::ReadFile(report);
  // The listing gives date, method, size and CRC: 8 for deflated data and 0 for the stored empty
  // file.
  EXPECT_NE(listed.find("dump/mini.dmp (1980, 1, 1, 0, 0, 0) 8 200000"), std::string::npos)
      << listed;
  EXPECT_NE(listed.find("empty.txt (1980, 1, 1, 0, 0, 0) 0 0 0"), std::string::npos) << listed;
  // Five bytes are still deflated, although that does not make them smaller.
  EXPECT_NE(listed.find("\xE6\x97\xA5\xE5\xBF\x97.txt (1980, 1, 1, 0, 0, 0) 8 5"),
            std::string::npos)
      << listed;

  testing::UnixProcess unzip;
  const auto unzip_out = dir.path() / "unzip.txt";
  ASSERT_TRUE(unzip.Start({"unzip", "-t", file.string()}, unzip_out.string()));
  EXPECT_EQ(unzip.Wait(30000), 0) << testing::ReadFile(unzip_out);
  EXPECT_NE(testing::ReadFile(unzip_out).find("No errors detected"), std::string::npos);
}

}  // namespace
}  // namespace pavoke::reporter
