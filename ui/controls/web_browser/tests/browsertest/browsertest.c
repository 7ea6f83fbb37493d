/* A web browser object of the tests' own, built as a PE DLL and registered under the system
 * browser's class id: a windowed OLE control with the browser interface, whose navigation
 * runs from its own message queue: the events go to the advised sink, and each new document
 * takes the host's UI handler, asks it for its download service and, for an address with
 * "scripterror" in it, sends the document host's script-error command with an event object
 * that answers the error properties. Every call is recorded, read back through
 * BrowserTestCalls. Written in C over the interfaces' C layouts: of the very large browser,
 * document and window interfaces only the methods below are implemented, every other slot
 * answers E_NOTIMPL. */
#define COBJMACROS
#include <initguid.h>
#include <windows.h>
#include <ole2.h>
#include <olectl.h>
#include <ocidl.h>
#include <exdisp.h>
#include <exdispid.h>
#include <mshtml.h>
#include <mshtmhst.h>
#include <servprov.h>
#include <downloadmgr.h>

#include <stdarg.h>
#include <stddef.h>
#include <stdio.h>
#include <string.h>

/* Steps back from an interface pointer to the object that embeds it. In a 64-bit build the custom
   member of Document lies 8 bytes in, after the one table pointer of face, so an ICustomDoc at
   0x1008 belongs to the Document at 0x1000. The member named must be the one the pointer really
   points to. */
#define FROM(type, member, ptr) ((type*)((char*)(ptr) - offsetof(type, member)))

/* One zero-terminated string of entries, each closed by a semicolon, in the order the calls
   happened. It grows until BrowserTestReset empties it. */
static char g_calls[32768];
static LONG g_objects = 0;
static HMODULE g_module = NULL;
static const WCHAR kViewClass[] = L"BrowserTestView";
static const WCHAR kQueueClass[] = L"BrowserTestQueue";
/* Posted by Web_Navigate2 to the queue window and turned into NavigateStep by QueueProc. */
#define WM_NAVIGATE_STEP (WM_APP + 1)
/* Passed as the reserved interface id argument of IDispatch's Invoke when an event is fired. */
static const IID kNoIid = {0};

/* Appends one entry. An entry is dropped whole once 32468 characters are in use, so at least 300
   bytes are left for each one written. The size given to vsnprintf is one less than the space
   left, which keeps room for the semicolon even when the text is cut short. */
static void Record(const char* format, ...) {
  const size_t used = strlen(g_calls);
  if (used + 300 >= sizeof g_calls) return;
  va_list args;
  va_start(args, format);
  vsnprintf(g_calls + used, sizeof g_calls - used - 1, format, args);
  va_end(args);
  strcat(g_calls, ";");
}

/* Converts to UTF-8 for the log. The output is made empty first, so a null text yields an empty
   string. */
static void Narrow(const WCHAR* text, char* out, int size) {
  out[0] = 0;
  if (text != NULL) WideCharToMultiByte(CP_UTF8, 0, text, -1, out, size - 1, NULL, NULL);
}

/* Stands in slots whose real methods take more arguments. That works where the caller clears the
   stack, as in the 64-bit Windows calling convention. Output arguments are left untouched. */
static HRESULT STDMETHODCALLTYPE NotImplemented(void* self) { return E_NOTIMPL; }

/* Every slot of a method table set to NotImplemented, before the methods named are set. */
static void FillNotImplemented(void* table, size_t bytes) {
  /* A method table is treated as a plain array of pointers. QueryInterface, AddRef and Release are
     overwritten as well, so SetUpTables must assign them after this call. */
  void** slots = (void**)table;
  for (size_t i = 0; i < bytes / sizeof(void*); ++i) slots[i] = (void*)NotImplemented;
}

/* ---- The event object of a script error. */

typedef struct Event {
  IHTMLEventObj face;
  LONG refs;
} Event;

/* The position in this list fixes the dispatch id: Event_GetIDsOfNames answers the index plus one,
   and Event_Invoke subtracts one to find the name again. */
static const char* const kErrorNames[] = {"errorLine", "errorCharacter", "errorCode",
                                          "errorMessage", "errorUrl"};

static HRESULT STDMETHODCALLTYPE Event_QueryInterface(IHTMLEventObj* self, REFIID iid,
                                                      void** out) {
  *out = NULL;
  if (!IsEqualIID(iid, &IID_IUnknown) && !IsEqualIID(iid, &IID_IDispatch) &&
      !IsEqualIID(iid, &IID_IHTMLEventObj)) {
    return E_NOINTERFACE;
  }
  *out = self;
  IHTMLEventObj_AddRef(self);
  return S_OK;
}
static ULONG STDMETHODCALLTYPE Event_AddRef(IHTMLEventObj* self) {
  return InterlockedIncrement(&FROM(Event, face, self)->refs);
}
static ULONG STDMETHODCALLTYPE Event_Release(IHTMLEventObj* self) {
  Event* event = FROM(Event, face, self);
  const LONG left = InterlockedDecrement(&event->refs);
  if (left == 0) HeapFree(GetProcessHeap(), 0, event);
  return left;
}
/* Looks at the first name only, whatever the count. "errorMessage" stands at index 3 and so gets
   id 4. Successful lookups alone are recorded; an unknown name leaves no entry. */
static HRESULT STDMETHODCALLTYPE Event_GetIDsOfNames(IHTMLEventObj* self, REFIID iid,
                                                     LPOLESTR* names, UINT count, LCID lcid,
                                                     DISPID* ids) {
  char name[64];
  Narrow(names[0], name, sizeof name);
  for (int i = 0; i < 5; ++i) {
    if (strcmp(name, kErrorNames[i]) == 0) {
      ids[0] = i + 1;
      Record("event:GetIDsOfNames(%s,%u,%lx)", name, count, (unsigned long)lcid);
      return S_OK;
    }
  }
  ids[0] = DISPID_UNKNOWN;
  return DISP_E_UNKNOWNNAME;
}
static HRESULT STDMETHODCALLTYPE Event_Invoke(IHTMLEventObj* self, DISPID id, REFIID iid,
                                              LCID lcid, WORD flags, DISPPARAMS* params,
                                              VARIANT* result, EXCEPINFO* error, UINT* arg) {
  /* Ids outside 1 to 5 are refused before the name table is indexed with id - 1. */
  if (id < 1 || id > 5) return DISP_E_MEMBERNOTFOUND;
  /* A null parameter block is logged as 99 arguments, which tells it apart from an empty block,
     logged as 0. */
  Record("event:Invoke(%s,%s,%u)", kErrorNames[id - 1],
         flags == DISPATCH_PROPERTYGET ? "get" : "other", params != NULL ? params->cArgs : 99);
  if (result == NULL) return S_OK;
  if (id <= 3) {
    V_VT(result) = VT_I4;
    V_I4(result) = id == 1 ? 12 : id == 2 ? 5 : 0;
  } else {
    V_VT(result) = VT_BSTR;
    V_BSTR(result) = SysAllocString(id == 4 ? L"'undefinedThing' is undefined"
                                            : L"http://pages.test/scripterror.html");
  }
  return S_OK;
}

