#include "ui/UiLib/Core/window/message_gate.h"

#include <algorithm>
#include <atomic>
#include <deque>
#include <map>
#include <mutex>
#include <random>
#include <unordered_map>
#include <vector>

#include "ui/UiLib/Core/base/engine_log.h"

namespace UiLib {

namespace {

enum class Delivery : uint8_t { kThisThread, kOtherThread, kDispatched };

struct Binding {
  void* object = nullptr;
  BoundType type = BoundType::kWindowWnd;
  GateWindowKind kind = GateWindowKind::kEngine;
  // Made as a window the user's shell offers to close, minimise and restore.
  bool shell = false;
};

struct OwnPost {
  HWND hwnd;
  UINT msg;
  WPARAM wparam;
  LPARAM lparam;
  bool operator==(const OwnPost&) const = default;
};

constexpr UINT kSysTimerMessage = 0x0118;  // WM_SYSTIMER

// Own posts waiting for their retrieval; a window that goes with posts still queued leaves them
// behind, so the oldest go first past this.
constexpr size_t kMaxOwnPosts = 1024;

struct EngineTimer {
  UINT_PTR id;     // the id its owner named
  TIMERPROC proc;  // null for a plain timer
  bool thread;     // a thread timer on the timer host: its procedure sees no window
};

struct GateState {
  std::mutex lock;
  std::unordered_map<HWND, Binding> bindings;
  std::deque<OwnPost> own_posts;
  // The engine's timers by window and the system's id, which is drawn at random, so that
  // another process cannot post a WM_TIMER that steps one (its owner's ids are small numbers
  // or addresses).
  std::map<std::pair<HWND, UINT_PTR>, EngineTimer> timers;
  std::mt19937_64 ids{std::random_device{}()};
};

GateState& State() {
  static auto* state = new GateState;
  return *state;
}

// The send the WH_CALLWNDPROC hook saw last on this thread: the procedure it is about to call
// takes it.
struct PendingSend {
  bool valid = false;
  bool same_thread = false;
  HWND hwnd = nullptr;
  UINT msg = 0;
  WPARAM wparam = 0;
};

struct CreationFrame {
  void* object;
  BoundType type;
  GateWindowKind kind;
  HWND hwnd;
  // The window's WM_NCDESTROY came before its creation returned.
  bool ended = false;
};

struct ThreadGate {
  bool installed = false;
  // WH_MSGFILTER: the system's modal loops call it, no other loop does.
  HHOOK filter_hook = nullptr;
  // WH_CALLWNDPROC, only while another thread's send is being handled.
  HHOOK send_hook = nullptr;
  PendingSend pending;
  std::vector<CreationFrame> creations;
  // The retrieval admitted last, which a second screen of the same loop pass admits again
  // (the engine's loop and its translation both ask; an own post is taken only once).
  bool admitted_valid = false;
  MSG admitted{};
  HWND timer_host = nullptr;
};

ThreadGate& Thread() {
  // Never destroyed: the hooks and the thread's last windows may run after its thread-local
  // destructors.
  thread_local ThreadGate* gate = new ThreadGate;
  return *gate;
}

// Drops are told to the log now and then: a flood of forged messages must not flood it.
void LogDrop(const char* what, HWND hwnd, UINT msg, WPARAM wparam) {
  static std::atomic<uint32_t> drops{0};
  const uint32_t n = drops.fetch_add(1, std::memory_order_relaxed);
  if (n % 1024 != 0) return;
  EngineLog(3, __FILE__, __LINE__, "UiLib::MessageGate", "MessageGate",
            "dropped %s: window 0x%x message 0x%x wparam 0x%llx (%u dropped so far)", what,
            static_cast<unsigned>(reinterpret_cast<uintptr_t>(hwnd)), msg,
            static_cast<unsigned long long>(wparam), static_cast<unsigned>(n + 1));
}

bool Lookup(HWND hwnd, Binding* binding) {
  GateState& state = State();
  std::lock_guard<std::mutex> hold(state.lock);
  auto it = state.bindings.find(hwnd);
  if (it == state.bindings.end()) return false;
  *binding = it->second;
  return true;
}

bool TakeOwnPost(const MSG& msg) {
  GateState& state = State();
  std::lock_guard<std::mutex> hold(state.lock);
  const OwnPost post{msg.hwnd, msg.message, msg.wParam, msg.lParam};
  auto it = std::find(state.own_posts.begin(), state.own_posts.end(), post);
  if (it == state.own_posts.end()) return false;
  state.own_posts.erase(it);
  return true;
}

bool FindTimer(HWND hwnd, UINT_PTR system_id, EngineTimer* timer) {
  GateState& state = State();
  std::lock_guard<std::mutex> hold(state.lock);
  auto it = state.timers.find({hwnd, system_id});
  if (it == state.timers.end()) return false;
  *timer = it->second;
  return true;
}

// The system's id of `hwnd`'s timer `id`, or 0. Under the state's lock.
UINT_PTR SystemTimerId(GateState& state, HWND hwnd, UINT_PTR id) {
  for (auto it = state.timers.lower_bound({hwnd, 0});
       it != state.timers.end() && it->first.first == hwnd; ++it) {
    if (it->second.id == id) return it->first.second;
  }
  return 0;
}

// The same timer again keeps its system id; the top bit keeps a new one clear of every id the
// engine names itself. Under the state's lock.
UINT_PTR DrawSystemTimerId(GateState& state, HWND hwnd, UINT_PTR id) {
  UINT_PTR system_id = SystemTimerId(state, hwnd, id);
  while (system_id == 0) {
    const UINT_PTR drawn = static_cast<UINT_PTR>(state.ids()) | (UINT_PTR{1} << 63);
    if (!state.timers.contains({hwnd, drawn})) system_id = drawn;
  }
  return system_id;
}

UINT_PTR StartTimer(HWND hwnd, UINT_PTR id, UINT elapse_ms, TIMERPROC proc, bool thread) {
  GateState& state = State();
  UINT_PTR system_id = 0;
  {
    std::lock_guard<std::mutex> hold(state.lock);
    system_id = DrawSystemTimerId(state, hwnd, id);
    // Entered before the system's timer starts: its first WM_TIMER finds it.
    state.timers[{hwnd, system_id}] = EngineTimer{thread ? system_id : id, proc, thread};
  }
  // As SetTimer answers for a window timer: non-zero, an id of 0 included.
  if (::SetTimer(hwnd, system_id, elapse_ms, nullptr) != 0) return thread ? system_id : id | !id;
  std::lock_guard<std::mutex> hold(state.lock);
  state.timers.erase({hwnd, system_id});
  return 0;
}

bool StopTimer(HWND hwnd, UINT_PTR id) {
  UINT_PTR system_id = 0;
  {
    GateState& state = State();
    std::lock_guard<std::mutex> hold(state.lock);
    system_id = SystemTimerId(state, hwnd, id);
    if (system_id == 0) return false;
    state.timers.erase({hwnd, system_id});
  }
  return ::KillTimer(hwnd, system_id) != FALSE;
}

bool IsVisibleTopLevel(HWND hwnd) {
  return hwnd != nullptr && IsWindowVisible(hwnd) &&
         (GetWindowLongW(hwnd, GWL_STYLE) & WS_CHILD) == 0;
}

// What a user's shell sends to a window it shows: never a modal move or size loop, never a
// menu, never a helper window.
bool AdmitShellCommand(const Binding& binding, HWND hwnd, WPARAM wparam) {
  switch (wparam & 0xFFF0) {
    case SC_CLOSE:
    case SC_MINIMIZE:
    case SC_RESTORE:
      return binding.shell && IsVisibleTopLevel(hwnd);
    default:
      return false;
  }
}

// Whether a text another thread sent is within the bound. The system copied it into this
// process up to its terminator, so reading stops at the terminator or past the bound.
bool AdmitOutsideText(LPARAM lparam) {
  const auto* text = reinterpret_cast<const char16_t*>(lparam);
  if (text == nullptr) return true;
  for (size_t i = 0; i <= kMaxOutsideTextUnits; ++i) {
    if (text[i] == u'\0') return true;
  }
  return false;
}

LRESULT CALLBACK SendHook(int code, WPARAM wparam, LPARAM lparam) {
  ThreadGate& gate = Thread();
  if (code == HC_ACTION) {
    const auto* send = reinterpret_cast<const CWPSTRUCT*>(lparam);
    // wParam: non-zero when this thread sent the message.
    gate.pending = PendingSend{true, wparam != 0, send->hwnd, send->message, send->wParam};
  }
  return CallNextHookEx(gate.send_hook, code, wparam, lparam);
}

// Where the send that is about to reach `hwnd`'s procedure came from.
Delivery TakeDelivery(HWND hwnd, UINT msg, WPARAM wparam) {
  ThreadGate& gate = Thread();
  // No wineserver request: Wine answers from the thread's own record of received sends.
  const bool in_outside_send = InSendMessageEx(nullptr) != ISMEX_NOSEND;
  if (gate.send_hook != nullptr) {
    if (!in_outside_send) {
      // The send the hook stood for is over.
      UnhookWindowsHookEx(gate.send_hook);
      gate.send_hook = nullptr;
      gate.pending.valid = false;
      return Delivery::kThisThread;
    }
    PendingSend& pending = gate.pending;
    if (pending.valid && pending.hwnd == hwnd && pending.msg == msg && pending.wparam == wparam) {
      pending.valid = false;
      return pending.same_thread ? Delivery::kThisThread : Delivery::kOtherThread;
    }
    // No send announced it: DispatchMessage of a posted message a loop screened, or this
    // thread's own CallWindowProc.
    return Delivery::kDispatched;
  }
  if (!in_outside_send) return Delivery::kThisThread;
  // The first engine procedure the thread enters inside another thread's send: that send (or a
  // send of a window outside the engine that handles it, which is taken alike). From here the
  // hook tells this thread's own nested sends from further sends of others.
  gate.send_hook = SetWindowsHookExW(WH_CALLWNDPROC, SendHook, nullptr, GetCurrentThreadId());
  if (gate.send_hook == nullptr) {
    EngineLog(4, __FILE__, __LINE__, "UiLib::MessageGate", "MessageGate",
              "the send hook failed: %d", static_cast<int>(GetLastError()));
  }
  gate.pending.valid = false;
  return Delivery::kOtherThread;
}

bool InCreation(HWND hwnd) {
  for (const CreationFrame& frame : Thread().creations) {
    if (frame.hwnd == hwnd) return true;
  }
  return false;
}

bool AdmitRetrieved(const MSG& msg) {
  if (msg.hwnd == nullptr) {
    // The engine's thread timers live on its timer host: a thread message that would have
    // DispatchMessage call an address is anyone's (PostThreadMessage names any thread).
    const bool timer = msg.message == WM_TIMER || msg.message == kSysTimerMessage;
    return !timer || msg.lParam == 0;
  }
  // A WM_QUIT at a window would end the loop, whoever owns the window.
  if (msg.message == WM_QUIT) return false;
  Binding binding;
  // Windows the engine does not own keep their messages and timers untouched.
  if (!Lookup(msg.hwnd, &binding)) return true;
  const GatedMessage* rule = FindGatedMessage(msg.message, binding.kind);
  if (rule == nullptr) return true;
  switch (rule->gate) {
    case MessageGate::kCreation:
    case MessageGate::kThreadPointer:
    case MessageGate::kMarshalled:
    case MessageGate::kText:
      return false;
    case MessageGate::kThisThread:
      return TakeOwnPost(msg);
    case MessageGate::kTimer:
      // Wine's DispatchMessage calls any lParam, a procedure's handle or any address: the
      // engine's system timers carry none, and the window procedure checks the id.
      return msg.lParam == 0;
    case MessageGate::kQuit:
      return false;
    case MessageGate::kShell:
      return TakeOwnPost(msg) || AdmitShellCommand(binding, msg.hwnd, msg.wParam);
  }
  return true;
}

bool SameRetrieval(const MSG& a, const MSG& b) {
  return a.hwnd == b.hwnd && a.message == b.message && a.wParam == b.wParam &&
         a.lParam == b.lParam && a.time == b.time && a.pt.x == b.pt.x && a.pt.y == b.pt.y;
}

LRESULT CALLBACK FilterHook(int code, WPARAM wparam, LPARAM lparam) {
  ThreadGate& gate = Thread();
  if (code >= 0) {
    auto* msg = reinterpret_cast<MSG*>(lparam);
    if (msg != nullptr && !AdmitPostedMessage(*msg)) {
      LogDrop("a message in a modal loop", msg->hwnd, msg->message, msg->wParam);
      msg->message = WM_NULL;
      msg->wParam = 0;
      msg->lParam = 0;
      return TRUE;  // the loop does not handle it
    }
  }
  return CallNextHookEx(gate.filter_hook, code, wparam, lparam);
}

// The hosted control's own procedure is its binding's object.
LRESULT CALLBACK HostedControlProc(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam) {
  void* original = nullptr;
  if (!EnterWindowProc(hwnd, msg, wparam, lparam, BoundType::kHostedControl, &original)) {
    return 0;
  }
  if (original == nullptr) return DefWindowProcW(hwnd, msg, wparam, lparam);
  const LRESULT result =
      CallWindowProcW(reinterpret_cast<WNDPROC>(original), hwnd, msg, wparam, lparam);
  if (msg == WM_NCDESTROY) UnbindWindow(hwnd);
  return result;
}

constexpr char16_t kTimerHostClass[] = u"UiLibGateTimerHost";

LRESULT CALLBACK TimerHostProc(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam) {
  void* object = nullptr;
  if (!EnterWindowProc(hwnd, msg, wparam, lparam, BoundType::kTimerHost, &object)) return 0;
  if (msg == WM_NCDESTROY) {
    UnbindWindow(hwnd);
    if (Thread().timer_host == hwnd) Thread().timer_host = nullptr;
  }
  return DefWindowProcW(hwnd, msg, wparam, lparam);
}

// The thread's window for thread timers, made on first use.
HWND TimerHost() {
  ThreadGate& gate = Thread();
  if (gate.timer_host != nullptr) return gate.timer_host;
  static const bool registered = [] {
    WNDCLASSW wc{};
    wc.lpfnWndProc = &TimerHostProc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = kTimerHostClass;
    return RegisterClassW(&wc) != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
  }();
  if (!registered) return nullptr;
  const WindowCreation creation(nullptr, BoundType::kTimerHost, GateWindowKind::kEngine);
  gate.timer_host = CreateWindowExW(0, kTimerHostClass, nullptr, 0, 0, 0, 0, 0, HWND_MESSAGE,
                                    nullptr, GetModuleHandleW(nullptr), nullptr);
  return gate.timer_host;
}

// An admitted WM_TIMER at an engine window: a timer of the engine's own, or nothing.
bool EnterEngineTimer(HWND hwnd, UINT msg, WPARAM& wparam, LPARAM lparam, GateWindowKind kind) {
  // The system's timers (a caret's blink) and a hosted control's own are the system's.
  if (msg != WM_TIMER || kind == GateWindowKind::kSystemControl) return true;
  EngineTimer timer{};
  if (lparam != 0 || !FindTimer(hwnd, wparam, &timer)) {
    LogDrop("a timer the engine did not set", hwnd, msg, wparam);
    return false;
  }
  if (timer.proc != nullptr) {
    timer.proc(timer.thread ? nullptr : hwnd, WM_TIMER, timer.id, GetTickCount());
    return false;  // handled
  }
  wparam = timer.id;
  return true;
}

}  // namespace

void InstallMessageGate() {
  ThreadGate& gate = Thread();
  if (gate.installed) return;
  gate.installed = true;
  gate.filter_hook = SetWindowsHookExW(WH_MSGFILTER, FilterHook, nullptr, GetCurrentThreadId());
  if (gate.filter_hook == nullptr) {
    EngineLog(4, __FILE__, __LINE__, "UiLib::InstallMessageGate", "MessageGate",
              "the message gate's modal-loop hook failed: %d", static_cast<int>(GetLastError()));
  }
}

WindowCreation::WindowCreation(void* object, BoundType type, GateWindowKind kind) {
  InstallMessageGate();
  std::vector<CreationFrame>& creations = Thread().creations;
  frame_ = creations.size();
  creations.push_back(CreationFrame{object, type, kind, nullptr});
}

WindowCreation::~WindowCreation() { Thread().creations.pop_back(); }

bool WindowCreation::WindowEnded() const { return Thread().creations[frame_].ended; }

bool EnterWindowProc(HWND hwnd, UINT msg, WPARAM& wparam, LPARAM lparam, BoundType type,
                     void** object) {
  *object = nullptr;
  const Delivery delivery = TakeDelivery(hwnd, msg, wparam);
  Binding binding;
  const bool bound = Lookup(hwnd, &binding);
  if (msg == WM_NCCREATE) {
    if (bound || delivery == Delivery::kOtherThread) return false;
    // The innermost creation still waiting for its window is this one.
    std::vector<CreationFrame>& creations = Thread().creations;
    auto frame = std::find_if(creations.rbegin(), creations.rend(),
                              [](const CreationFrame& f) { return f.hwnd == nullptr; });
    const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lparam);
    if (frame == creations.rend() || frame->type != type || create == nullptr ||
        create->lpCreateParams != frame->object) {
      return true;  // a window of the class made elsewhere: it stays without an object
    }
    frame->hwnd = hwnd;
    // The styles it was made with, which no later change by another process moves.
    const bool shell = frame->kind == GateWindowKind::kEngine &&
                       frame->type == BoundType::kWindowWnd && (create->style & WS_CHILD) == 0 &&
                       (create->style & (WS_SYSMENU | WS_MINIMIZEBOX)) != 0 &&
                       (create->dwExStyle & (WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE)) == 0;
    {
      GateState& state = State();
      std::lock_guard<std::mutex> hold(state.lock);
      state.bindings[hwnd] = Binding{frame->object, frame->type, frame->kind, shell};
    }
    *object = frame->object;
    return true;
  }
  if (bound && binding.type == type) *object = binding.object;
  const GateWindowKind kind = bound ? binding.kind : GateWindowKind::kEngine;
  const GatedMessage* rule = FindGatedMessage(msg, kind);
  if (rule == nullptr) return true;
  const bool outside = delivery == Delivery::kOtherThread;
  switch (rule->gate) {
    case MessageGate::kCreation:
      return !outside && InCreation(hwnd);
    case MessageGate::kThisThread:
    case MessageGate::kThreadPointer:
    case MessageGate::kQuit:
      return !outside;
    case MessageGate::kTimer:
      return !outside && EnterEngineTimer(hwnd, msg, wparam, lparam, kind);
    case MessageGate::kMarshalled:
      return true;
    case MessageGate::kShell:
      return !outside || AdmitShellCommand(binding, hwnd, wparam);
    case MessageGate::kText:
      if (!outside || AdmitOutsideText(lparam)) return true;
      LogDrop("a text past the bound", hwnd, msg, wparam);
      return false;
  }
  return true;
}

