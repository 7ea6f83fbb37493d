#include "reporter/common/system_info_win.h"

#include <wtsapi32.h>

#include <cstring>
#include <vector>

#include "reporter/common/detail/wide_p.h"
#include "reporter/common/md5.h"
#include "reporter/common/report_log.h"
#include "reporter/common/system_names.h"
#include "reporter/common/text_helpers.h"

namespace pavoke::reporter {

using detail::U;
using detail::W;

namespace {

// A string value of at most `max_chars` characters with its terminator, of type REG_SZ or
// REG_EXPAND_SZ; anything else counts as missing.
std::u16string ReadMachineText(const char16_t* key, const char16_t* value, size_t max_chars) {
  HKEY h = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, W(key), 0, KEY_READ, &h) != ERROR_SUCCESS) return {};
  // One zeroed unit more than size admits, so the text has an end in any case. A value that does
  // not fit makes the query fail and counts as missing; it is not cut short.
  std::vector<WCHAR> buffer(max_chars + 1, 0);
  DWORD type = 0;
  DWORD size = static_cast<DWORD>(max_chars * sizeof(WCHAR));
  const LONG rc =
      RegQueryValueExW(h, W(value), nullptr, &type, reinterpret_cast<BYTE*>(buffer.data()), &size);
  RegCloseKey(h);
  if (rc != ERROR_SUCCESS || (type != REG_SZ && type != REG_EXPAND_SZ)) return {};
  const size_t units = size / sizeof(WCHAR);
  // The registry hands back a string as it was stored, perhaps without its terminator. "ab" with
  // one is 6 bytes, so units is 3 and buffer[2] must be 0.
  if (units == 0 || buffer[units - 1] != 0) return {};
  return U(buffer.data());
}

}  // namespace

bool GetOsVersion(uint32_t& platform, uint32_t& major, uint32_t& minor, uint32_t& build) {
  OSVERSIONINFOW info{};
  info.dwOSVersionInfoSize = sizeof info;
  if (!GetVersionExW(&info)) return false;
  platform = info.dwPlatformId;
  major = info.dwMajorVersion;
  minor = info.dwMinorVersion;
  // The low word holds the build number; Windows 95, 98 and Me put version numbers in the high
  // word.
  build = info.dwBuildNumber & 0xFFFF;
  return true;
}

std::u16string GetOsName() {
  std::u16string name =
      ReadMachineText(u"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion", u"ProductName", 100);
  if (!name.empty()) return name;
  OSVERSIONINFOW info{};
  info.dwOSVersionInfoSize = sizeof info;
  if (!GetVersionExW(&info)) return {};
  return OsNameFromVersion(info.dwPlatformId, info.dwMajorVersion, info.dwMinorVersion,
                           U(info.szCSDVersion));
}

std::u16string GetCpuName() {
  return ReadMachineText(u"HARDWARE\\DESCRIPTION\\System\\CentralProcessor\\0",
                         u"ProcessorNameString", 100);
}

std::u16string GetOsCpuLine() {
  std::u16string line = GetOsName();
  OSVERSIONINFOEXW ex{};
  ex.dwOSVersionInfoSize = sizeof ex;
  // OSVERSIONINFOEXW starts with the fields of OSVERSIONINFOW, so one buffer serves both calls;
  // the size field tells Windows which one it is.
  OSVERSIONINFOW& info = *reinterpret_cast<OSVERSIONINFOW*>(&ex);
  if (!GetVersionExW(&info)) {
    // Clearing also wipes the size, so the smaller one is set after it for the second try. If that
    // fails too, the line is the system's name alone, without the CPU part.
    ex = {};
    info.dwOSVersionInfoSize = sizeof(OSVERSIONINFOW);
    if (!GetVersionExW(&info)) return line;
  }
  const std::u16string numbers = DecimalText(uint64_t{info.dwMajorVersion}) + u"." +
                                 DecimalText(uint64_t{info.dwMinorVersion}) + u"." +
                                 DecimalText(uint64_t{info.dwBuildNumber & 0xFFFF});
  if (info.dwMajorVersion > 4) {
    line += u" " + U(info.szCSDVersion) + u" [Build " + numbers + u"]";
  } else {
    line += u" [Build " + numbers + u"]";
  }
  line += u"\r\nCPU: " + GetCpuName();
  return line;
}

bool GetSessionUserName(std::u16string& name) {
  LPWSTR buffer = nullptr;
  DWORD bytes = 0;
  if (!WTSQuerySessionInformationW(WTS_CURRENT_SERVER_HANDLE, WTS_CURRENT_SESSION, WTSUserName,
                                   &buffer, &bytes) ||
      buffer == nullptr) {
    return false;
  }
  // Windows allocated the buffer, so the name is copied out before it is freed.
  name = U(buffer);
  WTSFreeMemory(buffer);
  if (name.size() >= 260) name.resize(259);
  return true;
}

