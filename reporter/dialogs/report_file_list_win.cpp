// The report dialog's file list: filling it, and opening, copying, dragging and the shell menu
// of the selected report files.
#include <vector>

#include "reporter/dialogs/drop_files.h"
#include "reporter/dialogs/file_context_menu_win.h"
#include "reporter/dialogs/middle_ellipsis.h"
#include "reporter/dialogs/report_data_object_win.h"
#include "reporter/dialogs/report_dialog_win.h"
#include "reporter/logger/report_logger.h"

namespace pavoke::reporter {
namespace {

// What an icon label's text leaves of the icon spacing on its two sides.
constexpr int kLabelMargin = 20;

constexpr char16_t kModule[] = u"bugreport";
// Window property that holds the list's former procedure. ListSubclassProc is a plain function
// with no dialog object at hand, so it looks the value up by window.
constexpr char16_t kPreviousProcedure[] = u"PavokeReportListProc";

// CallWindowProcW is needed here instead of a direct call, because the value SetWindowLongPtrW
// returned may be a handle that only that function can resolve.
LRESULT CALLBACK ListSubclassProc(HWND list, UINT message, WPARAM wparam, LPARAM lparam) {
  // The list's tooltips stay unshown.
  if (message == WM_NOTIFY && reinterpret_cast<const NMHDR*>(lparam)->code == TTN_SHOW) return 0;
  auto previous = reinterpret_cast<WNDPROC>(GetPropW(list, W(kPreviousProcedure)));
  return CallWindowProcW(previous, list, message, wparam, lparam);
}

// False for a folder as well as for a path whose attributes can't be read.
bool FileExists(const std::u16string& path) {
  const DWORD attributes = GetFileAttributesW(W(path.c_str()));
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

// Gives the path FillFileList stored in the row's lParam, or null when the list has no such row,
// as for item -1. The string belongs to item_paths_, so callers must not free it.
const std::u16string* ItemPath(HWND list, int item) {
  LVITEMW row{};
  row.mask = LVIF_PARAM;
  row.iItem = item;
  if (!SendMessageW(list, LVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&row))) return nullptr;
  return reinterpret_cast<const std::u16string*>(row.lParam);
}

}  // namespace

void ReportDialog::FillFileList() {
  HWND list = GetDlgItem(window, report_id::kFileList);
  const LONG_PTR previous =
      SetWindowLongPtrW(list, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&ListSubclassProc));
  SetPropW(list, W(kPreviousProcedure), reinterpret_cast<HANDLE>(previous));

  file_images_ = ImageList_Create(32, 32, ILC_COLOR32 | ILC_MASK, 1, 1);
  // SHGFI_USEFILEATTRIBUTES makes the shell go by the extension, so these names need no file on
  // disk. Their order sets the image indexes that append is given: 0 for .txt, 1 for .dmp.
  for (const char16_t* name : {u"file.txt", u"file.dmp", u"file.tlg"}) {
    SHFILEINFOW info{};
    SHGetFileInfoW(W(name), FILE_ATTRIBUTE_NORMAL, &info, sizeof(info),
                   SHGFI_ICON | SHGFI_USEFILEATTRIBUTES);
    ImageList_ReplaceIcon(file_images_, -1, info.hIcon);
    // The image list keeps its own copy, which leaves the shell's icon for us to destroy.
    if (info.hIcon != nullptr) DestroyIcon(info.hIcon);
  }
  std::u16string column = u"name";
  LVCOLUMNW header{};
  header.mask = LVCF_TEXT;
  header.pszText = W(column.data());
  SendMessageW(list, LVM_INSERTCOLUMNW, 0, reinterpret_cast<LPARAM>(&header));
  SendMessageW(list, LVM_SETIMAGELIST, LVSIL_NORMAL, reinterpret_cast<LPARAM>(file_images_));

  // Icon labels are cut at their end, and the report files of one crash begin alike: each
  // name is cut in its middle to the label's width instead.
  const int label_width = LOWORD(SendMessageW(list, LVM_GETITEMSPACING, FALSE, 0)) - kLabelMargin;
  auto append = [&](const std::u16string& path, int image) {
    // The row keeps this pointer after the call, so each path gets a heap string of its own.
    // Growth of item_paths_ moves the pointers but not the strings.
    auto* owned = new std::u16string(path);
    item_paths_.push_back(owned);
    std::u16string text =
        MiddleEllipsis(FileListName(path), label_width,
                       [&](std::u16string_view t) { return TextWidthIn(list, t); });
    LVITEMW row{};
    row.mask = LVIF_TEXT | LVIF_IMAGE | LVIF_PARAM;
    row.iItem = static_cast<int>(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0));
    // The list copies the label during the insert, so the local text may go afterwards.
    row.pszText = W(text.data());
    row.iImage = image;
    row.lParam = reinterpret_cast<LPARAM>(owned);
    SendMessageW(list, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&row));
  };
  // The text report needs only a path to be listed; the inventory and the mid dump must also exist
  // on disk at this moment.
  if (!input_.text_report.empty()) append(input_.text_report, 0);
  if (!input_.inventory.empty() && FileExists(input_.inventory)) append(input_.inventory, 0);
  if (!input_.mid_dump.empty() && FileExists(input_.mid_dump)) append(input_.mid_dump, 1);
  // Only in internal mode, and whether or not it was written.
  if (input_.internal_mode && !input_.full_dump.empty()) append(input_.full_dump, 1);
}

