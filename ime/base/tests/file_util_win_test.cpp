// File utilities against Wine's file system.
// clang-format off
#include <gtest/gtest.h>
#include <string>
#include "absl/status/status.h"
#include "absl/strings/str_cat.h"
// The Windows headers after the libraries whose names they shadow.
#include "platform/win32.h"
#include "ime/base/file_util.h"
#include "ime/base/tests/log_capture.h"
#include "ime/base/util.h"
#include "testing/test_support.h"
// clang-format on

namespace sorq {
namespace {

// Gives each test a fresh folder and two ways into it. Path and Wide build the Windows names
// handed to FileUtil and to raw Win32 calls, while Write and Read go through the test library, so
// file contents are set up and checked without the functions under test.
class FileUtilWin : public ::testing::Test {
 protected:
  // A UTF-8 Windows path inside the test's folder.
  std::string Path(const std::string& name) const {
    std::string base;
    Util::WideToUtf8(dir_.win().c_str(), &base);
    // An empty name yields the folder itself, without a trailing backslash.
    return FileUtil::JoinPath({base, name});
  }
  std::u16string Wide(const std::string& name) const { return Util::Utf8ToWide(Path(name)); }
  void Write(const std::string& name, const std::string& bytes) {
    pavoke::testing::WriteFile(dir_.path() / name, bytes);
  }
  std::string Read(const std::string& name) {
    return pavoke::testing::ReadFile(dir_.path() / name);
  }
  DWORD Attributes(const std::string& name) { return GetFileAttributesW(Wide(name).c_str()); }

  pavoke::testing::TempDir dir_;
};

TEST_F(FileUtilWin, CreateDirectoryTwiceGivesAlreadyExists) {
  ASSERT_TRUE(FileUtil::CreateDirectory(Path("d")).ok());
  EXPECT_TRUE(FileUtil::DirectoryExists(Path("d")).ok());
  // The folder still exists, so this call must report error 183 instead of passing as success.
  const absl::Status again = FileUtil::CreateDirectory(Path("d"));
  EXPECT_EQ(again.code(), absl::StatusCode::kAlreadyExists);
  EXPECT_EQ(again.message(), "CreateDirectoryW failed: error_code=183");
  EXPECT_TRUE(FileUtil::RemoveDirectory(Path("d")).ok());
  const absl::Status missing = FileUtil::RemoveDirectory(Path("d"));
  EXPECT_EQ(missing.code(), absl::StatusCode::kNotFound) << missing;
  EXPECT_EQ(missing.message(), "RemoveDirectoryW failed: error_code=2");
  EXPECT_EQ(FileUtil::CreateDirectory("").code(), absl::StatusCode::kInvalidArgument);
  // Parents are not created on the way: with "no" absent, making "no\such" fails.
  EXPECT_EQ(FileUtil::CreateDirectory(Path("no\\such")).code(), absl::StatusCode::kNotFound);
}

TEST_F(FileUtilWin, ExistenceChecks) {
  Write("f", "x");
  EXPECT_TRUE(FileUtil::FileExists(Path("f")).ok());
  EXPECT_TRUE(FileUtil::FileExists(Path("")).ok());  // the folder itself
  EXPECT_EQ(FileUtil::FileExists(Path("missing")).code(), absl::StatusCode::kNotFound);
  // The path exists but is a file. The code is the same as for a missing path, so only the message
  // tells them apart: the bare path here, a failed attribute query below.
  const absl::Status not_dir = FileUtil::DirectoryExists(Path("f"));
  EXPECT_EQ(not_dir.code(), absl::StatusCode::kNotFound);
  EXPECT_EQ(not_dir.message(), Path("f"));
  EXPECT_EQ(FileUtil::DirectoryExists(Path("missing")).message(),
            "GetFileAttributesW failed: error_code=2");
  for (const absl::Status& s : {FileUtil::FileExists(""), FileUtil::DirectoryExists("")}) {
    EXPECT_EQ(s.code(), absl::StatusCode::kInvalidArgument);
    EXPECT_EQ(s.message(), "Utf8ToWide failed");
  }
}

TEST_F(FileUtilWin, UnlinkClearsReadOnlyAndMissingIsUnknown) {
  Write("ro", "x");
  // The attribute makes a plain DeleteFileW fail, so the success of Unlink below shows that it
  // clears the attribute first.
  ASSERT_TRUE(SetFileAttributesW(Wide("ro").c_str(), FILE_ATTRIBUTE_READONLY));
  // Wine refuses to delete a read-only file, as Windows does.
  ASSERT_FALSE(DeleteFileW(Wide("ro").c_str()));
  EXPECT_TRUE(FileUtil::Unlink(Path("ro")).ok());
  EXPECT_EQ(Attributes("ro"), INVALID_FILE_ATTRIBUTES);

  // Unlink reports a missing file as kUnknown with the bare number, unlike RemoveDirectory, which
  // maps the same error 2 to kNotFound. Callers can't test for kNotFound here.
  const absl::Status missing = FileUtil::Unlink(Path("ro"));
  EXPECT_EQ(missing.code(), absl::StatusCode::kUnknown);
  EXPECT_EQ(missing.message(), "DeleteFileW failed: 2");

  // The failure is observed through the log line, which holds the path and the full status text.
  sorq::testing::LogCapture log;
  FileUtil::UnlinkLogged(Path("ro"));
  EXPECT_TRUE(
      log.Has("LOG(ERROR) Cannot unlink " + Path("ro") + ": UNKNOWN: DeleteFileW failed: 2"))
      << log.All();
}

TEST_F(FileUtilWin, CopyFileCopiesBytesAndAttributesOntoReadOnlyTarget) {
  std::string bytes(100000, '\0');
  // The low byte of i * 7 runs through all 256 values, since 7 is odd; i = 37 gives 259, stored as
  // 3. Nulls, line ends and 0x1A are therefore among the data, and a copy in text mode would not
  // match.
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 7);
  Write("from", bytes);
  ASSERT_TRUE(SetFileAttributesW(Wide("from").c_str(), FILE_ATTRIBUTE_HIDDEN));
  Write("to", "old");
  // A read-only file can't be opened for writing, so the copy has to lift this attribute from the
  // target before it replaces the old bytes.
  ASSERT_TRUE(SetFileAttributesW(Wide("to").c_str(), FILE_ATTRIBUTE_READONLY));
  ASSERT_TRUE(FileUtil::CopyFile(Path("from"), Path("to")).ok());
  EXPECT_EQ(Read("to"), bytes);
  // The target ends up with the source's attributes: hidden arrives and read-only goes. The masks
  // leave out other bits, such as the archive bit, which the file system may set by itself.
  EXPECT_EQ(Attributes("to") & FILE_ATTRIBUTE_HIDDEN, DWORD{FILE_ATTRIBUTE_HIDDEN});
  EXPECT_EQ(Attributes("to") & FILE_ATTRIBUTE_READONLY, 0u);

