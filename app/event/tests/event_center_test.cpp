/*
 * Checks the hub's queue, registration and delay rules without a real window or clock. Each test
 * gets a fresh hub on a fake port; it posts or delays events, then calls dispatchAllEvent or
 * onDelayTimer itself where Windows would. Handlers and parameters write into one shared log, so a
 * single comparison covers both the calls made and their order. The fake clock starts at 1000000
 * ms and moves only when a test moves it.
 */
#include "app/event/event_center.h"

#include "app/event/tests/fake_event_port.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace pavoke::app {
namespace {

using FakePort = FakeEventPort;

// Logs its own deletion, so a test can see when the hub frees a parameter relative to the handler
// calls.
struct Param : EventParam {
  explicit Param(std::vector<std::string>* log, std::string name) : log(log), name(name) {}
  ~Param() override { log->push_back("delete " + name); }
  std::vector<std::string>* log;
  std::string name;
};

// Logs each call as "name id/flag" and then runs on_event, which lets a test post or unregister in
// the middle of a pass.
class Recorder : public EventHandler {
 public:
  Recorder(std::string name, std::vector<std::string>* log) : name_(name), log_(log) {}
  ~Recorder() override { unregEvents(regs); }
  void eventProc(int32_t id, int64_t flag, EventParam* param) override {
    log_->push_back(name_ + " " + std::to_string(id) + "/" + std::to_string(flag));
    if (on_event) on_event(id);
  }
  EventRegList regs;
  std::function<void(int32_t)> on_event;

 private:
  std::string name_;
  std::vector<std::string>* log_;
};

class EventCenterTest : public ::testing::Test {
 protected:
  EventCenterTest() {
    auto owned = std::make_unique<FakePort>();
    // The hub takes ownership of the port; this raw pointer stays usable only as long as the hub
    // lives.
    port = owned.get();
    hub = std::make_unique<EventCenter>(std::move(owned));
    hub->init();
  }
  // Lets the armed timer expire: time moves to its due tick and the expiry runs.
  void FireTimer() {
    ASSERT_TRUE(port->armed.has_value());
    port->now = port->armed_at + *port->armed;
    hub->onDelayTimer();
  }

