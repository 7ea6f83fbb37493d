// The rich edit control's paint: background and hint, the custom caret, the Text Services'
// drawing (through 32-bit buffers that give it alpha on a layered window), children and
// scroll bars.
#include "ui/controls/rich_edit/rich_edit.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "ui/UiLib/Core/paint/paint_manager.h"
#include "ui/controls/rich_edit/txt_win_host.h"
#include "ui/qvRender/gdi/gdi_clip.h"
#include "ui/qvRender/gdi/gdi_renderer.h"
#include "ui/qvRender/gdi/offscreen_dc.h"

namespace UiLib {
namespace {

constexpr UINT kHintFormat = DT_VCENTER | DT_SINGLELINE;

bool Meets(const RECT& a, const RECT& b) {
  RECT tmp;
  return IntersectRect(&tmp, &a, &b) != FALSE;
}

// A 32-bit buffer of one colour with a memory DC of its own, for the text's drawing on a
// layered window.
class TextBuffer {
 public:
  TextBuffer(HDC dc, int width, int height, uint32_t rgb) : surface_(dc, width, height) {
    if (ok()) std::fill_n(pixels(), static_cast<size_t>(width) * static_cast<size_t>(height), rgb);
  }
  bool ok() const { return surface_.GetDC() != nullptr && surface_.GetPixels() != nullptr; }
  HDC dc() const { return surface_.GetDC(); }
  uint32_t* pixels() const { return static_cast<uint32_t*>(surface_.GetPixels()); }
  void Draw(ITextServices* services) {
    HDC memory = dc();
    ::SetTextColor(memory, RGB(255, 255, 255));
    ::SetBkColor(memory, RGB(0, 0, 0));
    ::SetBkMode(memory, OPAQUE);
    const int width = surface_.GetWidth();
    const int height = surface_.GetHeight();
    RECTL bounds{0, 0, width, height};
    RECT update{0, 0, width, height};
    services->TxDraw(DVASPECT_CONTENT, 0, nullptr, nullptr, memory, nullptr, &bounds, nullptr,
                     &update, nullptr, 0, 0);
    GdiFlush();
  }

 private:
  COffscreenDC surface_;
};

// Over white a pixel of coverage a is lighter than over black by 255 - a in each channel;
// over black it is the premultiplied colour. The result replaces the pixels drawn over black.
void AlphaFromTwoPasses(uint32_t* on_black, const uint32_t* on_white, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    const uint32_t black = on_black[i];
    const uint32_t white = on_white[i];
    int lighter = 0;
    for (int shift = 0; shift <= 16; shift += 8) {
      lighter +=
          static_cast<int>((white >> shift) & 0xFF) - static_cast<int>((black >> shift) & 0xFF);
    }
    const int alpha = std::clamp(255 - lighter / 3, 0, 255);
    uint32_t out = static_cast<uint32_t>(alpha) << 24;
    for (int shift = 0; shift <= 16; shift += 8) {
      const uint32_t channel = std::min<uint32_t>((black >> shift) & 0xFF, alpha);
      out |= channel << shift;
    }
    on_black[i] = out;
  }
}

}  // namespace

LONG CRichEditUI::NaturalHeight(DWORD mode, LONG* width) const {
  if (natural_.valid && natural_.mode == mode && natural_.width_in == *width) {
    *width = natural_.width_out;
    return natural_.height;
  }
  LONG height = 0;
  const LONG asked = *width;
  const SIZEL extent{-1, -1};
  host_->GetTextServices()->TxGetNaturalSize(DVASPECT_CONTENT,
                                             manager_ != nullptr ? manager_->GetPaintDC() : nullptr,
                                             nullptr, nullptr, mode, &extent, width, &height);
  natural_ = NaturalSize{true, mode, asked, *width, height};
  return height;
}

