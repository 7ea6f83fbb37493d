// The helpers as the MinGW-built reporter runs them, checked under Wine without Google Test:
// "reporter_common_pe_checks <check>" exits 0 when the check holds, and prints what failed.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/win32.h"
#include "reporter/common/machine_id_win.h"
#include "reporter/common/md5.h"
#include "reporter/common/net_bar_win.h"
#include "reporter/common/registry_values_win.h"
#include "reporter/common/report_files_win.h"
#include "reporter/common/report_log.h"
#include "reporter/common/report_strings_win.h"
#include "reporter/common/system_info_win.h"
#include "reporter/common/text_helpers.h"
#include "reporter/common/zip_writer.h"

namespace pavoke::reporter {
namespace {

// Counts the failed checks of this process; main turns it into the exit code.
int g_failures = 0;

void Check(bool ok, const char* what) {
  // A failure does not end the run, so one run prints everything that is wrong.
  if (!ok) {
    std::printf("FAILED: %s\n", what);
    ++g_failures;
  }
}

// Only reinterprets the characters; the pointer is valid as long as the string is.
const WCHAR* W(const std::u16string& s) { return reinterpret_cast<const WCHAR*>(s.c_str()); }

// A fresh folder under the temporary folder, removed with its files at the end.
class Scratch {
 public:
  Scratch() {
    WCHAR temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    path_ = reinterpret_cast<const char16_t*>(temp);
    // GetTempPathW returns a path with a trailing backslash, so the name can follow directly. The
    // process id keeps checks that run at the same time apart.
    path_ += u"pe_checks_" + DecimalText(uint64_t{GetCurrentProcessId()});
    CreateDirectoryW(W(path_), nullptr);
  }
  ~Scratch() {
    // The files go first, because RemoveDirectoryW removes only an empty folder.
    for (const auto& f : files_) DeleteFileW(W(f));
    RemoveDirectoryW(W(path_));
  }
  // Writes a file of `size` equal bytes and remembers it for the destructor.
  std::u16string Put(const char16_t* name, size_t size) {
    const std::u16string file = path_ + u"\\" + name;
    HANDLE h = CreateFileW(W(file), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    std::string bytes(size, 'p');
    DWORD written = 0;
    WriteFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    // Opened without sharing, so the handle must be closed before another reader can open the
    // file.
    CloseHandle(h);
    files_.push_back(file);
    return file;
  }

 private:
  std::u16string path_;
  std::vector<std::u16string> files_;
};

// The same digests as in the native tests, here through the MD5 that this build links.
void Md5Vectors() {
  const Md5Digest empty = Md5Of("", 0);
  Check(BytesToHex(empty.data(), 16, false) == u"D41D8CD98F00B204E9800998ECF8427E", "md5 of ''");
  const Md5Digest abc = Md5Of("abc", 3);
  Check(BytesToHex(abc.data(), 16, false) == u"900150983CD24FB0D6963F7D28E17F72", "md5 of abc");
  const char* digits =
      "12345678901234567890123456789012345678901234567890123456789012345678901234567890";
  const Md5Digest long_one = Md5Of(digits, std::strlen(digits));
  Check(BytesToHex(long_one.data(), 16, false) == u"57EDF4A22BE3C955AC49DA2E2107B67A",
        "md5 of the 80 digits");
}

// Tries the size limits at their exact edges: 5 MiB = 5242880 bytes is accepted and one byte more
// is refused; in internal mode the same holds for 64 MiB.
void ZipLimit() {
  Scratch scratch;
  std::vector<std::u16string> log;
  SetReportLogSink([&](const std::u16string& line) { log.push_back(line); });
  ZipWriter zip;
  Check(AddFileToZip(zip, scratch.Put(u"limit.bin", 5242880), "limit.bin"), "5242880 bytes added");
  Check(!AddFileToZip(zip, scratch.Put(u"over.bin", 5242881), "over.bin"), "5242881 refused");
  // A refused file must leave no entry behind.
  Check(zip.entry_count() == 1, "one entry");
  // One line is expected for the added file and one for the refusal, so the refusal is the second.
  Check(log.size() == 2 && log[1].starts_with(u"add zip. file size over 5M, ["), "over 5M logged");
  std::string archive;
  // 22 bytes is the size of a ZIP archive without entries, which consists of the end record alone.
  Check(zip.Finish(archive, true) && archive.size() > 22, "archive made");

  // Internal mode lifts the 5 MiB limit up to 64 MiB.
  const char16_t* app = u"PavokeRegTest.ZipLimit";
  const std::u16string key = GetBugReportRegKey(app);
  HKEY h = nullptr;
  const DWORD one = 1;
  Check(RegCreateKeyExW(HKEY_CURRENT_USER, W(key), 0, nullptr, 0, KEY_WRITE, nullptr, &h,
                        nullptr) == ERROR_SUCCESS &&
            RegSetValueExW(h, L"bUseInterMod", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&one),
                           sizeof(one)) == ERROR_SUCCESS,
        "internal mode set");
  if (h != nullptr) RegCloseKey(h);
  // Setting the registry value is not enough: the mode is read from the key here, and IsInterMode
  // then answers from that reading.
  ReadUseInterMod(app);
  Check(IsInterMode() == 1, "internal mode read");
  log.clear();
  ZipWriter internal;
  // The very size that was refused above must now pass.
  Check(AddFileToZip(internal, scratch.Put(u"over5.bin", 5242881), "over5.bin"),
        "5242881 bytes added in internal mode");
  Check(AddFileToZip(internal, scratch.Put(u"limit64.bin", 64u << 20), "limit64.bin"),
        "64 MiB added in internal mode");
  // 64u << 20 is 67108864, so this file has 67108865 bytes.
  Check(!AddFileToZip(internal, scratch.Put(u"over64.bin", (64u << 20) + 1), "over64.bin"),
        "64 MiB + 1 refused in internal mode");
  Check(internal.entry_count() == 2, "two entries in internal mode");
  Check(!log.empty() && log.back().starts_with(u"add zip. file size over 64M, ["),
        "over 64M logged");
  RegDeleteTreeW(HKEY_CURRENT_USER, W(key));
  // The sink holds a reference to the local `log`, so it must be removed before the function
  // returns.
  SetReportLogSink(nullptr);
}

// Writes each full dump rule and reads it back under a key of its own. Rule 1 applies only to the
// hash it was written with, rule 2 to any hash.
void FullDumpPolicy() {
  const char16_t* app = u"PavokeRegTest.PeChecks";
  const std::u16string key = GetBugReportRegKey(app);
  const std::u16string hash = u"0123456789ABCDEF0123456789ABCDEF";
  // Clears what an interrupted run may have left, since the next step needs the key to be missing.
  RegDeleteTreeW(HKEY_CURRENT_USER, W(key));
  Check(WriteFullDumpPolicy(0, hash, app), "no rule on a missing key");
  HKEY h = nullptr;
  // Writing rule 0 where there is no key must succeed without creating one.
  Check(RegOpenKeyExW(HKEY_CURRENT_USER, W(key), 0, KEY_READ, &h) != ERROR_SUCCESS,
        "no key created");
  Check(WriteFullDumpPolicy(1, hash, app), "rule 1 written");
  Check(ReadFullDumpPolicy(hash, app), "rule 1 with its hash");
  Check(!ReadFullDumpPolicy(u"FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF", app), "rule 1, other hash");
  Check(WriteFullDumpPolicy(2, hash, app), "rule 2 written");
  Check(ReadFullDumpPolicy(u"x", app), "rule 2, any hash");
  RegDeleteTreeW(HKEY_CURRENT_USER, W(key));
}

// Counts the same event twice and reads the number back from the ini file after each call.
void EventCounter() {
  const std::u16string ini = GetReportFolder() + u"BREvent.ini";
  const std::u16string app = u"PavokePeChecks";
  const std::u16string event = u"CrashCount";
  // A null key name removes the whole section, so the count starts from nothing even after an
  // earlier run.
  WritePrivateProfileStringW(W(app), nullptr, nullptr, W(ini));  // drop the section
  Check(AddEventLog(app.c_str(), event.c_str()), "first count");
  Check(GetPrivateProfileIntW(W(app), W(event), 0, W(ini)) == 1, "count 1");
  Check(AddEventLog(app.c_str(), event.c_str()), "second count");
  Check(GetPrivateProfileIntW(W(app), W(event), 0, W(ini)) == 2, "count 2");
  WritePrivateProfileStringW(W(app), nullptr, nullptr, W(ini));
}

void FileNames() {
  // Fixes the tick count, which appears in file names as lower-case hex without leading zeros:
  // 0x1A2B3C4 becomes "1a2b3c4".
  SetReportTickCount(0x1A2B3C4);
  const std::u16string folder = GetReportFolder();
  Check(folder.ends_with(u"\\Veltrix\\"), "report folder");
  const char16_t* program = u"C:\\Pavoke\\PavokeUpdate.exe";
  Check(GetDumpFilePath(program, 2407) == folder + u"PavokeUpdate1a2b3c4FullDump.dmp", "full dump");
  // Has to follow the dump name check, because from here on the names carry no tick count.
  SetNoTimeStampFlag(true);
  Check(BuildReportFileName(program, u".txt") == folder + u"PavokeUpdate.txt", "no time stamp");
  std::u16string user;
  Check(GetSessionUserName(user) && !user.empty(), "session user");
  Check(GetOsCpuLine().find(u"\r\nCPU: ") != std::u16string::npos, "os and cpu line");
}

void Company() {
  Check(CheckProcessCompany(GetCurrentProcessId(), u"Checks Company"), "own company found");
  Check(!CheckProcessCompany(GetCurrentProcessId(), u"Other"), "other company refused");
  std::u16string copyright, signer;
  // Starts at a value that is neither 0 nor 1, so an untouched out-value would be noticed.
  int untrusted = 7;
  WCHAR self[MAX_PATH];
  GetModuleFileNameW(nullptr, self, MAX_PATH);
  const std::u16string info =
      GetFileInfoText(reinterpret_cast<const char16_t*>(self), copyright, signer, untrusted,
                      [](const std::u16string&, std::u16string&) { return false; });
  Check(info.starts_with(u"1.2.3.4,") && info.ends_with(u" GMT"), "version and build time");
  Check(copyright == u"Pavoke Checks" && untrusted == 1, "copyright and signer check");
}

// Writes a file of UTF-8 bytes; the folder must exist.
void PutText(const std::u16string& path, const std::string& bytes) {
  HANDLE h = CreateFileW(W(path), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  DWORD written = 0;
  WriteFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
  CloseHandle(h);
}

// The string table of the program's resources under the ini file beside it and the bundle of
// the block's language.
void Strings() {
  // Places an ini file and a language bundle with overlapping keys, to show which source wins: the
  // bundle over the ini, and the ini over the resource.
  const std::u16string folder = GetProgramFolder();
  std::u16string base;
  Check(GetReportBaseDir(base), "base folder");
  const std::u16string ini = folder + u"bugreport.ini";
  const std::u16string i18n = base + u"\\I18n";
  const std::u16string lang = i18n + u"\\1033";
  const std::u16string bundle = lang + u"\\BaseStringBundle.xml";
  // BR_NO is also in the bundle and must lose to it. BR_SERVER_URL must have no effect, so that an
  // ini file cannot redirect the reports.
  PutText(ini,
          "[STRINGTABLE]\r\nBR_OK=Close\r\nBR_NO=FromIni\r\n"
          "BR_SERVER_URL=http://elsewhere/\r\n");
  // CreateDirectoryW makes one level at a time, so the parent comes first.
  CreateDirectoryW(W(i18n), nullptr);
  CreateDirectoryW(W(lang), nullptr);
  PutText(bundle, "<?xml version=\"1.0\" encoding=\"utf-8\"?><b><s id=\"BR_NO\">Nope</s></b>");
  // Selects the folder I18n\1033 that was just filled.
  SetLcidPreference(1033);

  Check(GetBRString(u"BR_OK") == u"Close", "ini entry");
  // (Wine's profile reader trims "BR_OK = Close" to "BR_OK=Close" before it is handed over;
  // the entries' own rules are checked natively.)
  Check(GetBRString(u"BR_YES") == u"\u662F(&Y)", "resource text kept");
  Check(GetBRString(u"BR_NO") == u"Nope", "the bundle beats the ini");
  Check(GetBRString(u"BR_SERVER_URL").ends_with(u"/cgi-bin/bugreport "), "server address kept");
  Check(GetBRString(u"BR_APP_TITLE") == u"\u9519\u8BEF\u62A5\u544A", "resource text");
  Check(GetBRString(u"BR_CTDOWNLOAD_FOR_BUG").find(u"\r\n\r\n") != std::u16string::npos,
        "line breaks in a resource text");
  // An unknown key gives an empty text rather than an error.
  Check(GetBRString(u"BR_UNKNOWN").empty(), "unknown key");

  // Removed from the inside out, as a folder must be empty before it can go.
  DeleteFileW(W(ini));
  DeleteFileW(W(bundle));
  RemoveDirectoryW(W(lang));
  RemoveDirectoryW(W(i18n));
}

// The real readers in the PE: a stable identity, no cafe software on the test machine.
void Machine() {
  const uint32_t mid = CMIDGenerator::Generate();
  // Both calls read the machine anew, and the number must not depend on the moment.
  Check(CMIDGenerator::Generate() == mid, "stable machine identity");
  std::string brand;
  Check(ReadCpuBrand(brand) && !brand.empty(), "processor brand");
  Check(GetNetBarTag().empty(), "no cafe tag");
  // Printed so that the identity can be compared between separate runs.
  std::printf("machine identity %u\n", mid);
}

// Ties a command-line name to the function that runs the check.
struct Named {
  const char* name;
  void (*run)();
};
// A new check can be started only after it has a row here.
constexpr Named kChecks[] = {{"md5", Md5Vectors},
                             {"zip_limit", ZipLimit},
                             {"full_dump_policy", FullDumpPolicy},
                             {"event_counter", EventCounter},
                             {"file_names", FileNames},
                             {"company", Company},
                             {"strings", Strings},
                             {"machine", Machine}};

}  // namespace
}  // namespace pavoke::reporter

int main(int argc, char** argv) {
  using namespace pavoke::reporter;
  for (const Named& check : kChecks) {
    if (argc > 1 && std::strcmp(argv[1], check.name) == 0) {
      // One check for each process: the tick count, the time stamp flag and the internal mode are
      // set process-wide and would otherwise carry over into the next check.
      check.run();
      return g_failures == 0 ? 0 : 1;
    }
  }
  std::printf("unknown check\n");
  // A missing or misspelt name ends with 2, distinct from the 1 of a failed check.
  return 2;
}
