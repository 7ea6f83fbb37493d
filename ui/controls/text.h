// The text control: a multi-line label that word-wraps its text, shows it as marked-up text
// with up to eight links when "showhtml" is on, sends "link" with the link's index when one
// is clicked, shows the hand over links and sizes itself to its wrapped text. Like the
// label it paints its text on the device-context path only.
#pragma once

#include <cstdint>

#include "ui/controls/label/label.h"

namespace UiLib {

class CTextUI : public CLabelUI {
 public:
  static constexpr int kMaxLinks = 8;

  CTextUI();
  ~CTextUI() override;

  const char16_t* GetClass() const override { return u"TextUI"; }
  void* GetInterface(const char16_t* name) override;
  // 1 with the keyboard enabled, plus 2 (set-cursor events) while enabled with a link.
  uint32_t GetControlFlags() const override;
  // The label's estimate unless a side is wrap_content; then EstimateWrappedSize.
  SIZE EstimateSize(SIZE available) override;
  void DoEvent(UiEvent& event) override;
  // The text measured in the wrapping rectangle of the available (or fixed) width, padded.
  SIZE EstimateItemSize(SIZE available) override;
  // Draws the text and, with "showhtml", finds its links.
  void PaintTextGdi(HDC dc) override;

  // The size of the text wrapped in the available width. An available width below 1 has the
  // text measured, and its line count reckoned, at 100 dp.
  SIZE EstimateWrappedSize(SIZE available);

  int GetLinkCount() const { return link_count_; }
  const RECT& GetLinkRect(int index) const { return link_rects_[index]; }
  const CUiString& GetLinkTarget(int index) const { return link_targets_[index]; }
  int GetHotLink() const { return hot_link_; }

 private:
  // The first link rectangle containing the point, or -1.
  int LinkAt(POINT pt) const;
  // The text measured with DT_CALCRECT added in `rect`, marked-up or plain as painted.
  SIZE MeasureText(RECT rect, uint32_t style, bool html);

  int link_count_ = 0;
  RECT link_rects_[kMaxLinks] = {};
  CUiString link_targets_[kMaxLinks];
  int hot_link_ = -1;
};

}  // namespace UiLib