void UnbindWindow(HWND hwnd) {
  // A window that ends inside its own creation: the creator must not touch its object again.
  for (CreationFrame& frame : Thread().creations) {
    if (frame.hwnd == hwnd) frame.ended = true;
  }
  GateState& state = State();
  std::lock_guard<std::mutex> hold(state.lock);
  state.bindings.erase(hwnd);
  std::erase_if(state.own_posts, [hwnd](const OwnPost& post) { return post.hwnd == hwnd; });
  std::erase_if(state.timers, [hwnd](const auto& timer) { return timer.first.first == hwnd; });
}

void* FindBoundObject(HWND hwnd, BoundType type) {
  Binding binding;
  if (hwnd == nullptr || !Lookup(hwnd, &binding) || binding.type != type) return nullptr;
  return binding.object;
}

bool GateHostedControl(HWND hwnd) {
  if (hwnd == nullptr || GetWindowThreadProcessId(hwnd, nullptr) != GetCurrentThreadId()) {
    return false;
  }
  InstallMessageGate();
  auto original = reinterpret_cast<void*>(GetWindowLongPtrW(hwnd, GWLP_WNDPROC));
  if (original == reinterpret_cast<void*>(&HostedControlProc)) return true;
  {
    GateState& state = State();
    std::lock_guard<std::mutex> hold(state.lock);
    state.bindings[hwnd] =
        Binding{original, BoundType::kHostedControl, GateWindowKind::kSystemControl, false};
  }
  SetWindowLongPtrW(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&HostedControlProc));
  return true;
}

