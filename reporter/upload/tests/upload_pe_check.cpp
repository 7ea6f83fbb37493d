// The upload as the MinGW-built reporter runs it, checked under Wine against the report-server
// stand-in (run_upload_pe_check.sh): CMD3 and its acknowledgement, CMD4 with a detail package,
// and the signature check of an unsigned PE. Exit code 0 when every step held.
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "reporter/trust/trust_win.h"
#include "reporter/upload/report_uploader_win.h"

using namespace pavoke::reporter;

namespace {

// Widens byte by byte, which is right for ASCII text only, so the path given for the unsigned PE
// must be ASCII.
std::u16string Wide(const char* text) {
  std::string narrow(text);
  return std::u16string(narrow.begin(), narrow.end());
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::printf("usage: upload_pe_check <host:port> <package file> <unsigned PE>\n");
    // Wrong usage gives 2, so a script can tell it from a failed step, which gives 1.
    return 2;
  }
  int result = -1;
  std::string config;
  UploadContext context;
  context.fields = [] {
    ReportFields f;
    // One of the accounts for which CMD5 is really sent; for others SendCMD5 returns true without
    // a request.
    f.account_number = 1237;
    f.app_name = u"PavokeUpdate";
    f.silent = true;
    f.crash_info = "Q1JBU0g%3D";
    f.error_offset = "4660";
    f.first_module = u"PavokeUpdate.exe";
    return f;
  };
  context.server_url = std::string("http://") + argv[1] + "/cgi-bin/bugreport";
  context.report_server = argv[1];
  context.apply_config = [&](const std::string& text, int r) {
    config = text;
    result = r;
    return true;
  };
  context.config_result = [&] { return result; };
  auto shared = std::make_shared<ReportUploader>(context);
  ReportUploader& uploader = *shared;
  int failures = 0;
  // Counts a failure and goes on, so one run reports every step that failed.
  auto check = [&](bool ok, const char* what) {
    if (!ok) {
      std::printf("FAILED: %s\n", what);
      ++failures;
    }
  };
  HANDLE thread = ReportUploader::StartCMD3Thread(shared);
  // The null test comes first so that a thread that did not start is never waited on. The wait
  // must end before result and config are read, since the callbacks set them on that thread.
  check(thread != nullptr && WaitForSingleObject(thread, 20000) == WAIT_OBJECT_0, "CMD3 thread");
  if (thread != nullptr) CloseHandle(thread);
  check(uploader.acknowledged() == 1, "acknowledgement read");
  check(result == 0 && config == "<Config><FDUMP FLAG=\"1\"/></Config>", "configuration");

  std::ifstream in(argv[2], std::ios::binary);
  // The parentheses around the first iterator keep the line from being read as a function
  // declaration.
  const std::string package((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  check(!package.empty(), "package file");
  DetailInput input;
  input.detail = true;
  input.crash_text = u"crash text";
  input.package = [&](bool) { return package; };
  check(uploader.SendCMD4(input), "CMD4 sent");
  const uint32_t actions[5] = {1, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu};
  check(uploader.SendCMD5(actions), "CMD5 sent");

  std::u16string signer;
  LONG trust = 0;
  check(!VerifyFileTrust(Wide(argv[3]), INVALID_HANDLE_VALUE, signer, &trust),
        "unsigned PE refused");
  std::printf("WinVerifyTrust on the unsigned PE: 0x%08lX\n", static_cast<unsigned long>(trust));
  // LONG is signed and this code has its top bit set, so it is compared as an unsigned value.
  check(static_cast<uint32_t>(trust) == 0x800B0100u, "TRUST_E_NOSIGNATURE");
  return failures == 0 ? 0 : 1;
}