/* Shared by every event object and empty until SetUpTables fills it, which happens when the DLL is
   attached, before an object can be made. */
static IHTMLEventObjVtbl g_event_table;

/* The one reference it starts with belongs to the caller; Event_Release frees the memory when the
   count reaches zero. */
static IHTMLEventObj* NewEvent(void) {
  Event* event = HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, sizeof *event);
  event->face.lpVtbl = &g_event_table;
  event->refs = 1;
  return &event->face;
}

/* ---- The document's window: it answers the event in hand. */

typedef struct Window {
  IHTMLWindow2 face;
  LONG refs;
} Window;

static HRESULT STDMETHODCALLTYPE Window_QueryInterface(IHTMLWindow2* self, REFIID iid,
                                                       void** out) {
  *out = NULL;
  if (!IsEqualIID(iid, &IID_IUnknown) && !IsEqualIID(iid, &IID_IDispatch) &&
      !IsEqualIID(iid, &IID_IHTMLFramesCollection2) && !IsEqualIID(iid, &IID_IHTMLWindow2)) {
    return E_NOINTERFACE;
  }
  *out = self;
  IHTMLWindow2_AddRef(self);
  return S_OK;
}
static ULONG STDMETHODCALLTYPE Window_AddRef(IHTMLWindow2* self) {
  return InterlockedIncrement(&FROM(Window, face, self)->refs);
}
static ULONG STDMETHODCALLTYPE Window_Release(IHTMLWindow2* self) {
  Window* window = FROM(Window, face, self);
  const LONG left = InterlockedDecrement(&window->refs);
  if (left == 0) HeapFree(GetProcessHeap(), 0, window);
  return left;
}
/* Makes a new event object for each call and hands its only reference to the caller, so nothing is
   shared between two reads. */
static HRESULT STDMETHODCALLTYPE Window_get_event(IHTMLWindow2* self, IHTMLEventObj** out) {
  Record("window:get_event");
  *out = NewEvent();
  return S_OK;
}

static IHTMLWindow2Vtbl g_window_table;

/* ---- The document: the host's UI handler is set on it. */

typedef struct Document {
  IHTMLDocument2 face;
  ICustomDoc custom;
  LONG refs;
  IDocHostUIHandler* handler;
  /* Taken from the handler when it is set, as the browser's document keeps it. */
  IOleCommandTarget* commands;
} Document;

/* Each interface is answered with the address of its own member, since the caller will read the
   method table from there. IUnknown always yields face, also when asked through ICustomDoc, as
   COM's identity rule requires. */
static HRESULT STDMETHODCALLTYPE Document_QueryInterface(IHTMLDocument2* self, REFIID iid,
                                                         void** out) {
  Document* document = FROM(Document, face, self);
  *out = NULL;
  if (IsEqualIID(iid, &IID_IUnknown) || IsEqualIID(iid, &IID_IDispatch) ||
      IsEqualIID(iid, &IID_IHTMLDocument) || IsEqualIID(iid, &IID_IHTMLDocument2)) {
    *out = &document->face;
  } else if (IsEqualIID(iid, &IID_ICustomDoc)) {
    *out = &document->custom;
  } else {
    return E_NOINTERFACE;
  }
  InterlockedIncrement(&document->refs);
  return S_OK;
}
static ULONG STDMETHODCALLTYPE Document_AddRef(IHTMLDocument2* self) {
  return InterlockedIncrement(&FROM(Document, face, self)->refs);
}
static ULONG STDMETHODCALLTYPE Document_Release(IHTMLDocument2* self) {
  Document* document = FROM(Document, face, self);
  const LONG left = InterlockedDecrement(&document->refs);
  if (left == 0) {
    if (document->commands != NULL) IOleCommandTarget_Release(document->commands);
    if (document->handler != NULL) IDocHostUIHandler_Release(document->handler);
    HeapFree(GetProcessHeap(), 0, document);
  }
  return left;
}
/* A fresh window object is made on each request. It keeps no link to the document, so either may
   be released first. */
static HRESULT STDMETHODCALLTYPE Document_get_parentWindow(IHTMLDocument2* self,
                                                           IHTMLWindow2** out) {
  Record("document:get_parentWindow");
  Window* window = HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, sizeof *window);
  window->face.lpVtbl = &g_window_table;
  window->refs = 1;
  *out = &window->face;
  return S_OK;
}

static HRESULT STDMETHODCALLTYPE Custom_QueryInterface(ICustomDoc* self, REFIID iid, void** out) {
  return Document_QueryInterface(&FROM(Document, custom, self)->face, iid, out);
}
static ULONG STDMETHODCALLTYPE Custom_AddRef(ICustomDoc* self) {
  return Document_AddRef(&FROM(Document, custom, self)->face);
}
static ULONG STDMETHODCALLTYPE Custom_Release(ICustomDoc* self) {
  return Document_Release(&FROM(Document, custom, self)->face);
}
static HRESULT STDMETHODCALLTYPE Custom_SetUIHandler(ICustomDoc* self,
                                                     IDocHostUIHandler* handler) {
  Document* document = FROM(Document, custom, self);
  /* The new handler is referenced before the old one is released, so setting the same handler
     again cannot destroy it in between. */
  if (handler != NULL) IDocHostUIHandler_AddRef(handler);
  if (document->handler != NULL) IDocHostUIHandler_Release(document->handler);
  document->handler = handler;
  if (document->commands != NULL) IOleCommandTarget_Release(document->commands);
  /* Cleared before the query, so that a null handler leaves the document without a command target.
     LoadPage then logs that there are no commands instead of calling through a released pointer. */
  document->commands = NULL;
  /* Stays E_FAIL for a null handler, so the log then shows commands=80004005; otherwise it shows
     the answer of the handler's own query. */
  HRESULT hr = E_FAIL;
  if (handler != NULL) {
    hr = IDocHostUIHandler_QueryInterface(handler, &IID_IOleCommandTarget,
                                          (void**)&document->commands);
  }
  Record("document:SetUIHandler(%s),commands=%lx", handler != NULL ? "handler" : "null",
         (unsigned long)hr);
  return S_OK;
}

static IHTMLDocument2Vtbl g_document_table;
static ICustomDocVtbl g_custom_table = {Custom_QueryInterface, Custom_AddRef, Custom_Release,
                                        Custom_SetUIHandler};

/* The page's last document, kept as a page's own script may keep it: the host's delegate then
 * outlives the host. Let go of by BrowserTestLateCalls or BrowserTestDropPage. */
static Document* g_last_document = NULL;

