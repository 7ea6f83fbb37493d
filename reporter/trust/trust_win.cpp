/*
 * Fetches a helper program over HTTP, checks its signature and publisher, runs it, and opens links
 * through the shell or Internet Explorer. HelperTool expects Download, then IsTrusted, then Run. A
 * HeldFile keeps the program open across these steps, and a failed check closes it, which makes
 * Run refuse. Run itself tests only that the file is held, so the caller must have asked IsTrusted
 * before. Links pass the scheme test in OpenUrlWithDefBrowser, and the kind of registered browser
 * then selects the way they are opened. The two internal openers do not test the scheme
 * themselves.
 */
#include "reporter/trust/trust_win.h"

#include <memory>

#include "reporter/trust/trust_rules.h"
#include "reporter/upload/internet_deadline_win.h"

#ifdef PAVOKE_MINGW
#include <shellapi.h>
#include <shlobj.h>
#include <softpub.h>
#include <wininet.h>
#include <wintrust.h>
#endif

namespace pavoke::reporter {

namespace {

// W and U reinterpret pointers between the two 16-bit character types without copying, which holds
// only while their sizes agree.
static_assert(sizeof(WCHAR) == sizeof(char16_t));
const WCHAR* W(const char16_t* text) { return reinterpret_cast<const WCHAR*>(text); }
const char16_t* U(const WCHAR* text) { return reinterpret_cast<const char16_t*>(text); }

std::string Utf8(const std::u16string& text) {
  // The first call measures and the second converts. The length is passed explicitly, so no
  // terminator is counted, and empty text or a failed conversion gives an empty string.
  const int n = WideCharToMultiByte(CP_UTF8, 0, W(text.c_str()), static_cast<int>(text.size()),
                                    nullptr, 0, nullptr, nullptr);
  std::string out(n > 0 ? n : 0, '\0');
  if (n > 0) {
    WideCharToMultiByte(CP_UTF8, 0, W(text.c_str()), static_cast<int>(text.size()), out.data(), n,
                        nullptr, nullptr);
  }
  return out;
}

void Log(const UploadLog& log, const std::string& line) {
  if (log) log(line);
}

bool FileExists(const std::u16string& path) {
  return GetFileAttributesW(W(path.c_str())) != INVALID_FILE_ATTRIBUTES;
}

// The chain runs from the signer's certificate at index 0 up to its root. Each turn overwrites the
// flag, so the last certificate decides, and a chain without certificates is untrusted.
bool IsChainRootTrusted(CRYPT_PROVIDER_SGNR* signer) {
  BOOL trusted = FALSE;
  for (DWORD n = 0;; ++n) {
    CRYPT_PROVIDER_CERT* cert = WTHelperGetProvCertFromChain(signer, n);
    if (cert == nullptr) break;
    trusted = cert->fTrustedRoot;
  }
  return trusted != FALSE;
}

// Reads the key's unnamed value, with limit in bytes. A value longer than limit, a missing one or
// one that is not a string yields an empty result.
std::u16string RegistryDefault(HKEY key, DWORD limit) {
  // One unit more than limit covers: a limit of 200 bytes allocates 101 units, while the query is
  // told of 200 bytes.
  std::u16string value(limit / 2 + 1, u'\0');
  DWORD size = limit;
  DWORD type = 0;
  if (RegQueryValueExW(key, nullptr, nullptr, &type, reinterpret_cast<BYTE*>(value.data()),
                       &size) != ERROR_SUCCESS ||
      (type != REG_SZ && type != REG_EXPAND_SZ)) {
    return {};
  }
  // The size returned is in bytes and may count a stored terminator, so it is halved and trailing
  // zeros are stripped. Without that, text appended to the value would land behind a zero.
  value.resize(size / 2);
  while (!value.empty() && value.back() == u'\0') value.pop_back();
  return value;
}

}  // namespace

// Signer may be filled even when the result is false, namely when the chain's root is not trusted.
// IsTrustedSigner and HeldFile::IsTrusted therefore pass a local name and copy it out only on
// success.
bool VerifyFileTrust(const std::u16string& path, HANDLE file, std::u16string& signer,
                     LONG* result) {
  WINTRUST_FILE_INFO file_info{};
  file_info.cbStruct = sizeof(file_info);
  file_info.pcwszFilePath = W(path.c_str());
  // With a null handle WinVerifyTrust opens the file by its path.
  file_info.hFile = file == INVALID_HANDLE_VALUE ? nullptr : file;
  WINTRUST_DATA data{};
  data.cbStruct = sizeof(data);
  data.dwUIChoice = WTD_UI_NONE;
  // Revocation of the whole chain, from what the machine already holds: no fetch on this path.
  data.fdwRevocationChecks = WTD_REVOKE_WHOLECHAIN;
  data.dwUnionChoice = WTD_CHOICE_FILE;
  data.pFile = &file_info;
  data.dwStateAction = WTD_STATEACTION_VERIFY;
  data.dwProvFlags = WTD_CACHE_ONLY_URL_RETRIEVAL | WTD_SAFER_FLAG;
  GUID action = WINTRUST_ACTION_GENERIC_VERIFY_V2;
  const LONG answer = WinVerifyTrust(static_cast<HWND>(INVALID_HANDLE_VALUE), &action, &data);
  if (result != nullptr) *result = answer;
  bool trusted = false;
  if (answer >= 0) {
    CRYPT_PROVIDER_DATA* provider = WTHelperProvDataFromStateData(data.hWVTStateData);
    CRYPT_PROVIDER_SGNR* first =
        provider ? WTHelperGetProvSignerFromChain(provider, 0, FALSE, 0) : nullptr;
    CRYPT_PROVIDER_CERT* cert = first ? WTHelperGetProvCertFromChain(first, 0) : nullptr;
    if (first != nullptr && cert != nullptr) {
      trusted = IsChainRootTrusted(first);
      WCHAR name[400] = {};
      CertGetNameStringW(cert->pCert, CERT_NAME_SIMPLE_DISPLAY_TYPE, 0, nullptr, name, 400);
      signer = U(name);
    }
  }
  // The verify call leaves state behind in hWVTStateData, which this second call releases. It must
  // run on failure too, and after the last use of provider, first and cert, which point into that
  // state.
  data.dwStateAction = WTD_STATEACTION_CLOSE;
  WinVerifyTrust(static_cast<HWND>(INVALID_HANDLE_VALUE), &action, &data);
  return trusted;
}

bool IsTrustedSigner(const std::u16string& path, std::u16string& signer) {
  std::u16string name;
  if (!VerifyFileTrust(path, INVALID_HANDLE_VALUE, name)) return false;
  signer = name;
  return IsTrustedPublisher(name, TrustedPublishers());
}

// The result is meant to take a file name directly, as HelperTool::Download appends one without a
// separator. The application data path ends in a backslash, but report_folder is returned
// unchanged and must bring its own.
std::u16string GetHelperToolFolder(const std::u16string& report_folder) {
  WCHAR base[MAX_PATH] = {};
  if (SHGetFolderPathW(nullptr, CSIDL_APPDATA | CSIDL_FLAG_CREATE, nullptr, 0, base) != S_OK) {
    return report_folder;
  }
  std::u16string folder = U(base);
  if (folder.empty() || folder.back() != u'\\') folder += u'\\';
  folder += u"Veltrix\\KX\\Misc\\ZIVovurerIzava";
  // Only the last level is made: without "Veltrix\KX\Misc" the report folder serves.
  CreateDirectoryW(W(folder.c_str()), nullptr);
  // CreateDirectoryW also fails when the folder already exists, so its answer is not used. The
  // attributes decide, and they also rule out a plain file of that name.
  const DWORD attributes = GetFileAttributesW(W(folder.c_str()));
  if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
    return report_folder;
  }
  return folder + u"\\";
}

