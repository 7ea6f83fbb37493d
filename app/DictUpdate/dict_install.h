// What happens to a downloaded dictionary before it counts as installed: its digests are
// checked and an archive is unpacked. Runs on the HTTP client's worker, so the UI thread never
// waits for a large archive.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace pavoke::app {

// One finished download and what it must match.
struct DictDownload {
  std::string name;
  int32_t version = 0;
  std::string md5;              // of the dictionary file; empty when the list gave none
  std::string compression_md5;  // of the archive; empty for a plain file
  std::u16string path;          // the downloaded file
  std::u16string folder;        // the version folder, with its trailing "\"
  bool archive = false;         // `path` is unpacked into `folder`
};

// The file operations the check needs; each may be called on any thread.
struct DictInstallOps {
  // MD5 of a file as hexadecimal digits; false when it cannot be read.
  std::function<bool(const std::u16string& file, std::string* hex)> file_md5;
  // Unpacks within the archive limits; 0 on success, when `written` lists the files (as
  // named in the archive). `admit` is asked with the unpacked total before anything is written
  // and with 0 as the writing goes on; its false refuses the archive. A failure leaves nothing
  // of the archive behind.
  std::function<int(const std::u16string& zip, const std::u16string& folder,
                    const std::function<bool(uint64_t more_bytes)>& admit,
                    std::vector<std::u16string>* written)>
      extract;
  // What the cycle lets this archive unpack (see extract); empty: anything.
  std::function<bool(uint64_t more_bytes)> admit;
  std::function<bool(const std::u16string& file)> delete_file;
  // Removes the version folder with everything in it.
  std::function<void(const std::u16string& folder)> remove_folder;
};

// Checks (and unpacks) a download that arrived. True when the dictionary is in its folder and
// matches its digests; otherwise the folder is removed and a log line names the item. An
// archive is deleted in either case.
bool InstallDownloadedDict(const DictDownload& download, const DictInstallOps& ops);

// Called for a download that failed: removes its (empty) version folder.
void DiscardFailedDownload(const DictDownload& download, const DictInstallOps& ops);

}  // namespace pavoke::app