static Document* NewDocument(void) {
  Document* document = HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, sizeof *document);
  document->face.lpVtbl = &g_document_table;
  document->custom.lpVtbl = &g_custom_table;
  /* This first reference is the caller's; the AddRef below takes a second for g_last_document. The
     new document therefore starts at 2, and survives the browser's release of it until the kept
     reference is dropped or replaced. */
  document->refs = 1;
  if (g_last_document != NULL) Document_Release(&g_last_document->face);
  g_last_document = document;
  Document_AddRef(&document->face);
  return document;
}

/* What the loaded page asks of its host: its UI, the download service, and its script error. */
static void LoadPage(Document* document, BOOL script_error) {
  /* Borrowed from the document without a reference of its own. The handler must have been set by
     now, which a host can do while NavigateComplete2 is being fired. */
  IDocHostUIHandler* handler = document->handler;
  if (handler == NULL) {
    Record("page:no-handler");
    return;
  }
  Record("page:ShowUI=%lx",
         (unsigned long)IDocHostUIHandler_ShowUI(handler, 0, NULL, NULL, NULL, NULL));
  DOCHOSTUIINFO info = {0};
  info.cbSize = sizeof info;
  Record("page:GetHostInfo=%lx", (unsigned long)IDocHostUIHandler_GetHostInfo(handler, &info));
  POINT at = {0, 0};
  Record("page:ShowContextMenu=%lx",
         (unsigned long)IDocHostUIHandler_ShowContextMenu(handler, 0, &at, NULL, NULL));
  /* Starts as null so that the log tells whether the host really delivered an object, apart from
     the status it returned. */
  IUnknown* unknown = NULL;
  HRESULT asked = IDocHostUIHandler_QueryInterface(handler, &IID_IUnknown, (void**)&unknown);
  Record("page:QueryInterface(IUnknown)=%lx,%s", (unsigned long)asked,
         unknown != NULL ? "object" : "null");
  if (unknown != NULL) IUnknown_Release(unknown);

  /* The services are asked of the UI handler itself, not of the client site: the handler's object
     must answer IServiceProvider for the download check to run. If it does not, both service
     entries are missing from the log. */
  IServiceProvider* services = NULL;
  if (SUCCEEDED(IDocHostUIHandler_QueryInterface(handler, &IID_IServiceProvider,
                                                 (void**)&services))) {
    IDownloadManager* downloads = NULL;
    HRESULT hr = IServiceProvider_QueryService(services, &IID_IDownloadManager,
                                               &IID_IDownloadManager, (void**)&downloads);
    Record("page:QueryService(download)=%lx", (unsigned long)hr);
    if (downloads != NULL) {
      Record("page:Download=%lx", (unsigned long)IDownloadManager_Download(
                                      downloads, NULL, NULL, 0, 0, NULL, NULL, NULL, 0));
      IDownloadManager_Release(downloads);
    }
    /* A non-null marker: a host that refuses the service and clears the output is logged as
       "null", while one that leaves the output untouched is logged as "object". The marker is
       never used as a pointer. */
    void* other = (void*)1;
    hr = IServiceProvider_QueryService(services, &IID_IDispatch, &IID_IDispatch, &other);
    Record("page:QueryService(other)=%lx,%s", (unsigned long)hr,
           other != NULL ? "object" : "null");
    IServiceProvider_Release(services);
  }
  if (!script_error) return;
  /* The command target was queried in Custom_SetUIHandler, not here, so a handler that did not
     offer one then ends the script-error part at this point. */
  if (document->commands == NULL) {
    Record("page:no-commands");
    return;
  }
  /* The document host's script-error command: the answer VARIANT_TRUE lets the scripts run
   * on without the error dialog. */
  VARIANT in, out;
  VariantInit(&in);
  VariantInit(&out);
  /* The document is lent to the variant without an added reference. For that reason only the
     output variant is cleared later; clearing this one would release a reference that was never
     taken. */
  V_VT(&in) = VT_UNKNOWN;
  V_UNKNOWN(&in) = (IUnknown*)&document->face;
  HRESULT hr = IOleCommandTarget_Exec(document->commands, &CGID_DocHostCommandHandler,
                                      OLECMDID_SHOWSCRIPTERROR, 0, &in, &out);
  /* Both the type and the value must match: a result left empty, or a number in place of a
     boolean, counts as the dialog being shown. */
  const BOOL keep_running = V_VT(&out) == VT_BOOL && V_BOOL(&out) == VARIANT_TRUE;
  Record("page:Exec(script-error)=%lx,out=%u:%d,%s", (unsigned long)hr, V_VT(&out),
         V_VT(&out) == VT_BOOL ? V_BOOL(&out) : 0, keep_running ? "scripts-run-on" : "dialog");
  VariantClear(&out);
  /* Other commands and groups are not the host's. */
  Record("page:Exec(other-command)=%lx",
         (unsigned long)IOleCommandTarget_Exec(document->commands, &CGID_DocHostCommandHandler,
                                               OLECMDID_PRINT, 0, NULL, NULL));
  /* Repeats the script-error command number with a null group, which by itself stands for the
     standard OLE commands. The host has to look at the group as well as the number. */
  Record("page:Exec(no-group)=%lx", (unsigned long)IOleCommandTarget_Exec(
                                         document->commands, NULL, OLECMDID_SHOWSCRIPTERROR, 0,
                                         &in, NULL));
  Record("page:QueryStatus=%lx", (unsigned long)IOleCommandTarget_QueryStatus(
                                      document->commands, NULL, 0, NULL, NULL));
}

/* ---- The browser. */

typedef struct Browser {
  IOleObject ole;
  IOleControl control;
  IOleInPlaceObject in_place;
  IOleInPlaceActiveObject active;
  IWebBrowser2 web;
  IConnectionPointContainer points;
  IConnectionPoint point;
  LONG refs;
  IOleClientSite* client;
  IOleInPlaceSite* site;
  HWND view;
  HWND queue;
  RECT bounds;
  SIZEL extent;
  IDispatch* sink;
  DWORD cookie;
  Document* document;
  WCHAR url[512];
  BOOL script_error_answered;
} Browser;

/* IUnknown and IOleObject share one address, so every face gives the same identity. IDispatch
   leads to the browser interface and IOleWindow to the in-place object. IConnectionPoint is not
   answered here: it is reached through FindConnectionPoint alone. */
static HRESULT BrowserQuery(Browser* browser, REFIID iid, void** out) {
  *out = NULL;
  if (IsEqualIID(iid, &IID_IUnknown) || IsEqualIID(iid, &IID_IOleObject)) {
    *out = &browser->ole;
  } else if (IsEqualIID(iid, &IID_IOleControl)) {
    *out = &browser->control;
  } else if (IsEqualIID(iid, &IID_IOleWindow) || IsEqualIID(iid, &IID_IOleInPlaceObject)) {
    *out = &browser->in_place;
  } else if (IsEqualIID(iid, &IID_IOleInPlaceActiveObject)) {
    *out = &browser->active;
  } else if (IsEqualIID(iid, &IID_IDispatch) || IsEqualIID(iid, &IID_IWebBrowser) ||
             IsEqualIID(iid, &IID_IWebBrowserApp) || IsEqualIID(iid, &IID_IWebBrowser2)) {
    *out = &browser->web;
  } else if (IsEqualIID(iid, &IID_IConnectionPointContainer)) {
    *out = &browser->points;
  } else {
    return E_NOINTERFACE;
  }
  InterlockedIncrement(&browser->refs);
  return S_OK;
}

