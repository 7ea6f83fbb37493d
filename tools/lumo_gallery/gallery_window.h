// The gallery's window: the engine's demonstration layout (lumo\LumoDemo.xml), a tab per
// gallery fragment down its left side and the chosen fragment's page beside them. The window
// object deletes itself once its window is gone. UI thread only.
#pragma once

#include "ui/controls/shadow/shadow_wnd.h"

namespace UiLib {
class CFragmentPagerUI;
class CTabListUI;
}  // namespace UiLib

namespace lumo_gallery {

class GalleryWindow : public UiLib::ShadowWnd {
 public:
  // `quit_on_close`: the window's end posts WM_QUIT, ending the program's message loop.
  explicit GalleryWindow(bool quit_on_close);

  const char16_t* GetWindowClassName() const override { return u"LumoGallery"; }
  UiLib::CUiString GetSkinFolder() override { return UiLib::CUiString(); }
  UiLib::CUiString GetSkinFile() override { return u"lumo\\LumoDemo.xml"; }
  // Shows the page of the tab the list starts with.
  void InitWindow() override;
  // "itemselect" of the tab list shows that tab's page.
  void Notify(UiLib::UiNotification& msg) override;
  void OnFinalMessage(HWND hwnd) override;

  UiLib::CTabListUI* GetTabs() const { return tabs_; }
  UiLib::CFragmentPagerUI* GetPages() const { return pages_; }

 private:
  bool quit_on_close_;
  UiLib::CTabListUI* tabs_ = nullptr;
  UiLib::CFragmentPagerUI* pages_ = nullptr;
};

}  // namespace lumo_gallery
