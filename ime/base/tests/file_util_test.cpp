/*
 * Table tests for joining path parts and for turning Win32 error numbers into absl statuses,
 * neither of which touches the file system.
 */
#include "ime/base/file_util.h"

#include <gtest/gtest.h>

#include "ime/base/win_util.h"

namespace sorq {
namespace {

TEST(FileUtil, JoinPathTable) {
  struct Case {
    std::string a, b, joined;
  } cases[] = {
      {"C:\\dir\\", "x", "C:\\dir\\x"},
      {"C:\\dir", "x", "C:\\dir\\x"},
      {"", "x", "x"},
      {"C:\\dir", "", "C:\\dir"},
      {"", "", ""},
      {"a", "\\b", "a\\\\b"},  // only the text so far is looked at
      {"\\", "b", "\\b"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FileUtil::JoinPath({c.a, c.b}), c.joined) << c.a << " + " << c.b;
  }
  // Empty parts add no separator, and a trailing backslash is reused: "C:" gains one before "a\",
  // which already ends in the one that "b" needs.
  EXPECT_EQ(FileUtil::JoinPath({"C:", "", "a\\", "b"}), "C:\\a\\b");
}

TEST(WinUtil, StatusFromWin32ErrorTable) {
  struct Case {
    uint32_t error;
    absl::StatusCode code;
  } cases[] = {
      {2, absl::StatusCode::kNotFound},         {3, absl::StatusCode::kNotFound},
      {5, absl::StatusCode::kPermissionDenied}, {183, absl::StatusCode::kAlreadyExists},
      {1, absl::StatusCode::kUnknown},          {32, absl::StatusCode::kUnknown},
      {0xFFFFFFFF, absl::StatusCode::kUnknown},
  };
  for (const Case& c : cases) {
    const absl::Status s = WinUtil::StatusFromWin32Error(c.error, "CreateDirectoryW failed");
    EXPECT_EQ(s.code(), c.code) << c.error;
    // The number stays in the message, so errors 1 and 32 can still be told apart although both
    // map to kUnknown.
    EXPECT_EQ(s.message(), "CreateDirectoryW failed: error_code=" + std::to_string(c.error));
  }
  // Error 0 means success, so the result is OK and the text is dropped.
  EXPECT_TRUE(WinUtil::StatusFromWin32Error(0, "ignored").ok());
  EXPECT_EQ(WinUtil::StatusFromWin32Error(183, "x").ToString(),
            "ALREADY_EXISTS: x: error_code=183");
}

}  // namespace
}  // namespace sorq
