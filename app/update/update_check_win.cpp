/*
 * Connects the update check to the business library, the event queue and the installed version. A
 * query starts a task with OnQueryUpdateInfoReply as its callback, which parses the reply on the
 * library's thread and posts the result as a delayed event, so the check's own state is not
 * touched there.
 */
#include "app/update/update_check_win.h"

#include <atomic>

#include "app/base/log.h"
#include "app/business/business_api.h"
#include "app/business/business_setup.h"
#include "ime/base/product_paths.h"
#include "platform/win32.h"

namespace pavoke::app {

namespace {

#if PAVOKE_TEST_HOOKS
// Atomic because a test sets the delay on one thread while the callback reads it on another.
std::atomic<uint32_t> g_reply_delay_ms{kUpdateReplyDelayMs};
uint32_t ReplyDelayMs() { return g_reply_delay_ms.load(); }
#else
constexpr uint32_t ReplyDelayMs() { return kUpdateReplyDelayMs; }
#endif

// Business-library thread: only parses and hands the reply to the UI thread, 10 s later.
void PV_BUSINESS_CALL OnQueryUpdateInfoReply(uint64_t, int32_t, int32_t, const char* data,
                                             int32_t length) {
  EventCenter::getInstance()->delayPostEvent(ReplyDelayMs(), kEventUpdateInfo, 1,
                                             ParseFeaturesReply(data, length));
}

}  // namespace

#if PAVOKE_TEST_HOOKS
void SetUpdateReplyDelayForTest(uint32_t delay_ms) { g_reply_delay_ms = delay_ms; }
#endif

UpdateCheck::Env MakeUpdateCheckEnv(std::function<void()> show_about_window) {
  UpdateCheck::Env env;
  env.start_query = [](const std::string& request) {
    business_net_start_task(kBusinessNetCommand, kBusinessSubFeatures, request.data(),
                            static_cast<uint32_t>(request.size()), 0, OnQueryUpdateInfoReply);
  };
  env.installed_version = [] {
    const ime::FileVersion v = ime::GetTipDllVersion();
    return std::array<uint32_t, 4>{v.major, v.minor, v.build, v.revision};
  };
  // The other two callbacks capture nothing, so this one alone decides how long the returned Env
  // stays usable.
  env.show_about_window = std::move(show_about_window);
  return env;
}

}  // namespace pavoke::app
