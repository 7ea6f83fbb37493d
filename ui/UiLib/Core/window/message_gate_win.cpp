#include "ui/UiLib/Core/window/message_gate.h"

#include <algorithm>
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
};

struct OwnPost {
  HWND hwnd;
  UINT msg;
  WPARAM wparam;
  LPARAM lparam;
  bool operator==(const OwnPost&) const = default;
};

// Own posts waiting for their retrieval; a window that goes with posts still queued leaves them
// behind, so the oldest go first past this.
constexpr size_t kMaxOwnPosts = 1024;

struct ProcTimer {
  UINT_PTR id;  // the id its owner named
  TIMERPROC proc;
};

struct GateState {
  std::mutex lock;
  std::unordered_map<HWND, Binding> bindings;
  std::deque<OwnPost> own_posts;
  // The engine's timers with a procedure, by window and the system's id: plain window timers
  // whose WM_TIMER the gate turns into the call, so that no WM_TIMER with a procedure in its
  // lParam is ever the engine's. A window timer's system id is drawn at random, so that another
  // process cannot post the WM_TIMER that calls it (its owner's ids are small numbers or
  // addresses).
  std::map<std::pair<HWND, UINT_PTR>, ProcTimer> proc_timers;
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
  HHOOK send_hook = nullptr;
  HHOOK queue_hook = nullptr;
  PendingSend pending;
  std::vector<CreationFrame> creations;
};

ThreadGate& Thread() {
  // Never destroyed: the hooks and the thread's last windows may run after its thread-local
  // destructors.
  thread_local ThreadGate* gate = new ThreadGate;
  return *gate;
}

bool Lookup(HWND hwnd, Binding* binding) {
  GateState& state = State();
  std::lock_guard<std::mutex> hold(state.lock);
  auto it = state.bindings.find(hwnd);
  if (it == state.bindings.end()) return false;
  *binding = it->second;
  return true;
}

bool TakeOwnPost(const MSG& msg, bool remove) {
  GateState& state = State();
  std::lock_guard<std::mutex> hold(state.lock);
  const OwnPost post{msg.hwnd, msg.message, msg.wParam, msg.lParam};
  auto it = std::find(state.own_posts.begin(), state.own_posts.end(), post);
  if (it == state.own_posts.end()) return false;
  if (remove) state.own_posts.erase(it);
  return true;
}

// The timer the system's id `system_id` of `hwnd` stands for, or null.
const ProcTimer* FindProcTimer(HWND hwnd, UINT_PTR system_id, ProcTimer* timer) {
  GateState& state = State();
  std::lock_guard<std::mutex> hold(state.lock);
  auto it = state.proc_timers.find({hwnd, system_id});
  if (it == state.proc_timers.end()) return nullptr;
  *timer = it->second;
  return timer;
}

// The system's id of `hwnd`'s timer `id`, or 0. Under the state's lock.
UINT_PTR SystemTimerId(GateState& state, HWND hwnd, UINT_PTR id) {
  if (hwnd == nullptr) return id;
  for (auto it = state.proc_timers.lower_bound({hwnd, 0});
       it != state.proc_timers.end() && it->first.first == hwnd; ++it) {
    if (it->second.id == id) return it->first.second;
  }
  return 0;
}

bool IsVisibleTopLevel(HWND hwnd) {
  return hwnd != nullptr && IsWindowVisible(hwnd) &&
         (GetWindowLongW(hwnd, GWL_STYLE) & WS_CHILD) == 0;
}

Delivery TakeDelivery(HWND hwnd, UINT msg, WPARAM wparam) {
  ThreadGate& gate = Thread();
  if (!gate.installed) {
    // Without the hooks only the outermost send can be told apart.
    return InSendMessageEx(nullptr) == ISMEX_NOSEND ? Delivery::kThisThread
                                                    : Delivery::kOtherThread;
  }
  PendingSend& pending = gate.pending;
  if (pending.valid && pending.hwnd == hwnd && pending.msg == msg && pending.wparam == wparam) {
    pending.valid = false;
    return pending.same_thread ? Delivery::kThisThread : Delivery::kOtherThread;
  }
  // No send announced it: DispatchMessage of a posted message the queue hook let through, or
  // this thread's own CallWindowProc.
  return Delivery::kDispatched;
}

bool InCreation(HWND hwnd) {
  for (const CreationFrame& frame : Thread().creations) {
    if (frame.hwnd == hwnd) return true;
  }
  return false;
}

