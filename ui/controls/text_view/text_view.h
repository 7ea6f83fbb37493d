// The read-only rich text view: a text that may wrap, be cut after a number of lines with an
// ellipsis and carry links (web addresses and "#" tags found in it), laid out as a paragraph
// of the drawing layer rather than through the GDI text functions. Windows create it by
// their own tag, set its text and call its layout operations directly; they also set the
// public default style and vertical alignment and then call ResetLayoutState themselves.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "ui/UiLib/Core/control/control_ui.h"
#include "ui/controls/text_view/text_features.h"
#include "ui/qvRender/paragraph.h"
#include "ui/qvRender/region.h"

namespace UiLib {

// What a selection driver works through. Points are window client coordinates.
class ISelectble {
 public:
  virtual const RECT& GetBounds() const = 0;
  virtual void OnSelect(POINT start, POINT end, bool select_all) = 0;
  virtual void ClearSelection() = 0;
  // False when nothing can be selected or nothing is.
  virtual bool GetSelectedText(std::u16string* text) const = 0;
  virtual void Invalidate() = 0;
  virtual std::u16string SelectedText() const = 0;
  virtual bool IsVisible() const = 0;
  virtual POINT GetPosition() const = 0;

 protected:
  ~ISelectble() = default;
};

// The selection driver of one view: drags select, a double click or Ctrl+A selects all,
// Ctrl+C and Ctrl+Insert copy through the copy service.
class SelectionController {
 public:
  explicit SelectionController(ISelectble* target) : target_(target) {}
  void HandleEvent(const UiEvent& event);

 private:
  ISelectble* target_;
  float anchor_x_ = 0, anchor_y_ = 0;  // relative to the target's top-left
  bool dragging_ = false;
};

class CTextViewUI : public CControlUI, public HttpImageLoader, public ISelectble {
 public:
  // The default text style. The font style word holds the weight in its low 16 bits, the
  // width in bits 16 to 23 and the slant (0 upright, 1 italic) in bits 24 to 31.
  struct TextStyle {
    float size = 0;
    uint32_t color = 0xFF000000;
    std::vector<std::u16string> families{u"Microsoft YaHei UI", u"Segoe UI Emoji"};
    uint32_t font_style = 0x50190;
    float baseline_shift = 0;
    int32_t decoration_type = 0;  // 0 none, 1 underline, 2 overline, 4 line through
    int32_t decoration_mode = 1;  // 0 gaps, 1 through
    uint32_t decoration_color = 0;
    int32_t decoration_style = 0;  // solid, double, dotted, dashed, wavy
    double decoration_thickness = 1.0;
    uint32_t override_color = 0;
    bool has_line_height = false;
    float line_height = 0;  // a multiplier of the font's height
  };

  struct ContentItem {
    int32_t kind = 0;  // 0: text
    std::u16string text;
    bool selectable = true;
  };
  struct Content {
    std::vector<ContentItem> items;
  };

  enum PieceType : int32_t { kPieceText = 1, kPieceLink = 2 };
  struct Piece {
    std::u16string text;
    std::string utf8;
    std::shared_ptr<std::u16string> link_target;  // empty: the link's own text
    int32_t type = kPieceText;
    int32_t link_kind = 0;
    uint64_t position = 0;       // first text position (UTF-16 index into the plain text)
    uint64_t source_offset = 0;  // offset in the text it was cut from
    std::shared_ptr<TextStyle> style;
    bool selectable = true;
  };
  struct LinkSpot {
    size_t first_piece = 0;
    size_t piece_count = 0;
    qvr::Region::Ptr region;  // text coordinates, from ResolveBox
    bool hover_underline = true;
  };

  enum : int32_t { kAlignLeft, kAlignRight, kAlignCenter, kAlignJustify, kAlignStart, kAlignEnd };
  enum : int32_t { kVAlignTop, kVAlignCenter, kVAlignBottom };
  static constexpr uint64_t kMaxLinesNotSet = 4294967295u;
  static constexpr int32_t kVisibleEndUnset = 2147483647;

  CTextViewUI();
  ~CTextViewUI() override;

