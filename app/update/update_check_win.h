// The update check wired to the business library and the installed text service.
#pragma once

#include <functional>

#include "app/update/update_check.h"
#include "generated/settings.h"

namespace pavoke::app {

// The reply reaches the hub window as event 4 this long after it arrived.
inline constexpr uint32_t kUpdateReplyDelayMs = 10000;
// The hub window's query timer.
inline constexpr uint32_t kUpdateQueryIntervalMs = 7200000;

// Queries go out as business task 4814/13; replies are delay-posted as event 4.
UpdateCheck::Env MakeUpdateCheckEnv(std::function<void()> show_about_window);

#if PAVOKE_TEST_HOOKS
// Tests shorten the reply's delay.
void SetUpdateReplyDelayForTest(uint32_t delay_ms);
#endif

}  // namespace pavoke::app
