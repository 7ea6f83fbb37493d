// The engine's multi-line text input ("RichEdit"): a container without a window of its own,
// whose text is edited, laid out and drawn by the platform's windowless Text Services object
// behind a text host. It reports "textchanged" and "return" and can draw its own caret. As a
// message filter of its window's manager it hands the window's input to the text itself.
#pragma once

#include <cstdint>
#include <string_view>

#include "ui/UiLib/Core/control/container_ui.h"
#include "ui/UiLib/Core/control/text_input.h"
#include "ui/UiLib/Core/base/theme_value.h"
#include "ui/UiLib/Core/paint/ui_notify.h"
#include "ui/UiLib/Core/base/ui_string.h"
#include "ui/controls/rich_edit/detail/rich_edit_platform_win.h"
#include "ui/controls/rich_edit/text_entry_cut.h"

namespace UiLib {

class CTxtWinHost;

class CRichEditUI : public CContainerUI, public ITextInputUI {
 public:
  // Timer of the custom caret's blink.
  static constexpr UINT kCaretTimerId = 12345;
  static constexpr UINT kCaretBlinkMs = 500;

  // The reference-counted base of the OLE callback that composite controls derive from.
  // Embedded objects are refused: GetNewStorage counts the request and answers E_NOTIMPL.
  class IRichEditOleExCallback : public IRichEditOleCallback {
   public:
    IRichEditOleExCallback() = default;
    virtual ~IRichEditOleExCallback() = default;
    int32_t StorageRequests() const { return storage_requests_; }

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override;
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;
    HRESULT STDMETHODCALLTYPE GetNewStorage(LPSTORAGE* storage) override;
    HRESULT STDMETHODCALLTYPE GetInPlaceContext(LPOLEINPLACEFRAME*, LPOLEINPLACEUIWINDOW*,
                                                LPOLEINPLACEFRAMEINFO) override {
      return S_OK;
    }
    HRESULT STDMETHODCALLTYPE ShowContainerUI(BOOL) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE QueryInsertObject(LPCLSID, LPSTORAGE, LONG) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE DeleteObject(LPOLEOBJECT) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE QueryAcceptData(LPDATAOBJECT, CLIPFORMAT*, DWORD, BOOL,
                                              HGLOBAL) override {
      return S_OK;
    }
    HRESULT STDMETHODCALLTYPE ContextSensitiveHelp(BOOL) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE GetClipboardData(CHARRANGE*, DWORD, LPDATAOBJECT*) override {
      return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetDragDropEffect(BOOL, DWORD, LPDWORD) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE GetContextMenu(WORD, LPOLEOBJECT, CHARRANGE*, HMENU*) override {
      return S_OK;
    }

   private:
    int32_t storage_requests_ = 0;
    int32_t refs_ = 0;
  };

  CRichEditUI();
  ~CRichEditUI() override;

  bool SupportsCanvasDraw() const override { return false; }
  const char16_t* GetClass() const override { return u"RichEditUI"; }
  // "RichEdit" and "TextInput" give the control.
  void* GetInterface(const char16_t* name) override;
  // Unless read-only or a password field: a composition would show the secret in clear.
  bool AcceptsImeInput() const override;
  bool WantsTabKey() const override { return want_tab_; }
  // Tab stop and set-cursor events when enabled.
  uint32_t GetControlFlags() const override;
  // A multi-line (with ES_MULTILINE) text field with its value, selection and line starts.
  void GetAxNodeData(AxNodeData* node) override;
  // From the Text Services once the host exists (U+000B given as U+000D), else the base text.
  const CUiString& GetText() const override;
  // Through the entry cut (CutTextEntry): at most GetEffectiveLimitText units of it, ending on
  // a whole code point, with at most kMaxMarksPerCluster marks joined to each base character.
  void SetText(const char16_t* text) override;
  void SetFocus() override;
  // Places the text inside the inset and padding, beside the scroll bars; shows the vertical
  // bar itself when the text no longer fits.
  void SetPos(RECT rect) override;
  // With a wrap_content dimension, the natural size of the text in the available width.
  SIZE EstimateSize(SIZE available) override;
  // Creates the host; without one the control stays an empty container.
  void DoInit() override;
  // Focus, cursor and timers; the input that reached the text through MessageHandler stops
  // here, the rest (a plain wheel among it) goes to the container.
  void DoEvent(UiEvent& event) override;
  void SetAttribute(const char16_t* name, const char16_t* value) override;
  // The background and hint, the custom caret, the text (through a 32-bit buffer on a layered
  // window), then the children and scroll bars.
  void DoPaint(HDC dc, const RECT& paint) override;
  // The hint, when ShouldShowHint; the text itself is the Text Services' to draw.
  void PaintTextGdi(HDC dc) override;

  // Scrolling moves the text through WM_VSCROLL and WM_HSCROLL.
  void SetScrollPos(SIZE pos) override;
  void LineUp() override;
  void LineDown() override;
  void PageUp() override;
  void PageDown() override;
  void HomeUp() override;
  void EndDown() override;
  void LineLeft() override;
  void LineRight() override;
  void PageLeft() override;
  void PageRight() override;
  void HomeLeft() override;
  void EndRight() override;