std::vector<std::u16string> ReportDialog::SelectedPaths() const {
  HWND list = GetDlgItem(window, report_id::kFileList);
  std::vector<std::u16string> paths;
  int item = -1;
  // The search begins after the item given: -1 starts at the first row, and each hit fed back
  // finds the next one.
  while ((item = static_cast<int>(SendMessageW(list, LVM_GETNEXTITEM, item, LVNI_SELECTED))) !=
         -1) {
    if (const std::u16string* path = ItemPath(list, item)) paths.push_back(*path);
  }
  return paths;
}

INT_PTR ReportDialog::OnNotify(const NMHDR* header) {
  if (header == nullptr || header->idFrom != report_id::kFileList) return 0;
  switch (header->code) {
    case NM_DBLCLK: {
      const auto* activate = reinterpret_cast<const NMITEMACTIVATE*>(header);
      // A double click on empty space carries item -1, for which ItemPath gives null and nothing
      // is opened.
      if (const std::u16string* path = ItemPath(header->hwndFrom, activate->iItem)) {
        ShellExecuteW(window, W(u"open"), W(path->c_str()), nullptr, nullptr, SW_SHOWNORMAL);
      }
      return 0;
    }
    case LVN_KEYDOWN:
      // Goes by the key state and not the notification's key code, so it doesn't matter which of
      // Ctrl and C went down last.
      if ((GetKeyState('C') & 0x8000) != 0 && (GetKeyState(VK_CONTROL) & 0x8000) != 0) {
        CopyFilesToClipboard();
      }
      return 0;
    case LVN_BEGINDRAG:
      DragFiles();
      return 0;
    default:
      return 0;
  }
}

// Offers the selection as CF_HDROP together with a preferred drop effect, which tells the pasting
// program to copy and not move. With nothing selected, the clipboard keeps its content.
void ReportDialog::CopyFilesToClipboard() {
  const std::vector<std::u16string> marked = OrderedSelection(
      {input_.text_report, input_.inventory, input_.full_dump, input_.mid_dump}, SelectedPaths());
  if (marked.empty()) return;
  const UINT preferred = RegisterClipboardFormatW(W(u"Preferred DropEffect"));
  const DWORD copy_effect = DROPEFFECT_COPY;
  HGLOBAL effect = SharedBlock(&copy_effect, sizeof(copy_effect));
  if (effect == nullptr) LogWrite(kModule, u"GlobalAlloc 1 fail, err %lu", GetLastError());
  const std::vector<uint8_t> block = BuildDropFiles(marked);
  HGLOBAL files = SharedBlock(block.data(), block.size());
  if (files == nullptr) LogWrite(kModule, u"GlobalAlloc 2 fail, err %lu", GetLastError());
  bool copied = false;
  // Both blocks must exist before the clipboard is emptied, so a failed allocation leaves the
  // user's earlier content in place.
  if (effect != nullptr && files != nullptr) {
    if (OpenClipboard(window)) {
      EmptyClipboard();
      // The clipboard owns what it took; what it refused stays ours.
      if (SetClipboardData(CF_HDROP, files) != nullptr) files = nullptr;
      if (SetClipboardData(preferred, effect) != nullptr) effect = nullptr;
      CloseClipboard();
      // A block that was taken has a null handle by now. If either was refused, the log shows 0
      // and that block is freed below.
      copied = files == nullptr && effect == nullptr;
    } else {
      LogWrite(kModule, u"OpenClipboard fail, err %lu", GetLastError());
    }
  }
  LogWrite(kModule, u"On Copy %d", copied ? 1 : 0);
  if (files != nullptr) GlobalFree(files);
  if (effect != nullptr) GlobalFree(effect);
}

void ReportDialog::DragFiles() {
  auto* source = new ReportDropSource();
  auto* data = new ReportDataObject();
  for (const std::u16string& path : SelectedPaths()) data->AddPath(path);
  if (data->path_count() > 0) {
    DWORD effect = 0;
    // Returns only once the drag has ended, so both objects can be released straight after it.
    // Copy is the only effect offered to the target.
    DoDragDrop(data, source, DROPEFFECT_COPY, &effect);
  }
  data->Release();
  source->Release();
}

void ReportDialog::ShowFileMenu(HWND list, int x, int y) {
  // A context menu opened from the keyboard carries the position -1, -1; it goes to the list's top
  // left corner, in screen coordinates.
  if (x < 0 || y < 0) {
    POINT origin{0, 0};
    ClientToScreen(list, &origin);
    x = origin.x;
    y = origin.y;
  }
  const std::vector<std::u16string> selected = SelectedPaths();
  if (selected.empty()) return;
  std::vector<std::u16string> others;
  // The first file is passed with its full path, the others as bare names: C:\r\b.dmp becomes
  // b.dmp.
  for (size_t i = 1; i < selected.size(); ++i) {
    const size_t slash = selected[i].rfind(u'\\');
    others.push_back(slash == std::u16string::npos ? selected[i] : selected[i].substr(slash + 1));
  }
  FileContextMenu menu(window, selected[0], others);
  menu.Show(x, y, window);
}

}  // namespace pavoke::reporter
