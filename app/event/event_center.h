// The process's event hub: carries work from any thread, and from later points in time, to
// the UI thread. Producers post records; the hub delivers each to the handlers registered for
// its id, in registration order, then deletes the parameter.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace sorq {
class ClientInterface;
namespace commands {
class Input;
class Output;
}  // namespace commands
}  // namespace sorq

namespace pavoke::app {

// Base of every event parameter; the hub deletes it after delivery.
class EventParam {
 public:
  virtual ~EventParam() = default;
};

struct EventRecord {
  int32_t id = 0;
  int64_t flag = 0;
  EventParam* param = nullptr;  // owned by the hub once posted
};

class EventHandler;
using EventRegList = std::vector<std::pair<int32_t, EventHandler*>>;

class EventHandler {
 public:
  virtual void eventProc(int32_t id, int64_t flag, EventParam* param) = 0;
  // Unregisters the object from every id it is still registered for.
  virtual ~EventHandler();

  // Removes each recorded registration from the process's hub and empties the list.
  static void unregEvents(EventRegList& list);
};

// Event ids.
enum EventId : int32_t {
  kEventDownloadSetup = 2,
  kEventDownloadProgress = 3,
  kEventUpdateInfo = 4,
  kEventNetworkReady = 5,
  kEventQuit = 6,
  kEventStatusBarSwitched = 7,
  kEventNormalDictList = 8,
  kEventNormalDictListManual = 9,
  kEventHotDictList = 10,
  kEventHotDictListManual = 11,
  kEventDictDownloaded = 12,
  kEventDictCheckDue = 13,
  kEventDictDelete = 14,
};

// The dispatch window and the clocks the hub runs on. The Win32 implementation is a hidden
// window receiving message 2023 and timer 1112; tests use a fake.
class EventPort {
 public:
  virtual ~EventPort() = default;
  // Creates the dispatch window; false when it could not be created.
  virtual bool create() = 0;
  virtual bool isWindow() = 0;
  // Posts the dispatch message; false (with the system error kept) when the post failed.
  virtual bool postDispatch() = 0;
  virtual bool setTimer(uint32_t elapse_ms) = 0;
  virtual void killTimer() = 0;
  virtual uint64_t tickCount() = 0;       // milliseconds, monotonic, 64-bit
  virtual int64_t systemTime100ns() = 0;  // wall clock in 100 ns units
  virtual uint32_t lastError() = 0;
  // The converter server's path (UTF-8), from the install folder; empty when unknown.
  virtual std::string serverPath() { return ""; }
};

// Keeps delayed events and moves them into the hub's queue when they fall due, on one timer.
class EventDelayPost {
 public:
  explicit EventDelayPost(EventPort& port);

  void delayPost(const EventRecord& record, uint32_t delay_ms);
  // Timer expiry (UI thread).
  void onDelayTimer();

  // Longest single timer; longer waits re-arm for the remainder.
  static constexpr uint64_t kMaxTimerElapse = 0x7FFFFFFF;
  static constexpr uint64_t kMinRearm = 100;

 private:
  friend class EventCenter;
  struct Item {
    uint64_t fire_tick;
    EventRecord record;
  };
  void scheduleTimer(uint64_t delay_ms);  // under lock_
  void setDelayTimer(uint64_t elapse_ms);

  EventPort& port_;
  std::mutex lock_;
  std::vector<Item> items_;
  uint64_t next_fire_tick_ = 0;  // 0: no timer armed
  class EventCenter* center_ = nullptr;
};

class EventCenter {
 public:
  static constexpr uint32_t kDispatchMessage = 2023;
  static constexpr uintptr_t kDelayTimerId = 1112;

  // The one hub of the process, created on first use with the Win32 dispatch window. The
  // first call is made on the UI thread before any other thread exists.
  static EventCenter* getInstance();

  // The hub made last is the process's hub (tests make their own with a fake port).
  explicit EventCenter(std::unique_ptr<EventPort> port);
  ~EventCenter();
  EventCenter(const EventCenter&) = delete;
  EventCenter& operator=(const EventCenter&) = delete;

  // Once, on the UI thread: creates the dispatch window, wakes it for early posts and gives
  // the converter-server client the server's path.
  void init();

  // The converter-server client the hub owns for the process lifetime.
  void setClient(sorq::ClientInterface* client) { client_ = client; }
  sorq::ClientInterface* client() { return client_; }
  // UI thread: one synchronous converter-server command; false without a client.
  bool sendCommand(const sorq::commands::Input* input, sorq::commands::Output* output);

  // Any thread. The parameter belongs to the hub from now on.
  void postEvent(const EventRecord& record);
  void delayPostEvent(uint32_t delay_ms, int32_t id, int64_t flag, EventParam* param);

  // UI thread.
  void regEventProc(EventRegList& list, int32_t id, EventHandler* handler);
  void unregEventProc(int32_t id, EventHandler* handler);
  bool unregEventProcAll(EventHandler* handler);

  // Called by the dispatch window.
  void dispatchAllEvent();
  void onDelayTimer() { delay_.onDelayTimer(); }

  size_t queuedCount();
  EventPort& port() { return *port_; }

 private:
  friend class EventHandler;
  void dispatchOneEvent(const EventRecord& record);
  void initIpc();
  bool postDispatchLogged();  // under queue_lock_

  static EventCenter* current_;

  std::unique_ptr<EventPort> port_;
  std::mutex handler_lock_;
  std::map<int32_t, std::vector<EventHandler*>> handlers_by_id_;
  std::map<EventHandler*, std::vector<int32_t>> ids_by_handler_;
  std::mutex queue_lock_;
  std::vector<EventRecord> queue_;
  int64_t repost_time_ = 0;
  EventDelayPost delay_;
  sorq::ClientInterface* client_ = nullptr;
};

// Names of events for the hub's diagnostics.
namespace EventDefine {
const char* getEventName(int32_t id);
void setEventName(int32_t id, const char* name);
}  // namespace EventDefine

}  // namespace pavoke::app
