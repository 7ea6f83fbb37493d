// A dispatch window and clock under the test's control: posts are counted, the one timer is
// recorded, time moves only when the test moves it.
#pragma once

#include <optional>

#include "app/event/event_center.h"

namespace pavoke::app {

class FakeEventPort : public EventPort {
 public:
  bool create() override { return created = true; }
  bool isWindow() override { return created; }
  bool postDispatch() override {
    ++dispatch_posts;
    return post_ok;
  }
  bool setTimer(uint32_t elapse) override {
    armed = elapse;
    armed_at = now;
    return true;
  }
  void killTimer() override { armed.reset(); }
  uint64_t tickCount() override { return now; }
  int64_t systemTime100ns() override { return static_cast<int64_t>(now) * 10000; }
  uint32_t lastError() override { return 0; }

  bool created = false;
  bool post_ok = true;
  int dispatch_posts = 0;
  std::optional<uint32_t> armed;
  uint64_t armed_at = 0;
  uint64_t now = 1000000;
};

}  // namespace pavoke::app
