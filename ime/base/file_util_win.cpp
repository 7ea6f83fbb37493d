// First: the headers below drop the Windows name macros that clash with their names.
#include "platform/win32.h"
#undef StrCat

#include <cstring>
#include <string>
#include <vector>

#include "absl/status/status.h"
#include "absl/strings/str_cat.h"
#include "absl/strings/str_format.h"
#include "ime/base/file_stream.h"
#include "ime/base/file_util.h"
#include "ime/base/logging.h"
#include "ime/base/mmap.h"
#include "ime/base/util.h"
#include "ime/base/win_util.h"
#include "ime/base/win_util_p.h"

namespace sorq {
namespace {

using detail::ScopedHandle;

// Together 0x7. DeleteFileW refuses a read-only file, and Windows denies recreating an existing
// hidden or system file without those attributes, so Unlink, CopyFile and the plain move in
// MoveReplacing clear these bits on their target first.
constexpr DWORD kWritePreventingAttributes =
    FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM;
// MOVEFILE_COPY_ALLOWED | MOVEFILE_REPLACE_EXISTING
constexpr DWORD kMoveFlags = 3;
// Five seconds; a transaction still uncommitted by then is aborted by the system, and
// MoveReplacing goes on to its plain move.
constexpr DWORD kTransactionTimeoutMs = 5000;

// The system's text for a Win32 error, without its line end.
std::string SystemMessage(DWORD error) {
  char16_t* text = nullptr;
  // With FORMAT_MESSAGE_ALLOCATE_BUFFER the call allocates the text itself and stores its address
  // in `text`, hence the cast of a pointer to a pointer; LocalFree must release it. IGNORE_INSERTS
  // leaves marks such as %1 alone, since no arguments are passed.
  const DWORD length = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, error, 0, reinterpret_cast<LPWSTR>(&text), 0, nullptr);
  std::string message;
  if (length > 0 && text != nullptr) Util::WideToUtf8(text, &message);
  if (text != nullptr) LocalFree(text);
  // System texts usually end in "\r\n", so the loop drops '\n' and then '\r'. If no text was found
  // the message is empty and stays so.
  while (!message.empty() && (message.back() == '\n' || message.back() == '\r')) {
    message.pop_back();
  }
  return message;
}

// Works for files and folders alike. StripWritePreventingAttributesIfExists depends on a missing
// path coming back as kNotFound, so that code must survive any change to the error mapping.
absl::StatusOr<uint32_t> ReadFileAttributes(const std::u16string& path) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    return WinUtil::StatusFromWin32Error(GetLastError(), "GetFileAttributesW failed");
  }
  return attributes;
}

absl::Status WriteFileAttributes(const std::u16string& path, uint32_t attributes) {
  if (!SetFileAttributesW(path.c_str(), attributes)) {
    return WinUtil::StatusFromWin32Error(
        GetLastError(), absl::StrCat("SetFileAttributesW failed: attrs = ", attributes));
  }
  return absl::OkStatus();
}

// A missing file counts as success, as there is nothing to clear. Any other failure is passed on,
// including the kInvalidArgument that FileExists gives for a path whose wide form is empty.
absl::Status StripWritePreventingAttributesIfExists(const std::string& path) {
  if (absl::Status exists = FileUtil::FileExists(path); !exists.ok()) {
    return absl::IsNotFound(exists) ? absl::OkStatus() : exists;
  }
  const std::u16string wide = Util::Utf8ToWide(path);
  absl::StatusOr<uint32_t> attributes = ReadFileAttributes(wide);
  if (!attributes.ok()) return attributes.status();
  // Writes only when one of the bits is set and keeps all others: 0x23 (read-only, hidden,
  // archive) & ~0x7 leaves 0x20.
  if ((*attributes & kWritePreventingAttributes) != 0) {
    absl::Status written = WriteFileAttributes(wide, *attributes & ~kWritePreventingAttributes);
    if (!written.ok()) {
      return absl::Status(
          written.code(),
          absl::StrFormat("Cannot drop the write-preventing file attributes of %s: %s", path,
                          written.message()));
    }
  }
  return absl::OkStatus();
}

