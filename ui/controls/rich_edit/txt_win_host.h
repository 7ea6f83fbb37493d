// The text host of a rich edit control: the platform's windowless Text Services object edits,
// lays out and draws the text, and asks this host for what a window would give it (device
// context, scroll bars, caret, timers, capture, formats). The paint manager of the control's
// window and the control's own scroll bars stand in for the window. UI thread only.
#pragma once

#include <cstdint>
#include <optional>
#include <utility>

#include "ui/UiLib/Core/base/ui_geometry.h"
#include "ui/controls/rich_edit/detail/rich_edit_platform_win.h"

namespace UiLib {

class CRichEditUI;

// The documented id of the host interface; Wine's library exports another value as
// IID_ITextHost, and the host answers to both.
inline constexpr IID kIidTextHost = {
    0xC5BDD8D0, 0xD26E, 0x11CE, {0xA8, 0x9E, 0x00, 0xAA, 0x00, 0x6C, 0xAD, 0xC5}};

// yHeight of a character format: a font's lfHeight in twips on a device of `dpi` pixels per
// inch (integer division, truncating toward zero).
inline LONG TwipsFromFontHeight(LONG lf_height, int dpi) {
  return dpi == 0 ? 0 : lf_height * -1440 / dpi;
}

class CTxtWinHost : public ITextHost {
 public:
  CTxtWinHost();
  CTxtWinHost(const CTxtWinHost&) = delete;
  CTxtWinHost& operator=(const CTxtWinHost&) = delete;

  // Only `style` and `lpszName` of the creation parameters are read (null: the defaults).
  // False when the formats cannot be filled, no rich edit library with "CreateTextServices"
  // loads (logged), or the Text Services object or its first text cannot be made.
  bool Init(CRichEditUI* control, const CREATESTRUCTW* create);

  void ApplyFont(HFONT font);
  void ApplyTextColor(uint32_t argb);
  // Below 1: CRichEditUI::kMaxTextUnits, and never more.
  void ApplyLimitText(int32_t limit);
  void ApplyRichFlag(bool rich);
  void SetTextRect(const RECT& rect);
  void GetTextRect(RECT* rect) const { *rect = client_rect_; }
  HRESULT ActivateInPlace();
  void MakeTransparent();
  bool HasCapture() const { return captured_; }
  // False when the point (client coordinates) is outside the text rectangle.
  bool HandleSetCursor(POINT point);
  void SetCaretClip(const RECT& rect);
  // Clips the caret to the caret clip; with `create` the system caret is made again at the
  // clipped size when that changed.
  void UpdateCaretRect(bool create);
  ITextServices* GetTextServices() const { return services_; }

  int32_t GetMaxLength() const { return max_length_; }
  DWORD GetStyle() const { return style_; }
  bool IsWordWrap() const { return word_wrap_; }
  const CHARFORMAT2W& GetCharFormat() const { return char_format_; }
  const PARAFORMAT2& GetParaFormat() const { return para_format_; }
  SIZEL GetExtent() const { return extent_; }
  // The platform's interface ids, read from the loaded library; null before one loaded.
  static const IID* TextServicesIid() { return iid_text_services_; }
  static const IID* TextHostIid() { return iid_text_host_; }
  static const IID* TextHost2Iid() { return iid_text_host2_; }

  // IUnknown.
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override;
  ULONG STDMETHODCALLTYPE AddRef() override;
  ULONG STDMETHODCALLTYPE Release() override;