  bool SupportsCanvasDraw() const override { return true; }
  const char16_t* GetClass() const override { return u"CTextViewUI"; }
  void* GetInterface(const char16_t* name) override;
  // 1 (tab stop) with the keyboard enabled, plus 2 (set-cursor events) when enabled.
  uint32_t GetControlFlags() const override;
  // A read-only text field whose name and value are both the text.
  void GetAxNodeData(AxNodeData* node) override;
  // Without text or a look of its own.
  bool IsBlank() const override;
  const CUiString& GetText() const override { return text_; }
  void SetText(const char16_t* text) override;
  // The base placement, then layout for the rectangle as requested.
  void SetPos(RECT rect) override;
  SIZE EstimateSize(SIZE available) override;
  void SetMinWidth(int width) override;
  void SetMaxWidth(int width) override;
  void DoInit() override;
  void DoEvent(UiEvent& event) override;
  void Draw(const ComptibleRenderContext& context) override;
  // The background, restricted to the text's box in the text background modes.
  void PaintBkColor(qvr::Canvas* canvas) override;
  // The background follows the text's boxes, and nothing is drawn before the layout.
  bool PaintsOpaqueOver(const RECT&) const override { return false; }
  void SetAttribute(const char16_t* name, const char16_t* value) override;
  // Estimate mode "control", or both fixed sizes: the fixed size. Estimate mode "wraptext"
  // with a fixed width: that width and the text's height; without one, the text's size laid
  // out up to the max width (the engine's query carries no available size).
  SIZE GetFixedSize() const override;

  virtual void SetContent(const Content& content);
  // Nothing when the text is the one shown.
  virtual void UpdateText(const std::u16string& text);
  // Through the paint manager with this control as the sender; nothing without one.
  virtual void SendNotify(const char16_t* type, WPARAM wparam, LPARAM lparam, bool async);
  virtual void OnLinkClicked(int32_t kind, std::u16string_view text, std::u16string_view target);

  // Pictures are not part of this view's content, so nothing arrives here.
  void OnImageLoaded(const qvr::Image::Ptr& image, std::u16string_view address) override {}

  const RECT& GetBounds() const override { return item_; }
  void OnSelect(POINT start, POINT end, bool select_all) override;
  void ClearSelection() override;
  bool GetSelectedText(std::u16string* text) const override;
  void Invalidate() override { CControlUI::Invalidate(); }
  std::u16string SelectedText() const override;
  bool IsVisible() const override { return CControlUI::IsVisible(); }
  POINT GetPosition() const override { return {item_.left, item_.top}; }
  // Selects the text positions between a and b (either order); clears for an empty range.
  void SelectRange(uint64_t a, uint64_t b);
  // The first link spot whose region holds the point (text coordinates); -1 for none.
  int32_t HitTestLink(float x, float y) const;

  // Sets the layout level and discards what the levels above `level` built.
  void ResetLayoutState(int32_t level);
  void LayoutInRect(const RECT& rect);
  // width >= 1: that width; -100: the fixed width; -99: unbounded; anything else: nothing.
  void LayoutForWidth(int32_t width);
  // (0, 0) below level 3.
  void GetTextSize(int* width, int* height) const;
  // The laid-out lines' box in control coordinates; empty below level 3.
  RECT GetTextRect(bool with_padding) const;
  // The link regions and the region that cannot be selected, once per layout.
  void ResolveBox();
  void UpdateEllipsisToolTip();
  // The text of [start, end), optionally of the selectable pieces only.
  std::u16string GetTextRange(uint64_t start, uint64_t end, bool selectable_only) const;
  // True when the shown text stops early behind an ellipsis paragraph.
  bool IsCutOff() const;

