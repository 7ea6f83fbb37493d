/*
 * Verifies a downloaded dictionary by its MD5, unpacks it when it is an archive, and decides
 * whether its version folder stays. An archive is checked before it is unpacked and its dictionary
 * file afterwards; a plain file is compared directly, or accepted when no digest was listed. File
 * access goes through the callbacks in DictInstallOps, and nothing is remembered between calls. An
 * outcome other than installed ends with the folder's removal.
 */
#include "app/DictUpdate/dict_install.h"

#include "app/DictUpdate/dict_name.h"
#include "app/DictUpdate/file_md5.h"
#include "app/base/log.h"
#include "ime/base/string_conv.h"

namespace pavoke::app {

namespace {

constexpr char kModule[] = "DictUpdate";
constexpr char kFunction[] = "DictUpdateMgr::InstallDownload";

std::string Utf8(const std::u16string& text) {
  ime::ByteBuffer bytes;
  const int32_t count = ime::WideToUtf8(text.c_str(), &bytes);
  if (count <= 0) return "";
  return std::string(static_cast<const char*>(bytes.data()), static_cast<size_t>(count));
}

bool MatchesDigest(const DictDownload& d, const DictInstallOps& ops, const std::u16string& file,
                   const std::string& expected, const char* what) {
  std::string actual;
  if (!ops.file_md5(file, &actual)) {
    PV_LOG(kLogError, kModule, kFunction, "dict {} {}: {} not readable: {}", d.name, d.version,
           what, Utf8(file));
    return false;
  }
  if (!SameDigest(actual, expected)) {
    PV_LOG(kLogError, kModule, kFunction, "dict {} {}: {} md5 mismatch, listed {}, downloaded {}",
           d.name, d.version, what, expected, actual);
    return false;
  }
  return true;
}

// The unpacked dictionary file: the top-level file named after the dictionary, with or
// without an extension.
const std::u16string* DictionaryFile(const DictDownload& d,
                                     const std::vector<std::u16string>& written) {
  // The key has as many UTF-16 units as the name, because upper-casing works unit by unit; the
  // search for the extension below relies on that length.
  const std::u16string key = DictNameKey(d.name);
  for (const std::u16string& entry : written) {
    if (entry.find_first_of(u"/\\") != std::u16string::npos) continue;
    // The search starts behind the name's length, so a dot inside the name is not taken for the
    // extension: for "a.b", the entry "a.b.dict" gives the stem "a.b". An entry without a later
    // dot is compared whole.
    const std::u16string stem = entry.substr(0, entry.find(u'.', key.size()));
    if (DictNameKey(Utf8(stem)) == key) return &entry;
  }
  return nullptr;
}

bool UnpackedFileMatches(const DictDownload& d, const DictInstallOps& ops,
                         const std::vector<std::u16string>& written) {
  if (d.md5.empty()) {
    PV_LOG(kLogInfo, kModule, kFunction, "dict {} {}: no md5 listed, file not checked", d.name,
           d.version);
    return true;
  }
  const std::u16string* file = DictionaryFile(d, written);
  if (file == nullptr) {
    // The archive itself matched its digest.
    PV_LOG(kLogInfo, kModule, kFunction, "dict {} {}: no file named after it, md5 not checked",
           d.name, d.version);
    return true;
  }
  return MatchesDigest(d, ops, d.folder + *file, d.md5, "dictionary file");
}

}  // namespace

bool InstallDownloadedDict(const DictDownload& d, const DictInstallOps& ops) {
  bool installed = false;
  if (d.archive) {
    // The digest comes first, so a damaged archive never reaches the extractor.
    if (MatchesDigest(d, ops, d.path, d.compression_md5, "archive")) {
      std::vector<std::u16string> written;
      const int code = ops.extract(d.path, d.folder, ops.admit, &written);
      if (code == 0) {
        PV_LOG(kLogInfo, kModule, kFunction, "unzip dict success : {}", Utf8(d.path));
        installed = UnpackedFileMatches(d, ops, written);
      } else {
        PV_LOG(kLogError, kModule, kFunction, "unzip dict fail : {}, retCode:{}", Utf8(d.path),
               code);
      }
    }
    // A failed deletion is only logged and does not change the result.
    if (!ops.delete_file(d.path)) {
      PV_LOG(kLogError, kModule, kFunction, "delete zip file fail:{}", Utf8(d.path));
    }
  } else if (d.md5.empty()) {
    PV_LOG(kLogInfo, kModule, kFunction, "dict {} {}: no md5 listed, file not checked", d.name,
           d.version);
    installed = true;
  } else {
    installed = MatchesDigest(d, ops, d.path, d.md5, "file");
  }
  if (!installed) ops.remove_folder(d.folder);
  return installed;
}

void DiscardFailedDownload(const DictDownload& d, const DictInstallOps& ops) {
  ops.remove_folder(d.folder);
}

}  // namespace pavoke::app
