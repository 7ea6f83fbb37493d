// The IME code base's file-system layer. Paths are UTF-8; results are statuses whose
// messages end with ": error_code=<Win32 error>" where a Windows call failed.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

#include "absl/status/status.h"
#include "absl/status/statusor.h"

// The Windows headers turn these names into errors (their A/W macros); here they are this
// class's own. Include the Windows headers first where both are needed.
#undef CopyFile
#undef CreateDirectory
#undef CreateHardLink
#undef RemoveDirectory

namespace sorq {

class FileUtilInterface {
 public:
  virtual ~FileUtilInterface() = default;
  // An existing folder gives kAlreadyExists.
  virtual absl::Status CreateDirectory(const std::string& path) const = 0;
  virtual absl::Status RemoveDirectory(const std::string& path) const = 0;
  // Clears read-only, hidden and system first. A missing file gives kUnknown
  // ("DeleteFileW failed: 2"), not kNotFound.
  virtual absl::Status Unlink(const std::string& path) const = 0;
  // OK for an existing file or folder; kNotFound when missing.
  virtual absl::Status FileExists(const std::string& path) const = 0;
  // OK for a folder; kNotFound (message: the path) for a file.
  virtual absl::Status DirectoryExists(const std::string& path) const = 0;
  // Copies the bytes and then the attributes (a failure of the latter is only logged).
  virtual absl::Status CopyFile(const std::string& from, const std::string& to) const = 0;
  virtual absl::StatusOr<bool> HaveSameContent(const std::string& first,
                                               const std::string& second) const = 0;
  // True when both names lead to one file (same volume and file id).
  virtual absl::StatusOr<bool> IsSameFile(const std::string& first,
                                          const std::string& second) const = 0;
  // Moves `from` onto `to`, replacing it even when read-only; `to` ends with the attributes
  // `from` had. Tries a transaction first, then a plain move.
  virtual absl::Status MoveReplacing(const std::string& from, const std::string& to) const = 0;
  virtual absl::Status CreateHardLink(const std::string& existing_file,
                                      const std::string& new_link) const = 0;
  // The last-write time as a Windows file time (100 ns units since 1601).
  virtual absl::StatusOr<uint64_t> GetModificationTime(const std::string& path) const = 0;
};

class FileUtil {
 public:
  static absl::Status CreateDirectory(const std::string& path);
  static absl::Status RemoveDirectory(const std::string& path);
  static absl::Status Unlink(const std::string& path);
  static absl::Status FileExists(const std::string& path);
  static absl::Status DirectoryExists(const std::string& path);
  static absl::Status CopyFile(const std::string& from, const std::string& to);
  static absl::StatusOr<bool> HaveSameContent(const std::string& first, const std::string& second);
  static absl::StatusOr<bool> IsSameFile(const std::string& first, const std::string& second);
  static absl::Status MoveReplacing(const std::string& from, const std::string& to);
  static absl::Status CreateHardLink(const std::string& existing_file, const std::string& new_link);
  static absl::StatusOr<uint64_t> GetModificationTime(const std::string& path);

  // Unlink, logging a failure at ERROR.
  static void UnlinkLogged(const std::string& path);

  // Joins the non-empty pieces in order with one backslash between two, none added where the
  // text so far already ends with one: JoinPath({"C:\\dir\\", "x"}) is "C:\dir\x".
  static std::string JoinPath(std::initializer_list<std::string_view> components);
};

}  // namespace sorq
