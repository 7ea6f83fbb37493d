// The single-line text input: painted like a label (text, hint or password mask, state
// images) until it takes the focus; then a native edit window over its text area takes the
// typing and hands every change back. The native window goes when it loses the keyboard
// focus or the control is hidden.
#pragma once

#include <cstdint>

#include "ui/UiLib/Core/control/text_input.h"
#include "ui/controls/label/label.h"

namespace UiLib {

class CEditWnd;

class CEditUI : public CLabelUI, public ITextInputUI {
 public:
  enum : uint32_t { kStateFocused = 0x01, kStateDisabled = 0x04, kStateHot = 0x08 };

  CEditUI();
  // A native window still open is destroyed without touching this control again.
  ~CEditUI() override;

  const char16_t* GetClass() const override { return u"EditUI"; }
  // "Edit" and "TextInput" give the control.
  void* GetInterface(const char16_t* name) override;
  // Unless read-only; Tab never goes into the text.
  bool AcceptsImeInput() const override { return !read_only_; }
  bool WantsTabKey() const override { return false; }
  // A tab stop that wants set-cursor events, while enabled.
  uint32_t GetControlFlags() const override;
  // A text field named by its hint; a password's value is its mask.
  void GetAxNodeData(AxNodeData* node) override;
  void SetText(const char16_t* text) override;
  void SetPos(RECT rect) override;
  void SetVisible(bool visible) override;
  void SetInternVisible(bool visible) override;
  void SetEnabled(bool enabled) override;
  void DoEvent(UiEvent& event) override;
  void SetAttribute(const char16_t* name, const char16_t* value) override;
  // Without a fixed height: the font's text height plus 6.
  SIZE GetFixedSize() const override;
  void PaintStatusImageGdi(HDC dc) override;
  void PaintTextGdi(HDC dc) override;

  void SetMaxCharCount(uint32_t count);
  uint32_t GetMaxCharCount() const { return max_chars_; }
  void SetReadOnly(bool read_only);
  bool IsReadOnly() const { return read_only_; }
  void SetPasswordInput(bool password);
  bool IsPasswordInput() const { return password_; }
  char16_t GetPasswordMask() const { return password_char_; }
  void SetNumberOnlyStyle(bool number_only);
  // Window-style bits added to the native window's style.
  uint32_t GetNativeStyle() const { return native_style_; }
  void SetSelectAllOnClick(bool select_all) { select_all_on_click_ = select_all; }
  bool IsSelectAllOnClick() const { return select_all_on_click_; }
  void SetNormalImage(const char16_t* image);
  void SetHotImage(const char16_t* image);
  void SetFocusedImage(const char16_t* image);
  void SetDisabledImage(const char16_t* image);
  // 0xFFFFFFFF: the native window gets no brush.
  void SetNativeBackColor(const ThemeColorValue& color) { native_bk_color_ = color; }
  const ThemeColorValue& GetNativeBackColor() const { return native_bk_color_; }
  void SetHintText(const char16_t* text);
  const CUiString& GetHintText() const { return hint_text_; }
  void SetHintTextColor(const ThemeColorValue& color) { hint_color_ = color; }
  const ThemeColorValue& GetHintTextColor() const { return hint_color_; }
  uint32_t GetButtonState() const { return state_; }

  // The native window while editing, else null.
  CEditWnd* GetNativeWindow() const { return native_; }
  HWND GetNativeWindowHandle() const;
  // The native window's rectangle: the text area, centred on one line of the font.
  RECT ComputeEditRect() const;
  // The font handle the native window shows the text in.
  HFONT NativeFont() const;

 private:
  friend class CEditWnd;

  void StartEditing();
  // Everything (an empty text: its first position) in the native window.
  void SelectAll();
  // The text as painted: in password mode one mask character for each character.
  CUiString ShownText() const;

  CEditWnd* native_ = nullptr;
  uint32_t max_chars_ = 255;
  bool read_only_ = false;
  bool password_ = false;
  char16_t password_char_ = u'*';
  uint32_t state_ = 0;
  CUiString normal_image_;
  CUiString hot_image_;
  CUiString focused_image_;
  CUiString disabled_image_;
  ThemeColorValue native_bk_color_{0xFFFFFFFFu};
  uint32_t native_style_ = 0;
  bool select_all_on_click_ = true;
  ThemeColorValue hint_color_{0xFF818181u};
  ThemeFontValue hint_font_;
  CUiString hint_text_;
};

}  // namespace UiLib
