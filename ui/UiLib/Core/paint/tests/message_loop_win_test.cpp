// GoogleTest before the Windows headers, whose A/W macros clash with it.
#include <gtest/gtest.h>

#include <vector>

#include "ui/UiLib/Core/paint/message_loop.h"

namespace UiLib {
namespace {

// A queue that answers from a script: each entry is GetMessageW's result, with the message
// number for a positive one.
struct ScriptedQueue {
  struct Step {
    BOOL result;
    UINT message = 0;
  };
  std::vector<Step> steps;
  size_t next = 0;
  std::vector<UINT> dispatched;
  std::vector<DWORD> pauses;
  std::vector<uint32_t> reports;

  MessageLoopEnv Env() {
    MessageLoopEnv env;
    env.get_message = [this](MSG* msg) {
      // Running past the script would be a loop that does not stop at WM_QUIT.
      if (next >= steps.size()) {
        ADD_FAILURE() << "read past the script";
        msg->wParam = 99;
        return BOOL{0};
      }
      const Step& step = steps[next++];
      msg->message = step.result == 0 ? WM_QUIT : step.message;
      msg->wParam = step.result == 0 ? 7 : 0;
      return step.result;
    };
    env.dispatch = [this](const MSG& msg) { dispatched.push_back(msg.message); };
    env.pause = [this](DWORD ms) { pauses.push_back(ms); };
    env.report_failure = [this](uint32_t failures, DWORD) { reports.push_back(failures); };
    return env;
  }
};

TEST(MessageLoop, FailuresNeverEndItOnlyQuitDoes) {
  ScriptedQueue queue;
  queue.steps = {{1, WM_COPYDATA}, {-1}, {-1}, {1, WM_TIMER}, {-1}, {1, WM_NULL}, {0}};
  EXPECT_EQ(RunMessageLoop(queue.Env()), 7u);
  EXPECT_EQ(queue.next, queue.steps.size());
  EXPECT_EQ(queue.dispatched, (std::vector<UINT>{WM_COPYDATA, WM_TIMER, WM_NULL}));
  // Each run of failures is reported once at its start; short runs do not pause.
  EXPECT_EQ(queue.reports, (std::vector<uint32_t>{1, 1}));
  EXPECT_TRUE(queue.pauses.empty());
}

TEST(MessageLoop, ALongRunOfFailuresPausesAndIsReportedNowAndThen) {
  ScriptedQueue queue;
  const uint32_t run = 3000;
  queue.steps.assign(run, {-1});
  queue.steps.push_back({1, WM_USER});
  queue.steps.push_back({-1});
  queue.steps.push_back({0});
  RunMessageLoop(queue.Env());
  EXPECT_EQ(queue.dispatched, (std::vector<UINT>{WM_USER}));
  EXPECT_EQ(queue.reports, (std::vector<uint32_t>{1, 1025, 2049, 1}));
  EXPECT_EQ(queue.pauses.size(), run - kFailuresBeforePause);
  for (DWORD ms : queue.pauses) ASSERT_EQ(ms, kFailurePauseMs);
}

}  // namespace
}  // namespace UiLib