bool CRichEditUI::MayChangeLayout(UINT msg) {
  switch (msg) {
    case EM_GETTEXTLENGTHEX:
    case EM_GETTEXTEX:
    case EM_GETTEXTRANGE:
    case EM_GETSELTEXT:
    case EM_GETOPTIONS:
    case EM_GETPARAFORMAT:
    case EM_GETCHARFORMAT:
    case EM_GETLINECOUNT:
    case EM_LINEINDEX:
    case EM_LINEFROMCHAR:
    case EM_EXLINEFROMCHAR:
    case EM_LINELENGTH:
    case EM_GETEVENTMASK:
    case EM_SETEVENTMASK:
    case EM_GETLANGOPTIONS:
    case EM_POSFROMCHAR:
    case EM_CHARFROMPOS:
    case EM_GETMODIFY:
    case EM_CANUNDO:
    case EM_CANREDO:
    case EM_CANPASTE:
    case EM_GETFIRSTVISIBLELINE:
    case EM_GETSCROLLPOS:
    case EM_SETSCROLLPOS:
    case EM_GETSEL:
    case EM_EXGETSEL:
    case EM_SETSEL:
    case EM_EXSETSEL:
    case EM_HIDESELECTION:
    case EM_SCROLLCARET:
    case EM_GETLIMITTEXT:
    case WM_GETTEXT:
    case WM_GETTEXTLENGTH:
    case WM_VSCROLL:
    case WM_HSCROLL:
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
    case WM_SETCURSOR:
    case WM_MOUSEMOVE:
    case WM_TIMER:
      return false;
    default:
      return true;
  }
}

bool CRichEditUI::ShouldShowHint() const {
  if (!GetText().IsEmpty()) return false;
  if (hint_display_mode_ == 0) return !IsEditFocused();
  PARAFORMAT2 format{};
  GetParaFormat(&format);
  return format.wNumbering == 0;
}

void CRichEditUI::PaintTextGdi(HDC dc) {
  if (manager_ == nullptr) return;
  if (hint_text_color_.Resolve() == 0) hint_text_color_ = manager_->GetDefaultFontColor();
  if (hint_text_.IsEmpty() || !ShouldShowHint()) return;
  RECT rect = item_;
  CGdiRenderer::DrawText(dc, manager_->GetGdiHost(), rect, hint_text_.GetData(),
                         hint_text_color_.Resolve(), font_, kHintFormat | DT_SINGLELINE);
}

void CRichEditUI::PaintCustomCaret(HDC dc) {
  if (!custom_paint_caret_ || !caret_visible_ || manager_ == nullptr) return;
  const RECT line{caret_x_, caret_y_, caret_x_, caret_y_ + caret_height_};
  // A caret made 0 wide is as wide as the system's window border.
  const int width = caret_width_ > 0 ? caret_width_ : GetSystemMetrics(SM_CXBORDER);
  CGdiRenderer::DrawLine(dc, line, width, caret_color_.Resolve(), manager_->GetGdiHost(), PS_SOLID);
}

