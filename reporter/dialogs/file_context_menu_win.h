// The shell's own context menu on report files of one folder: the first file's path and the
// names of the others in its folder.
#pragma once

#include <string>
#include <vector>

#include "reporter/logger/windows_text.h"

namespace pavoke::reporter {

class FileContextMenu {
 public:
  FileContextMenu(HWND owner, const std::u16string& first_path,
                  const std::vector<std::u16string>& other_names);
  virtual ~FileContextMenu();
  FileContextMenu(const FileContextMenu&) = delete;
  FileContextMenu& operator=(const FileContextMenu&) = delete;

  // Tracks the menu at the screen point and runs the chosen shell command; E_FAIL without a
  // menu, E_UNEXPECTED when nothing of the shell's was chosen.
  HRESULT Show(int x, int y, HWND owner);

  bool has_menu() const { return menu_ != nullptr; }

 protected:
  // Around the shell's filling of the menu.
  virtual void BeforeShellItems(HMENU) {}
  virtual void AfterShellItems(HMENU) {}
  // A command outside the shell's range (0 when the menu was dismissed).
  virtual HRESULT OnOwnCommand(UINT) { return E_UNEXPECTED; }

 private:
  HWND owner_;
  IContextMenu3* menu_ = nullptr;
};

}  // namespace pavoke::reporter