  FakePort* port;
  std::unique_ptr<EventCenter> hub;
  std::vector<std::string> log;
};

// The second post finds a wake already pending and sends no other. Each parameter is deleted right
// after its own record's handlers, before the next record is delivered.
TEST_F(EventCenterTest, TwoPostsBeforeDispatchWakeOnceAndArriveInOrder) {
  Recorder a("a", &log);
  hub->regEventProc(a.regs, 4, &a);
  hub->postEvent({4, 1, new Param(&log, "p1")});
  hub->postEvent({4, 0, new Param(&log, "p2")});
  EXPECT_EQ(port->dispatch_posts, 1);
  hub->dispatchAllEvent();
  EXPECT_EQ(log, (std::vector<std::string>{"a 4/1", "delete p1", "a 4/0", "delete p2"}));
}

// A pass works on the records queued when it began, so the post made by the handler needs a second
// wake and a second pass.
TEST_F(EventCenterTest, PostFromHandlerIsDeliveredInTheNextPass) {
  Recorder a("a", &log);
  hub->regEventProc(a.regs, 5, &a);
  hub->regEventProc(a.regs, 6, &a);
  a.on_event = [&](int32_t id) {
    if (id == 5) hub->postEvent({6, 1, nullptr});
  };
  hub->postEvent({5, 1, nullptr});
  hub->dispatchAllEvent();
  EXPECT_EQ(log, (std::vector<std::string>{"a 5/1"}));
  EXPECT_EQ(port->dispatch_posts, 2);
  hub->dispatchAllEvent();
  EXPECT_EQ(log, (std::vector<std::string>{"a 5/1", "a 6/1"}));
}

// The repeated registration of b neither moves it behind a nor adds a second entry to its list,
// which would otherwise have size 2.
TEST_F(EventCenterTest, HandlersRunInRegistrationOrderAndDuplicatesAreIgnored) {
  Recorder a("a", &log), b("b", &log), c("c", &log);
  hub->regEventProc(b.regs, 8, &b);
  hub->regEventProc(a.regs, 8, &a);
  hub->regEventProc(b.regs, 8, &b);
  hub->regEventProc(c.regs, 8, &c);
  EXPECT_EQ(b.regs.size(), 1u);
  hub->postEvent({8, 1, nullptr});
  hub->dispatchAllEvent();
  EXPECT_EQ(log, (std::vector<std::string>{"b 8/1", "a 8/1", "c 8/1"}));
}

// A pass goes on with the handlers it started with and skips one only when it has no registration
// left for any id. The handler "elsewhere" has lost id 12 but still holds 13, so it is called.
TEST_F(EventCenterTest, UnregisteredLaterHandlerIsSkippedButOneStillRegisteredElsewhereRuns) {
  Recorder first("first", &log), gone("gone", &log), elsewhere("elsewhere", &log);
  hub->regEventProc(first.regs, 12, &first);
  hub->regEventProc(gone.regs, 12, &gone);
  hub->regEventProc(elsewhere.regs, 12, &elsewhere);
  hub->regEventProc(elsewhere.regs, 13, &elsewhere);
  first.on_event = [&](int32_t) {
    EventHandler::unregEvents(gone.regs);
    hub->unregEventProc(12, &elsewhere);
  };
  hub->postEvent({12, 0, nullptr});
  hub->dispatchAllEvent();
  EXPECT_EQ(log, (std::vector<std::string>{"first 12/0", "elsewhere 12/0"}));
}

TEST_F(EventCenterTest, ParameterIsDeletedWithoutHandlers) {
  hub->postEvent({9, 1, new Param(&log, "orphan")});
  hub->dispatchAllEvent();
  EXPECT_EQ(log, (std::vector<std::string>{"delete orphan"}));
}

TEST_F(EventCenterTest, DestroyedHandlerLeavesNoRegistration) {
  {
    Recorder leaky("leaky", &log);
    EventRegList unused;
    // The list is separate from leaky.regs, so Recorder's own unregEvents finds nothing to remove.
    hub->regEventProc(unused, 2, &leaky);
    hub->regEventProc(unused, 3, &leaky);
    // leaky.regs is empty: the base destructor removes what is left.
  }
  hub->postEvent({2, 1, nullptr});
  hub->dispatchAllEvent();
  EXPECT_TRUE(log.empty());
  EXPECT_FALSE(hub->unregEventProcAll(nullptr));
}

TEST_F(EventCenterTest, PostsBeforeInitAreKeptAndWokenByInit) {
  auto owned = std::make_unique<FakePort>();
  FakePort* early = owned.get();
  EventCenter fresh(std::move(owned));
  // Declared after fresh and so destroyed before it, while the hub that its unregEvents works on
  // still exists.
  Recorder a("a", &log);
  fresh.regEventProc(a.regs, 4, &a);
  fresh.postEvent({4, 1, nullptr});
  EXPECT_EQ(early->dispatch_posts, 0);
  fresh.init();
  EXPECT_EQ(early->dispatch_posts, 1);
  fresh.dispatchAllEvent();
  EXPECT_EQ(log, (std::vector<std::string>{"a 4/1"}));
}

// Guards against a lost wake: a failed post still counts as one attempt, and the next attempt
// comes only with the 8th queued record. After that the wall clock spaces the attempts, and 31 ms
// is just past the 30 ms gap.
TEST_F(EventCenterTest, LongQueueRepostsAtMostEvery30ms) {
  port->post_ok = false;  // the first wake is lost
  for (int i = 0; i < 7; ++i) hub->postEvent({4, 1, nullptr});
  EXPECT_EQ(port->dispatch_posts, 1);
  port->post_ok = true;
  hub->postEvent({4, 1, nullptr});  // 8th: re-posts
  hub->postEvent({4, 1, nullptr});  // within 30 ms: nothing
  EXPECT_EQ(port->dispatch_posts, 2);
  port->now += 31;
  hub->postEvent({4, 1, nullptr});
  EXPECT_EQ(port->dispatch_posts, 3);
}

// The items fall due at ticks 1001000 and 1005000. The first expiry moves the clock to 1001000,
// which leaves 4000 ms for the second.
TEST_F(EventCenterTest, DelaysOf1000And5000RearmForTheRest) {
  Recorder a("a", &log);
  hub->regEventProc(a.regs, 13, &a);
  hub->delayPostEvent(1000, 13, 1, nullptr);
  hub->delayPostEvent(5000, 13, 0, nullptr);
  EXPECT_EQ(port->armed, 1000u);
  FireTimer();
  EXPECT_EQ(hub->queuedCount(), 1u);
  EXPECT_EQ(port->armed, 4000u);
  hub->dispatchAllEvent();
  FireTimer();
  hub->dispatchAllEvent();
  EXPECT_EQ(log, (std::vector<std::string>{"a 13/1", "a 13/0"}));
  EXPECT_FALSE(port->armed.has_value());
}

// At tick 1001000 the second item has 50 ms left, which is raised to the 100 ms minimum. It is
// therefore queued at 1001100, 50 ms after its due time.
TEST_F(EventCenterTest, ItemDue50msAfterArmedTimerIsServed100msLater) {
  hub->delayPostEvent(1000, 13, 1, nullptr);
  hub->delayPostEvent(1050, 13, 0, nullptr);
  EXPECT_EQ(port->armed, 1000u);
  FireTimer();
  EXPECT_EQ(port->armed, 100u);
  const uint64_t start = port->now;
  FireTimer();
  EXPECT_EQ(port->now - start, 100u);
  EXPECT_EQ(hub->queuedCount(), 2u);
}

// At tick 1000400 both items are overdue. Id 14 comes first because it was delayed first, although
// id 13 fell due 100 ms earlier.
TEST_F(EventCenterTest, ItemsDueAtOneExpiryArePostedInDelayPostOrder) {
  Recorder a("a", &log);
  hub->regEventProc(a.regs, 13, &a);
  hub->regEventProc(a.regs, 14, &a);
  hub->delayPostEvent(300, 14, 0, nullptr);
  hub->delayPostEvent(200, 13, 1, nullptr);  // re-arms the earlier timer
  EXPECT_EQ(port->armed, 200u);
  port->now += 400;
  hub->onDelayTimer();
  hub->dispatchAllEvent();
  EXPECT_EQ(log, (std::vector<std::string>{"a 14/0", "a 13/1"}));
}

// Seven hours are 25200000 ms, so after the 10 ms item the timer is armed for the remaining
// 25199990.
TEST_F(EventCenterTest, LongDelaysNeverFireEarly) {
  hub->delayPostEvent(7u * 3600 * 1000, 13, 1, nullptr);
  hub->delayPostEvent(10, 14, 0, nullptr);
  FireTimer();  // the 10 ms item; the 7-hour item stays
  EXPECT_EQ(hub->queuedCount(), 1u);
  EXPECT_EQ(port->armed, 7u * 3600 * 1000 - 10);
}

// The delay is 4294967295 ms and one timer covers at most 2147483647. Two full timers leave 1 ms,
// so only the third expiry queues the item.
TEST_F(EventCenterTest, WaitBeyondTimerRangeIsCappedAndRearmed) {
  hub->delayPostEvent(0xFFFFFFFFu, 13, 1, nullptr);
  EXPECT_EQ(port->armed, EventDelayPost::kMaxTimerElapse);
  FireTimer();
  EXPECT_EQ(hub->queuedCount(), 0u);
  EXPECT_EQ(port->armed, EventDelayPost::kMaxTimerElapse);  // 2^31 left, capped again
  FireTimer();
  EXPECT_EQ(port->armed, 100u);  // 1 ms left, at least 100
  FireTimer();
  EXPECT_EQ(hub->queuedCount(), 1u);
}

}  // namespace
}  // namespace pavoke::app