  // Every window message of the manager, before it dispatches: mouse over the text, keys
  // while focused, Ctrl+wheel and the context menu go to the text and are marked handled.
  LRESULT MessageHandler(UINT msg, WPARAM wparam, LPARAM lparam, bool& handled) override;

  bool IsWantTab() const { return want_tab_; }
  void SetWantTab(bool on) { want_tab_ = on; }
  bool IsWantReturn() const { return want_return_; }
  void SetWantReturn(bool on) { want_return_ = on; }
  bool IsWantCtrlReturn() const { return want_ctrl_return_; }
  void SetWantCtrlReturn(bool on) { want_ctrl_return_ = on; }
  bool IsAlwaysAcceptReturn() const { return always_accept_return_; }
  void SetAlwaysAcceptReturn(bool on) { always_accept_return_ = on; }
  bool IsRich() const { return rich_; }
  void SetRich(bool rich);
  bool IsReadOnly() const { return read_only_; }
  DWORD GetHostStyle() const { return host_style_; }
  const ThemeFontValue& GetFont() const { return font_; }
  void SetFont(const ThemeFontValue& font);
  const ThemeColorValue& GetTextColor() const { return text_color_; }
  void SetTextColor(const ThemeColorValue& color);
  // The most text a rich edit holds, whatever its limit: Text Services lays a run of combining
  // marks out in time that grows with its square (under Wine 5,000 marks took 77 ms, 10,000
  // 275 ms and 100,000 about 25 s to set), so what is set, replaced, typed or pasted stops at
  // the limit within this, and each base character keeps at most kMaxMarksPerCluster marks.
  static constexpr int32_t kMaxTextUnits = 8192;

  // What the entry cut did to text that did not enter whole. Every way text enters goes
  // through it: SetText, ReplaceSel, the initial text, and through SendTextMessage (and so
  // MessageHandler) WM_CHAR, WM_UNICHAR, WM_IME_CHAR, Enter, Ctrl+V, Shift+Insert, WM_PASTE,
  // EM_PASTESPECIAL (the clipboard's text, inserted as plain text), EM_REPLACESEL, WM_SETTEXT,
  // EM_SETTEXTEX and EM_STREAMIN. Rich text (RTF) whose source is longer than the room is
  // refused whole, since it cannot be cut without reading it. Each cut is logged once (a run
  // of refused keystrokes once) and sent as the notification "textcut" with the kept units as
  // wParam and the offered units as lParam.
  struct TextCutReport {
    const char* way = "";  // "set", "replace", "type", "paste", "message", "stream"
    int32_t offered_units = 0;
    int32_t kept_units = 0;
    int32_t units_past_room = 0;
    int32_t marks_dropped = 0;
    bool rich_text_refused = false;
  };
  const TextCutReport& GetLastTextCut() const { return last_cut_; }
  // Cuts since the control was made.
  int32_t GetTextCutCount() const { return cut_count_; }
  int32_t GetLimitText() const { return limit_text_; }
  // The limit in force: GetLimitText within 1..kMaxTextUnits, kMaxTextUnits below 1.
  int32_t GetEffectiveLimitText() const;
  void SetLimitText(int32_t limit);
  const CUiString& GetHintText() const { return hint_text_; }
  void SetHintText(const char16_t* text);
  const ThemeColorValue& GetHintTextColor() const { return hint_text_color_; }
  void SetHintTextColor(const ThemeColorValue& color);
  // 0 "inactive", 1 "inputempty".
  int GetHintDisplayMode() const { return hint_display_mode_; }
  void SetHintDisplayMode(int mode);
  RECT GetTextPadding() const { return text_padding_; }
  void SetTextPadding(RECT padding);
  bool IsAsyncTextChange() const { return async_text_change_; }
  bool IsCustomPaintCaret() const { return custom_paint_caret_; }
  void SetCustomPaintCaret(bool on) { custom_paint_caret_ = on; }
  const ThemeColorValue& GetCaretColor() const { return caret_color_; }
  void SetCaretColor(const ThemeColorValue& color) { caret_color_ = color; }
  CTxtWinHost* GetTextHost() const { return host_; }

  // Text operations; without a host they go nowhere.
  int32_t GetTextLength() const;
  void GetSel(CHARRANGE* range) const;
  void SetSel(int32_t start, int32_t end);
  // The selection replaced by as much of the text as the entry cut leaves (the limit's room,
  // whole code points, marks per base character); the units that entered.
  int32_t ReplaceSel(const char16_t* text);
  CUiString GetSelText() const;
  DWORD SetEventMask(DWORD mask);
  void GetParaFormat(PARAFORMAT2* format) const;
  int32_t GetLineCount() const;
  int32_t LineIndex(int32_t line) const;