namespace {

std::u16string Hex4(uint32_t v) {
  static constexpr char16_t kDigits[] = u"0123456789abcdef";
  std::u16string out(4, u'0');
  // Fills from the last digit back and keeps the low 16 bits: 0x0804 gives "0804", with the
  // leading zero that the resource's block name needs.
  for (int i = 3; i >= 0; --i, v >>= 4) out[i] = kDigits[v & 0x0F];
  return out;
}

// The width is a minimum: 7 with width 2 gives "07", while 2024 with width 2 stays "2024".
std::u16string TwoDigits(int v, int width) {
  std::u16string out = DecimalText(uint64_t(v < 0 ? 0 : v));
  while (static_cast<int>(out.size()) < width) out.insert(out.begin(), u'0');
  return out;
}

std::u16string LowerAscii(std::u16string text) {
  for (char16_t& c : text) {
    if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
  }
  return text;
}

// ",YYYY-MM-DD hh:mm:ss GMT" of the PE time stamp; empty when the headers are short.
std::u16string BuildTimeText(HANDLE file) {
  unsigned char dos[64];
  DWORD read = 0;
  if (!ReadFile(file, dos, sizeof dos, &read, nullptr) || read != sizeof dos) return {};
  LONG offset = 0;
  // Bytes 60 to 63 of the DOS header hold the offset of the PE header. There the time stamp
  // follows 4 bytes of signature, 2 of machine type and 2 of section count, hence headers + 8
  // below.
  std::memcpy(&offset, dos + 60, 4);
  if (SetFilePointer(file, offset, nullptr, FILE_BEGIN) == INVALID_SET_FILE_POINTER) return {};
  unsigned char headers[264];
  if (!ReadFile(file, headers, sizeof headers, &read, nullptr) || read != sizeof headers) {
    return {};
  }
  uint32_t stamp = 0;
  std::memcpy(&stamp, headers + 8, 4);
  // Turns seconds since 1970 into 100 ns steps since 1601: stamp 0 gives 116444736000000000, which
  // prints as 1970-01-01 00:00:00. Widening first keeps the sum from wrapping at 32 bits.
  const uint64_t ticks = (uint64_t{stamp} + 11644473600ull) * 10000000ull;
  const FILETIME ft{static_cast<DWORD>(ticks), static_cast<DWORD>(ticks >> 32)};
  SYSTEMTIME t{};
  if (!FileTimeToSystemTime(&ft, &t)) return u",0000-00-00 00:00:00 GMT";
  return u"," + TwoDigits(t.wYear, 4) + u"-" + TwoDigits(t.wMonth, 2) + u"-" +
         TwoDigits(t.wDay, 2) + u" " + TwoDigits(t.wHour, 2) + u":" + TwoDigits(t.wMinute, 2) +
         u":" + TwoDigits(t.wSecond, 2) + u" GMT";
}

}  // namespace