// The transaction calls are looked up: Windows before Vista and Wine lack some of them.
struct TransactionFunctions {
  using CreateFn = HANDLE(WINAPI*)(LPSECURITY_ATTRIBUTES, LPGUID, DWORD, DWORD, DWORD, DWORD,
                                   LPWSTR);
  using CommitFn = BOOL(WINAPI*)(HANDLE);
  using GetAttributesFn = BOOL(WINAPI*)(LPCWSTR, GET_FILEEX_INFO_LEVELS, LPVOID, HANDLE);
  using MoveFn = BOOL(WINAPI*)(LPCWSTR, LPCWSTR, LPPROGRESS_ROUTINE, LPVOID, DWORD, HANDLE);
  using SetAttributesFn = BOOL(WINAPI*)(LPCWSTR, DWORD, HANDLE);

  // A null pointer marks a missing call. TransactionalMoveFile tests `create` itself; the other
  // four go through CallOrFail.
  CreateFn create = detail::SystemFunction<CreateFn>(u"ktmw32.dll", "CreateTransaction");
  CommitFn commit = detail::SystemFunction<CommitFn>(u"ktmw32.dll", "CommitTransaction");
  GetAttributesFn get_attributes =
      detail::SystemFunction<GetAttributesFn>(u"kernel32.dll", "GetFileAttributesTransactedW");
  MoveFn move = detail::SystemFunction<MoveFn>(u"kernel32.dll", "MoveFileTransactedW");
  SetAttributesFn set_attributes =
      detail::SystemFunction<SetAttributesFn>(u"kernel32.dll", "SetFileAttributesTransactedW");
};

// The lookups run once, on the first move, and the local static makes that first use thread-safe.
const TransactionFunctions& Transactions() {
  static const TransactionFunctions functions;
  return functions;
}

// The last error, or "procedure not found" when the call itself is missing.
template <typename Fn, typename... Args>
bool CallOrFail(Fn fn, Args... args) {
  // ERROR_PROC_NOT_FOUND is 127, so a missing function reaches the caller's message like a failed
  // call, for example "CommitTransaction failed: 127", and needs no branch of its own.
  if (fn == nullptr) {
    SetLastError(ERROR_PROC_NOT_FOUND);
    return false;
  }
  return fn(args...);
}

// Moves the file and restores its attributes inside one kernel transaction, so others see both
// changes or neither. It does not clear attributes on `to` beforehand; if the system refuses the
// move for that or any other reason, MoveReplacing falls back to the plain way. Failures are all
// kUnknown, with the Win32 error in the text.
absl::Status TransactionalMoveFile(const std::u16string& from, const std::u16string& to) {
  const TransactionFunctions& tx = Transactions();
  // Starts out as the value CreateTransaction returns on failure, so a missing function and a
  // failed call end in the same branch below.
  HANDLE raw = INVALID_HANDLE_VALUE;
  if (tx.create != nullptr) {
    raw = tx.create(nullptr, nullptr, 0, 0, 0, kTransactionTimeoutMs, nullptr);
  } else {
    SetLastError(ERROR_PROC_NOT_FOUND);
  }
  if (raw == INVALID_HANDLE_VALUE) {
    return absl::UnknownError(absl::StrFormat("CreateTransaction failed: %d", GetLastError()));
  }
  // Closing an uncommitted transaction rolls it back, leaving both files as they were.
  ScopedHandle transaction(raw);
  WIN32_FILE_ATTRIBUTE_DATA data = {};
  // Must come before the move, because `from` no longer exists under that name afterwards.
  if (!CallOrFail(tx.get_attributes, from.c_str(), GetFileExInfoStandard,
                  static_cast<LPVOID>(&data), transaction.get())) {
    return absl::UnknownError(
        absl::StrFormat("GetFileAttributesTransactedW failed: %d", GetLastError()));
  }
  if (!CallOrFail(tx.move, from.c_str(), to.c_str(), static_cast<LPPROGRESS_ROUTINE>(nullptr),
                  static_cast<LPVOID>(nullptr), kMoveFlags, transaction.get())) {
    return absl::UnknownError(absl::StrFormat("MoveFileTransactedW failed: %d", GetLastError()));
  }
  // Names `to`, where the file now is within this transaction; the attributes are those `from`
  // had.
  if (!CallOrFail(tx.set_attributes, to.c_str(), data.dwFileAttributes, transaction.get())) {
    return absl::UnknownError(
        absl::StrFormat("SetFileAttributesTransactedW failed: %d", GetLastError()));
  }
  // Nothing is visible outside the transaction until this succeeds.
  if (!CallOrFail(tx.commit, transaction.get())) {
    return absl::UnknownError(absl::StrFormat("CommitTransaction failed: %d", GetLastError()));
  }
  return absl::OkStatus();
}

