/*
 * Checks how MemoryFile keeps a file and its mapping in whole pages: on opening, when growing, and
 * when another handle has grown the file meanwhile. The tests write through memory() and read the
 * file back by ordinary means, so mapping and disk are compared with each other. The last test
 * covers mkPath, which makes directories.
 */
#include "QVKV/Core/MemoryFile.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "testing/test_support.h"

namespace pavoke::qvkv {
namespace {

using pavoke::testing::ReadFile;
using pavoke::testing::TempDir;
using pavoke::testing::WinPath;
using pavoke::testing::WriteFile;

TEST(MemoryFile, NewFileIsOnePageOfZeros) {
  TempDir dir;
  MemoryFile file(WinPath(dir.path() / "new"));
  ASSERT_TRUE(file.isMapped());
  EXPECT_EQ(file.mappedSize(), pageSize());
  EXPECT_EQ(file.sizeOnDisk(), 4096u);
  EXPECT_EQ(ReadFile(dir.path() / "new"), std::string(4096, '\0'));
}

TEST(MemoryFile, SizesAreBroughtToWholePagesWithZeros) {
  struct Case {
    size_t onDisk;
    // A partly used page is filled up, so 4097 becomes 8192, while an exact multiple such as 4096
    // gains no extra page.
    size_t expected;
  } cases[] = {{1, 4096}, {4095, 4096}, {4096, 4096}, {4097, 8192}, {5000, 8192}, {8192, 8192}};
  for (const Case& c : cases) {
    TempDir dir;
    const auto path = dir.path() / "f";
    WriteFile(path, std::string(c.onDisk, 'x'));
    MemoryFile file(WinPath(path));
    ASSERT_TRUE(file.isMapped()) << c.onDisk;
    EXPECT_EQ(file.mappedSize(), c.expected) << c.onDisk;
    file.unmapAndClose();
    EXPECT_EQ(ReadFile(path), std::string(c.onDisk, 'x') + std::string(c.expected - c.onDisk, '\0'))
        << c.onDisk;
  }
}

TEST(MemoryFile, TruncateGrowsRemapsAndFlushes) {
  TempDir dir;
  const auto path = dir.path() / "f";
  MemoryFile file(WinPath(path));
  file.memory()[10] = 'a';
  // 10000 bytes need three pages, hence 12288. The mapping is replaced, so memory() is asked again
  // afterwards and no older pointer is kept.
  ASSERT_TRUE(file.truncate(10000));
  EXPECT_EQ(file.mappedSize(), 12288u);
  EXPECT_EQ(file.memory()[10], 'a');
  file.memory()[12287] = 'z';
  ASSERT_TRUE(file.msync(true));
  EXPECT_TRUE(file.truncate(12288));
  const std::string bytes = ReadFile(path);
  ASSERT_EQ(bytes.size(), 12288u);
  EXPECT_EQ(bytes[10], 'a');
  EXPECT_EQ(bytes[12287], 'z');
  EXPECT_EQ(bytes.substr(4096, 4096), std::string(4096, '\0'));
  file.unmapAndClose();
  EXPECT_FALSE(file.isMapped());
  // Once closed, both calls must report failure, as there is no mapping left to resize or flush.
  EXPECT_FALSE(file.truncate(20000));
  EXPECT_FALSE(file.msync(true));
}

TEST(MemoryFile, GrowthBehindAnotherHandleNeverShortensTheFile) {
  TempDir dir;
  const auto path = dir.path() / "f";
  MemoryFile first(WinPath(path));
  MemoryFile second(WinPath(path));
  ASSERT_TRUE(first.grow(16384));
  first.memory()[16000] = 'x';
  // The second handle still maps one page and asks for less than the file now has.
  ASSERT_EQ(second.mappedSize(), 4096u);
  // Cutting the file to the 8192 asked for would lose the byte at 16000, so the second handle must
  // adopt the real size of 16384.
  ASSERT_TRUE(second.grow(8192));
  EXPECT_EQ(second.mappedSize(), 16384u);
  EXPECT_EQ(second.memory()[16000], 'x');
  EXPECT_EQ(first.sizeOnDisk(), 16384u);
}

TEST(MemoryFile, MkPathMakesParentsAndRefusesFiles) {
  TempDir dir;
  EXPECT_TRUE(mkPath(WinPath(dir.path() / "a" / "b" / "c") + u"\\"));
  EXPECT_TRUE(std::filesystem::is_directory(dir.path() / "a" / "b" / "c"));
  // A directory that already exists counts as success.
  EXPECT_TRUE(mkPath(WinPath(dir.path() / "a")));
  WriteFile(dir.path() / "file", "x");
  EXPECT_FALSE(mkPath(WinPath(dir.path() / "file" / "sub")));
}

}  // namespace
}  // namespace pavoke::qvkv
