#include "ui/controls/shadow/shadow_owner.h"

#include <utility>

namespace UiLib {

namespace {

bool IsDeviceContext(HDC dc) {
  const DWORD type = GetObjectType(dc);
  return type == OBJ_DC || type == OBJ_MEMDC;
}

// Committed, readable and no guard page over the whole range.
bool IsReadable(const void* address, size_t size) {
  const auto* at = static_cast<const char*>(address);
  const char* end = at + size;
  if (end < at) return false;
  while (at < end) {
    MEMORY_BASIC_INFORMATION info{};
    if (VirtualQuery(at, &info, sizeof info) == 0 || info.State != MEM_COMMIT) return false;
    constexpr DWORD kReadable = PAGE_READONLY | PAGE_READWRITE | PAGE_WRITECOPY |
                                PAGE_EXECUTE_READ | PAGE_EXECUTE_READWRITE | PAGE_EXECUTE_WRITECOPY;
    if ((info.Protect & kReadable) == 0 || (info.Protect & (PAGE_GUARD | PAGE_NOACCESS)) != 0) {
      return false;
    }
    at = static_cast<const char*>(info.BaseAddress) + info.RegionSize;
  }
  return true;
}

}  // namespace

ShadowOwner::ShadowOwner(std::unique_ptr<CPopupShadowBorder> border) : border_(std::move(border)) {}

ShadowOwner::~ShadowOwner() = default;

void ShadowOwner::Refresh() { border_->Refresh(always_focused_ || focused_ ? 1 : 0); }

LRESULT ShadowOwner::MessageHook(HWND window, UINT msg, WPARAM wparam, LPARAM lparam) {
  switch (msg) {
    case WM_CREATE:
    case WM_INITDIALOG:
      if ((GetWindowLongW(window, GWL_EXSTYLE) & WS_EX_NOACTIVATE) != 0) always_focused_ = true;
      border_->Create(window, clickable_ != 0);
      return 0;
    case WM_DESTROY:
      border_->DestroyShadowWindow();
      return 0;
    case WM_ACTIVATE:
    case WM_NCACTIVATE: {
      const bool state = msg == WM_ACTIVATE ? LOWORD(wparam) != 0 : wparam == 1;
      if (!always_focused_) focused_ = state;
      if (painted_) Refresh();
      return 0;
    }
    case WM_PAINT:
      painted_ = true;
      Refresh();
      return 0;
    case WM_WINDOWPOSCHANGED:
      border_->FollowOwner(reinterpret_cast<const WINDOWPOS*>(lparam));
      return 0;
    case kDrawShadowMessage:
      // The DC and the rectangle are only meaningful to the thread that made them.
      if (InSendMessageEx(nullptr) != ISMEX_NOSEND) return 0;
      // A posted message reads as not sent too, and anyone may post one: both arguments are
      // checked to be a DC and readable memory of this process before they are used.
      if (wparam != 0 && lparam != 0 && IsDeviceContext(reinterpret_cast<HDC>(wparam)) &&
          IsReadable(reinterpret_cast<const void*>(lparam), sizeof(RECT))) {
        border_->DrawShadow(reinterpret_cast<HDC>(wparam), *reinterpret_cast<const RECT*>(lparam));
      }
      return 1;
    default:
      return 0;
  }
}

}  // namespace UiLib