// The volume and file id of an existing file or folder, as the standard library's
// equivalence test reads them. Returns 0, or the Win32 error.
struct FileIdentity {
  uint64_t volume = 0;
  // Zero-filled because the 64-bit fallback in ReadFileIdentity sets just the first 8 of the 16
  // bytes; the rest must be equal for two names of one file.
  uint8_t id[16] = {};
  bool operator==(const FileIdentity& o) const {
    // The volume has to match too, since file ids are unique only within one volume.
    return volume == o.volume && memcmp(id, o.id, sizeof id) == 0;
  }
};

DWORD ReadFileIdentity(const std::u16string& path, FileIdentity* identity) {
  // Asking for FILE_READ_ATTRIBUTES alone and sharing everything lets this open succeed while
  // others have the file open. FILE_FLAG_BACKUP_SEMANTICS is what allows a folder to be opened.
  ScopedHandle file(CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  // CreateFileW reports failure as INVALID_HANDLE_VALUE, so this test counts on ScopedHandle
  // holding null in that case.
  if (file.get() == nullptr) return GetLastError();
  // FILE_ID_INFO; Wine's headers only know it under its native name.
  FILE_ID_INFORMATION info = {};
  if (GetFileInformationByHandleEx(file.get(), FileIdInfo, &info, sizeof info)) {
    identity->volume = info.VolumeSerialNumber;
    memcpy(identity->id, &info.FileId, sizeof identity->id);
    return 0;
  }
  const DWORD error = GetLastError();
  // These three errors are taken to mean that the 128-bit query is not supported here, and lead to
  // the older call. Any other error is a real failure and is returned.
  if (error != ERROR_INVALID_PARAMETER && error != ERROR_NOT_SUPPORTED &&
      error != ERROR_INVALID_FUNCTION) {
    return error;
  }
  // File systems without 128-bit ids answer with the 64-bit index.
  BY_HANDLE_FILE_INFORMATION basic = {};
  if (!GetFileInformationByHandle(file.get(), &basic)) return GetLastError();
  identity->volume = basic.dwVolumeSerialNumber;
  // Widened before the shift, as shifting a 32-bit value by 32 is undefined. High 1 and low 2 give
  // 0x100000002.
  const uint64_t index = (uint64_t{basic.nFileIndexHigh} << 32) | basic.nFileIndexLow;
  memcpy(identity->id, &index, sizeof index);
  return 0;
}

// Does the work behind FileUtil's static methods. It has no fields, so the one shared instance
// keeps nothing between calls. Most methods convert the UTF-8 path first and treat an empty result
// as kInvalidArgument, which covers an empty path as well as a failed conversion.
class FileUtilImpl : public FileUtilInterface {
 public:
  absl::Status CreateDirectory(const std::string& path) const override {
    const std::u16string wide = Util::Utf8ToWide(path);
    if (wide.empty()) return absl::InvalidArgumentError("Failed to convert to wstring");
    // Creates the last path component only; a missing parent folder is an error.
    if (!CreateDirectoryW(wide.c_str(), nullptr)) {
      return WinUtil::StatusFromWin32Error(GetLastError(), "CreateDirectoryW failed");
    }
    return absl::OkStatus();
  }

  absl::Status RemoveDirectory(const std::string& path) const override {
    const std::u16string wide = Util::Utf8ToWide(path);
    if (wide.empty()) return absl::InvalidArgumentError("Failed to convert to wstring");
    // The system removes only an empty folder, so contents must be deleted first.
    if (!RemoveDirectoryW(wide.c_str())) {
      return WinUtil::StatusFromWin32Error(GetLastError(), "RemoveDirectoryW failed");
    }
    return absl::OkStatus();
  }

  absl::Status Unlink(const std::string& path) const override {
    // The file must lose its read-only bit before DeleteFileW will take it. An empty path already
    // fails here, through FileExists, and so comes back as kUnknown. If the delete below fails,
    // the attributes stay cleared.
    if (absl::Status s = StripWritePreventingAttributesIfExists(path); !s.ok()) {
      return absl::UnknownError(
          absl::StrFormat("StripWritePreventingAttributesIfExists failed: %s", s.ToString()));
    }
    const std::u16string wide = Util::Utf8ToWide(path);
    if (wide.empty()) return absl::InvalidArgumentError("Utf8ToWide failed");
    if (!DeleteFileW(wide.c_str())) {
      return absl::UnknownError(absl::StrFormat("DeleteFileW failed: %d", GetLastError()));
    }
    return absl::OkStatus();
  }

  absl::Status FileExists(const std::string& path) const override {
    const std::u16string wide = Util::Utf8ToWide(path);
    if (wide.empty()) return absl::InvalidArgumentError("Utf8ToWide failed");
    // Only the status of the lookup matters; the attribute value is dropped.
    return ReadFileAttributes(wide).status();
  }

  absl::Status DirectoryExists(const std::string& path) const override {
    const std::u16string wide = Util::Utf8ToWide(path);
    if (wide.empty()) return absl::InvalidArgumentError("Utf8ToWide failed");
    absl::StatusOr<uint32_t> attributes = ReadFileAttributes(wide);
    if (!attributes.ok()) return attributes.status();
    // A missing path has already returned with the lookup's own error, so the kNotFound below
    // stands for something that exists but is not a folder.
    if ((*attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return absl::OkStatus();
    return absl::NotFoundError(path);
  }

  // The streams take the UTF-8 names; the wide ones serve the attribute calls. `to` is written in
  // place, so a failure after it is opened can leave it empty or partly written.
  absl::Status CopyFile(const std::string& from, const std::string& to) const override {
    const std::u16string wide_from = Util::Utf8ToWide(from);
    if (wide_from.empty()) return absl::InvalidArgumentError("Cannot convert to wstring: " + from);
    const std::u16string wide_to = Util::Utf8ToWide(to);
    if (wide_to.empty()) return absl::InvalidArgumentError("Cannot convert to wstring: " + to);
    // Otherwise opening an existing read-only, hidden or system target for writing would fail.
    if (absl::Status s = StripWritePreventingAttributesIfExists(to); !s.ok()) return s;

    InputFileStream input(from, std::ios_base::binary);
    if (!input) return absl::UnknownError("Can't open input file " + from);
    OutputFileStream output(to, std::ios_base::binary | std::ios_base::trunc);
    if (!output) return absl::UnknownError("Can't open output file " + to);
    // An empty source is a complete copy too; inserting an empty buffer would set failbit.
    if (input.peek() != std::char_traits<char>::eof()) output << input.rdbuf();
    // Pushes the buffered bytes out before the state is tested, so that a write error such as a
    // full disk shows up in the check.
    output.flush();
    if (output.fail() || output.bad()) return absl::UnknownError("Can't write data");
    input.close();
    output.close();

    // Comes after the writing is done, since a read-only source makes `to` read-only as well. The
    // data is complete by now, which is why a failure here does not change the result.
    absl::StatusOr<uint32_t> attributes = ReadFileAttributes(wide_from);
    if (!attributes.ok()) {
      LOG(ERROR) << attributes.status();
    } else if (absl::Status s = WriteFileAttributes(wide_to, *attributes); !s.ok()) {
      LOG(ERROR) << s;
    }
    return absl::OkStatus();
  }

  absl::StatusOr<bool> HaveSameContent(const std::string& first,
                                       const std::string& second) const override {
    Mmap a;
    // Mmap refuses an empty file, so an empty file on either side gives kUnknown and not a
    // comparison.
    if (!a.Open(first.c_str())) return absl::UnknownError("Cannot open by mmap: " + first);
    Mmap b;
    if (!b.Open(second.c_str())) return absl::UnknownError("Cannot open by mmap: " + second);
    // The sizes are compared first, so memcmp is not reached when they differ and its length fits
    // both views.
    return a.size() == b.size() && memcmp(a.data(), b.data(), a.size()) == 0;
  }

  absl::StatusOr<bool> IsSameFile(const std::string& first,
                                  const std::string& second) const override {
    // Any failure of FileExists counts as missing here. If just one of the two is missing, the
    // fixed text below is returned; if both are, the check passes and ReadFileIdentity reports the
    // system's error for `first`.
    const bool first_exists = FileExists(first).ok();
    const bool second_exists = FileExists(second).ok();
    if (first_exists != second_exists) return absl::UnknownError("No such file or directory");
    FileIdentity a, b;
    DWORD error = ReadFileIdentity(Util::Utf8ToWide(first), &a);
    // Runs only if the first file could be read, so `error` keeps the first failure.
    if (error == 0) error = ReadFileIdentity(Util::Utf8ToWide(second), &b);
    if (error != 0) return absl::UnknownError(absl::StrCat(error, " ", SystemMessage(error)));
    return a == b;
  }

  absl::Status MoveReplacing(const std::string& from, const std::string& to) const override {
    const std::u16string wide_from = Util::Utf8ToWide(from);
    const std::u16string wide_to = Util::Utf8ToWide(to);
    // The transactional result is kept as text in `t` and added to each later error, so that a
    // final failure shows why both ways failed.
    const absl::Status transactional = TransactionalMoveFile(wide_from, wide_to);
    if (transactional.ok()) return transactional;
    const std::string t = transactional.ToString();
    LOG(WARNING) << "TransactionalMoveFile failed: from: " << from << ", to: " << to
                 << ", status: " << t;

    // Read before the move, while `from` still exists, and written to `to` at the end. A missing
    // source ends the method here, before `to` is touched.
    absl::StatusOr<uint32_t> attributes = ReadFileAttributes(wide_from);
    if (!attributes.ok()) {
      return absl::Status(attributes.status().code(),
                          absl::StrFormat("GetFileAttributes failed: %s; Status of "
                                          "TransactionalMoveFile: %s",
                                          attributes.status().message(), t));
    }
    // MoveFileExW does not replace a read-only file. From here on a failure can leave `to` with
    // these attributes cleared.
    if (absl::Status s = StripWritePreventingAttributesIfExists(to); !s.ok()) {
      return absl::Status(s.code(), absl::StrFormat("StripWritePreventingAttributesIfExists "
                                                    "failed: %s; Status of "
                                                    "TransactionalMoveFile: %s",
                                                    s.message(), t));
    }
    if (!MoveFileExW(wide_from.c_str(), wide_to.c_str(), kMoveFlags)) {
      return WinUtil::StatusFromWin32Error(
          GetLastError(),
          absl::StrFormat("MoveFileExW failed; Status of TransactionalMoveFile: %s", t));
    }
    // The move has already happened, so an error from here means that the file is at `to` but may
    // lack its original attributes.
    if (absl::Status s = WriteFileAttributes(wide_to, *attributes); !s.ok()) {
      return absl::Status(s.code(), absl::StrFormat("SetFileAttributes failed: original_attrs: "
                                                    "%d; Status of TransactionalMoveFile: %s",
                                                    *attributes, t));
    }
    return absl::OkStatus();
  }

  absl::Status CreateHardLink(const std::string& existing_file,
                              const std::string& new_link) const override {
    const std::u16string existing = Util::Utf8ToWide(existing_file);
    const std::u16string link = Util::Utf8ToWide(new_link);
    // CreateHardLinkW takes the new name first, the reverse of this method's parameter order.
    if (!CreateHardLinkW(link.c_str(), existing.c_str(), nullptr)) {
      // Saved at once, because SystemMessage makes further system calls that may change the last
      // error. An existing link name gives a text ending in " (code=183)".
      const DWORD error = GetLastError();
      return absl::UnknownError(absl::StrCat(SystemMessage(error), " (code=", error, ")"));
    }
    return absl::OkStatus();
  }

  absl::StatusOr<uint64_t> GetModificationTime(const std::string& path) const override {
    const std::u16string wide = Util::Utf8ToWide(path);
    if (wide.empty()) return absl::InvalidArgumentError("Utf8ToWide failed: " + path);
    WIN32_FILE_ATTRIBUTE_DATA data = {};
    if (!GetFileAttributesExW(wide.c_str(), GetFileExInfoStandard, &data)) {
      return WinUtil::StatusFromWin32Error(GetLastError(),
                                           "GetFileAttributesEx(" + path + ") failed");
    }
    // Joins the two 32-bit halves: high 1 and low 5 give 4294967301.
    return (uint64_t{data.ftLastWriteTime.dwHighDateTime} << 32) |
           data.ftLastWriteTime.dwLowDateTime;
  }
};

// Creates the shared object on the first call; the local static makes that thread-safe.
const FileUtilInterface& Impl() {
  // Never destroyed: callers may run during process exit.
  static const FileUtilInterface* const impl = new FileUtilImpl;
  return *impl;
}

}  // namespace

// This and the following static methods pass their arguments on unchanged, so checks and error
// texts belong in FileUtilImpl.
absl::Status FileUtil::CreateDirectory(const std::string& path) {
  return Impl().CreateDirectory(path);
}
absl::Status FileUtil::RemoveDirectory(const std::string& path) {
  return Impl().RemoveDirectory(path);
}
absl::Status FileUtil::Unlink(const std::string& path) { return Impl().Unlink(path); }
absl::Status FileUtil::FileExists(const std::string& path) { return Impl().FileExists(path); }
absl::Status FileUtil::DirectoryExists(const std::string& path) {
  return Impl().DirectoryExists(path);
}
absl::Status FileUtil::CopyFile(const std::string& from, const std::string& to) {
  return Impl().CopyFile(from, to);
}
absl::StatusOr<bool> FileUtil::HaveSameContent(const std::string& first,
                                               const std::string& second) {
  return Impl().HaveSameContent(first, second);
}
absl::StatusOr<bool> FileUtil::IsSameFile(const std::string& first, const std::string& second) {
  return Impl().IsSameFile(first, second);
}
absl::Status FileUtil::MoveReplacing(const std::string& from, const std::string& to) {
  return Impl().MoveReplacing(from, to);
}
absl::Status FileUtil::CreateHardLink(const std::string& existing_file,
                                      const std::string& new_link) {
  return Impl().CreateHardLink(existing_file, new_link);
}
absl::StatusOr<uint64_t> FileUtil::GetModificationTime(const std::string& path) {
  return Impl().GetModificationTime(path);
}

void FileUtil::UnlinkLogged(const std::string& path) {
  // The failure goes no further than the log. A file that is already missing is logged as well,
  // since Unlink reports it as an error.
  if (absl::Status s = Unlink(path); !s.ok()) {
    LOG(ERROR) << "Cannot unlink " << path << ": " << s.ToString();
  }
}

}  // namespace sorq
