#include "ui/LumoComponents/src/toasts/common_toast.h"

#include <algorithm>
#include <deque>
#include <map>
#include <set>

#include "ui/LumoComponents/src/toasts/icon_text_toast_fragment.h"
#include "ui/UiLib/Core/control/container_ui.h"
#include "ui/UiLib/Core/paint/paint_manager.h"

namespace lumo {

// The timed toasts of one window in arrival order, and the one on show.
class ToastQueue {
 public:
  void Append(CommonToast* toast) { toasts_.push_back(toast); }
  // The toast leaves the queue; when it was on show, the next one shows at once.
  void Remove(CommonToast* toast) {
    if (current_ == toast) current_ = nullptr;
    const auto it = std::find(toasts_.begin(), toasts_.end(), toast);
    if (it != toasts_.end()) toasts_.erase(it);
    ShowNext();
  }
  void ShowNext() {
    if (current_ != nullptr || toasts_.empty()) return;
    current_ = toasts_.front();
    current_->Start();
  }
  bool IsEmpty() const { return toasts_.empty(); }

 private:
  std::deque<CommonToast*> toasts_;
  CommonToast* current_ = nullptr;
};

namespace {

// UI thread only, as every toast.
std::set<const CommonToast*>& LiveToasts() {
  static auto* toasts = new std::set<const CommonToast*>;
  return *toasts;
}

std::map<UiLib::CPaintManagerUI*, std::unique_ptr<ToastQueue>>& Queues() {
  static auto* queues = new std::map<UiLib::CPaintManagerUI*, std::unique_ptr<ToastQueue>>;
  return *queues;
}

UiLib::CContainerUI* AsContainer(UiLib::CControlUI* control) {
  return control != nullptr ? static_cast<UiLib::CContainerUI*>(control->GetInterface(u"Container"))
                            : nullptr;
}

}  // namespace

// The toast's place in its window's queue; freeing it takes the toast out.
struct CommonToast::Registration {
  Registration(UiLib::CPaintManagerUI* m, CommonToast* t) : manager(m), toast(t) {}
  ~Registration() {
    auto& queues = Queues();
    const auto it = queues.find(manager);
    if (it == queues.end()) return;
    it->second->Remove(toast);
    // Looked up again: showing the next toast may have changed the map.
    const auto again = queues.find(manager);
    if (again != queues.end() && again->second->IsEmpty()) queues.erase(again);
  }
  UiLib::CPaintManagerUI* manager;
  CommonToast* toast;
};

CommonToast* CommonToast::ShowIconText(UiLib::CPaintManagerUI* manager, int icon_id,
                                       const char16_t* text, int duration_ms) {
  if (manager == nullptr) return nullptr;
  auto* fragment = new IconTextToastFragment(
      icon_id, text,
      icon_id != 0 ? IconTextToastFragment::kIconText : IconTextToastFragment::kTextOnly);
  CommonToast* toast = Show(manager->GetRoot(), fragment, duration_ms, false);
  if (toast != nullptr && duration_ms == kNoTimeout) toast->SetVisible(true);
  return toast;
}

CommonToast* CommonToast::ShowText(UiLib::CPaintManagerUI* manager, const char16_t* text,
                                   int duration_ms) {
  return ShowIconText(manager, 0, text, duration_ms);
}

CommonToast* CommonToast::Show(UiLib::CControlUI* root, UiLib::WindowFragment* fragment,
                               int duration_ms, bool user_close) {
  UiLib::CContainerUI* parent = AsContainer(root);
  if (parent == nullptr) {
    delete fragment;
    return nullptr;
  }
  auto* toast = new CommonToast(user_close);
  toast->duration_ = duration_ms;
  toast->SetVisible(false);
  // Adding initialises the toast, which joins its queue and may be shown at once.
  parent->Add(toast);
  toast->centred_in_ = parent;
  parent->OnSize += UiLib::MakeDelegate(toast, &CommonToast::OnParentSize);
  toast->SetFloat(true);
  toast->AddFragment(fragment);
  return toast;
}

bool CommonToast::IsAlive(const CommonToast* toast) { return LiveToasts().count(toast) != 0; }

CommonToast::CommonToast(bool user_close) : user_close_(user_close) {
  SetFixedWidth(UiLib::kSizeWrapContent);
  SetFixedHeight(UiLib::kSizeWrapContent);
  SetBkImage(u"@image:toast_bg");
  LiveToasts().insert(this);
}

CommonToast::~CommonToast() {
  StopCentring();
  LiveToasts().erase(this);
  registration_.reset();
  StopTimer();
}

void CommonToast::DoInit() {
  CFragmentContainerUI::DoInit();
  if (user_close_ || duration_ == kNoTimeout || GetManager() == nullptr) return;
  registration_.reset();
  registration_ = std::make_unique<Registration>(GetManager(), this);
  auto& queue = Queues()[GetManager()];
  if (queue == nullptr) queue = std::make_unique<ToastQueue>();
  queue->Append(this);
  queue->ShowNext();
}

void CommonToast::DoUninit() {
  StopCentring();
  CFragmentContainerUI::DoUninit();
}

void CommonToast::DoEvent(UiLib::UiEvent& event) {
  if (event.Type == UiLib::kEventTimer && event.wParam == kCloseTimerId) {
    StopTimer();
    Close();  // may delete the toast
    return;
  }
  CFragmentContainerUI::DoEvent(event);
}

void CommonToast::Close() {
  UiLib::CContainerUI* parent = AsContainer(GetParent());
  if (parent == nullptr) return;
  StopCentring();
  StopTimer();
  // The parent may delete the toast only on a later message: the queue moves on now.
  registration_.reset();
  parent->Remove(this);
}

void CommonToast::Start() {
  SetVisible(true);
  UiLib::CPaintManagerUI* manager = GetManager();
  if (manager == nullptr) return;
  manager->KillTimer(this, kCloseTimerId);
  timer_running_ =
      manager->SetTimer(this, kCloseTimerId, static_cast<UINT>(std::max(duration_, 0)));
}

void CommonToast::StopTimer() {
  if (!timer_running_) return;
  timer_running_ = false;
  if (GetManager() != nullptr) GetManager()->KillTimer(this, kCloseTimerId);
}

bool CommonToast::OnParentSize(void* param) {
  auto* parent = static_cast<UiLib::CControlUI*>(param);
  const RECT& r = parent->GetPos();
  const SIZE room{r.right - r.left, r.bottom - r.top};
  // A wrap_content toast follows its content: measured anew for the parent's rectangle.
  Measure(room);
  // Set in place: the parent places its floating children right after its size delegates,
  // and a relayout request from here would lay the window out again on every paint.
  fixed_x_ = (room.cx - GetFixedWidth()) / 2;
  fixed_y_ = (room.cy - GetFixedHeight()) / 2;
  return true;
}

void CommonToast::StopCentring() {
  if (centred_in_ == nullptr) return;
  centred_in_->OnSize -= UiLib::MakeDelegate(this, &CommonToast::OnParentSize);
  centred_in_ = nullptr;
}

}  // namespace lumo
