// What an accessible object asks of the thing it describes. A delegate owns its object; when
// the delegate goes, the object is disconnected (clients still holding it are answered
// RPC_E_DISCONNECTED) and the delegate's reference released.
#pragma once

#include <cstdint>

#include "platform/win32.h"
#include "ui/UiLib/Core/ax/ax_node_data.h"
#include "ui/UiLib/Core/base/ui_string.h"

namespace UiLib {

class AxNode;

class AxNodeDelegate {
 public:
  AxNodeDelegate() = default;
  virtual ~AxNodeDelegate();
  AxNodeDelegate(const AxNodeDelegate&) = delete;
  AxNodeDelegate& operator=(const AxNodeDelegate&) = delete;

  virtual HWND GetTargetWindow() = 0;
  virtual AxNode* GetParentNode() = 0;
  virtual int32_t GetUniqueId() = 0;
  virtual const AxNodeData& GetData() = 0;
  virtual int GetChildCount() = 0;
  virtual AxNode* ChildAt(int index) = 0;
  virtual AxNode* GetFocusedNode() = 0;
  virtual bool PerformAction(const AxActionData& action) = 0;
  // Screen coordinates.
  virtual bool GetBoundsInScreen(RECT* bounds) = 0;
  // Kinds 1 up, 2 down, 3 right, 4 left, 5 next, 6 previous.
  virtual AxNode* GetNavigationTarget(int kind) = 0;
  // Client coordinates.
  virtual AxNode* HitTest(int x, int y) = 0;
  virtual CUiString GetName() = 0;
  virtual CUiString GetValue() = 0;
  // An engine role; 65 leaves the decision to the node data's role.
  virtual int32_t GetRole() = 0;

  // The delegate's own object (no reference added).
  AxNode* GetNode() const { return node_; }

 protected:
  AxNode* node_ = nullptr;
};

}  // namespace UiLib