/* Ends in-place activation from any state, doing nothing for the parts already gone. It serves
   Close, InPlaceDeactivate, a failed activation and the last release. */
static void Deactivate(Browser* browser) {
  if (browser->view != NULL) {
    DestroyWindow(browser->view);
    browser->view = NULL;
  }
  if (browser->site != NULL) {
    IOleInPlaceSite* site = browser->site;
    /* The field is cleared before the host is called, so a call back into the browser during the
       notification finds it inactive and does not notify or release a second time. */
    browser->site = NULL;
    IOleInPlaceSite_OnInPlaceDeactivate(site);
    IOleInPlaceSite_Release(site);
  }
}

static ULONG BrowserRelease(Browser* browser) {
  const LONG left = InterlockedDecrement(&browser->refs);
  /* Below this point the object is being taken apart. The view goes first, while the site can
     still be told; the queue window goes before the memory, since its procedure holds a pointer to
     the browser and a navigation step still waiting must not run. */
  if (left != 0) return left;
  Deactivate(browser);
  if (browser->queue != NULL) DestroyWindow(browser->queue);
  if (browser->sink != NULL) IDispatch_Release(browser->sink);
  if (browser->document != NULL) Document_Release(&browser->document->face);
  if (browser->client != NULL) IOleClientSite_Release(browser->client);
  HeapFree(GetProcessHeap(), 0, browser);
  /* The count drops only after the memory is freed, and the log entry lets a test see that the
     host let go of every reference. */
  InterlockedDecrement(&g_objects);
  Record("browser:deleted");
  return 0;
}

/* Writes the three IUnknown methods for one face, named after the prefix, such as Ole_AddRef,
   which SetUpTables then assigns. All faces forward to the same query and the same count, so a
   reference taken through one may be released through another. */
#define FACE_UNKNOWN(prefix, type, member)                                                   \
  static HRESULT STDMETHODCALLTYPE prefix##_QueryInterface(type* self, REFIID iid,           \
                                                           void** out) {                    \
    return BrowserQuery(FROM(Browser, member, self), iid, out);                             \
  }                                                                                          \
  static ULONG STDMETHODCALLTYPE prefix##_AddRef(type* self) {                               \
    return InterlockedIncrement(&FROM(Browser, member, self)->refs);                        \
  }                                                                                          \
  static ULONG STDMETHODCALLTYPE prefix##_Release(type* self) {                              \
    return BrowserRelease(FROM(Browser, member, self));                                     \
  }

FACE_UNKNOWN(Ole, IOleObject, ole)
FACE_UNKNOWN(Control, IOleControl, control)
FACE_UNKNOWN(InPlace, IOleInPlaceObject, in_place)
FACE_UNKNOWN(Active, IOleInPlaceActiveObject, active)
FACE_UNKNOWN(Web, IWebBrowser2, web)
FACE_UNKNOWN(Points, IConnectionPointContainer, points)
FACE_UNKNOWN(Point, IConnectionPoint, point)

/* An event to the advised sink, recorded with the sink's answer. */
static void Fire(Browser* browser, DISPID id, const char* name) {
  /* A missing sink still leaves an entry, so a test can tell an event that nobody heard from one
     that was never fired. */
  if (browser->sink == NULL) {
    Record("event:%s(no-sink)", name);
    return;
  }
  /* Events carry no arguments, BeforeNavigate2 included. A sink sees an argument count of 0 and
     has to check it before it reads any. */
  DISPPARAMS none = {NULL, NULL, 0, 0};
  const HRESULT hr = IDispatch_Invoke(browser->sink, id, &kNoIid, LOCALE_USER_DEFAULT,
                                      DISPATCH_METHOD, &none, NULL, NULL, NULL);
  Record("event:%s=%lx", name, (unsigned long)hr);
}

/* Runs one whole navigation in a fixed order: the announcement, the new document,
   NavigateComplete2, the page's own calls to the host, then the closing events. The sink runs
   synchronously inside each Fire. */
static void NavigateStep(Browser* browser) {
  char url[512];
  Narrow(browser->url, url, sizeof url);
  Record("navigating(%s)", url);
  Fire(browser, DISPID_BEFORENAVIGATE2, "BeforeNavigate2");
  if (browser->document != NULL) Document_Release(&browser->document->face);
  /* The new document must be in place before NavigateComplete2, as that event gives the host its
     chance to fetch it with get_Document and set a UI handler before LoadPage looks for one. */
  browser->document = NewDocument();
  Fire(browser, DISPID_NAVIGATECOMPLETE2, "NavigateComplete2");
  LoadPage(browser->document, wcsstr(browser->url, L"scripterror") != NULL);
  /* The outcome is taken from the log text, so the word here must stay the same as the one
     LoadPage records. */
  browser->script_error_answered = strstr(g_calls, "scripts-run-on") != NULL;
  Fire(browser, DISPID_STATUSTEXTCHANGE, "StatusTextChange");
  Fire(browser, DISPID_COMMANDSTATECHANGE, "CommandStateChange");
  Fire(browser, DISPID_DOCUMENTCOMPLETE, "DocumentComplete");
  if (browser->view != NULL) InvalidateRect(browser->view, NULL, TRUE);
}

/* IOleObject */
static HRESULT STDMETHODCALLTYPE Ole_SetClientSite(IOleObject* self, IOleClientSite* site) {
  Browser* browser = FROM(Browser, ole, self);
  Record("SetClientSite(%s)", site != NULL ? "site" : "null");
  /* Referencing the new site before releasing the old one keeps the object alive when the same
     site is set again. */
  if (site != NULL) IOleClientSite_AddRef(site);
  if (browser->client != NULL) IOleClientSite_Release(browser->client);
  browser->client = site;
  return S_OK;
}
static HRESULT STDMETHODCALLTYPE Ole_GetClientSite(IOleObject* self, IOleClientSite** out) {
  Browser* browser = FROM(Browser, ole, self);
  *out = browser->client;
  if (*out != NULL) IOleClientSite_AddRef(*out);
  return S_OK;
}
static HRESULT STDMETHODCALLTYPE Ole_SetHostNames(IOleObject* self, LPCOLESTR app, LPCOLESTR doc) {
  char name[64];
  Narrow(app, name, sizeof name);
  Record("SetHostNames(%s)", name);
  return S_OK;
}
/* The save option is ignored and only the in-place state ends. The client site stays referenced
   until SetClientSite replaces it or the browser is deleted. */
static HRESULT STDMETHODCALLTYPE Ole_Close(IOleObject* self, DWORD option) {
  Record("Close");
  Deactivate(FROM(Browser, ole, self));
  return S_OK;
}
/* Activation goes in steps: the site is asked for its window, then for the position, and the view
   is created as a child of that window. A failure after the site was told of the activation is
   undone through Deactivate. */
