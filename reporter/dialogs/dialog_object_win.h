// The reporter's modal dialogs: one object per dialog, one dialog procedure for both, and the
// process-wide pointer to the object of the dialog that is open.
#pragma once

#include "reporter/logger/windows_text.h"

namespace pavoke::reporter {

class DialogObject {
 public:
  virtual ~DialogObject() = default;

  virtual INT_PTR OnMessage(UINT message, WPARAM wparam, LPARAM lparam) = 0;
  virtual void OnInitDialog(WPARAM wparam, LPARAM lparam) = 0;
  // Ends the dialog with IDOK or IDCANCEL; other ids do nothing.
  virtual void OnCommand(UINT code, UINT id, HWND control);

  // Written by DialogProc on every message.
  HWND window = nullptr;
};

// The object of the dialog that is open, null between dialogs.
DialogObject* CurrentDialogObject();

INT_PTR CALLBACK DialogProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);

// Makes `dialog` current, runs the modal dialog `id` of `module` and clears it again; the
// dialog's result.
INT_PTR RunDialog(DialogObject& dialog, HINSTANCE module, int id);

// The module whose resources hold the dialogs: the reporter's own program.
HINSTANCE DialogModule();

}  // namespace pavoke::reporter
