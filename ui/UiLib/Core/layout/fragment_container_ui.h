// A container that owns fragments and puts each fragment's root control among its children.
// A fragment added before the container is in a window is built when the container is
// initialised.
#pragma once

#include <map>
#include <vector>

#include "ui/UiLib/Core/control/container_ui.h"
#include "ui/UiLib/Core/layout/window_fragment.h"

namespace UiLib {

class CFragmentContainerUI : public CContainerUI {
 public:
  CFragmentContainerUI();
  // Roots are deleted at once, then every fragment.
  ~CFragmentContainerUI() override;

  // The pager's text: both classes answer the same.
  const char16_t* GetClass() const override { return u"FragmentPagerUI"; }
  // "FragmentContainer" gives the fragment container; other names go to the container.
  void* GetInterface(const char16_t* name) override;
  // Attaches every fragment in list order (each is built once).
  void DoInit() override;

  // The container owns the fragment from now on; null is ignored. The same fragment may be
  // added twice: it is listed twice, built and deleted once.
  virtual void AddFragment(WindowFragment* fragment);
  // As AddFragment, listed at `index` (clamped to the list) and its root inserted at that
  // child index.
  virtual void AddFragmentAt(WindowFragment* fragment, int index);
  // Detaches and deletes a listed fragment and drops every entry of it; else nothing.
  virtual void RemoveFragment(WindowFragment* fragment);
  virtual void RemoveAllFragments();
  // Builds the fragment's content once and adds its root at child `index` (-1: at the end),
  // routes the root's notifications to the fragment, and calls OnAttached. Null without a
  // fragment or a manager; an attached fragment's root as it is. A root the child list
  // refuses, or content that holds its own file again, is deleted: the root stays null.
  virtual CControlUI* AttachFragment(WindowFragment* fragment, int index);
  // Removes the root from the child list (deleting it as the container's settings say) and
  // from the notification routing; the fragment keeps no root.
  virtual void DetachFragment(WindowFragment* fragment);

  int GetFragmentCount() const { return static_cast<int>(fragments_.size()); }
  // Null outside 0..count-1.
  WindowFragment* GetFragmentAt(int index) const;

 private:
  // Takes a root out of the child list (when it is there) and deletes it.
  void DiscardRoot(CControlUI* root);

  std::vector<WindowFragment*> fragments_;
  std::map<WindowFragment*, CControlUI*> attached_;
};

}  // namespace UiLib
