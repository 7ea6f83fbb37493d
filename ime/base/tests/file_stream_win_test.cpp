/*
 * Round-trips bytes through OutputFileStream and InputFileStream with UTF-8 paths on Windows, and
 * checks that a failed open leaves a stream that tests false. Each test works in its own TempDir,
 * whose UTF-16 path is converted to UTF-8 before a stream sees it. Output streams whose files are
 * read back sit in inner blocks, so that they are flushed and closed first.
 */
#include <gtest/gtest.h>
// clang-format off
#include "platform/win32.h"
// clang-format on

#include <string>

#include "ime/base/file_stream.h"
#include "ime/base/util.h"
#include "testing/test_support.h"

namespace sorq {
namespace {

std::string Utf8(const std::u16string& wide) {
  std::string out;
  Util::WideToUtf8(wide.c_str(), &out);
  return out;
}

TEST(FileStream, OpensNamesOutsideTheCodePage) {
  pavoke::testing::TempDir dir;
  const std::u16string folder = dir.win() + u"\\词库";
  ASSERT_TRUE(CreateDirectoryW(folder.c_str(), nullptr));
  const std::string path = Utf8(folder + u"\\字典.bin");
  {
    OutputFileStream out(path, std::ios_base::binary | std::ios_base::trunc);
    ASSERT_TRUE(out);
    // The explicit length keeps the embedded null: built from the pointer alone, the string would
    // end after "a".
    out << std::string("a\0b", 3);
  }
  InputFileStream in(path, std::ios_base::binary);
  ASSERT_TRUE(in);
  std::string back((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(back, std::string("a\0b", 3));
  // The same file as Windows sees it.
  EXPECT_NE(GetFileAttributesW((folder + u"\\字典.bin").c_str()), INVALID_FILE_ATTRIBUTES);
}

TEST(FileStream, MissingInputFailsAndAppendCreates) {
  pavoke::testing::TempDir dir;
  const std::string base = Utf8(dir.win());
  InputFileStream missing(base + "\\missing");
  EXPECT_FALSE(missing);
  {
    OutputFileStream log(base + "\\log.txt", std::ios_base::app);
    ASSERT_TRUE(log);
    log << "one\n";
  }
  {
    OutputFileStream log(base + "\\log.txt", std::ios_base::app);
    log << "two\n";
  }
  EXPECT_EQ(pavoke::testing::ReadFile(dir.path() / "log.txt"), "one\ntwo\n");
  OutputFileStream no_folder(base + "\\no\\such\\file");
  EXPECT_FALSE(no_folder);
}

TEST(FileStream, InvalidUtf8FailsWithoutThrowing) {
  pavoke::testing::TempDir dir;
  // The bytes 0xFF and 0xFE occur nowhere in valid UTF-8, so this path has no UTF-16 form.
  OutputFileStream out(Utf8(dir.win()) + "\\bad\xff\xfe", std::ios_base::out);
  EXPECT_FALSE(out);
  InputFileStream in("", std::ios_base::in);
  EXPECT_FALSE(in);
}

}  // namespace
}  // namespace sorq
