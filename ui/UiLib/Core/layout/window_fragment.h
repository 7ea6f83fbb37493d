// A reusable piece of user interface with its own code: it names a layout file, builds that
// file's control tree when its fragment container asks, and hears the notifications of the
// controls inside it (the paint manager routes them by the fragment's root).
#pragma once

#include "ui/UiLib/Core/paint/ui_notify.h"
#include "ui/UiLib/Core/base/ui_string.h"

namespace UiLib {

class CControlUI;
class CFragmentContainerUI;
class CPaintManagerUI;

class WindowFragment : public INotifyUI {
 public:
  WindowFragment() = default;
  virtual ~WindowFragment() = default;
  WindowFragment(const WindowFragment&) = delete;
  WindowFragment& operator=(const WindowFragment&) = delete;

  // Notifications from controls below the root, and every focus change.
  void Notify(UiNotification&) override {}
  // "name"; other names are ignored.
  virtual void SetAttribute(const char16_t* name, const char16_t* value);
  // The content's layout file, as the resource lookup takes it; empty for no content.
  virtual CUiString GetLayoutFile() const { return CUiString(); }
  // After the content was built and inserted (also when it came out empty).
  virtual void OnAttached() {}

  void SetName(const CUiString& name) { name_ = name; }
  const CUiString& GetName() const { return name_; }
  void SetContainer(CFragmentContainerUI* container) { container_ = container; }
  CFragmentContainerUI* GetContainer() const { return container_; }
  // Owned by the container's child list once attached; null until built.
  CControlUI* GetRoot() const { return root_; }
  // The container's manager; null without a container.
  CPaintManagerUI* GetManager() const;

  // Builds the layout file for `manager` with no callback and no parent; the result (null
  // when the file does not build) becomes the root. An empty file name builds nothing and
  // leaves the root as it was.
  CControlUI* CreateContent(CPaintManagerUI* manager);
  // The control of that name below the root; null without a manager or a root.
  CControlUI* FindControl(const char16_t* name) const;

 private:
  // The container takes the root back when it discards or deletes it.
  friend class CFragmentContainerUI;

  CFragmentContainerUI* container_ = nullptr;
  CControlUI* root_ = nullptr;
  CUiString name_;
};

}  // namespace UiLib
