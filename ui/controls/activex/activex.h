// The ActiveX host: an OLE control named by a CLSID or a ProgID, embedded in an engine window.
// The control runs in place windowless (drawing into the window's device context, its
// messages reaching it through the host's message filter) or in a child window of its own.
// "showactivex" is sent while the control is being created, before it is activated.
#pragma once

#include "ui/UiLib/Core/control/control_ui.h"
#include "ui/UiLib/Core/paint/ui_notify.h"

namespace UiLib {

namespace activex {
class CActiveXCtrl;
class CActiveXWnd;
}  // namespace activex

class CActiveXUI : public CControlUI, public IMessageFilterUI {
 public:
  CActiveXUI();
  ~CActiveXUI() override;

  const char16_t* GetClass() const override { return u"ActiveXUI"; }
  void* GetInterface(const char16_t* name) override;
  // Creates the control at the first placement, whatever delay create says.
  void SetPos(RECT rect) override;
  void SetVisible(bool visible) override;
  void SetInternVisible(bool visible) override;
  void SetAttribute(const char16_t* name, const char16_t* value) override;
  // A windowless control draws itself; nothing else is painted.
  void DoPaint(HDC dc, const RECT& paint) override;
  virtual void ReleaseControl();
  // False when the object cannot be made, initialised or activated. Runs once per CLSID:
  // a failed control is not tried again until the CLSID is set anew.
  virtual bool CreateControl();

  // The engine window's messages, for a windowless in-place active control.
  LRESULT MessageHandler(UINT msg, WPARAM wparam, LPARAM lparam, bool& handled) override;

  // Text in braces through CLSIDFromString, any other through CLSIDFromProgID; a failed
  // conversion gives the zero CLSID, which is refused.
  bool SetClsid(const char16_t* text);
  // False for the zero CLSID.
  bool SetClsid(const CLSID& clsid);
  const CLSID& GetClsid() const { return clsid_; }
  void SetModuleName(const char16_t* name) { module_name_ = name; }
  const CUiString& GetModuleName() const { return module_name_; }
  void SetDelayCreate(bool delay);
  bool IsDelayCreate() const { return delay_create_; }
  bool IsCreated() const { return created_; }
  // E_POINTER for a null out pointer, E_PENDING before the object exists.
  HRESULT GetControl(const IID& iid, void** out);
  // The window the control draws into: the engine window when windowless, its own child
  // window when windowed; null before activation.
  HWND GetHostWindow() const { return host_window_; }

 protected:
  friend class activex::CActiveXCtrl;
  friend class activex::CActiveXWnd;

  CLSID clsid_{};
  CUiString module_name_;
  bool created_ = false;
  bool delay_create_ = true;
  IOleObject* ole_object_ = nullptr;
  activex::CActiveXCtrl* site_ = nullptr;
  HWND host_window_ = nullptr;
  // The module "modulename" loaded; freed with the control, after the object.
  HMODULE module_ = nullptr;
};

}  // namespace UiLib