bool PostOwnMessage(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam) {
  GateState& state = State();
  const OwnPost post{hwnd, msg, wparam, lparam};
  {
    std::lock_guard<std::mutex> hold(state.lock);
    if (state.own_posts.size() >= kMaxOwnPosts) state.own_posts.pop_front();
    state.own_posts.push_back(post);
  }
  if (PostMessageW(hwnd, msg, wparam, lparam)) return true;
  std::lock_guard<std::mutex> hold(state.lock);
  auto it = std::find(state.own_posts.rbegin(), state.own_posts.rend(), post);
  if (it != state.own_posts.rend()) state.own_posts.erase(std::next(it).base());
  return false;
}

bool AdmitPostedMessage(const MSG& msg) {
  ThreadGate& gate = Thread();
  if (gate.admitted_valid && SameRetrieval(gate.admitted, msg)) return true;
  if (!AdmitRetrieved(msg)) return false;
  gate.admitted = msg;
  gate.admitted_valid = true;
  return true;
}

BOOL GetGatedMessage(MSG* msg) {
  // A new retrieval: the last one's answer is not this one's, however alike the two look.
  Thread().admitted_valid = false;
  for (;;) {
    const BOOL got = GetMessageW(msg, nullptr, 0, 0);
    if (got == -1 || AdmitPostedMessage(*msg)) return got;
    LogDrop("a posted message", msg->hwnd, msg->message, msg->wParam);
  }
}

UINT_PTR SetEngineTimer(HWND hwnd, UINT_PTR id, UINT elapse_ms) {
  if (hwnd == nullptr) return 0;
  return StartTimer(hwnd, id, elapse_ms, nullptr, false);
}

bool KillEngineTimer(HWND hwnd, UINT_PTR id) { return hwnd != nullptr && StopTimer(hwnd, id); }

UINT_PTR SetProcTimer(HWND hwnd, UINT_PTR id, UINT elapse_ms, TIMERPROC proc) {
  if (proc == nullptr) return 0;
  InstallMessageGate();
  if (hwnd != nullptr) return StartTimer(hwnd, id, elapse_ms, proc, false);
  HWND host = TimerHost();
  if (host == nullptr) return 0;
  // A thread timer named again by the id it was given keeps it.
  return StartTimer(host, id, elapse_ms, proc, true);
}

bool KillProcTimer(HWND hwnd, UINT_PTR id) {
  if (hwnd != nullptr) return StopTimer(hwnd, id);
  HWND host = Thread().timer_host;
  return host != nullptr && StopTimer(host, id);
}

}  // namespace UiLib
