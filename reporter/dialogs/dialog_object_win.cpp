/*
 * Runs a modal dialog by publishing its object in g_current, where DialogProc finds it for each
 * message and passes the message to the object's handlers. The object must outlive the RunDialog
 * call. Calls must not be nested, since the inner one leaves the pointer null when it returns.
 */
#include "reporter/dialogs/dialog_object_win.h"

#include <atomic>

namespace pavoke::reporter {
namespace {

std::atomic<DialogObject*> g_current{nullptr};

}  // namespace

void DialogObject::OnCommand(UINT, UINT id, HWND) {
  if (id == IDOK || id == IDCANCEL) EndDialog(window, id);
}

DialogObject* CurrentDialogObject() { return g_current.load(); }

INT_PTR CALLBACK DialogProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  DialogObject* dialog = g_current.load();
  // Messages that come before the object is set (none in a modal run) go to the default.
  if (dialog == nullptr) return 0;
  // Set before the dispatch because handlers such as OnCommand pass it to EndDialog.
  dialog->window = window;
  switch (message) {
    case WM_INITDIALOG:
      dialog->OnInitDialog(wparam, lparam);
      return 1;
    case WM_COMMAND:
      dialog->OnCommand(HIWORD(wparam), LOWORD(wparam), reinterpret_cast<HWND>(lparam));
      return 1;
    default:
      return dialog->OnMessage(message, wparam, lparam);
  }
}

INT_PTR RunDialog(DialogObject& dialog, HINSTANCE module, int id) {
  g_current = &dialog;
  const INT_PTR result = DialogBoxParamW(module, MAKEINTRESOURCEW(id), nullptr, &DialogProc, 0);
  g_current = nullptr;
  return result;
}

HINSTANCE DialogModule() { return GetModuleHandleW(nullptr); }

}  // namespace pavoke::reporter