  const std::vector<Piece>& GetPieces() const { return pieces_; }
  const std::vector<LinkSpot>& GetLinkSpots() const { return link_spots_; }
  uint64_t GetPositionCount() const { return position_count_; }
  const qvr::TextParagraph::Ptr& GetEllipsisParagraph() const { return ellipsis_paragraph_; }
  qvr::Point GetEllipsisOrigin() const { return {ellipsis_x_, ellipsis_y_}; }
  qvr::Point GetTextOrigin() const { return {origin_x_, origin_y_}; }
  int32_t GetVisibleEnd() const { return visible_end_; }
  bool IsOverflow() const { return overflow_; }
  bool IsBoxesResolved() const { return boxes_resolved_; }
  const qvr::Region::Ptr& GetNonSelectableRegion() const { return non_selectable_; }
  const qvr::Region::Ptr& GetMainClip() const { return main_clip_; }
  uint64_t GetMaxLines() const { return max_lines_; }
  const std::u16string& GetEllipsisText() const { return ellipsis_; }
  int32_t GetTextAlign() const { return text_align_; }
  bool IsAutoWrap() const { return autowrap_; }
  bool IsWordBreak() const { return word_break_; }
  bool IsDetectUrl() const { return detect_url_; }
  bool IsDetectTag() const { return detect_tag_; }
  bool IsDetectEmotion() const { return detect_emotion_; }
  bool IsSelectable() const { return selectable_; }
  bool IsSingleSelectable() const { return single_selectable_; }
  bool IsImageHighQuality() const { return image_highquality_; }
  bool IsEllipsisToolTips() const { return ellipsis_tooltips_; }
  int32_t GetEstimateMode() const { return estimate_mode_; }
  int32_t GetBackgroundMode() const { return background_mode_; }
  RECT GetTextPadding() const { return text_padding_; }
  const ThemeFontValue& GetFontValue() const { return font_; }
  void SetLinkHandler(LinkHandler handler) { link_handler_ = std::move(handler); }
  bool HasSelection() const { return has_selection_; }
  uint32_t GetSelectionStart() const { return select_start_; }
  uint32_t GetSelectionEnd() const { return select_end_; }
  const std::vector<qvr::TextBox>& GetSelectionBoxes() const { return selection_boxes_; }
  int32_t GetHoverLink() const { return hover_link_; }
  bool HasSelectionController() const { return selection_controller_ != nullptr; }

  // Public for the windows that tune them directly (each followed by ResetLayoutState).
  TextStyle default_style_;
  int32_t vertical_align_ = kVAlignTop;
  qvr::TextParagraph::Ptr paragraph_;
  int32_t layout_level_ = 0;

 private:
  // Relayout from n: when the level is above n, reset to n and repaint.
  void RelayoutFrom(int32_t level);
  void ApplyFont();
  void ClearSelectionState();
  // The release that ends a link press; true when the press was on a link.
  bool FinishLinkPress(const UiEvent& event);
  void BuildPieces();
  void BuildParagraph();
  void MakeTextLayout(uint32_t available_width);
  void CalcPosition(int width, int height);
  qvr::TextStyle MakeParagraphTextStyle() const;

  std::u16string plain_text_;
  uint64_t position_count_ = 0;
  std::vector<ContentItem> items_;
  std::vector<Piece> pieces_;
  std::vector<LinkSpot> link_spots_;
  int32_t hover_link_ = -1;
  int32_t pressed_link_ = -1;
  float press_x_ = -1, press_y_ = -1;
  float select_start_x_ = -1, select_start_y_ = -1, select_end_x_ = -1, select_end_y_ = -1;
  uint32_t select_start_ = 0, select_end_ = 0;
  qvr::Region::Ptr non_selectable_;
  qvr::Region::Ptr main_clip_;
  float ellipsis_x_ = 0, ellipsis_y_ = 0;
  float last_line_top_ = 0;
  bool has_selection_ = false;
  bool selectable_ = false;
  bool image_highquality_ = false;
  std::vector<qvr::TextBox> selection_boxes_;
  std::unique_ptr<SelectionController> selection_controller_;
  float origin_x_ = 0, origin_y_ = 0;
  HCURSOR hand_cursor_ = nullptr;
  HCURSOR ibeam_cursor_ = nullptr;
  uint32_t state_flags_ = 0;  // 0x40: a link press is under way
  bool boxes_resolved_ = false;
  uint32_t last_width_ = 0, last_height_ = 0;
  int32_t visible_end_ = kVisibleEndUnset;
  bool overflow_ = false;
  qvr::TextParagraph::Ptr ellipsis_paragraph_;
  bool detect_emotion_ = true;
  bool detect_url_ = true;
  bool detect_tag_ = true;
  bool word_break_ = true;
  std::u16string ellipsis_{u"..."};
  uint64_t max_lines_ = kMaxLinesNotSet;
  int32_t text_align_ = kAlignStart;
  bool autowrap_ = true;
  bool single_selectable_ = false;
  float click_tolerance_ = 4;
  int32_t background_mode_ = 0;
  int32_t estimate_mode_ = 1;
  RECT text_padding_{0, 0, 0, 0};
  LinkHandler link_handler_{&DefaultLinkHandler};
  bool ellipsis_tooltips_ = false;
  ThemeFontValue font_;
};

}  // namespace UiLib