bool HeldFile::Open(const std::u16string& path) {
  // Closing first lets one object be reused without leaking the earlier handle.
  Close();
  path_ = path;
  handle_ = CreateFileW(W(path_.c_str()), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                        FILE_ATTRIBUTE_NORMAL, nullptr);
  return is_open();
}

void HeldFile::Close() {
  if (handle_ != INVALID_HANDLE_VALUE) CloseHandle(handle_);
  handle_ = INVALID_HANDLE_VALUE;
}

bool HeldFile::IsTrusted(std::u16string& signer, LONG* result) const {
  if (!is_open()) return false;
  // The holder may have read from the handle: the check reads the file from its start.
  SetFilePointer(handle_, 0, nullptr, FILE_BEGIN);
  std::u16string name;
  if (!VerifyFileTrust(path_, handle_, name, result)) return false;
  signer = name;
  return IsTrustedPublisher(name, TrustedPublishers());
}

namespace {

// The tool's bytes, fetched on the exchange's own thread into its own buffer: nothing reaches
// the disk before the whole tool is there.
class ToolDownload : public InternetExchange {
 public:
  HINTERNET session = nullptr;
  std::string url;

  std::string bytes;
  std::atomic<bool> complete{false};
  bool too_long = false;
  uint32_t status = 0;  // the reply's HTTP status