std::u16string GetFileInfoText(const std::u16string& path, std::u16string& copyright,
                               std::u16string& signer, int& untrusted,
                               const SignerCheck& is_trusted_signer) {
  if (path.empty()) return {};
  HANDLE file = CreateFileW(W(path), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return {};
  // Until the file opens, the three output arguments stay as the caller passed them.
  untrusted = 1;

  std::u16string version;
  bool trusted_by_copyright = false;
  DWORD ignored = 0;
  const DWORD size = GetFileVersionInfoSizeW(W(path), &ignored);
  // The pointers fixed, pairs and value point into this buffer, so it must outlive their use.
  // Without a version resource the size is 0 and the result is just the date part, starting with
  // its comma.
  std::vector<unsigned char> info(size);
  if (size > 0 && GetFileVersionInfoW(W(path), 0, size, info.data())) {
    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT length = 0;
    if (VerQueryValueW(info.data(), W(u"\\"), reinterpret_cast<void**>(&fixed), &length) &&
        fixed != nullptr && length >= sizeof(VS_FIXEDFILEINFO)) {
      version = DecimalText(uint64_t{HIWORD(fixed->dwFileVersionMS)}) + u"." +
                DecimalText(uint64_t{LOWORD(fixed->dwFileVersionMS)}) + u"." +
                DecimalText(uint64_t{HIWORD(fixed->dwFileVersionLS)}) + u"." +
                DecimalText(uint64_t{LOWORD(fixed->dwFileVersionLS)});
    }
    WORD* pairs = nullptr;
    if (VerQueryValueW(info.data(), W(u"\\VarFileInfo\\Translation"),
                       reinterpret_cast<void**>(&pairs), &length) &&
        pairs != nullptr) {
      // The length is in bytes and each entry takes two words, language and code page, so length 8
      // gives i = 0 and 2. The pair 0x0804, 0x04B0 asks for the block "080404b0".
      for (UINT i = 0; i + 1 < length / sizeof(WORD) && !trusted_by_copyright; i += 2) {
        const std::u16string query =
            u"\\StringFileInfo\\" + Hex4(pairs[i]) + Hex4(pairs[i + 1]) + u"\\LegalCopyright";
        WCHAR* value = nullptr;
        UINT units = 0;
        if (VerQueryValueW(info.data(), W(query), reinterpret_cast<void**>(&value), &units) &&
            value != nullptr) {
          copyright = U(value);
          const std::u16string lower = LowerAscii(copyright);
          trusted_by_copyright = lower.find(u"microsoft") != std::u16string::npos ||
                                 lower.find(u"veltrix") != std::u16string::npos;
        }
      }
    }
  }
  if (trusted_by_copyright) {
    untrusted = 0;
  } else {
    untrusted = is_trusted_signer && is_trusted_signer(path, signer) ? 0 : 1;
  }
  // The version functions went by path, so this handle still stands at the start of the file,
  // where BuildTimeText begins to read.
  const std::u16string built = BuildTimeText(file);
  CloseHandle(file);
  return version + built;
}

std::u16string GetModuleHashStr(const std::u16string& path) {
  Md5 md5;
  HANDLE file = CreateFileW(W(path), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    ReportLog(u"GetModuleHashStr open file [" + path + u"] fail errno[" +
              detail::ErrorText(GetLastError(), false) + u"]");
  } else {
    unsigned char block[4096];
    DWORD read = 0;
    while (ReadFile(file, block, sizeof block, &read, nullptr) && read > 0) {
      md5.Update(block, read);
    }
    CloseHandle(file);
  }
  // Runs even when the file did not open, and then gives the MD5 of no data, the same digest as
  // for an empty file.
  const Md5Digest digest = md5.Finish();
  return BytesToHex(digest.data(), digest.size(), false);
}

std::u16string GetExceptionName(const EXCEPTION_RECORD* record) {
  if (record == nullptr) return {};
  ExceptionFacts facts;
  facts.code = record->ExceptionCode;
  facts.address = reinterpret_cast<uintptr_t>(record->ExceptionAddress);
  facts.parameter_count = record->NumberParameters;
  // ExceptionInformation has a fixed size, so both slots can be read whatever NumberParameters
  // says; parameter_count carries how many were given.
  for (int i = 0; i < 2; ++i) facts.parameters[i] = record->ExceptionInformation[i];
  return GetExceptionName(&facts);
}

namespace {

std::u16string MultiToWide(UINT code_page, const char* text, int length) {
  if (length == 0) return {};
  const int units = MultiByteToWideChar(code_page, 0, text, length, nullptr, 0);
  if (units <= 0) return {};
  std::u16string out(static_cast<size_t>(units), u'\0');
  MultiByteToWideChar(code_page, 0, text, length, W(out.data()), units);
  // With a negative length Windows reads up to the terminator and counts it: "ab" gives 3 units,
  // of which 2 are kept.
  if (length < 0 && !out.empty()) out.pop_back();  // the terminator came along
  return out;
}

}  // namespace

std::u16string Utf8ToWide(const char* text, int length) {
  if (text == nullptr) return {};
  return MultiToWide(CP_UTF8, text, length);
}

std::u16string AnsiToWide(const char* text, int length) {
  if (text == nullptr) return {};
  const size_t n = length < 0 ? std::strlen(text) : static_cast<size_t>(length);
  std::u16string out;
  size_t i = 0;
  // ASCII is copied without the code page. Conversion starts at the first byte from 0x80 up, which
  // is where a double-byte character begins, so none is split.
  for (; i < n && static_cast<unsigned char>(text[i]) < 0x80; ++i) out += char16_t(text[i]);
  if (i < n) out += MultiToWide(CP_ACP, text + i, static_cast<int>(n - i));
  return out;
}

std::string WideToAnsi(const char16_t* text, int length) {
  if (text == nullptr) return {};
  size_t n = 0;
  if (length < 0) {
    while (text[n] != 0) ++n;
  } else {
    n = static_cast<size_t>(length);
  }
  std::string out;
  size_t i = 0;
  for (; i < n && text[i] < 0x80; ++i) out += static_cast<char>(text[i]);
  if (i < n) {
    const int rest = static_cast<int>(n - i);
    const int bytes =
        WideCharToMultiByte(CP_ACP, 0, W(text + i), rest, nullptr, 0, nullptr, nullptr);
    // A count of 0 means the conversion failed, and the result is then the ASCII start alone.
    if (bytes > 0) {
      std::string tail(static_cast<size_t>(bytes), '\0');
      WideCharToMultiByte(CP_ACP, 0, W(text + i), rest, tail.data(), bytes, nullptr, nullptr);
      out += tail;
    }
  }
  return out;
}

}  // namespace pavoke::reporter
