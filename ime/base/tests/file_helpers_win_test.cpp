/*
 * Tests the file helpers on real files. Each test makes its own TempDir, builds WideString paths
 * below it through Win, calls the helpers and then looks at the disk, mostly through
 * std::filesystem and ReadFile. Many cases are refusals: paths with a parent component, folders
 * outside an allowed root, and links that lead out of the tree.
 */
#include "ime/base/file_helpers.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/win32.h"
#include "testing/test_support.h"

namespace pavoke::ime {
namespace {

namespace fs = std::filesystem;
using pavoke::testing::ReadFile;
using pavoke::testing::TempDir;
using pavoke::testing::WriteFile;

WideString Win(const fs::path& path) { return WideString(pavoke::testing::WinPath(path).c_str()); }

TEST(CreateDirectories, AppendsTheSeparatorAndMakesTheChain) {
  TempDir temp;
  WideString path = Win(temp.path() / "x" / "y");
  const std::u16string before = path.ToStdWString();
  // The call changes the object itself: the added separator stays in path, so the second call
  // below starts from a path that already ends in one.
  EXPECT_TRUE(path.CreateDirectories());
  EXPECT_EQ(path.ToStdWString(), before + u"\\");
  EXPECT_TRUE(fs::is_directory(temp.path() / "x" / "y"));
  // Existing is fine; a trailing "/" is kept as it is.
  EXPECT_TRUE(path.CreateDirectories());
  WideString slash = Win(temp.path() / "z");
  slash.Append(u"/");
  EXPECT_TRUE(slash.CreateDirectories());
  EXPECT_EQ(slash.ToStdWString().back(), u'/');
  EXPECT_TRUE(fs::is_directory(temp.path() / "z"));

  WideString empty;
  EXPECT_FALSE(empty.CreateDirectories());
  WideString unsafe = Win(temp.path() / "a");
  // Appended as text so that the ".." survives. Followed, the path would lead to "escaped"
  // directly under the temporary folder, which is where the last check looks.
  unsafe.Append(u"\\..\\escaped");
  EXPECT_FALSE(unsafe.CreateDirectories());
  EXPECT_FALSE(fs::exists(temp.path() / "escaped"));
}

TEST(RemoveFile, ClearsReadOnlyAndRefusesUnsafePaths) {
  TempDir temp;
  WriteFile(temp.path() / "locked.txt", "x");
  const WideString locked = Win(temp.path() / "locked.txt");
  // Windows does not delete a file with this attribute, so the removal can only succeed if the
  // attribute is cleared first.
  ASSERT_TRUE(SetFileAttributesW(locked.c_str(), FILE_ATTRIBUTE_READONLY));
  EXPECT_TRUE(locked.RemoveFile());
  EXPECT_FALSE(fs::exists(temp.path() / "locked.txt"));
  // A file that is already gone counts as a failure.
  EXPECT_FALSE(locked.RemoveFile());

  WriteFile(temp.path() / "kept.txt", "x");
  WideString unsafe = Win(temp.path() / "sub");
  // Windows resolves ".." in the text of a path, so this would reach kept.txt even though "sub"
  // does not exist. The file survives only if the path is refused.
  unsafe.Append(u"\\..\\kept.txt");
  EXPECT_FALSE(unsafe.RemoveFile());
  EXPECT_TRUE(fs::exists(temp.path() / "kept.txt"));
  EXPECT_FALSE(WideString().RemoveFile());
}

TEST(WholeFiles, WriteTruncatesAndReadGivesTheBytes) {
  TempDir temp;
  const WideString path = Win(temp.path() / "count.ini");
  EXPECT_EQ(ReadFileToString(path), "");
  EXPECT_EQ(WriteWholeFile(path, "12345", 5), 5);
  // Shorter than the first write on purpose: without truncation the file would hold "42345".
  EXPECT_EQ(WriteWholeFile(path, "42", 2), 2);
  EXPECT_EQ(ReadFile(temp.path() / "count.ini"), "42");
  EXPECT_EQ(ReadFileToString(path), "42");
  // The length is given because the NUL after "a" would otherwise end the text there.
  const std::string binary("a\0b\xFF", 4);
  EXPECT_EQ(WriteWholeFile(path, binary.data(), 4), 4);
  EXPECT_EQ(ReadFileToString(path), binary);
  EXPECT_EQ(WriteWholeFile(path, "", 0), 0);
  EXPECT_EQ(ReadFileToString(path), "");

  // The folder is not created, and unsafe paths are refused.
  EXPECT_EQ(WriteWholeFile(Win(temp.path() / "missing" / "f"), "x", 1), -1);
  WideString unsafe = Win(temp.path() / "d");
  unsafe.Append(u"\\..\\count.ini");
  EXPECT_EQ(WriteWholeFile(unsafe, "x", 1), -1);
  EXPECT_EQ(ReadFileToString(unsafe), "");
  // A folder gives an empty text, just as a missing file does.
  EXPECT_EQ(ReadFileToString(Win(temp.path())), "");
}

TEST(WholeFiles, OpenReadWriteIsExclusive) {
  TempDir temp;
  const WideString path = Win(temp.path() / "open.bin");
  // The file does not exist yet, so this call has to create it. Its handle must then keep a second
  // open from succeeding until it is closed.
  HANDLE file = path.OpenReadWrite();
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  EXPECT_EQ(path.OpenReadWrite(), INVALID_HANDLE_VALUE);
  EXPECT_EQ(ReadFileToString(path), "");
  CloseHandle(file);
  EXPECT_TRUE(fs::exists(temp.path() / "open.bin"));
  EXPECT_EQ(WideString().OpenReadWrite(), INVALID_HANDLE_VALUE);
}

TEST(WriteFileAt, MovesOnlyToOffsetsInsideTheFile) {
  TempDir temp;
  const WideString path = Win(temp.path() / "part.bin");
  WriteFile(temp.path() / "part.bin", std::string(50, 'a'));
  HANDLE file = path.OpenReadWrite();
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  // Past the end: written at the current position, the start.
  EXPECT_EQ(WriteFileAt(file, "BB", 2, 100), 2);
  // Inside: written at the offset; at the end exactly: appended.
  EXPECT_EQ(WriteFileAt(file, "CC", 2, 10), 2);
  // Offset 50 equals the size and still counts as inside. The file grows to 52 bytes and the
  // position stays there for the next write.
  EXPECT_EQ(WriteFileAt(file, "DD", 2, 50), 2);
  // Negative: at the current position, behind "DD".
  EXPECT_EQ(WriteFileAt(file, "EE", 2, -1), 2);
  CloseHandle(file);
  // The same writes done in memory: 50 bytes with two pairs replaced, then four appended, 54 in
  // all.
  std::string expected(50, 'a');
  expected.replace(0, 2, "BB");
  expected.replace(10, 2, "CC");
  expected += "DDEE";
  EXPECT_EQ(ReadFile(temp.path() / "part.bin"), expected);

  // Both values are tried because Windows functions use one or the other to report a failed open.
  EXPECT_EQ(WriteFileAt(nullptr, "x", 1, 0), -1);
  EXPECT_EQ(WriteFileAt(INVALID_HANDLE_VALUE, "x", 1, 0), -1);
}

TEST(WriteFileAt, AnEmptyFileIsWrittenAtTheCurrentPosition) {
  TempDir temp;
  const WideString path = Win(temp.path() / "empty.bin");
  HANDLE file = path.OpenReadWrite();
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  EXPECT_EQ(WriteFileAt(file, "abc", 3, 0), 3);
  // Offset 5 is past the size of 3, so the bytes go to the current position, 3, and no gap
  // appears.
  EXPECT_EQ(WriteFileAt(file, "de", 2, 5), 2);
  CloseHandle(file);
  EXPECT_EQ(ReadFile(temp.path() / "empty.bin"), "abcde");
}

// A small tree: dict/{keep/, old/{f, sub/g}, file, readonly}.
void MakeTree(const fs::path& dict) {
  WriteFile(dict / "keep" / "inside", "k");
  WriteFile(dict / "old" / "f", "f");
  WriteFile(dict / "old" / "sub" / "g", "g");
  WriteFile(dict / "file", "x");
  WriteFile(dict / "readonly", "r");
  // Set after the file is written, since a read-only file cannot be opened for writing.
  SetFileAttributesW(Win(dict / "readonly").c_str(), FILE_ATTRIBUTE_READONLY);
}

TEST(DeleteDirectoryContents, KeepsOnlyTheNamedTopLevelEntry) {
  TempDir temp;
  const fs::path dict = temp.path() / "dict";
  MakeTree(dict);
  DeleteDirectoryContents(Win(dict), WideString(u"keep"));
  EXPECT_TRUE(fs::exists(dict / "keep" / "inside"));
  EXPECT_FALSE(fs::exists(dict / "old"));
  EXPECT_FALSE(fs::exists(dict / "file"));
  EXPECT_FALSE(fs::exists(dict / "readonly"));

  WideString unsafe = Win(dict / "keep");
  // "keep\.." names dict itself; if it were followed, "keep" would be deleted with no name to
  // protect it.
  unsafe.Append(u"\\..");
  DeleteDirectoryContents(unsafe, WideString());
  EXPECT_TRUE(fs::exists(dict / "keep" / "inside"));

  // The name is compared exactly, case included.
  WriteFile(dict / "Keep2" / "x", "x");
  // Neither "keep" nor "Keep2" equals "KEEP", so both go, while the folder itself stays.
  DeleteDirectoryContents(Win(dict), WideString(u"KEEP"));
  EXPECT_TRUE(fs::is_empty(dict));
}

TEST(DeleteDirectoryContents, RemovesLinksWithoutFollowingThem) {
  TempDir temp;
  WriteFile(temp.path() / "outside" / "precious", "p");
  WriteFile(temp.path() / "dict" / "f", "f");
  // The link sits inside the folder to be emptied but leads outside it. Descending through it
  // would delete "precious".
  fs::create_directory_symlink(temp.path() / "outside", temp.path() / "dict" / "link");
  DeleteDirectoryContents(Win(temp.path() / "dict"), WideString());
  EXPECT_TRUE(fs::exists(temp.path() / "outside" / "precious"));
  EXPECT_FALSE(fs::exists(temp.path() / "dict" / "f"));
}

TEST(RemoveProductDirectory, ActsOnlyStrictlyInsideTheAllowedRoot) {
  TempDir temp;
  const fs::path root = temp.path() / "Pavoke" / "Dict";
  MakeTree(root / "name" / "1.0");
  // "Dict2" starts with the same characters as "Dict", so a plain prefix comparison would take it
  // for a folder inside the root.
  WriteFile(temp.path() / "Pavoke" / "Dict2" / "name" / "f", "f");
  WriteFile(temp.path() / "Veltrix" / "Other" / "f", "f");
  const WideString allowed = Win(root);

  // The rows cover places outside the root and other spellings of the root itself. In the longest
  // one, the three ".." lead from "name" to Dict, then to Pavoke, then to the temporary folder, so
  // the path ends at Veltrix although its text starts with the root.
  struct Case {
    WideString folder;
    const char* why;
  } refused[] = {
      {Win(temp.path() / "Veltrix" / "Other"), "outside the root"},
      {Win(temp.path() / "Pavoke" / "Dict2" / "name"), "shares only a prefix of the name"},
      {Win(root), "the root itself"},
      {WideString((Win(root).ToStdWString() + u"\\").c_str()), "the root with a separator"},
      {WideString((Win(root).ToStdWString() + u"\\.").c_str()), "the root through \".\""},
      {WideString((Win(root).ToStdWString() + u"\\name\\..\\..\\..\\Veltrix").c_str()),
       "a parent component"},
      {WideString((Win(root).ToStdWString() + u"/name/../..").c_str()), "a parent after \"/\""},
  };
  for (const Case& c : refused) {
    EXPECT_FALSE(c.folder.RemoveProductDirectory(WideString(), allowed)) << c.why;
  }
  // An empty root allows nothing; it does not mean "no limit".
  EXPECT_FALSE(Win(root / "name").RemoveProductDirectory(WideString(), WideString()));
  EXPECT_TRUE(fs::exists(temp.path() / "Veltrix" / "Other" / "f"));
  EXPECT_TRUE(fs::exists(temp.path() / "Pavoke" / "Dict2" / "name" / "f"));
  EXPECT_TRUE(fs::exists(root / "name" / "1.0" / "file"));

  // Case and separators of the root do not matter; a kept entry keeps its folder.
  std::u16string other_case = Win(root).ToStdWString();
  for (char16_t& c : other_case) {
    if (c == u'\\') c = u'/';
  }
  // The last four characters are "Dict", so the root now differs from the real path in both case
  // and separators.
  other_case.replace(other_case.size() - 4, 4, u"dICT");
  // "name" holds only "1.0", which is kept, so the folder cannot be removed and the result is
  // false.
  EXPECT_FALSE(Win(root / "name")
                   .RemoveProductDirectory(WideString(u"1.0"), WideString(other_case.c_str())));
  EXPECT_TRUE(fs::exists(root / "name" / "1.0" / "file"));
  // From the inside out: first "1.0" with its whole tree, including the read-only file, then the
  // emptied "name". The root must remain, as only folders strictly below it may go.
  EXPECT_TRUE(Win(root / "name" / "1.0").RemoveProductDirectory(WideString(), allowed));
  EXPECT_FALSE(fs::exists(root / "name" / "1.0"));
  EXPECT_TRUE(Win(root / "name").RemoveProductDirectory(WideString(), allowed));
  EXPECT_TRUE(fs::is_directory(root));
  EXPECT_TRUE(fs::is_empty(root));
}

}  // namespace
}  // namespace pavoke::ime