  void Run() override {
    // No redirect is followed: the tool comes from the host the server named, nowhere else.
    HINTERNET source = InternetOpenUrlA(
        session, url.c_str(), nullptr, 0,
        INTERNET_FLAG_RELOAD | INTERNET_FLAG_NO_CACHE_WRITE | INTERNET_FLAG_NO_AUTO_REDIRECT, 0);
    // A null source ends the run with status still 0, so Download fails without a log line about
    // the status.
    if (source == nullptr || !Keep(source)) return;
    status = ReplyStatus(source);
    // Any other answer (a redirect's own body among them) is not the tool.
    if (status != 200) {
      LeaveOpen();  // closing would read the rest first
      return;
    }
    char chunk[1023];
    for (;;) {
      DWORD read = 0;
      if (!InternetReadFile(source, chunk, sizeof(chunk), &read)) {
        CloseAll();
        return;
      }
      if (read == 0) break;
      // The read can block past the deadline, so this is asked after it returns and before bytes
      // grows further.
      if (given_up()) return;
      bytes.append(chunk, read);
      if (bytes.size() > kHelperToolLimit) {
        too_long = true;
        LeaveOpen();  // closing would read the rest first
        return;
      }
    }
    CloseAll();
    // Set last, once a read of zero bytes has marked the end of the reply. The early returns above
    // leave it false, so partial bytes are never written out.
    complete = true;
  }
};

}  // namespace