static HRESULT STDMETHODCALLTYPE Ole_DoVerb(IOleObject* self, LONG verb, LPMSG msg,
                                            IOleClientSite* client, LONG index, HWND parent,
                                            LPCRECT rect) {
  Browser* browser = FROM(Browser, ole, self);
  Record("DoVerb(%ld)", verb);
  /* Other verbs, a missing client and a browser that is already active all answer S_OK without
     doing anything, so activating twice neither creates a second view nor notifies the site again. */
  if ((verb != OLEIVERB_INPLACEACTIVATE && verb != OLEIVERB_UIACTIVATE) ||
      browser->site != NULL || client == NULL) {
    return S_OK;
  }
  IOleInPlaceSite* site = NULL;
  if (FAILED(IOleClientSite_QueryInterface(client, &IID_IOleInPlaceSite, (void**)&site))) {
    return E_FAIL;
  }
  IOleInPlaceSite_CanInPlaceActivate(site);
  IOleInPlaceSite_OnInPlaceActivate(site);
  /* The reference from the query passes to the browser here, before the first step that can fail,
     so that Deactivate can both notify and release the site. */
  browser->site = site;
  HWND host = NULL;
  HRESULT hr = IOleInPlaceSite_GetWindow(site, &host);
  Record("GetWindow=%lx", (unsigned long)hr);
  if (FAILED(hr) || host == NULL) {
    Deactivate(browser);
    return E_FAIL;
  }
  IOleInPlaceFrame* frame = NULL;
  IOleInPlaceUIWindow* doc = NULL;
  RECT pos = {0}, clip = {0};
  OLEINPLACEFRAMEINFO info = {0};
  info.cb = sizeof info;
  /* The frame and document windows are not used, so the references handed out are released at
     once; only the position is kept. If the call fails, the view takes the bounds from an earlier
     SetObjectRects, or an empty rectangle without one. */
  if (SUCCEEDED(IOleInPlaceSite_GetWindowContext(site, &frame, &doc, &pos, &clip, &info))) {
    if (frame != NULL) IOleInPlaceFrame_Release(frame);
    if (doc != NULL) IOleInPlaceUIWindow_Release(doc);
    if (info.haccel != NULL) DestroyAcceleratorTable(info.haccel);
    browser->bounds = pos;
  }
  browser->view = CreateWindowExW(0, kViewClass, L"", WS_CHILD | WS_VISIBLE | WS_TABSTOP,
                                  browser->bounds.left, browser->bounds.top,
                                  browser->bounds.right - browser->bounds.left,
                                  browser->bounds.bottom - browser->bounds.top, host, NULL,
                                  g_module, NULL);
  if (browser->view == NULL) {
    Deactivate(browser);
    return E_FAIL;
  }
  /* Stored after creation, so messages sent while the window is being created find no browser;
     ViewProc checks for that. */
  SetWindowLongPtrW(browser->view, GWLP_USERDATA, (LONG_PTR)browser);
  return S_OK;
}
static HRESULT STDMETHODCALLTYPE Ole_Update(IOleObject* self) { return S_OK; }
static HRESULT STDMETHODCALLTYPE Ole_IsUpToDate(IOleObject* self) { return S_OK; }
static HRESULT STDMETHODCALLTYPE Ole_GetUserClassID(IOleObject* self, CLSID* out) {
  *out = CLSID_WebBrowser;
  return S_OK;
}
/* The size is only remembered for GetExtent. The view's size comes from SetObjectRects and from
   the site's position at activation. */
static HRESULT STDMETHODCALLTYPE Ole_SetExtent(IOleObject* self, DWORD aspect, SIZEL* size) {
  FROM(Browser, ole, self)->extent = *size;
  return S_OK;
}
static HRESULT STDMETHODCALLTYPE Ole_GetExtent(IOleObject* self, DWORD aspect, SIZEL* size) {
  *size = FROM(Browser, ole, self)->extent;
  return S_OK;
}
/* The flags tell the host to set the client site before anything else and to activate the control
   whenever it is visible. */
static HRESULT STDMETHODCALLTYPE Ole_GetMiscStatus(IOleObject* self, DWORD aspect,
                                                   DWORD* status) {
  *status = OLEMISC_SETCLIENTSITEFIRST | OLEMISC_ACTIVATEWHENVISIBLE | OLEMISC_INSIDEOUT |
            OLEMISC_RECOMPOSEONRESIZE;
  return S_OK;
}
static IOleObjectVtbl g_ole_table;

/* IOleControl */
static HRESULT STDMETHODCALLTYPE Control_OnAmbientPropertyChange(IOleControl* self, DISPID id) {
  return S_OK;
}
static HRESULT STDMETHODCALLTYPE Control_FreezeEvents(IOleControl* self, BOOL freeze) {
  return S_OK;
}
static IOleControlVtbl g_control_table;

/* IOleInPlaceObject */
static HRESULT STDMETHODCALLTYPE InPlace_GetWindow(IOleInPlaceObject* self, HWND* out) {
  *out = FROM(Browser, in_place, self)->view;
  /* There is a window only between a successful activation and Deactivate; outside that span the
     output is null and the call fails. */
  return *out != NULL ? S_OK : E_FAIL;
}
static HRESULT STDMETHODCALLTYPE InPlace_InPlaceDeactivate(IOleInPlaceObject* self) {
  Deactivate(FROM(Browser, in_place, self));
  return S_OK;
}
static HRESULT STDMETHODCALLTYPE InPlace_UIDeactivate(IOleInPlaceObject* self) { return S_OK; }
static HRESULT STDMETHODCALLTYPE InPlace_SetObjectRects(IOleInPlaceObject* self, LPCRECT pos,
                                                        LPCRECT clip) {
  Browser* browser = FROM(Browser, in_place, self);
  Record("SetObjectRects(%ld,%ld,%ld,%ld)", pos->left, pos->top, pos->right, pos->bottom);
  /* Kept even without a view, so a rectangle set before activation is not lost. With a view,
     corners (10,20) and (110,70) move it to 10,20 with a size of 100 by 50. The clip rectangle is
     ignored. */
  browser->bounds = *pos;
  if (browser->view != NULL) {
    MoveWindow(browser->view, pos->left, pos->top, pos->right - pos->left,
               pos->bottom - pos->top, TRUE);
  }
  return S_OK;
}
static IOleInPlaceObjectVtbl g_in_place_table;

