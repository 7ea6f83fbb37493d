/*
 * Ties the tab list to the fragment pager, so that the index of the selected tab is also the index
 * of the page shown. InitWindow looks both controls up by name and shows the starting page, Notify
 * follows later selections, and OnFinalMessage can end the message loop. A control that is not
 * found leaves its pointer null, and page changes need the pager.
 */
#include "tools/lumo_gallery/gallery_window.h"

#include "ui/UiLib/Core/layout/fragment_pager_ui.h"
#include "ui/controls/tab_list/tab_list.h"

namespace lumo_gallery {

GalleryWindow::GalleryWindow(bool quit_on_close) : ShadowWnd(true), quit_on_close_(quit_on_close) {}

void GalleryWindow::InitWindow() {
  UiLib::CPaintManagerUI& pm = GetPaintManager();
  UiLib::CControlUI* tabs = pm.FindControl(u"gallery_tabs");
  UiLib::CControlUI* pages = pm.FindControl(u"gallery_pages");
  tabs_ =
      tabs != nullptr ? static_cast<UiLib::CTabListUI*>(tabs->GetInterface(u"TabList")) : nullptr;
  pages_ = pages != nullptr
               ? static_cast<UiLib::CFragmentPagerUI*>(pages->GetInterface(u"FragmentPager"))
               : nullptr;
  if (pages_ != nullptr) {
    // A negative selection falls back to page 0.
    pages_->SelectPage(tabs_ != nullptr && tabs_->GetCurSel() > 0 ? tabs_->GetCurSel() : 0);
  }
}

void GalleryWindow::Notify(UiLib::UiNotification& msg) {
  if (msg.sType == u"itemselect" && msg.pSender != nullptr && msg.pSender == tabs_ &&
      pages_ != nullptr) {
    pages_->SelectPage(static_cast<int>(msg.wParam));
  }
  ShadowWnd::Notify(msg);
}

void GalleryWindow::OnFinalMessage(HWND hwnd) {
  // Read before the base call, since the member is gone after it.
  const bool quit = quit_on_close_;
  // The base deletes the object.
  ShadowWnd::OnFinalMessage(hwnd);
  if (quit) PostQuitMessage(0);
}

}  // namespace lumo_gallery