// The target file is created before the request, so an unwritable folder fails without any network
// traffic. From then on, each failure leads to the deletion below.
bool HelperTool::Download(ReportUploader& uploader, const std::string& url,
                          const std::u16string& folder, DWORD deadline_ms, const UploadLog& log) {
  HINTERNET session = uploader.session();
  file_.Close();
  path_ = folder + u"ZIVovurerIzava.exe";
  // Written without sharing for writers or deleters.
  HANDLE out = CreateFileW(W(path_.c_str()), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
  if (out == INVALID_HANDLE_VALUE) return false;
  bool ok = false;
  if (session != nullptr) {
    auto download = std::make_shared<ToolDownload>();
    download->session = session;
    download->url = url;
    const bool done = RunWithDeadline(download, deadline_ms);
    if (!done || download->left_open()) uploader.MarkAbandoned();
    // The order of these tests matters. The exchange's thread writes status, too_long and bytes as
    // plain fields, so they are read only after the case of an unfinished exchange is ruled out.
    // The header limit comes first to get its own log line instead of the deadline's.
    if (download->header_over_limit()) {
      Log(log, "DownloadHelperTool: the reply's header grew the reporter past " +
                   std::to_string(kReplyHeaderMemoryLimit) + " bytes: given up");
    } else if (!done) {
      Log(log,
          "DownloadHelperTool: not done within " + std::to_string(deadline_ms) + " ms: given up");
    } else if (download->status != 0 && download->status != 200) {
      Log(log,
          "DownloadHelperTool: HTTP status " + std::to_string(download->status) + ": not the tool");
    } else if (download->too_long) {
      Log(log, "DownloadHelperTool: over " + std::to_string(kHelperToolLimit) + " bytes: dropped");
    } else if (download->complete) {
      DWORD written = 0;
      ok = WriteFile(out, download->bytes.data(), static_cast<DWORD>(download->bytes.size()),
                     &written, nullptr) &&
           written == download->bytes.size();
    }
  }
  // The writing handle must go before either step below: it shares neither writing nor deletion,
  // so DeleteFileW would fail, and so would file_.Open, which does not share with writers.
  CloseHandle(out);
  if (!ok) {
    DeleteFileW(W(path_.c_str()));
    return false;
  }
  // Held until the tool is started: the loader may read it, nobody may change or delete it.
  return file_.Open(path_);
}

bool HelperTool::IsTrusted(std::u16string& signer, LONG* result) {
  if (file_.IsTrusted(signer, result)) return true;
  // An untrusted program is never left in the report folder, whatever its size.
  file_.Close();
  if (!path_.empty()) DeleteFileW(W(path_.c_str()));
  return false;
}

bool HelperTool::Run(const std::u16string& command_line, DWORD* error) {
  if (!file_.is_open()) return false;
  // CreateProcessW may write into its command line buffer, so it gets a private copy. The program
  // is named separately by path_ and is not searched for in the command line.
  std::u16string command = command_line;
  STARTUPINFOW startup{};
  startup.cb = sizeof(startup);
  PROCESS_INFORMATION process{};
  const BOOL started =
      CreateProcessW(W(path_.c_str()), reinterpret_cast<WCHAR*>(command.data()), nullptr, nullptr,
                     FALSE, 0, nullptr, nullptr, &startup, &process);
  if (!started) {
    // The error code is read before Close, whose own system call could replace it.
    if (error != nullptr) *error = GetLastError();
    file_.Close();
    return false;
  }
  file_.Close();
  CloseHandle(process.hThread);
  // Blocks without a time limit until the tool ends. Its exit code is not looked at, so true means
  // started and ended, not succeeded.
  WaitForSingleObject(process.hProcess, INFINITE);
  CloseHandle(process.hProcess);
  return true;
}

int GetDefaultBrowserKind() {
  HKEY shell = nullptr;
  if (RegOpenKeyExW(HKEY_CLASSES_ROOT, W(u"http\\shell"), 0, KEY_READ, &shell) != ERROR_SUCCESS) {
    return 1;
  }
  std::u16string verb = RegistryDefault(shell, 200);
  // The default value of the shell key names the preferred verb, and "open" stands in when there
  // is none.
  if (verb.empty()) verb = u"open";
  std::u16string command_line;
  HKEY command = nullptr;
  if (RegOpenKeyExW(shell, W((verb + u"\\Command").c_str()), 0, KEY_READ, &command) ==
      ERROR_SUCCESS) {
    command_line = RegistryDefault(command, 600);
    RegCloseKey(command);
  }
  RegCloseKey(shell);
  const std::u16string program = CommandProgram(command_line);
  // A missing command key leaves the program empty, which does not exist as a file and so gives 0.
  if (!IsInternetExplorer(program)) return FileExists(program) ? 1 : 0;
  DWORD handle = 0;
  const DWORD size = GetFileVersionInfoSizeW(W(program.c_str()), &handle);
  std::string block(size, '\0');
  VS_FIXEDFILEINFO* info = nullptr;
  UINT length = 0;
  if (size == 0 || !GetFileVersionInfoW(W(program.c_str()), 0, size, block.data()) ||
      !VerQueryValueW(block.data(), W(u"\\"), reinterpret_cast<void**>(&info), &length) ||
      info == nullptr) {
    return 3;
  }
  // The high word of dwFileVersionMS is the major version: 0x00060000 gives 6 and so kind 2,
  // 0x000B0000 gives 11 and so kind 3. An Internet Explorer whose version cannot be read counts as
  // kind 3 above.
  return HIWORD(info->dwFileVersionMS) <= 6 ? 2 : 3;
}

bool OpenUrlWithDefBrowserInternal(const std::u16string& url, const UploadLog& log) {
  Log(log, "OpenUrlWithDefBrowserInternal, url=" + Utf8(url));
  const int kind = GetDefaultBrowserKind();
  SHELLEXECUTEINFOW info{};
  info.cbSize = sizeof(info);
  info.fMask = SEE_MASK_NOASYNC | SEE_MASK_FLAG_NO_UI;
  info.hwnd = GetDesktopWindow();
  info.lpFile = W(url.c_str());
  info.nShow = SW_SHOWNORMAL;
  // False needs both a failed launch and kind 0, a registered program that is missing. A failed
  // launch with another kind still reports true, so OpenUrlWithDefBrowser does not go on to
  // Internet Explorer.
  return ShellExecuteExW(&info) || kind != 0;
}

bool OpenUrlWithIEInternal(const std::u16string& url, const UploadLog& log) {
  Log(log, "OpenUrlWithIEInternal, url=" + Utf8(url));
  WCHAR folder[MAX_PATH] = {};
  SHGetFolderPathW(nullptr, CSIDL_PROGRAM_FILES, nullptr, 0, folder);
  std::u16string path = U(folder);
  if (!path.empty() && path.back() != u'\\') path += u'\\';
  path += u"Internet Explorer\\IEXPLORE.EXE";
  // Never a bare name: it would be searched for from the current folder on.
  if (folder[0] == 0 || !FileExists(path)) {
    Log(log, "OpenUrlWithIEInternal: no Internet Explorer at " + Utf8(path));
    return false;
  }
  const std::u16string argument = QuotedLinkArgument(url);
  const HINSTANCE result = ShellExecuteW(GetDesktopWindow(), W(u"open"), W(path.c_str()),
                                         W(argument.c_str()), nullptr, SW_SHOW);
  // ShellExecuteW returns a number dressed as a handle: values above 32 mean success, lower ones
  // are error codes.
  return reinterpret_cast<INT_PTR>(result) > 32;
}

bool OpenUrlWithDefBrowser(const std::u16string& url, const UploadLog& log) {
  Log(log, "OpenUrlWithDefBrowser, url=" + Utf8(url));
  if (!IsOpenableLink(url)) {
    Log(log, "OpenUrlWithDefBrowser: refused, not an http, https or veltrix link");
    return false;
  }
  // Product links go to the shell alone, with no fall-back, since the handler registered for the
  // scheme has to take them. For web links, kind 2 goes straight to Internet Explorer.
  if (IsProductLink(url)) return OpenUrlWithDefBrowserInternal(url, log);
  if (GetDefaultBrowserKind() == 2) return OpenUrlWithIEInternal(url, log);
  return OpenUrlWithDefBrowserInternal(url, log) || OpenUrlWithIEInternal(url, log);
}

}  // namespace pavoke::reporter