  EXPECT_EQ(FileUtil::CopyFile(Path("missing"), Path("x")).message(),
            "Can't open input file " + Path("missing"));
  // The source opens here, so the failure comes from the missing target folder and the message
  // names the output path.
  EXPECT_EQ(FileUtil::CopyFile(Path("from"), Path("no\\dir\\x")).message(),
            "Can't open output file " + Path("no\\dir\\x"));
  EXPECT_EQ(FileUtil::CopyFile("", Path("x")).code(), absl::StatusCode::kInvalidArgument);
}

TEST_F(FileUtilWin, CopyOfAnEmptyFileIsComplete) {
  Write("empty", "");
  // The target starts longer than the source, so a copy that wrote nothing and did not truncate
  // would leave "old bytes" behind.
  Write("to", "old bytes");
  EXPECT_TRUE(FileUtil::CopyFile(Path("empty"), Path("to")).ok());
  EXPECT_EQ(Read("to"), "");
}

TEST_F(FileUtilWin, HaveSameContent) {
  Write("a", "same bytes");
  Write("b", "same bytes");
  // This has the same length as "a" and differs in the last byte alone, so neither a size check
  // nor a partial comparison is enough. The next one is a true prefix of "a", which covers unequal
  // lengths.
  Write("c", "same bytez");
  Write("d", "same");
  EXPECT_EQ(FileUtil::HaveSameContent(Path("a"), Path("b")).value(), true);
  EXPECT_EQ(FileUtil::HaveSameContent(Path("a"), Path("c")).value(), false);
  EXPECT_EQ(FileUtil::HaveSameContent(Path("a"), Path("d")).value(), false);
  const auto missing = FileUtil::HaveSameContent(Path("a"), Path("missing"));
  EXPECT_EQ(missing.status().message(), "Cannot open by mmap: " + Path("missing"));
}

TEST_F(FileUtilWin, IsSameFileThroughHardLink) {
  Write("a", "x");
  // The bytes equal those of "a" but the file is separate, so the false result below shows that
  // identity is compared and not content.
  Write("b", "x");
  ASSERT_TRUE(FileUtil::CreateHardLink(Path("a"), Path("link")).ok());
  EXPECT_EQ(Read("link"), "x");
  EXPECT_EQ(FileUtil::IsSameFile(Path("a"), Path("link")).value(), true);
  EXPECT_EQ(FileUtil::IsSameFile(Path("a"), Path("b")).value(), false);
  EXPECT_EQ(FileUtil::IsSameFile(Path("a"), Path("a")).value(), true);
  // One missing file gives a fixed text, while two missing files give a text that begins with the
  // error number. In neither case is the answer a plain false.
  const auto one_missing = FileUtil::IsSameFile(Path("a"), Path("missing"));
  EXPECT_EQ(one_missing.status().code(), absl::StatusCode::kUnknown);
  EXPECT_EQ(one_missing.status().message(), "No such file or directory");
  const auto both_missing = FileUtil::IsSameFile(Path("m1"), Path("m2"));
  EXPECT_EQ(both_missing.status().code(), absl::StatusCode::kUnknown);
  EXPECT_EQ(both_missing.status().message().substr(0, 2), "2 ") << both_missing.status();

  // An existing name is not replaced. The Win32 number 183 appears in the message alone, as the
  // status code stays kUnknown here.
  const absl::Status taken = FileUtil::CreateHardLink(Path("a"), Path("b"));
  EXPECT_EQ(taken.code(), absl::StatusCode::kUnknown);
  EXPECT_NE(taken.message().find("(code=183)"), std::string::npos) << taken;
}

TEST_F(FileUtilWin, MoveReplacingOntoReadOnlyTarget) {
  Write("from", "new");
  ASSERT_TRUE(SetFileAttributesW(Wide("from").c_str(), FILE_ATTRIBUTE_HIDDEN));
  Write("to", "old");
  // A plain MoveFileExW won't replace a read-only target, so the attribute has to be cleared
  // before the move.
  ASSERT_TRUE(SetFileAttributesW(Wide("to").c_str(), FILE_ATTRIBUTE_READONLY));
  sorq::testing::LogCapture log;
  ASSERT_TRUE(FileUtil::MoveReplacing(Path("from"), Path("to")).ok());
  EXPECT_EQ(Read("to"), "new");
  EXPECT_EQ(Attributes("from"), INVALID_FILE_ATTRIBUTES);
  // The hidden attribute travels with the moved file, and the old target's read-only attribute
  // does not survive.
  EXPECT_EQ(Attributes("to") & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_READONLY),
            DWORD{FILE_ATTRIBUTE_HIDDEN});
  // Wine has no GetFileAttributesTransactedW: the move falls back to MoveFileExW, and says so.
  if (log.Has("TransactionalMoveFile failed")) {
    // The line is checked just where the fallback happened, so the test also passes on a system
    // where the transactional move works.
    EXPECT_TRUE(log.Has("LOG(WARNING) TransactionalMoveFile failed: from: " + Path("from") +
                        ", to: " + Path("to") + ", status: UNKNOWN: "))
        << log.All();
  }

