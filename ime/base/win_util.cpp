/*
 * Turns a Win32 error number into an absl::Status, so that callers can branch on the status code
 * while the number itself stays readable in the message.
 */
#include "ime/base/win_util.h"

#include "absl/strings/str_cat.h"

namespace sorq {

absl::Status WinUtil::StatusFromWin32Error(uint32_t error, absl::string_view message) {
  absl::StatusCode code;
  switch (error) {
    case 0:
      // Success returns before the message is built, so it carries no text.
      return absl::OkStatus();
    case 2:  // ERROR_FILE_NOT_FOUND
    case 3:  // ERROR_PATH_NOT_FOUND
      code = absl::StatusCode::kNotFound;
      break;
    case 5:  // ERROR_ACCESS_DENIED
      code = absl::StatusCode::kPermissionDenied;
      break;
    case 183:  // ERROR_ALREADY_EXISTS
      code = absl::StatusCode::kAlreadyExists;
      break;
    default:
      code = absl::StatusCode::kUnknown;
  }
  return absl::Status(code, absl::StrCat(message, ": error_code=", error));
}

}  // namespace sorq