  virtual bool IsEditFocused() const { return IsFocused(); }
  // S_FALSE without a host. Enter is turned into a "return" notification when the control
  // does not take it; messages that bring text go through the entry cut (see TextCutReport),
  // EM_EXLIMITTEXT and EM_LIMITTEXT set the limit as SetLimitText does; everything else goes
  // to the Text Services.
  virtual HRESULT SendTextMessage(UINT msg, WPARAM wparam, LPARAM lparam, LRESULT* result) const;
  virtual bool OnTextViewChange() { return true; }
  virtual void OnTextNotify(DWORD code, void* data);
  virtual BOOL ShowEditCaret(bool show);
  virtual void OnTextChangedLayout();
  // After "textchanged" when the text really changed.
  virtual void OnTextChanged() {}
  virtual void LayoutChildren(RECT rect);

  // "inactive": empty and not focused; "inputempty": empty and the first paragraph without
  // numbering, focused or not.
  bool ShouldShowHint() const;
  // The composition window at the caret.
  void PlaceImeWindow();

  // The custom caret, which the host feeds instead of the system caret.
  BOOL SetCustomCaretSize(int width, int height);
  BOOL SetCustomCaretPos(int x, int y);
  void ToggleCustomCaret();
  bool IsCustomCaretVisible() const { return caret_visible_; }
  RECT GetCustomCaretRect() const {
    return {caret_x_, caret_y_, caret_x_ + caret_width_, caret_y_ + caret_height_};
  }
  // A vertical line of the caret's width and colour while it is custom and visible.
  void PaintCustomCaret(HDC dc);

 private:
  void SendTextChanged();
  // The entry cut of `text` for the selection (or, with `whole`, for the whole text), reported
  // when it cut.
  TextEntryCut CutEntry(const char* way, std::u16string_view text, bool whole);
  void ReportCut(const char* way, const TextEntryCut& cut, bool rich_text_refused);
  // A message that brings text, answered through the cut.
  HRESULT EnterText(UINT msg, WPARAM wparam, LPARAM lparam, LRESULT* result);
  HRESULT EnterTyped(UINT msg, WPARAM wparam, LPARAM lparam, LRESULT* result);
  HRESULT EnterPaste(UINT msg, WPARAM wparam, LPARAM lparam, LRESULT* result);
  HRESULT EnterStream(WPARAM format, EDITSTREAM* stream, LRESULT* result);
  // Rich text of `units` source units enters only when the room holds them all.
  bool RichTextFits(const char* way, size_t units, bool whole);
  HRESULT Forward(UINT msg, WPARAM wparam, LPARAM lparam, LRESULT* result) const;
  bool IsEngineReadOnly() const;
  void OnSetFocusEvent();
  void OnKillFocusEvent();
  void SendScroll(UINT msg, WORD code);
  void PaintText(HDC dc, const RECT& paint);
  void PaintChildren(HDC dc, const RECT& paint);
  // TxGetNaturalSize over the paint DC for a width; the height comes back. Under Wine each
  // call wraps the whole text anew (twice), and every paint asks: the answer is kept until
  // the text, its format or the font changes.
  LONG NaturalHeight(DWORD mode, LONG* width) const;
  // What a message may change of the layout: all but the queries, selection, scrolling,
  // focus, the mouse and timers.
  static bool MayChangeLayout(UINT msg);
  void ForgetLayout() const { natural_.valid = false; }
  // The control rectangle clipped to the inner area of every container above it.
  RECT GetCaretClipRect(RECT rect) const;

  CTxtWinHost* host_ = nullptr;
  bool scroll_bar_forced_ = false;
  bool want_tab_ = true;
  bool want_return_ = true;
  bool want_ctrl_return_ = true;
  bool rich_ = true;
  bool read_only_ = false;
  ThemeColorValue text_color_;
  ThemeFontValue font_;
  int32_t limit_text_ = 32767;
  DWORD host_style_ = ES_MULTILINE;
  bool left_button_down_inside_ = false;
  int hint_display_mode_ = 0;
  bool always_accept_return_ = false;
  bool custom_paint_caret_ = false;
  ThemeColorValue caret_color_{0xFF000000u};
  bool caret_visible_ = false;
  int caret_x_ = 0;
  int caret_y_ = 0;
  int caret_width_ = 0;
  int caret_height_ = 0;
  CUiString hint_text_;
  ThemeColorValue hint_text_color_;
  CUiString last_text_;
  RECT text_padding_{0, 0, 0, 0};
  bool async_text_change_ = false;
  // GetText answers by reference.
  mutable CUiString text_cache_;
  struct NaturalSize {
    bool valid = false;
    DWORD mode = 0;
    LONG width_in = 0;
    LONG width_out = 0;
    LONG height = 0;
  };
  mutable NaturalSize natural_;
  TextCutReport last_cut_;
  int32_t cut_count_ = 0;
  // A refused keystroke was logged; cleared by the next entry that is not cut.
  bool typing_refusal_logged_ = false;
};

}  // namespace UiLib
