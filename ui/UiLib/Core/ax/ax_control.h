// The accessibility delegates of a control and of a window's client area.
#pragma once

#include "ui/UiLib/Core/ax/ax_node_delegate.h"

namespace UiLib {

class CControlUI;
class CPaintManagerUI;

class AxControl : public AxNodeDelegate {
 public:
  // Creates the control's accessible object.
  explicit AxControl(CControlUI* control);

  HWND GetTargetWindow() override;
  AxNode* GetParentNode() override;
  int32_t GetUniqueId() override { return id_.Get(); }
  // Refilled by the control on every call.
  const AxNodeData& GetData() override;
  // The visible children only.
  int GetChildCount() override;
  AxNode* ChildAt(int index) override;
  AxNode* GetFocusedNode() override;
  bool PerformAction(const AxActionData& action) override;
  bool GetBoundsInScreen(RECT* bounds) override;
  AxNode* GetNavigationTarget(int kind) override;
  AxNode* HitTest(int x, int y) override;
  CUiString GetName() override;
  CUiString GetValue() override;
  int32_t GetRole() override;

  CControlUI* GetControl() const { return control_; }
  void FireEvent(int32_t event);

 private:
  CControlUI* control_;
  AXUniqueId id_;
  AxNodeData data_;
};

class AxClient : public AxNodeDelegate {
 public:
  // With a manager, creates the window's root object over the manager's paint window.
  explicit AxClient(CPaintManagerUI* manager);

  HWND GetTargetWindow() override;
  AxNode* GetParentNode() override { return nullptr; }
  int32_t GetUniqueId() override { return OBJID_CLIENT; }
  const AxNodeData& GetData() override { return data_; }
  int GetChildCount() override;
  AxNode* ChildAt(int index) override;
  AxNode* GetFocusedNode() override;
  bool PerformAction(const AxActionData&) override { return false; }
  // The standard object of the window answers the location.
  bool GetBoundsInScreen(RECT*) override { return true; }
  AxNode* GetNavigationTarget(int) override { return nullptr; }
  AxNode* HitTest(int, int) override { return nullptr; }
  CUiString GetName() override { return CUiString(); }
  CUiString GetValue() override { return CUiString(); }
  int32_t GetRole() override;

 private:
  CPaintManagerUI* manager_;
  AXUniqueId id_;
  AxNodeData data_;
};

}  // namespace UiLib