/* IOleInPlaceActiveObject: F5 is the browser's own key (reload); others are not. */
static HRESULT STDMETHODCALLTYPE Active_GetWindow(IOleInPlaceActiveObject* self, HWND* out) {
  *out = FROM(Browser, active, self)->view;
  return *out != NULL ? S_OK : E_FAIL;
}
static HRESULT STDMETHODCALLTYPE Active_TranslateAccelerator(IOleInPlaceActiveObject* self,
                                                             LPMSG msg) {
  /* S_OK tells the host that the key is used up, S_FALSE that it should carry on with it. F5
     pressed is logged as (0x100,0x74)=0; a Tab press gives (0x100,0x9)=1. No reload takes place
     for F5. */
  const HRESULT hr = msg->message == WM_KEYDOWN && msg->wParam == VK_F5 ? S_OK : S_FALSE;
  Record("TranslateAccelerator(0x%x,0x%x)=%lx", msg->message, (unsigned)msg->wParam,
         (unsigned long)hr);
  return hr;
}
static IOleInPlaceActiveObjectVtbl g_active_table;

/* IWebBrowser2: navigation runs from the browser's queue, as a real one runs it later. */
static HRESULT STDMETHODCALLTYPE Web_Navigate2(IWebBrowser2* self, VARIANT* url, VARIANT* flags,
                                               VARIANT* frame, VARIANT* post, VARIANT* headers) {
  Browser* browser = FROM(Browser, web, self);
  /* Only a filled BSTR variant is accepted; an address passed by reference or as another type is
     refused, and no navigation is posted. */
  if (url == NULL || V_VT(url) != VT_BSTR || V_BSTR(url) == NULL) {
    Record("Navigate2(bad-url)");
    return E_INVALIDARG;
  }
  char text[512];
  Narrow(V_BSTR(url), text, sizeof text);
  Record("Navigate2(%s,%s)", text,
         flags == NULL && frame == NULL && post == NULL && headers == NULL ? "no-options"
                                                                            : "options");
  /* The address is copied, cut to 511 characters and a terminator, because the caller may free its
     variant before the posted step runs. */
  lstrcpynW(browser->url, V_BSTR(url), 512);
  /* Posting lets Navigate2 return before any event fires. The events need the thread's message
     loop to run, so a test has to pump messages before it looks for them in the log. */
  PostMessageW(browser->queue, WM_NAVIGATE_STEP, 0, 0);
  return S_OK;
}
static HRESULT STDMETHODCALLTYPE Web_get_Document(IWebBrowser2* self, IDispatch** out) {
  Browser* browser = FROM(Browser, web, self);
  Record("get_Document");
  *out = NULL;
  /* Before the first navigation step there is no document: the answer is S_FALSE, which still
     passes a SUCCEEDED test, so the caller must look at the pointer as well. */
  if (browser->document == NULL) return S_FALSE;
  *out = (IDispatch*)&browser->document->face;
  Document_AddRef(&browser->document->face);
  return S_OK;
}
static IWebBrowser2Vtbl g_web_table;

/* IConnectionPointContainer and its one point, of the browser's events. */
static HRESULT STDMETHODCALLTYPE Points_FindConnectionPoint(IConnectionPointContainer* self,
                                                            REFIID iid, IConnectionPoint** out) {
  Browser* browser = FROM(Browser, points, self);
  *out = NULL;
  if (!IsEqualIID(iid, &DIID_DWebBrowserEvents2)) return CONNECT_E_NOCONNECTION;
  *out = &browser->point;
  /* The point is part of the browser and has no count of its own, so handing it out takes a
     reference on the whole browser. */
  InterlockedIncrement(&browser->refs);
  return S_OK;
}
static IConnectionPointContainerVtbl g_points_table;

static HRESULT STDMETHODCALLTYPE Point_Advise(IConnectionPoint* self, IUnknown* sink,
                                              DWORD* cookie) {
  Browser* browser = FROM(Browser, point, self);
  /* One sink at a time: a second Advise is refused until the first has been ended with Unadvise. */
  if (browser->sink != NULL) return CONNECT_E_ADVISELIMIT;
  /* As the system's browser asks: the events' own interface, else IDispatch. */
  IDispatch* dispatch = NULL;
  HRESULT events = IUnknown_QueryInterface(sink, &DIID_DWebBrowserEvents2, (void**)&dispatch);
  if (FAILED(events)) {
    HRESULT hr = IUnknown_QueryInterface(sink, &IID_IDispatch, (void**)&dispatch);
    if (FAILED(hr)) {
      Record("Advise=cannot-connect");
      return CONNECT_E_CANNOTCONNECT;
    }
  }
  /* The reference obtained by the query is kept as the browser's own, and is released by Unadvise
     or with the browser's last release. */
  browser->sink = dispatch;
  /* A fixed cookie suffices for a single connection and keeps the log predictable. The host has to
     give 7 back to Unadvise. */
  browser->cookie = 7;
  *cookie = browser->cookie;
  Record("Advise(events=%lx)=7", (unsigned long)events);
  return S_OK;
}
static HRESULT STDMETHODCALLTYPE Point_Unadvise(IConnectionPoint* self, DWORD cookie) {
  Browser* browser = FROM(Browser, point, self);
  /* A wrong cookie or a second Unadvise is refused and logged, and an existing connection stays as
     it was. */
  if (browser->sink == NULL || cookie != browser->cookie) {
    Record("Unadvise(%lu)=no-connection", (unsigned long)cookie);
    return CONNECT_E_NOCONNECTION;
  }
  IDispatch_Release(browser->sink);
  browser->sink = NULL;
  browser->cookie = 0;
  Record("Unadvise(%lu)", (unsigned long)cookie);
  return S_OK;
}
static IConnectionPointVtbl g_point_table;

/* Runs on the thread that created the browser, when that thread dispatches its messages. The
   pointer is still null for messages that arrive during window creation. */
static LRESULT CALLBACK QueueProc(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam) {
  if (msg == WM_NAVIGATE_STEP) {
    Browser* browser = (Browser*)GetWindowLongPtrW(hwnd, GWLP_USERDATA);
    if (browser != NULL) NavigateStep(browser);
    return 0;
  }
  return DefWindowProcW(hwnd, msg, wparam, lparam);
}