void CRichEditUI::PaintText(HDC dc, const RECT& paint) {
  // A theme colour is resolved while painting, against the window's own theme (light or
  // dark): the text services keep the colour they were last given.
  if (text_color_.HasKey()) {
    const uint32_t argb = text_color_.Resolve();
    const COLORREF wanted = RGB((argb >> 16) & 0xFF, (argb >> 8) & 0xFF, argb & 0xFF);
    if (host_->GetCharFormat().crTextColor != wanted) {
      host_->ApplyTextColor(argb);
      // The text already in keeps the format it was typed or set with.
      CHARFORMAT2W format{};
      format.cbSize = sizeof format;
      format.dwMask = CFM_COLOR;
      format.crTextColor = wanted;
      Forward(EM_SETCHARFORMAT, SCF_ALL, reinterpret_cast<LPARAM>(&format), nullptr);
    }
  }
  RECT text{};
  host_->GetTextRect(&text);
  const int width = text.right - text.left;
  const int height = text.bottom - text.top;
  ITextServices* services = host_->GetTextServices();
  HWND window = manager_ != nullptr ? manager_->GetPaintWindow() : nullptr;
  const bool layered =
      window != nullptr && (GetWindowLongW(window, GWL_EXSTYLE) & WS_EX_LAYERED) != 0;
  if (!layered) {
    RECTL bounds{text.left, text.top, text.right, text.bottom};
    RECT update = paint;
    services->TxDraw(DVASPECT_CONTENT, 0, nullptr, nullptr, dc, nullptr, &bounds, nullptr, &update,
                     nullptr, 0, 0);
    return;
  }
  if (width <= 0 || height <= 0) return;
  // GDI leaves alpha 0 behind, and text in black cannot be told from a black buffer: the
  // text is drawn over black and over white, the difference gives each pixel its alpha, and
  // the result is blended onto the window's pixels.
  TextBuffer on_black(dc, width, height, 0x000000);
  TextBuffer on_white(dc, width, height, 0xFFFFFF);
  if (!on_black.ok() || !on_white.ok()) return;
  on_black.Draw(services);
  on_white.Draw(services);
  AlphaFromTwoPasses(on_black.pixels(), on_white.pixels(),
                     static_cast<size_t>(width) * static_cast<size_t>(height));
  BLENDFUNCTION blend{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
  GdiAlphaBlend(dc, text.left, text.top, width, height, on_black.dc(), 0, 0, width, height, blend);
}

void CRichEditUI::PaintChildren(HDC dc, const RECT& paint) {
  // The children's clip ends before the scroll bars paint.
  if (!items_.IsEmpty()) {
    const RECT inner = ContentRect();
    RECT inner_paint;
    const bool meets_inner = IntersectRect(&inner_paint, &paint, &inner) != FALSE;
    CGdiClip inner_clip;
    if (meets_inner) CGdiClip::GenerateClip(dc, inner_paint, inner_clip);
    for (int i = 0; i < items_.GetSize(); ++i) {
      auto* child = static_cast<CControlUI*>(items_[i]);
      if (!child->IsVisible() || !Meets(paint, child->GetPos())) continue;
      if (child->IsFloat()) {
        if (!Meets(item_, child->GetPos())) continue;
        // A float child may stand outside the inner area: only the control's clip holds.
        if (meets_inner) CGdiClip::UseOldClipBegin(dc, inner_clip);
        child->DoPaint(dc, paint);
        if (meets_inner) CGdiClip::UseOldClipEnd(dc, inner_clip);
      } else if (meets_inner && Meets(inner, child->GetPos())) {
        child->DoPaint(dc, paint);
      }
    }
  }
  if (ShouldPaintBar(v_bar_, paint)) v_bar_->DoPaint(dc, paint);
  if (ShouldPaintBar(h_bar_, paint)) h_bar_->DoPaint(dc, paint);
}

void CRichEditUI::DoPaint(HDC dc, const RECT& paint) {
  RECT r;
  if (!IntersectRect(&r, &item_, &paint)) return;
  CGdiClip clip;
  CGdiClip::GenerateClip(dc, r, clip);
  CControlUI::DoPaint(dc, paint);
  PaintCustomCaret(dc);
  if (host_ != nullptr) {
    PaintText(dc, paint);
    // A bar shown for overflowing text goes once the text fits again; a wrap_content height
    // follows the text between its bounds. Only these ask for the natural size, which wraps
    // all the text again under Wine (half a second for 8,192 letters without a space).
    const bool wrap_height = GetHeightMode() == kSizeWrapContent;
    if (scroll_bar_forced_ || wrap_height) {
      RECT text{};
      host_->GetTextRect(&text);
      const LONG text_height = text.bottom - text.top;
      LONG width = (text.right - text.left) +
                   (scroll_bar_forced_ && v_bar_ != nullptr ? v_bar_->GetFixedWidth() : 0);
      const LONG height = NaturalHeight(TXTNS_FITTOCONTENT, &width);
      if (scroll_bar_forced_ && height <= text_height) {
        NeedUpdate();
      } else if (wrap_height && GetMinHeight() < height && height < GetMaxHeight() &&
                 height != text_height) {
        NeedUpdate();
      }
    }
  }
  PaintChildren(dc, paint);
}

}  // namespace UiLib
