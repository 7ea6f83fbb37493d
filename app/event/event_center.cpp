/*
 * Queues events under a lock and delivers them in batches to registered handlers, woken by a
 * dispatch message that the port posts. Delayed events wait beside a single timer and enter the
 * same queue when they are due. Registrations are kept in two maps, by event id and by handler,
 * which share one lock and have to change together. Neither the queue lock nor the handler lock is
 * held while a handler runs, so a handler may post, register or unregister. Events posted before
 * the port's window exists stay queued until init wakes it.
 */
#include "app/event/event_center.h"

#include <algorithm>

#include "app/base/log.h"
#include "ime/client/client_interface.h"

namespace pavoke::app {

namespace {
// A long queue re-posts the dispatch message at most once per 30 ms (100 ns units).
constexpr int64_t kRepostInterval = 300000;
constexpr size_t kLongQueue = 8;
}  // namespace

// The center constructed last, or null once that one is destroyed; handlers reach the center
// through it and must check for null.
EventCenter* EventCenter::current_ = nullptr;

// Removes the registrations that are left, since the maps hold raw pointers and a later dispatch
// would call a destroyed handler.
EventHandler::~EventHandler() {
  if (EventCenter::current_) EventCenter::current_->unregEventProcAll(this);
}

void EventHandler::unregEvents(EventRegList& list) {
  if (EventCenter::current_) {
    for (const auto& [id, handler] : list) EventCenter::current_->unregEventProc(id, handler);
  }
  list.clear();
}

// `port_` must be initialized before `delay_`, which takes a reference to the port.
EventCenter::EventCenter(std::unique_ptr<EventPort> port) : port_(std::move(port)), delay_(*port_) {
  delay_.center_ = this;
  current_ = this;
}

EventCenter::~EventCenter() {
  // Leaves `current_` alone if a newer center has taken it over.
  if (current_ == this) current_ = nullptr;
}

void EventCenter::init() {
  EventDefine::setEventName(kEventDownloadSetup, "kEventDownloadSetup");
  if (!port_->create()) {
    PV_LOG(kLogError, "EventCenter", "EventCenter::createEventDispatchWindows",
           "create windows fail ={}", port_->lastError());
  }
  std::lock_guard<std::mutex> lock(queue_lock_);
  // One message is enough for all the early events, since a dispatch takes the whole queue.
  if (!queue_.empty()) {
    PV_LOG(kLogInfo, "EventCenter", "EventCenter::init", "error post event beforce EventCent init");
    postDispatchLogged();
  }
  PV_LOG(kLogInfo, "EventCenter", "EventCenter::init", "Queue Size : {}", queue_.size());
  initIpc();
}

void EventCenter::initIpc() {
  const std::string path = port_->serverPath();
  if (!client_ || path.empty()) return;
  client_->SetServerPath(path);
  PV_LOG(kLogInfo, "EventCenter", "EventCenter::initIpc", "init ipc ok");
}

bool EventCenter::sendCommand(const sorq::commands::Input* input, sorq::commands::Output* output) {
  return client_ && client_->SendCommand(input, output);
}

bool EventCenter::postDispatchLogged() {
  if (port_->postDispatch()) return true;
  PV_LOG(kLogError, "EventCenter", "EventCenter::postEvent", "Post Message Fail : {}",
         port_->lastError());
  return false;
}

size_t EventCenter::queuedCount() {
  std::lock_guard<std::mutex> lock(queue_lock_);
  return queue_.size();
}

// The queue takes over record.param; the caller must not delete it.
void EventCenter::postEvent(const EventRecord& record) {
  std::lock_guard<std::mutex> lock(queue_lock_);
  queue_.push_back(record);
  const size_t n = queue_.size();
  if (!port_->isWindow()) {  // kept; delivered after init
    PV_LOG(kLogInfo, "EventCenter", "EventCenter::postEvent",
           "error post event before event center init ");
    return;
  }
  // Below the long-queue size, only the post that finds the queue empty wakes the window; the same
  // dispatch takes the later ones.
  if (n == 1) {
    postDispatchLogged();
    return;
  }
  if (n >= kLongQueue) {
    PV_LOG(kLogInfo, "EventCenter", "EventCenter::postEvent", "Event Queue > 8 Count:{} Event:{} ",
           n, record.id);
    // The first post may have failed; wake the window again now and then.
    const int64_t now = port_->systemTime100ns();
    // `repost_time_` moves only when the message was posted, so after a failure the next post
    // tries again without waiting another 30 ms.
    if (now - repost_time_ > kRepostInterval && postDispatchLogged()) repost_time_ = now;
  }
}

void EventCenter::delayPostEvent(uint32_t delay_ms, int32_t id, int64_t flag, EventParam* param) {
  delay_.delayPost(EventRecord{id, flag, param}, delay_ms);
}

void EventCenter::regEventProc(EventRegList& list, int32_t id, EventHandler* handler) {
  if (!handler) return;
  {
    std::lock_guard<std::mutex> lock(handler_lock_);
    auto& handlers = handlers_by_id_[id];
    // A repeated registration of the same pair is ignored and not added to `list`, so it cannot
    // lead to two calls for one event.
    if (std::find(handlers.begin(), handlers.end(), handler) != handlers.end()) return;
    handlers.push_back(handler);
    ids_by_handler_[handler].push_back(id);
  }
  list.emplace_back(id, handler);
}

void EventCenter::unregEventProc(int32_t id, EventHandler* handler) {
  if (!handler) return;
  std::lock_guard<std::mutex> lock(handler_lock_);
  auto found = handlers_by_id_.find(id);
  if (found == handlers_by_id_.end()) return;
  auto& handlers = found->second;
  auto it = std::find(handlers.begin(), handlers.end(), handler);
  if (it == handlers.end()) return;
  handlers.erase(it);
  if (handlers.empty()) handlers_by_id_.erase(found);
  auto ids = ids_by_handler_.find(handler);
  if (ids == ids_by_handler_.end()) return;
  auto id_it = std::find(ids->second.begin(), ids->second.end(), id);
  if (id_it != ids->second.end()) ids->second.erase(id_it);
  // An empty entry must go, because dispatchOneEvent takes a missing entry to mean that the
  // handler is gone.
  if (ids->second.empty()) ids_by_handler_.erase(ids);
}

// Logs each id that the handler still had registered; false means that there was nothing to
// remove.
bool EventCenter::unregEventProcAll(EventHandler* handler) {
  if (!handler) return false;
  std::lock_guard<std::mutex> lock(handler_lock_);
  auto ids = ids_by_handler_.find(handler);
  if (ids == ids_by_handler_.end()) return false;
  for (int32_t id : ids->second) {
    auto found = handlers_by_id_.find(id);
    if (found == handlers_by_id_.end()) continue;
    auto& handlers = found->second;
    handlers.erase(std::remove(handlers.begin(), handlers.end(), handler), handlers.end());
    if (handlers.empty()) handlers_by_id_.erase(found);
    PV_LOG(kLogInfo, "EventCenter", "EventCenter::unregEventProcAll",
           "error leak unregEventProc  end   id={}{} ", id, EventDefine::getEventName(id));
  }
  ids_by_handler_.erase(ids);
  return true;
}

void EventCenter::dispatchAllEvent() {
  PV_LOG(kLogInfo, "EventCenter", "EventCenter::dispatchAllEvent", "On Dispatch All");
  std::vector<EventRecord> batch;
  {
    std::lock_guard<std::mutex> lock(queue_lock_);
    batch.swap(queue_);
  }
  if (batch.size() >= kLongQueue) {
    PV_LOG(kLogInfo, "EventCenter", "EventCenter::dispatchAllEvent",
           "maybe something wrong EventList size={}", batch.size());
  }
  // Posts made by the handlers go to the now empty queue and wake a later pass.
  for (const EventRecord& record : batch) {
    dispatchOneEvent(record);
    // The parameter lives until all handlers of the event have run, so a handler must not keep the
    // pointer.
    delete record.param;
  }
}

void EventCenter::dispatchOneEvent(const EventRecord& record) {
  std::vector<EventHandler*> handlers;
  {
    std::lock_guard<std::mutex> lock(handler_lock_);
    auto found = handlers_by_id_.find(record.id);
    // Works on a copy, so that handlers can change the registrations without upsetting the loop or
    // meeting a held lock.
    if (found != handlers_by_id_.end()) handlers = found->second;
  }
  for (EventHandler* handler : handlers) {
    // An earlier handler of this event may have unregistered or destroyed it. Registration
    // changes happen on this thread only.
    if (ids_by_handler_.find(handler) == ids_by_handler_.end()) {
      PV_LOG(kLogInfo, "EventCenter", "EventCenter::dispatchOneEvent",
             "error skip delete Handler  id={} ", record.id);
      continue;
    }
    handler->eventProc(record.id, record.flag, record.param);
  }
}

EventDelayPost::EventDelayPost(EventPort& port) : port_(port) {}

void EventDelayPost::delayPost(const EventRecord& record, uint32_t delay_ms) {
  std::lock_guard<std::mutex> lock(lock_);
  items_.push_back(Item{port_.tickCount() + delay_ms, record});
  scheduleTimer(delay_ms);
}

// Arms the single timer or moves it forward; the callers hold `lock_`, and a `next_fire_tick_` of
// 0 means that no timer is armed. With a timer due at 1000 and the clock at 400, a delay of 200
// moves it to 600 if the 600 ms left exceed kMinRearm, while a delay of 700 changes nothing.
void EventDelayPost::scheduleTimer(uint64_t delay_ms) {
  const uint64_t now = port_.tickCount();
  if (next_fire_tick_ == 0) {
    next_fire_tick_ = now + delay_ms;
    setDelayTimer(delay_ms);
    return;
  }
  if (next_fire_tick_ < now) {  // the armed timer is overdue
    setDelayTimer(0);
    return;
  }
  if (now + delay_ms >= next_fire_tick_) return;   // the armed timer fires first
  if (next_fire_tick_ - now <= kMinRearm) return;  // close enough
  port_.killTimer();
  next_fire_tick_ = now + delay_ms;
  setDelayTimer(delay_ms);
}

void EventDelayPost::setDelayTimer(uint64_t elapse_ms) {
  // A wait beyond the timer's range fires early and re-arms for the rest.
  const uint32_t elapse = static_cast<uint32_t>(std::min(elapse_ms, kMaxTimerElapse));
  if (port_.setTimer(elapse)) return;
  PV_LOG(kLogError, "EventDelayPost", "EventDelayPost::setDelayTimer",
         "SetTimer(step1) faild. lasterr={}", port_.lastError());
  if (!port_.setTimer(elapse)) {
    PV_LOG(kLogError, "EventDelayPost", "EventDelayPost::setDelayTimer",
           "SetTimer(step2) faild. lasterr={}", port_.lastError());
  }
}

void EventDelayPost::onDelayTimer() {
  port_.killTimer();
  std::lock_guard<std::mutex> lock(lock_);
  // Marks the timer as stopped, so that scheduleTimer below arms a new one instead of comparing
  // with the old tick.
  next_fire_tick_ = 0;
  const uint64_t now = port_.tickCount();
  uint64_t earliest = UINT64_MAX;
  std::vector<Item> remaining;
  for (Item& item : items_) {
    if (item.fire_tick <= now) {
      // Takes `queue_lock_` while `lock_` is held, so code that holds `queue_lock_` must not call
      // into `delay_`, or two threads could deadlock.
      center_->postEvent(item.record);
    } else {
      earliest = std::min(earliest, item.fire_tick);
      remaining.push_back(item);
    }
  }
  items_.swap(remaining);
  if (items_.empty()) return;
  // The clock is read again because posting took time. An earliest tick of 1500 at 1200 leaves
  // 300; one already passed leaves 0, which is raised to kMinRearm.
  const uint64_t fresh = port_.tickCount();
  const uint64_t rest = earliest > fresh ? earliest - fresh : 0;
  scheduleTimer(std::max(rest, kMinRearm));
}

namespace EventDefine {
namespace {
// A function-local static is built on first use, so names can be set even while other globals are
// still being initialized.
std::mutex& NamesLock() {
  static std::mutex lock;
  return lock;
}
std::map<int32_t, const char*>& Names() {
  static std::map<int32_t, const char*> names;
  return names;
}
}  // namespace

// Keeps the pointer and not a copy, so the name must live as long as the table, as a string
// literal does. A second call for the same id replaces the name.
void setEventName(int32_t id, const char* name) {
  std::lock_guard<std::mutex> lock(NamesLock());
  Names()[id] = name;
}

const char* getEventName(int32_t id) {
  std::lock_guard<std::mutex> lock(NamesLock());
  auto found = Names().find(id);
  if (found == Names().end()) {
    PV_LOG(kLogError, "EventDefine", "getEventName", "!!!!!!!!!!!! {} not define name", id);
    return "unknow";
  }
  return found->second;
}
}  // namespace EventDefine

}  // namespace pavoke::app