/* The page: a title band over a white page with the address and the script-error outcome. */
static LRESULT CALLBACK ViewProc(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam) {
  Browser* browser = (Browser*)GetWindowLongPtrW(hwnd, GWLP_USERDATA);
  if (msg == WM_PAINT) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(hwnd, &ps);
    RECT r;
    GetClientRect(hwnd, &r);
    FillRect(dc, &r, (HBRUSH)GetStockObject(WHITE_BRUSH));
    /* The band covers y 0 to 32. The address line starts 10 below it, at 42 to 62, and the
       script-error line is moved down another 22, to 64 to 84. */
    RECT band = {r.left, r.top, r.right, r.top + 32};
    HBRUSH blue = CreateSolidBrush(RGB(0x1E, 0x6F, 0xD9));
    FillRect(dc, &band, blue);
    /* The brush was created for this paint and has to be deleted; the stock brush and font belong
       to the system and are not. */
    DeleteObject(blue);
    SetBkMode(dc, TRANSPARENT);
    SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
    SetTextColor(dc, RGB(255, 255, 255));
    RECT title = band;
    title.left += 10;
    DrawTextW(dc, L"Test browser", -1, &title, DT_LEFT | DT_VCENTER | DT_SINGLELINE);
    SetTextColor(dc, RGB(0x20, 0x20, 0x20));
    RECT line = {r.left + 10, band.bottom + 10, r.right - 10, band.bottom + 30};
    const WCHAR* url = browser != NULL && browser->url[0] != 0 ? browser->url : L"(no page)";
    DrawTextW(dc, url, -1, &line, DT_LEFT | DT_SINGLELINE | DT_END_ELLIPSIS);
    /* The extra line shows the flag NavigateStep set, and appears because that step invalidates
       the view at its end. */
    if (browser != NULL && browser->script_error_answered) {
      OffsetRect(&line, 0, 22);
      SetTextColor(dc, RGB(0x2E, 0x7D, 0x32));
      DrawTextW(dc, L"Script error handled by the host: no dialog", -1, &line,
                DT_LEFT | DT_SINGLELINE | DT_END_ELLIPSIS);
    }
    EndPaint(hwnd, &ps);
    return 0;
  }
  if (msg == WM_KEYDOWN) {
    /* Logged when a key reaches the view as a window message, which sets it apart from a key the
       host offered through TranslateAccelerator. */
    Record("view:WM_KEYDOWN(0x%x)", (unsigned)wparam);
    return 0;
  }
  return DefWindowProcW(hwnd, msg, wparam, lparam);
}

static HRESULT NewBrowser(REFIID iid, void** out) {
  Browser* browser = HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, sizeof *browser);
  if (browser == NULL) return E_OUTOFMEMORY;
  browser->ole.lpVtbl = &g_ole_table;
  browser->control.lpVtbl = &g_control_table;
  browser->in_place.lpVtbl = &g_in_place_table;
  browser->active.lpVtbl = &g_active_table;
  browser->web.lpVtbl = &g_web_table;
  browser->points.lpVtbl = &g_points_table;
  browser->point.lpVtbl = &g_point_table;
  /* A temporary reference for the creation itself. A successful query raises it to 2 and the
     release below leaves the caller's 1; a refused interface leaves 0, so the new browser is
     deleted again and the refusal is returned. */
  browser->refs = 1;
  /* A message-only window, never shown, that exists from creation to deletion. Navigation can thus
     run before the control is activated and after its view is gone. */
  browser->queue =
      CreateWindowExW(0, kQueueClass, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, NULL, g_module, NULL);
  SetWindowLongPtrW(browser->queue, GWLP_USERDATA, (LONG_PTR)browser);
  InterlockedIncrement(&g_objects);
  Record("browser:created");
  const HRESULT hr = BrowserQuery(browser, iid, out);
  BrowserRelease(browser);
  return hr;
}

/* Each table is first filled and then given its methods; the other order would wipe them out. A
   method written above takes effect only once it is assigned here, and until then callers get
   E_NOTIMPL. */
static void SetUpTables(void) {
  FillNotImplemented(&g_event_table, sizeof g_event_table);
  g_event_table.QueryInterface = Event_QueryInterface;
  g_event_table.AddRef = Event_AddRef;
  g_event_table.Release = Event_Release;
  g_event_table.GetIDsOfNames = Event_GetIDsOfNames;
  g_event_table.Invoke = Event_Invoke;

  FillNotImplemented(&g_window_table, sizeof g_window_table);
  g_window_table.QueryInterface = Window_QueryInterface;
  g_window_table.AddRef = Window_AddRef;
  g_window_table.Release = Window_Release;
  g_window_table.get_event = Window_get_event;

  FillNotImplemented(&g_document_table, sizeof g_document_table);
  g_document_table.QueryInterface = Document_QueryInterface;
  g_document_table.AddRef = Document_AddRef;
  g_document_table.Release = Document_Release;
  g_document_table.get_parentWindow = Document_get_parentWindow;

  FillNotImplemented(&g_ole_table, sizeof g_ole_table);
  g_ole_table.QueryInterface = Ole_QueryInterface;
  g_ole_table.AddRef = Ole_AddRef;
  g_ole_table.Release = Ole_Release;
  g_ole_table.SetClientSite = Ole_SetClientSite;
  g_ole_table.GetClientSite = Ole_GetClientSite;
  g_ole_table.SetHostNames = Ole_SetHostNames;
  g_ole_table.Close = Ole_Close;
  g_ole_table.DoVerb = Ole_DoVerb;
  g_ole_table.Update = Ole_Update;
  g_ole_table.IsUpToDate = Ole_IsUpToDate;
  g_ole_table.GetUserClassID = Ole_GetUserClassID;
  g_ole_table.SetExtent = Ole_SetExtent;
  g_ole_table.GetExtent = Ole_GetExtent;
  g_ole_table.GetMiscStatus = Ole_GetMiscStatus;

  FillNotImplemented(&g_control_table, sizeof g_control_table);
  g_control_table.QueryInterface = Control_QueryInterface;
  g_control_table.AddRef = Control_AddRef;
  g_control_table.Release = Control_Release;
  g_control_table.OnAmbientPropertyChange = Control_OnAmbientPropertyChange;
  g_control_table.FreezeEvents = Control_FreezeEvents;

  FillNotImplemented(&g_in_place_table, sizeof g_in_place_table);
  g_in_place_table.QueryInterface = InPlace_QueryInterface;
  g_in_place_table.AddRef = InPlace_AddRef;
  g_in_place_table.Release = InPlace_Release;
  g_in_place_table.GetWindow = InPlace_GetWindow;
  g_in_place_table.InPlaceDeactivate = InPlace_InPlaceDeactivate;
  g_in_place_table.UIDeactivate = InPlace_UIDeactivate;
  g_in_place_table.SetObjectRects = InPlace_SetObjectRects;

  FillNotImplemented(&g_active_table, sizeof g_active_table);
  g_active_table.QueryInterface = Active_QueryInterface;
  g_active_table.AddRef = Active_AddRef;
  g_active_table.Release = Active_Release;
  g_active_table.GetWindow = Active_GetWindow;
  g_active_table.TranslateAccelerator = Active_TranslateAccelerator;

  /* Of the browser's own methods only Navigate2 and get_Document work. The older Navigate and the
     IDispatch methods of this face answer E_NOTIMPL. */
  FillNotImplemented(&g_web_table, sizeof g_web_table);
  g_web_table.QueryInterface = Web_QueryInterface;
  g_web_table.AddRef = Web_AddRef;
  g_web_table.Release = Web_Release;
  g_web_table.Navigate2 = Web_Navigate2;
  g_web_table.get_Document = Web_get_Document;

  FillNotImplemented(&g_points_table, sizeof g_points_table);
  g_points_table.QueryInterface = Points_QueryInterface;
  g_points_table.AddRef = Points_AddRef;
  g_points_table.Release = Points_Release;
  g_points_table.FindConnectionPoint = Points_FindConnectionPoint;

  FillNotImplemented(&g_point_table, sizeof g_point_table);
  g_point_table.QueryInterface = Point_QueryInterface;
  g_point_table.AddRef = Point_AddRef;
  g_point_table.Release = Point_Release;
  g_point_table.Advise = Point_Advise;
  g_point_table.Unadvise = Point_Unadvise;
}