  // ITextHost.
  HDC __thiscall TxGetDC() override;
  INT __thiscall TxReleaseDC(HDC dc) override;
  BOOL __thiscall TxShowScrollBar(INT bar, BOOL show) override;
  BOOL __thiscall TxEnableScrollBar(INT bars, INT arrows) override;
  BOOL __thiscall TxSetScrollRange(INT bar, LONG min, INT max, BOOL redraw) override;
  BOOL __thiscall TxSetScrollPos(INT bar, INT pos, BOOL redraw) override;
  void __thiscall TxInvalidateRect(LPCRECT rect, BOOL mode) override;
  void __thiscall TxViewChange(BOOL update) override;
  BOOL __thiscall TxCreateCaret(HBITMAP bitmap, INT width, INT height) override;
  BOOL __thiscall TxShowCaret(BOOL show) override;
  BOOL __thiscall TxSetCaretPos(INT x, INT y) override;
  BOOL __thiscall TxSetTimer(UINT id, UINT timeout) override;
  void __thiscall TxKillTimer(UINT id) override;
  void __thiscall TxScrollWindowEx(INT dx, INT dy, LPCRECT scroll, LPCRECT clip, HRGN update,
                                   LPRECT update_rect, UINT flags) override;
  void __thiscall TxSetCapture(BOOL capture) override;
  void __thiscall TxSetFocus() override;
  void __thiscall TxSetCursor(HCURSOR cursor, BOOL text) override;
  BOOL __thiscall TxScreenToClient(LPPOINT point) override;
  BOOL __thiscall TxClientToScreen(LPPOINT point) override;
  HRESULT __thiscall TxActivate(LONG* old_state) override;
  HRESULT __thiscall TxDeactivate(LONG new_state) override;
  HRESULT __thiscall TxGetClientRect(LPRECT rect) override;
  HRESULT __thiscall TxGetViewInset(LPRECT rect) override;
  HRESULT __thiscall TxGetCharFormat(const CHARFORMATW** format) override;
  HRESULT __thiscall TxGetParaFormat(const PARAFORMAT** format) override;
  COLORREF __thiscall TxGetSysColor(int index) override;
  HRESULT __thiscall TxGetBackStyle(TXTBACKSTYLE* style) override;
  HRESULT __thiscall TxGetMaxLength(DWORD* length) override;
  HRESULT __thiscall TxGetScrollBars(DWORD* bars) override;
  HRESULT __thiscall TxGetPasswordChar(WCHAR* ch) override;
  HRESULT __thiscall TxGetAcceleratorPos(LONG* pos) override;
  HRESULT __thiscall TxGetExtent(LPSIZEL extent) override;
  HRESULT __thiscall OnTxCharFormatChange(const CHARFORMATW* format) override;
  HRESULT __thiscall OnTxParaFormatChange(const PARAFORMAT* format) override;
  HRESULT __thiscall TxGetPropertyBits(DWORD mask, DWORD* bits) override;
  HRESULT __thiscall TxNotify(DWORD code, void* data) override;
  HIMC __thiscall TxImmGetContext() override;
  void __thiscall TxImmReleaseContext(HIMC context) override;
  HRESULT __thiscall TxGetSelectionBarWidth(LONG* width) override;

 private:
  // Deleted through Release only.
  virtual ~CTxtWinHost();

  HRESULT FillCharFormat();
  HRESULT FillParaFormat();
  // The paint DC's pixels per inch, 96 without one.
  int PaintDpiY() const;
  HWND PaintWindow() const;
  void PropertyChange(DWORD mask, DWORD bits);
  // The bar shows, with the overflow as its range, when the engine's last range (min, max)
  // exceeds the text rectangle's page.
  void ApplyScrollRange(bool vertical);

  CRichEditUI* control_ = nullptr;
  uint32_t refs_ = 0;
  ITextServices* services_ = nullptr;
  DWORD style_ = 0;
  bool word_wrap_ = false;
  bool rich_ = false;
  bool in_place_ = false;
  bool transparent_ = false;
  bool captured_ = false;
  int32_t max_length_ = 0;
  RECT client_rect_{};
  SIZEL extent_{};
  CHARFORMAT2W char_format_{};
  PARAFORMAT2 para_format_{};
  LONG accelerator_pos_ = 0;
  WCHAR password_char_ = 0;
  bool new_version_ = false;
  CUiRect caret_clip_;
  CUiRect caret_;
  CUiRect visible_caret_;
  std::optional<std::pair<LONG, INT>> v_range_;
  std::optional<std::pair<LONG, INT>> h_range_;

  static inline const IID* iid_text_services_ = nullptr;
  static inline const IID* iid_text_host_ = nullptr;
  static inline const IID* iid_text_host2_ = nullptr;
};

// Allocates and initialises a host; on success *out holds it with its one reference, on
// failure *out is left as it was.
void CreateTextHost(CRichEditUI* control, const CREATESTRUCTW* create, CTxtWinHost** out);

}  // namespace UiLib