  // The source went away with the first move. This second attempt must fail and still leave the
  // target's content in place.
  const absl::Status missing = FileUtil::MoveReplacing(Path("from"), Path("to"));
  EXPECT_EQ(missing.code(), absl::StatusCode::kNotFound) << missing;
  EXPECT_EQ(Read("to"), "new");
}

TEST_F(FileUtilWin, ModificationTimeIsLastWriteTime) {
  Write("f", "x");
  HANDLE h =
      CreateFileW(Wide("f").c_str(), FILE_WRITE_ATTRIBUTES, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  const uint64_t when = 133000000000000000ull;  // 2022-06
  // FILETIME holds the low half first: this value splits into low 2602598400 and high 30966475.
  FILETIME ft = {static_cast<DWORD>(when), static_cast<DWORD>(when >> 32)};
  ASSERT_TRUE(SetFileTime(h, nullptr, nullptr, &ft));
  CloseHandle(h);
  // The result is the raw count of 100-nanosecond steps since 1601, not a Unix time.
  EXPECT_EQ(FileUtil::GetModificationTime(Path("f")).value(), when);
  const auto missing = FileUtil::GetModificationTime(Path("missing"));
  EXPECT_EQ(missing.status().code(), absl::StatusCode::kNotFound);
  EXPECT_EQ(missing.status().message(),
            "GetFileAttributesEx(" + Path("missing") + ") failed: error_code=2");
  EXPECT_EQ(FileUtil::GetModificationTime("").status().message(), "Utf8ToWide failed: ");
}

}  // namespace
}  // namespace sorq
