// The companion's crash client, installed as the companion does, in a program that then
// crashes as told (crasher_start.h).
#include "app/crash/crash_client.h"
#include "platform/win32.h"
#include "reporter/flow/tests/programs/crasher_start.h"

extern "C" int wmain(int argc, WCHAR** argv) {
  return pavoke::reporter::crasher::RunCrasher(argc, argv, [](const std::u16string& mode) {
    pavoke::app::SetupCrashReporting();
    auto* block = const_cast<pavoke::app::CrashReportBlock*>(pavoke::app::CurrentCrashBlock());
    if (block == nullptr) return false;
    // A block one byte short of its fixed part: the reporter must refuse it.
    if (mode == u"short-block") block->Size = pavoke::app::kCrashBlockFixedSize - 1;
    return true;
  });
}
