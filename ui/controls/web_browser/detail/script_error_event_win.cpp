// The HTML document's header in its C layout: its C++ declarations carry wide-literal default
// arguments that do not compile with a 16-bit WCHAR. So this file reads the Windows headers on
// its own, with the C interfaces, rather than through platform/win32.h, and includes none of
// the project's COM classes: not even its own header, which reads platform/win32.h.
#define CINTERFACE
#define COBJMACROS
#define WIN32
#define _WIN32
#define _WIN64
#define WIN64
#define NOMINMAX
#define WINE_NO_UNICODE_MACROS
#include <windows.h>
#include <ole2.h>
#include <mshtml.h>
#undef WIN32
#undef _WIN32
#undef _WIN64
#undef WIN64
#undef interface
#undef small

namespace UiLib::web_browser {

namespace {

// One property read by name; the value is let go.
HRESULT ReadProperty(IHTMLEventObj* event, const char16_t* name) {
  LPOLESTR names[] = {const_cast<LPOLESTR>(name)};
  DISPID id = DISPID_UNKNOWN;
  HRESULT hr = IHTMLEventObj_GetIDsOfNames(event, IID_NULL, names, 1, LOCALE_SYSTEM_DEFAULT, &id);
  if (FAILED(hr)) return hr;
  DISPPARAMS none{};
  VARIANT value;
  VariantInit(&value);
  hr = IHTMLEventObj_Invoke(event, id, IID_NULL, LOCALE_SYSTEM_DEFAULT, DISPATCH_PROPERTYGET, &none,
                            &value, nullptr, nullptr);
  VariantClear(&value);
  return hr;
}

IHTMLEventObj* CurrentEvent(const VARIANT* in) {
  if (in == nullptr || (V_VT(in) != VT_UNKNOWN && V_VT(in) != VT_DISPATCH) ||
      V_UNKNOWN(in) == nullptr) {
    return nullptr;
  }
  IHTMLDocument2* document = nullptr;
  if (FAILED(IUnknown_QueryInterface(V_UNKNOWN(in), IID_IHTMLDocument2,
                                     reinterpret_cast<void**>(&document))) ||
      document == nullptr) {
    return nullptr;
  }
  IHTMLWindow2* window = nullptr;
  IHTMLDocument2_get_parentWindow(document, &window);
  IHTMLDocument2_Release(document);
  if (window == nullptr) return nullptr;
  IHTMLEventObj* event = nullptr;
  IHTMLWindow2_get_event(window, &event);
  IHTMLWindow2_Release(window);
  return event;
}

}  // namespace

HRESULT ReadScriptErrorEvent(const VARIANT* in) {
  IHTMLEventObj* event = CurrentEvent(in);
  if (event == nullptr) return S_OK;
  HRESULT hr = S_OK;
  static const char16_t* const kNames[] = {u"errorLine", u"errorCharacter", u"errorCode",
                                           u"errorMessage", u"errorUrl"};
  for (const char16_t* name : kNames) {
    hr = ReadProperty(event, name);
  }
  IHTMLEventObj_Release(event);
  return hr;
}

}  // namespace UiLib::web_browser