/* ---- Exports. */

__declspec(dllexport) const char* BrowserTestCalls(void) { return g_calls; }
/* Counts browsers alone; documents, windows and events do not change it. */
__declspec(dllexport) LONG BrowserTestObjects(void) { return g_objects; }
__declspec(dllexport) void BrowserTestReset(void) { g_calls[0] = 0; }
__declspec(dllexport) void BrowserTestDropPage(void) {
  if (g_last_document != NULL) {
    Document* document = g_last_document;
    /* The global is cleared before the release, since the last release of a document also releases
       the host's handler and so runs host code. */
    g_last_document = NULL;
    Document_Release(&document->face);
  }
}

/* The kept page calls its host once more through what it holds of it, then lets go; the
 * handler's last release is recorded. */
__declspec(dllexport) void BrowserTestLateCalls(void) {
  Document* document = g_last_document;
  if (document == NULL || document->handler == NULL) {
    Record("late:no-handler");
    return;
  }
  /* Used through the document's own reference, which keeps the host's delegate alive even if the
     host itself has gone by now. */
  IDocHostUIHandler* handler = document->handler;
  Record("late:ShowUI=%lx",
         (unsigned long)IDocHostUIHandler_ShowUI(handler, 0, NULL, NULL, NULL, NULL));
  POINT at = {0, 0};
  Record("late:ShowContextMenu=%lx",
         (unsigned long)IDocHostUIHandler_ShowContextMenu(handler, 0, &at, NULL, NULL));
  DOCHOSTUIINFO info = {0};
  info.cbSize = sizeof info;
  Record("late:GetHostInfo=%lx", (unsigned long)IDocHostUIHandler_GetHostInfo(handler, &info));
  /* A non-null marker again: the log says "null" only if the handler cleared the output itself. */
  IDispatch* dispatch = (IDispatch*)1;
  const HRESULT asked = IDocHostUIHandler_QueryInterface(handler, &IID_IDispatch,
                                                         (void**)&dispatch);
  Record("late:QueryInterface(IDispatch)=%lx,%s", (unsigned long)asked,
         dispatch == NULL ? "null" : "object");
  if (document->commands != NULL) {
    VARIANT in, out;
    VariantInit(&in);
    VariantInit(&out);
    V_VT(&in) = VT_UNKNOWN;
    /* Lent without a reference, as in LoadPage, so this variant must not be cleared. */
    V_UNKNOWN(&in) = (IUnknown*)&document->face;
    const HRESULT hr = IOleCommandTarget_Exec(document->commands, &CGID_DocHostCommandHandler,
                                              OLECMDID_SHOWSCRIPTERROR, 0, &in, &out);
    Record("late:Exec(script-error)=%lx,out=%u", (unsigned long)hr, V_VT(&out));
    Record("late:QueryStatus=%lx", (unsigned long)IOleCommandTarget_QueryStatus(
                                        document->commands, NULL, 0, NULL, NULL));
    /* The release is an argument of Record, so it happens even when the log is full and the entry
       is dropped. The number logged is the count the host's object returned. */
    Record("late:commands-released=%lu",
           (unsigned long)IOleCommandTarget_Release(document->commands));
    document->commands = NULL;
  }
  /* Cleared before the handler is released, so the document's own last release does not release it
     again. */
  document->handler = NULL;
  Record("late:handler-released=%lu", (unsigned long)IDocHostUIHandler_Release(handler));
  g_last_document = NULL;
  /* Gives up the reference NewDocument took for the global. The document is freed here unless a
     browser or the host still holds it. */
  Document_Release(&document->face);
}

/* ---- The class object. */

static HRESULT STDMETHODCALLTYPE Factory_QueryInterface(IClassFactory* self, REFIID iid,
                                                        void** out) {
  /* No reference is counted, because the class object is static and is never freed. AddRef and
     Release therefore answer fixed numbers. */
  if (IsEqualIID(iid, &IID_IUnknown) || IsEqualIID(iid, &IID_IClassFactory)) {
    *out = self;
    return S_OK;
  }
  *out = NULL;
  return E_NOINTERFACE;
}
static ULONG STDMETHODCALLTYPE Factory_AddRef(IClassFactory* self) { return 2; }
static ULONG STDMETHODCALLTYPE Factory_Release(IClassFactory* self) { return 1; }
static HRESULT STDMETHODCALLTYPE Factory_CreateInstance(IClassFactory* self, IUnknown* outer,
                                                        REFIID iid, void** out) {
  *out = NULL;
  /* Aggregation is refused: the browser's faces all answer with its own identity and have no outer
     object to forward to. */
  if (outer != NULL) return CLASS_E_NOAGGREGATION;
  return NewBrowser(iid, out);
}
/* Locks are accepted but not counted; whether the DLL may unload depends on living browsers alone. */
static HRESULT STDMETHODCALLTYPE Factory_LockServer(IClassFactory* self, BOOL lock) {
  return S_OK;
}
static IClassFactoryVtbl g_factory_table = {Factory_QueryInterface, Factory_AddRef,
                                            Factory_Release, Factory_CreateInstance,
                                            Factory_LockServer};
static IClassFactory g_factory = {&g_factory_table};

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, void* reserved) {
  if (reason == DLL_PROCESS_ATTACH) {
    /* Kept first, as the view and queue windows are created with this module handle and their
       classes are registered under it. */
    g_module = instance;
    /* The tables have to be ready before the first object is made, and attaching the DLL comes
       before any call of its exports. */
    SetUpTables();
    WNDCLASSW view = {0};
    view.lpfnWndProc = ViewProc;
    view.hInstance = instance;
    view.lpszClassName = kViewClass;
    view.hCursor = LoadCursor(NULL, IDC_ARROW);
    RegisterClassW(&view);
    WNDCLASSW queue = {0};
    queue.lpfnWndProc = QueueProc;
    queue.hInstance = instance;
    queue.lpszClassName = kQueueClass;
    RegisterClassW(&queue);
  }
  return TRUE;
}

__declspec(dllexport) HRESULT STDAPICALLTYPE DllGetClassObject(REFCLSID clsid, REFIID iid,
                                                               void** out) {
  /* Only the system browser's class id is served, so a host that asks COM for the ordinary browser
     gets this one when the DLL is registered under that id. */
  if (IsEqualCLSID(clsid, &CLSID_WebBrowser)) return Factory_QueryInterface(&g_factory, iid, out);
  *out = NULL;
  return CLASS_E_CLASSNOTAVAILABLE;
}

__declspec(dllexport) HRESULT STDAPICALLTYPE DllCanUnloadNow(void) {
  return g_objects == 0 ? S_OK : S_FALSE;
}
