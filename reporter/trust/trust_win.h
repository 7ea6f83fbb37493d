// The Authenticode check of the helper tool (and of modules named in the crash text), the
// tool's download and start, and opening links in the user's browser.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/win32.h"
#include "reporter/upload/report_ack.h"
#include "reporter/upload/report_uploader_win.h"

#ifdef PAVOKE_MINGW
#include <wininet.h>
#endif

namespace pavoke::reporter {

// WinVerifyTrust of the file (through `file` when it is not INVALID_HANDLE_VALUE, so the
// bytes checked are the bytes that will run), revocation from the cache only. True when the
// signature verifies and the signer's chain ends in a trusted root; `signer` then holds the
// signer's simple display name. `result` receives WinVerifyTrust's answer.
bool VerifyFileTrust(const std::u16string& path, HANDLE file, std::u16string& signer,
                     LONG* result = nullptr);
// VerifyFileTrust and a publisher name of the setting; the name is handed out only when the
// verification succeeded.
bool IsTrustedSigner(const std::u16string& path, std::u16string& signer);

// The roaming application data folder + "Veltrix\KX\Misc\ZIVovurerIzava\" (its last level
// created when missing), else `report_folder`.
std::u16string GetHelperToolFolder(const std::u16string& report_folder);

// A file held for reading with sharing for readers only, from its check to its use: nobody may
// change or delete it in between, so the bytes the signature check reads are the bytes that
// load or run.
class HeldFile {
 public:
  HeldFile() = default;
  ~HeldFile() { Close(); }
  HeldFile(const HeldFile&) = delete;
  HeldFile& operator=(const HeldFile&) = delete;

  // False when the file cannot be opened so (missing, or open for writing elsewhere).
  bool Open(const std::u16string& path);
  void Close();
  bool is_open() const { return handle_ != INVALID_HANDLE_VALUE; }
  HANDLE handle() const { return handle_; }
  const std::u16string& path() const { return path_; }
  // The signature check through the held handle and the publisher test (IsTrustedSigner's);
  // the signer's name is handed out only when the verification succeeded.
  bool IsTrusted(std::u16string& signer, LONG* result = nullptr) const;

 private:
  std::u16string path_;
  HANDLE handle_ = INVALID_HANDLE_VALUE;
};

// The helper tool is a small program: a download past this size is not it.
inline constexpr size_t kHelperToolLimit = 32u << 20;
inline constexpr DWORD kHelperToolDeadlineMs = 60000;

// The downloaded tool, held open from its download to its start: no other process may write
// or delete it in between.
class HelperTool {
 public:
  HelperTool() = default;
  HelperTool(const HelperTool&) = delete;
  HelperTool& operator=(const HelperTool&) = delete;

  // Downloads `url` into folder + "ZIVovurerIzava.exe" over the uploader's session, within
  // `deadline_ms` from the request to the last byte and up to kHelperToolLimit bytes; a
  // download cut off by either, or failed, leaves no file, and one cut off with reply bytes
  // left marks the session abandoned. False when nothing complete was written.
  bool Download(ReportUploader& uploader, const std::string& url, const std::u16string& folder,
                DWORD deadline_ms = kHelperToolDeadlineMs, const UploadLog& log = {});
  // The signature check on the held file; a file that fails it is deleted.
  bool IsTrusted(std::u16string& signer, LONG* result = nullptr);
  // Starts the tool and waits for it to end; false (with GetLastError's code) when it could
  // not be started. The file is released once the process runs.
  bool Run(const std::u16string& command_line, DWORD* error = nullptr);

  const std::u16string& path() const { return path_; }

 private:
  std::u16string path_;
  HeldFile file_;
};

// The kind of the program registered for "http": 0 missing, 1 another browser or unreadable,
// 2 Internet Explorer 6 or older, 3 a later Internet Explorer.
int GetDefaultBrowserKind();
// Opens a link from the server: "veltrix:" through the shell, else the default browser with
// Internet Explorer as the fall-back. Other schemes are refused with a log line.
bool OpenUrlWithDefBrowser(const std::u16string& url, const UploadLog& log);
bool OpenUrlWithDefBrowserInternal(const std::u16string& url, const UploadLog& log);
bool OpenUrlWithIEInternal(const std::u16string& url, const UploadLog& log);

}  // namespace pavoke::reporter
