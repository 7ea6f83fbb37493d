/*
 * Unpacks a zip archive into a folder through minizip and takes back what it made when an entry is
 * refused or fails. The public call checks its paths and creates the folder, then ExtractAll goes
 * through the archive twice: once over the declared sizes to hold them against the limits, once to
 * map each name to a path and write it. Entry carries one record from reading to writing, while
 * Undo gathers the created folders and finished files. Undo has no destructor, so a failing path
 * has to run it explicitly.
 */
#include "app/zip/zip_utils.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "app/base/log.h"
#include "generated/settings.h"
#include "platform/win32.h"
#include "platform/zip_io/zip_io_win.h"

namespace pavoke::app {

namespace {

constexpr char kModule[] = "ZipUtils";
constexpr char kFunction[] = "ZipUtils::ExtractZipToDir";
constexpr uLong kUtf8NameFlag = 1u << 11;
// The high byte of an entry's version names the system that made it. For these two the low bits of
// external_fa are Windows file attributes.
constexpr uLong kHostMsDos = 0;
constexpr uLong kHostNtfs = 10;
// A byte count shifted right by this gives its whole 4 MiB steps, so two counts differ after the
// shift just when a step was crossed between them.
constexpr int kAdmitShift = 22;  // 4 MiB
// Other bits of external_fa, the directory flag among them, are masked out before
// SetFileAttributesW sees them.
constexpr DWORD kKeptAttributes = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN |
                                  FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE;

bool Exists(const ime::WideString& path) {
  return !path.IsBlank() && PathFileExistsW(path.c_str());
}

// ReadEntry fills this once per entry, and the size, date and attributes used later come from this
// same record.
struct Entry {
  std::u16string name;
  bool folder = false;
  unz_file_info64 info{};
};

// Reads the current entry's record; false when it is damaged.
bool ReadEntry(unzFile zip, Entry* entry) {
  // The first call passes no buffers and serves to learn the length of the name, the second
  // fetches its bytes.
  if (unzGetCurrentFileInfo64(zip, &entry->info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK) {
    return false;
  }
  // Exactly as long as the name, with no room for a terminator, so the conversion below has to go
  // by length.
  std::string raw(entry->info.size_filename, '\0');
  if (!raw.empty() &&
      unzGetCurrentFileInfo64(zip, &entry->info, raw.data(), static_cast<uLong>(raw.size()),
                              nullptr, 0, nullptr, 0) != UNZ_OK) {
    return false;
  }
  entry->name.clear();
  if (!raw.empty()) {
    // Names are UTF-8 when the entry says so, otherwise in the OEM code page, as Explorer reads
    // them.
    const UINT code_page = (entry->info.flag & kUtf8NameFlag) ? CP_UTF8 : CP_OEMCP;
    // Converting by length keeps a NUL inside the name, which ZipEntryTarget then refuses.
    // MB_ERR_INVALID_CHARS makes malformed bytes give a count of 0, so the entry counts as damaged
    // instead of getting a name with replacement characters.
    const int count = MultiByteToWideChar(code_page, MB_ERR_INVALID_CHARS, raw.data(),
                                          static_cast<int>(raw.size()), nullptr, 0);
    if (count <= 0) return false;
    entry->name.resize(static_cast<size_t>(count));
    MultiByteToWideChar(code_page, MB_ERR_INVALID_CHARS, raw.data(), static_cast<int>(raw.size()),
                        entry->name.data(), count);
  }
  const char16_t last = entry->name.empty() ? u'\0' : entry->name.back();
  // Either sign is enough: the directory attribute, or a name that ends in a separator, such as
  // "data/".
  entry->folder =
      (entry->info.external_fa & FILE_ATTRIBUTE_DIRECTORY) != 0 || last == u'/' || last == u'\\';
  return true;
}

// Applies the entry's time and, for archives made on Windows, its attributes.
void ApplyStamps(HANDLE file, const Entry& entry) {
  // A DOS date is local time without a zone, the date in the high word and the time in the low
  // one, while SetFileTime takes UTC. If either conversion fails, the file keeps the times it got
  // from being written.
  FILETIME local;
  FILETIME utc;
  if (DosDateTimeToFileTime(HIWORD(entry.info.dosDate), LOWORD(entry.info.dosDate), &local) &&
      LocalFileTimeToFileTime(&local, &utc)) {
    SetFileTime(file, &utc, &utc, &utc);
  }
}

// Returns 0 for "leave the attributes alone". Version 0x0A14 gives host 10, so external_fa 0x21
// yields read-only and archive; version 0x0314 gives host 3 and yields 0.
DWORD EntryAttributes(const Entry& entry) {
  const uLong host = entry.info.version >> 8;
  if (host != kHostMsDos && host != kHostNtfs) return 0;
  return static_cast<DWORD>(entry.info.external_fa) & kKeptAttributes;
}

// Writes the current entry to `target`, replacing a file there; on failure nothing of it
// stays on disk.
int ExtractCurrent(unzFile zip, const Entry& entry, const ime::WideString& target,
                   const ZipLimits& limits) {
  if (unzOpenCurrentFile(zip) != UNZ_OK) return ZipUtils::kZipDamaged;
  // CREATE_ALWAYS is denied on a read-only file, so that attribute has to go before the file can
  // be replaced.
  const DWORD old_attributes = GetFileAttributesW(target.c_str());
  if (old_attributes != INVALID_FILE_ATTRIBUTES && (old_attributes & FILE_ATTRIBUTE_READONLY)) {
    SetFileAttributesW(target.c_str(), old_attributes & ~FILE_ATTRIBUTE_READONLY);
  }
  HANDLE file = CreateFileW(target.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    unzCloseCurrentFile(zip);
    return ZipUtils::kZipCannotCreate;
  }
  int code = ZipUtils::kZipOk;
  std::vector<char> buffer(1 << 16);
  uint64_t inflated = 0;
  for (;;) {
    const int got = unzReadCurrentFile(zip, buffer.data(), static_cast<unsigned>(buffer.size()));
    if (got == 0) break;
    if (got < 0) {
      code = got == UNZ_ERRNO ? ZipUtils::kZipReadFailed : ZipUtils::kZipDamaged;
      break;
    }
    // With full 64 KiB chunks the 64th takes the count from 4128768 to 4194304, so the shifted
    // values go from 0 to 1 and admit is asked before that chunk is written. The count starts at 0
    // for each entry.
    const uint64_t before = inflated;
    inflated += static_cast<uint64_t>(got);
    // Tested before the write, so a chunk that runs past the declared size never reaches the disk.
    if (inflated > entry.info.uncompressed_size) {
      code = ZipUtils::kZipDamaged;
      break;
    }
    // The volume is shared with other writers: it is asked again as the entry grows.
    if (limits.admit && (before >> kAdmitShift) != (inflated >> kAdmitShift) && !limits.admit(0)) {
      code = ZipUtils::kZipTooLarge;
      break;
    }
    // A short count is a failure even when WriteFile reports success, since the rest of the chunk
    // would be lost.
    DWORD written = 0;
    if (!WriteFile(file, buffer.data(), static_cast<DWORD>(got), &written, nullptr) ||
        written != static_cast<DWORD>(got)) {
      code = ZipUtils::kZipWriteFailed;
      break;
    }
  }
  // Checks the CRC once the whole entry was read.
  const int closed = unzCloseCurrentFile(zip);
  // The size comparison catches an entry that ends early, for which the close does not check the
  // CRC. An error found in the loop keeps its own code.
  if (code == ZipUtils::kZipOk && (closed != UNZ_OK || inflated != entry.info.uncompressed_size)) {
    code = ZipUtils::kZipDamaged;
  }
  // The times are set after the last write, which would otherwise move them, and while the handle
  // is still open.
  if (code == ZipUtils::kZipOk) ApplyStamps(file, entry);
  // The file was opened without sharing, so DeleteFileW below could not remove it before this
  // handle is closed.
  CloseHandle(file);
  if (code != ZipUtils::kZipOk) {
    DeleteFileW(target.c_str());
    return code;
  }
  if (const DWORD attributes = EntryAttributes(entry)) {
    SetFileAttributesW(target.c_str(), attributes);
  }
  return ZipUtils::kZipOk;
}

// minizip takes an end record at offset 0 for a missing one, so it cannot open the archive
// that holds no entry at all: just that record (22 bytes) and its comment.
bool IsEmptyArchive(const ime::WideString& path) {
  constexpr DWORD kEndRecord = 22;
  HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  unsigned char record[kEndRecord] = {};
  DWORD got = 0;
  const DWORD size = GetFileSize(file, nullptr);
  // A file shorter than the record still reads successfully, just with fewer bytes, so the count
  // is checked as well.
  const bool read = ReadFile(file, record, kEndRecord, &got, nullptr) && got == kEndRecord;
  CloseHandle(file);
  if (!read || size == INVALID_FILE_SIZE) return false;
  // Joins two bytes, low one first: 05 00 at offset 20 is a comment of 5 bytes, and the file must
  // then be exactly 27 bytes long. Anything before or after the record makes it a damaged archive,
  // not an empty one.
  auto word = [&](int at) { return static_cast<DWORD>(record[at] | (record[at + 1] << 8)); };
  const bool signature = record[0] == 'P' && record[1] == 'K' && record[2] == 5 && record[3] == 6;
  const bool no_entries = word(8) == 0 && word(10) == 0 && word(12) == 0 && word(14) == 0;
  return signature && no_entries && size == kEndRecord + word(20);
}

// Owns the minizip handle, so each return from ExtractAll closes it. get() is null when the open
// failed. Copying is deleted because two owners would close the same handle twice.
class Archive {
 public:
  explicit Archive(const ime::WideString& path) {
    // Read through Win32, so any Windows path works.
    zlib_filefunc64_def functions = pavoke::platform::Win32ZipFileFunctions();
    zip_ = unzOpen2_64(path.c_str(), &functions);
  }
  ~Archive() {
    if (zip_ != nullptr) unzClose(zip_);
  }
  Archive(const Archive&) = delete;
  Archive& operator=(const Archive&) = delete;

  unzFile get() const { return zip_; }

 private:
  unzFile zip_ = nullptr;
};

// What one call created, removed again when the archive fails.
struct Undo {
  std::vector<ime::WideString> files;
  std::vector<ime::WideString> folders;  // in creation order

  // Files go first because RemoveDirectoryW takes only empty folders. It works backwards through
  // creation order, so "a\b" goes before "a".
  void Run() {
    for (auto it = files.rbegin(); it != files.rend(); ++it) it->RemoveFile();
    // Deepest first; a folder that holds something this call did not write stays.
    for (auto it = folders.rbegin(); it != folders.rend(); ++it) RemoveDirectoryW(it->c_str());
  }
};

// Creates the folders of `target` below `root` that are missing, recording each one.
bool MakeFolders(const ime::WideString& root, const ime::WideString& target, Undo* undo) {
  const std::u16string path = target.ToStdWString();
  // Starts at the end of the root, which the caller has already dealt with. For root "C:\d" and
  // target "C:\d\a\b" the prefixes tried are "C:\d\a" and "C:\d\a\b". A target ending in "\" gives
  // a last prefix that is skipped, as its folder was handled one step earlier.
  size_t at = static_cast<size_t>(root.length());
  while (at < path.size()) {
    size_t end = path.find_first_of(u"\\/", at + 1);
    if (end == std::u16string::npos) end = path.size();
    const std::u16string prefix = path.substr(0, end);
    ime::WideString step(prefix.c_str());
    if (!prefix.empty() && prefix.back() != u'\\' && !Exists(step)) {
      if (!CreateDirectoryW(step.c_str(), nullptr)) return false;
      undo->folders.push_back(step);
    }
    at = end;
  }
  return true;
}

// Returns 0 when the file cannot be queried, the same as for an empty file.
uint64_t FileBytes(const ime::WideString& path) {
  WIN32_FILE_ATTRIBUTE_DATA data{};
  if (!GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data)) return 0;
  return (static_cast<uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

// The sizes the central directory declares, summed before anything is written: the total,
// its ratio to the archive and the caller's admit decide at once (what inflates is held to
// these sizes afterwards).
int CheckDeclaredTotal(unzFile zip, ZPOS64_T entries, const ime::WideString& zipPath,
                       const ZipLimits& limits) {
  uint64_t total = 0;
  for (ZPOS64_T j = 0; j < entries; ++j) {
    const int moved = j == 0 ? unzGoToFirstFile(zip) : unzGoToNextFile(zip);
    unz_file_info64 info{};
    if (moved != UNZ_OK ||
        unzGetCurrentFileInfo64(zip, &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK) {
      PV_LOG(kLogError, kModule, kFunction, "damaged entry {}", j);
      return ZipUtils::kZipDamaged;
    }
    // Compares with the room left, so no sum can wrap around. With a limit of 100 and 60 already
    // counted, an entry of 50 exceeds the remaining 40 and is refused.
    if (info.uncompressed_size > limits.max_total_bytes - std::min(total, limits.max_total_bytes)) {
      PV_LOG(kLogError, kModule, kFunction, "archive larger than {} bytes at entry {}",
             limits.max_total_bytes, j);
      return ZipUtils::kZipTooLarge;
    }
    total += info.uncompressed_size;
  }
  // An unknown size of 0 counts as one byte, which makes the ratio test strict instead of
  // switching it off.
  const uint64_t packed = std::max<uint64_t>(FileBytes(zipPath), 1);
  // Means total > packed * max_ratio without a product that could overflow. At ratio 100 and 20000
  // packed bytes, a total of 2000000 gives 19999 and passes, while 2000001 gives 20000 and is
  // refused.
  if (limits.max_ratio > 0 && total > kZipRatioFloorBytes &&
      packed <= (total - 1) / limits.max_ratio) {
    PV_LOG(kLogError, kModule, kFunction, "archive of {} bytes unpacks to {}: over {} to 1", packed,
           total, limits.max_ratio);
    return ZipUtils::kZipTooLarge;
  }
  // Asked last, so admit sees only totals that already passed the fixed limits.
  if (limits.admit && !limits.admit(total)) {
    PV_LOG(kLogError, kModule, kFunction, "archive unpacking to {} bytes not admitted", total);
    return ZipUtils::kZipTooLarge;
  }
  return ZipUtils::kZipOk;
}

int ExtractAll(const ime::WideString& zipPath, const ime::WideString& folder,
               const ZipLimits& limits, Undo* undo, std::vector<std::u16string>* names) {
  Archive archive(zipPath);
  if (archive.get() == nullptr) {
    if (IsEmptyArchive(zipPath)) return ZipUtils::kZipOk;
    PV_LOG(kLogError, kModule, kFunction, "open zip failed: {}", zipPath.ToUtf8());
    return ZipUtils::kZipDamaged;
  }
  unz_global_info64 global{};
  if (unzGetGlobalInfo64(archive.get(), &global) != UNZ_OK) return ZipUtils::kZipDamaged;
  // A limit of 0 lets no entry through, unlike max_ratio, where 0 switches the test off.
  if (global.number_entry > limits.max_entries) {
    PV_LOG(kLogError, kModule, kFunction, "too many entries: {}, limit {}", global.number_entry,
           limits.max_entries);
    return ZipUtils::kZipTooLarge;
  }

  const int declared = CheckDeclaredTotal(archive.get(), global.number_entry, zipPath, limits);
  if (declared != ZipUtils::kZipOk) return declared;

  uint64_t total = 0;
  // Summing the sizes moved the archive's cursor to the last entry, so this pass has to go back to
  // the first one.
  for (ZPOS64_T j = 0; j < global.number_entry; ++j) {
    const int moved = j == 0 ? unzGoToFirstFile(archive.get()) : unzGoToNextFile(archive.get());
    Entry entry;
    if (moved != UNZ_OK || !ReadEntry(archive.get(), &entry)) {
      PV_LOG(kLogError, kModule, kFunction, "damaged entry {}", j);
      return ZipUtils::kZipDamaged;
    }
    ime::WideString target;
    // Runs before the split into folders and files, so both kinds get the same name check.
    if (!ZipEntryTarget(folder, entry.name, &target)) {
      PV_LOG(kLogError, kModule, kFunction, "invalid path: {}",
             ime::WideString(entry.name.c_str()).ToUtf8());
      return ZipUtils::kZipDamaged;
    }
    if (entry.folder) {
      if (!MakeFolders(folder, target, undo)) {
        PV_LOG(kLogError, kModule, kFunction, "folder not made: {}", target.ToUtf8());
        return ZipUtils::kZipCannotCreate;
      }
      continue;
    }
    // Checked before anything is written; what inflates is held to the declared size.
    const uint64_t declared = entry.info.uncompressed_size;
    if (declared > limits.max_total_bytes || total + declared > limits.max_total_bytes) {
      PV_LOG(kLogError, kModule, kFunction, "archive larger than {} bytes at entry {} ({} bytes)",
             limits.max_total_bytes, target.ToUtf8(), declared);
      return ZipUtils::kZipTooLarge;
    }
    total += declared;
    const int code = ExtractCurrent(archive.get(), entry, target, limits);
    if (code != ZipUtils::kZipOk) {
      PV_LOG(kLogError, kModule, kFunction, "extract failed: {}, code={}", target.ToUtf8(), code);
      return code;
    }
    // Recorded only once complete, as ExtractCurrent deletes its own partial file. Folder entries
    // do not get into names.
    undo->files.push_back(target);
    names->push_back(entry.name);
  }
  return ZipUtils::kZipOk;
}

}  // namespace

// The empty admit means that only the fixed numbers decide.
ZipLimits ZipUtils::DefaultLimits() {
  return ZipLimits{settings::kDictUnpackMaxBytes,
                   settings::kDictUnpackMaxEntries,
                   settings::kDictUnpackMaxRatio,
                   {}};
}

int ZipUtils::ExtractZipToDir(ime::WideString zipPath, ime::WideString folder) {
  return ExtractZipToDir(std::move(zipPath), std::move(folder), DefaultLimits(), nullptr);
}

int ZipUtils::ExtractZipToDir(ime::WideString zipPath, ime::WideString folder,
                              const ZipLimits& limits, std::vector<std::u16string>* written) {
  if (folder.empty() || zipPath.IsBlank() || !PathFileExistsW(zipPath.c_str())) {
    PV_LOG(kLogError, kModule, kFunction,
           "ExtractZipToDir zip file not exist. zipFullName:{}, extractFilePath:{}",
           zipPath.ToUtf8(), folder.ToUtf8());
    return kZipNotFound;
  }
  Undo undo;
  // A folder that was there before is not recorded, so a failure leaves it in place. A new one is
  // recorded first and therefore removed last.
  if (!Exists(folder)) {
    folder.CreateDirectories();
    if (Exists(folder)) undo.folders.push_back(folder);
  }
  std::vector<std::u16string> names;
  const int code = ExtractAll(zipPath, folder, limits, &undo, &names);
  // The archive is already closed here. A new early return after the folder was created must also
  // call Run, or what was made stays behind.
  if (code != kZipOk) {
    undo.Run();
    return code;
  }
  // Handed over only on success, so after a failure the caller's list is as it was.
  if (written != nullptr) *written = std::move(names);
  return kZipOk;
}

}  // namespace pavoke::app
