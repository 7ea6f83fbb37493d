// A fragment container that shows one fragment at a time and builds a fragment's content
// only when its page is first selected.
#pragma once

#include "ui/UiLib/Core/layout/fragment_container_ui.h"

namespace UiLib {

class ITabPager {
 public:
  virtual bool SelectPage(int index) = 0;

 protected:
  ~ITabPager() = default;
};

class CFragmentPagerUI : public CFragmentContainerUI, public ITabPager {
 public:
  // "FragmentPager" gives the pager; other names go to the fragment container.
  void* GetInterface(const char16_t* name) override;
  // Pages are built by SelectPage alone.
  void DoInit() override {}
  CControlUI* AttachFragment(WindowFragment*, int) override { return nullptr; }
  // "selectedid" selects that page; the pair then goes to the container as well.
  void SetAttribute(const char16_t* name, const char16_t* value) override;

  // False for an index outside the fragments. Builds the page on its first selection, then
  // shows its root and hides every other child; false when the root is not among them.
  bool SelectPage(int index) override;
};

}  // namespace UiLib
