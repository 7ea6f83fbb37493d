/*
 * Obtains the shell's context menu for a set of files in the constructor and shows it in Show().
 * While the menu is open, the owner window's procedure is replaced so that the shell can draw and
 * fill its own items. Owners() links that window to the menu and to the procedure to restore.
 * Failures in the constructor leave menu_ null, and Show() then offers only what a derived class
 * adds.
 */
#include "reporter/dialogs/file_context_menu_win.h"

#include <map>

namespace pavoke::reporter {
namespace {

constexpr UINT kFirstCommand = 100;
constexpr UINT kLastCommand = 10000;

struct MenuOwner {
  WNDPROC previous = nullptr;
  // Borrowed from the FileContextMenu; the entry is erased before Show() returns.
  IContextMenu3* menu = nullptr;
};

// Touched only by the dialog's thread.
std::map<HWND, MenuOwner>& Owners() {
  static std::map<HWND, MenuOwner> owners;
  return owners;
}

LRESULT CALLBACK MenuSubclassProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  const auto found = Owners().find(window);
  if (found == Owners().end()) return 0;
  const MenuOwner owner = found->second;
  switch (message) {
    case WM_INITMENUPOPUP:
      owner.menu->HandleMenuMsg(message, wparam, lparam);
      return 0;
    case WM_DRAWITEM:
    case WM_MEASUREITEM:
      // A wparam of 0 means the item belongs to a menu. Other values are control ids, which the
      // window's own procedure has to handle.
      if (wparam == 0) {
        owner.menu->HandleMenuMsg(message, wparam, lparam);
        return 1;
      }
      break;
    case WM_MENUCHAR: {
      LRESULT result = 0;
      owner.menu->HandleMenuMsg2(message, wparam, lparam, &result);
      return result;
    }
    default:
      break;
  }
  return CallWindowProcW(owner.previous, window, message, wparam, lparam);
}

}  // namespace

FileContextMenu::FileContextMenu(HWND owner, const std::u16string& first_path,
                                 const std::vector<std::u16string>& other_names)
    : owner_(owner) {
  std::u16string path = first_path;
  // The shell's parser expects backslashes.
  for (char16_t& c : path) {
    if (c == u'/') c = u'\\';
  }
  IShellFolder* desktop = nullptr;
  if (FAILED(SHGetDesktopFolder(&desktop))) return;
  LPITEMIDLIST absolute = nullptr;
  if (FAILED(
          desktop->ParseDisplayName(owner, nullptr, W(path.data()), nullptr, &absolute, nullptr))) {
    desktop->Release();
    return;
  }
  IShellFolder* parent = nullptr;
  LPCITEMIDLIST relative = nullptr;
  std::vector<LPITEMIDLIST> owned;
  std::vector<LPCITEMIDLIST> items;
  // `relative` points into `absolute`, so it is not freed on its own and `absolute` must live
  // until the menu has been created.
  if (SUCCEEDED(SHBindToParent(absolute, IID_IShellFolder, reinterpret_cast<void**>(&parent),
                               &relative))) {
    items.push_back(relative);
    for (const std::u16string& name : other_names) {
      std::u16string copy = name;
      LPITEMIDLIST item = nullptr;
      // A name that does not parse is left out and the menu covers the remaining files.
      if (SUCCEEDED(
              parent->ParseDisplayName(owner, nullptr, W(copy.data()), nullptr, &item, nullptr))) {
        owned.push_back(item);
        items.push_back(item);
      }
    }
    IContextMenu* menu = nullptr;
    if (SUCCEEDED(parent->GetUIObjectOf(owner, static_cast<UINT>(items.size()), items.data(),
                                        IID_IContextMenu, nullptr,
                                        reinterpret_cast<void**>(&menu)))) {
      menu->QueryInterface(IID_IContextMenu3, reinterpret_cast<void**>(&menu_));
      menu->Release();
    }
    parent->Release();
  }
  for (LPITEMIDLIST item : owned) ILFree(item);
  ILFree(absolute);
  desktop->Release();
}

FileContextMenu::~FileContextMenu() {
  if (menu_ != nullptr) menu_->Release();
}

HRESULT FileContextMenu::Show(int x, int y, HWND owner) {
  HMENU popup = CreatePopupMenu();
  if (popup == nullptr) return E_FAIL;
  BeforeShellItems(popup);
  if (menu_ != nullptr) {
    // Inserting at the current item count puts the shell's items after those from
    // BeforeShellItems.
    menu_->QueryContextMenu(popup, GetMenuItemCount(popup), kFirstCommand, kLastCommand,
                            CMF_NORMAL);
  }
  AfterShellItems(popup);
  UINT command = 0;
  // A window procedure can be replaced safely only from the window's own thread, which also keeps
  // the unlocked map to one thread.
  const bool own_thread =
      owner != nullptr && GetWindowThreadProcessId(owner, nullptr) == GetCurrentThreadId();
  if (menu_ != nullptr && own_thread) {
    const auto previous = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrW(owner, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&MenuSubclassProc)));
    Owners()[owner] = {previous, menu_};
    command = static_cast<UINT>(TrackPopupMenu(popup, TPM_RETURNCMD, x, y, 0, owner, nullptr));
    // The procedure goes back before the entry is erased; in the other order, MenuSubclassProc
    // would find no entry and swallow messages.
    SetWindowLongPtrW(owner, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(previous));
    Owners().erase(owner);
  } else {
    command = static_cast<UINT>(TrackPopupMenu(popup, TPM_RETURNCMD, x, y, 0, owner, nullptr));
  }
  DestroyMenu(popup);
  if (command < kFirstCommand || command > kLastCommand || menu_ == nullptr) {
    return OnOwnCommand(command);
  }
  CMINVOKECOMMANDINFO invoke{};
  invoke.cbSize = sizeof(invoke);
  // The shell counts its commands from the first id it was given, so 102 becomes 2.
  invoke.lpVerb = MAKEINTRESOURCEA(command - kFirstCommand);
  invoke.nShow = SW_SHOWNORMAL;
  return menu_->InvokeCommand(&invoke);
}

}  // namespace pavoke::reporter
