// The engine's push buttons in the product's look: each takes its theme style by default,
// and the primary and secondary buttons switch to a big style or (secondary only) a text
// colour by attribute.
#pragma once

#include "ui/controls/button.h"

namespace lumo {

class CommonButton : public UiLib::CButtonUI {
 public:
  enum ColorType { kColorDefault = 1, kColorBlack = 2, kColorRed = 3 };
  enum SizeType { kSizeDefault = 1, kSizeBig = 2 };

  // "colortype" ("black", "red", else default) and "sizetype" ("big", else default); the
  // rest goes to the button.
  void SetAttribute(const char16_t* name, const char16_t* value) override;

  virtual bool SupportsColorType() const = 0;
  // Recolours the text (enabled and disabled) where the button supports colour types.
  virtual void SetColorType(int type);
  virtual int GetColorType() const { return color_type_; }
  // Replaces the style key with the size's style.
  virtual void SetSizeType(int type);
  virtual int GetSizeType() const { return size_type_; }

 protected:
  CommonButton(const char16_t* style, const char16_t* big_style)
      : style_(style), big_style_(big_style) {}

 private:
  const char16_t* style_;
  const char16_t* big_style_;
  int color_type_ = kColorDefault;
  int size_type_ = kSizeDefault;
};

class PrimaryButton : public CommonButton {
 public:
  PrimaryButton() : CommonButton(u"common_primary_btn_style", u"common_big_primary_btn_style") {}
  const char16_t* GetClass() const override { return u"PrimaryButton"; }
  void* GetInterface(const char16_t* name) override;
  const char16_t* GetDefaultStyleName() const override { return u"common_primary_btn_style"; }
  bool SupportsColorType() const override { return false; }
};

class SecondaryButton : public CommonButton {
 public:
  SecondaryButton()
      : CommonButton(u"common_secondary_btn_style", u"common_big_secondary_btn_style") {}
  const char16_t* GetClass() const override { return u"SecondaryButton"; }
  void* GetInterface(const char16_t* name) override;
  const char16_t* GetDefaultStyleName() const override { return u"common_secondary_btn_style"; }
  bool SupportsColorType() const override { return true; }
};

// A button shown over content; its class name is "CommonButton" although it is not one.
class StatusCoverButton : public UiLib::CButtonUI {
 public:
  const char16_t* GetClass() const override { return u"CommonButton"; }
  void* GetInterface(const char16_t* name) override;
  const char16_t* GetDefaultStyleName() const override { return u"cover_btn_light_bg_style"; }
};

}  // namespace lumo