// Whether a posted message may reach DispatchMessage.
bool AdmitPosted(MSG& msg, bool remove) {
  const GatedMessage* rule = FindGatedMessage(msg.message, GateWindowKind::kSystemControl);
  if (rule == nullptr) return true;
  if (rule->system_controls_only) {
    Binding binding;
    if (!Lookup(msg.hwnd, &binding) || binding.kind != GateWindowKind::kSystemControl) return true;
  }
  switch (rule->gate) {
    case MessageGate::kCreation:
    case MessageGate::kThreadPointer:
    case MessageGate::kMarshalled:
      return false;
    case MessageGate::kThisThread:
      return TakeOwnPost(msg, remove);
    case MessageGate::kTimer: {
      // Wine's DispatchMessage calls any lParam, a procedure's handle or any address: the
      // system's timers of the engine carry none, and the gate names the procedure here.
      if (msg.lParam != 0) return false;
      ProcTimer timer;
      if (FindProcTimer(msg.hwnd, msg.wParam, &timer) == nullptr) return true;
      msg.wParam = timer.id;
      msg.lParam = reinterpret_cast<LPARAM>(timer.proc);
      return true;
    }
    case MessageGate::kQuit:
      return msg.hwnd == nullptr;
    case MessageGate::kShell:
      return IsVisibleTopLevel(msg.hwnd) || TakeOwnPost(msg, remove);
  }
  return true;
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

LRESULT CALLBACK QueueHook(int code, WPARAM wparam, LPARAM lparam) {
  ThreadGate& gate = Thread();
  if (code == HC_ACTION) {
    gate.pending.valid = false;
    auto* msg = reinterpret_cast<MSG*>(lparam);
    if (!AdmitPosted(*msg, (wparam & PM_REMOVE) != 0)) {
      msg->message = WM_NULL;
      msg->wParam = 0;
      msg->lParam = 0;
    }
  }
  return CallNextHookEx(gate.queue_hook, code, wparam, lparam);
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

}  // namespace

void InstallMessageGate() {
  ThreadGate& gate = Thread();
  if (gate.installed) return;
  const DWORD thread = GetCurrentThreadId();
  gate.send_hook = SetWindowsHookExW(WH_CALLWNDPROC, SendHook, nullptr, thread);
  gate.queue_hook = SetWindowsHookExW(WH_GETMESSAGE, QueueHook, nullptr, thread);
  gate.installed = gate.send_hook != nullptr && gate.queue_hook != nullptr;
  if (!gate.installed) {
    EngineLog(4, __FILE__, __LINE__, "UiLib::InstallMessageGate", "MessageGate",
              "the message gate's hooks failed: %d", static_cast<int>(GetLastError()));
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

bool EnterWindowProc(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam, BoundType type,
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
    {
      GateState& state = State();
      std::lock_guard<std::mutex> hold(state.lock);
      state.bindings[hwnd] = Binding{frame->object, frame->type, frame->kind};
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
    case MessageGate::kTimer:
    case MessageGate::kQuit:
      return !outside;
    case MessageGate::kMarshalled:
      return true;
    case MessageGate::kShell:
      return !outside || IsVisibleTopLevel(hwnd);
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
  std::erase_if(state.proc_timers, [hwnd](const auto& timer) { return timer.first.first == hwnd; });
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
        Binding{original, BoundType::kHostedControl, GateWindowKind::kSystemControl};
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

UINT_PTR SetProcTimer(HWND hwnd, UINT_PTR id, UINT elapse_ms, TIMERPROC proc) {
  if (proc == nullptr) return 0;
  InstallMessageGate();
  GateState& state = State();
  UINT_PTR system_id = id;
  if (hwnd != nullptr) {
    std::lock_guard<std::mutex> hold(state.lock);
    // The same timer again keeps its system id; the top bit keeps a new one clear of every id
    // the engine names itself.
    system_id = SystemTimerId(state, hwnd, id);
    while (system_id == 0) {
      const UINT_PTR drawn = static_cast<UINT_PTR>(state.ids()) | (UINT_PTR{1} << 63);
      if (!state.proc_timers.contains({hwnd, drawn})) system_id = drawn;
    }
  }
  const UINT_PTR set = ::SetTimer(hwnd, system_id, elapse_ms, nullptr);
  if (set == 0) return 0;
  std::lock_guard<std::mutex> hold(state.lock);
  // A thread timer's id is the system's.
  if (hwnd == nullptr) system_id = set;
  state.proc_timers[{hwnd, system_id}] = ProcTimer{hwnd != nullptr ? id : set, proc};
  return hwnd != nullptr ? id : set;
}

bool KillProcTimer(HWND hwnd, UINT_PTR id) {
  UINT_PTR system_id = 0;
  {
    GateState& state = State();
    std::lock_guard<std::mutex> hold(state.lock);
    system_id = SystemTimerId(state, hwnd, id);
    if (system_id == 0) system_id = id;  // a plain timer
    state.proc_timers.erase({hwnd, system_id});
  }
  return ::KillTimer(hwnd, system_id) != FALSE;
}

}  // namespace UiLib
