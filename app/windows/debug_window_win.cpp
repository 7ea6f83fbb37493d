// The generated messages come before the Windows headers, whose A/W macros clash with them.
#include "protocol/commands.pb.h"

#include "app/windows/debug_window.h"

#include <cmath>
#include <utility>

#include "app/DictUpdate/dict_update_mgr.h"
#include "app/base/install_utils.h"
#include "app/base/qvkv_utils.h"
#include "app/windows/companion_services.h"
#include "app/windows/switch_button.h"
#include "ui/UiLib/Core/base/dpi.h"
#include "ui/UiLib/Core/control/scroll_bar.h"
#include "ui/UiLib/Core/layout/horizontal_layout_ui.h"
#include "ui/UiLib/Core/layout/vertical_layout_ui.h"
#include "ui/UiLib/Core/paint/paint_manager.h"
#include "ui/controls/button.h"
#include "ui/controls/text_view/text_view.h"
#include "ui/qvRender/font.h"

namespace pavoke::app {

namespace {

using sorq::commands::Input;
using sorq::commands::Output;

// Width in device-independent pixels, used by TextWidth only when its own calculation leaves
// nothing; it is scaled to the screen there.
constexpr int kTextWidthDp = 500;
// These texts are fixed and are shown once the request has been made; they do not report its
// outcome.
constexpr char kNormalDictText[] =
    "normal dict update, path = AppData\\LocalLow\\Veltrix\\Pavoke\\Dict";
constexpr char kHotDictText[] = "hot dict update, path = AppData\\LocalLow\\Veltrix\\Pavoke\\Dict";
constexpr char kCloudDictText[] =
    "clear cloud dict, path = AppData\\LocalLow\\Veltrix\\Pavoke\\Dict\n"
    "The dictionary is currently in use and may have failed to delete. You can manually delete it";

// Returns the pointer by reference so that MakeTableWindow can fill it and OnFinalMessage can
// clear it. It does not own the window, which deletes itself.
DebugWindow*& Holder() {
  static DebugWindow* holder = nullptr;
  return holder;
}

// Joins three dumps in this order and inserts nothing between them.
std::string CurrentDictInfo() {
  DictUpdateMgr* dicts = DictUpdateMgr::getInstance();
  return dicts->DumpNextUpdateTime() + dicts->DumpCellDictInfo() + dicts->DumpHotDictInfo();
}

}  // namespace

DebugWindow::DebugWindow() : TableWindow(CompanionWindow::kDebug) {}

// The base class runs first, while the object is still whole. The holder is cleared before the
// delete so that GetDebugWindow cannot return a dangling pointer, and only if it names this
// window. No member may be touched after the delete.
void DebugWindow::OnFinalMessage(HWND hwnd) {
  WindowImplBase::OnFinalMessage(hwnd);
  if (Holder() == this) Holder() = nullptr;
  delete this;
}

void DebugWindow::InitControls() {
  min_btn_ = FindControlOf<UiLib::CButtonUI>(pm_, u"min_btn");
  close_btn_ = FindControlOf<UiLib::CButtonUI>(pm_, u"close_btn");
  btn_layout_ = FindControlOf<UiLib::CHorizontalLayoutUI>(pm_, u"btn_layout");
  btn_layout_2_ = FindControlOf<UiLib::CHorizontalLayoutUI>(pm_, u"btn_layout_2");
  emoji_text_layout_ = FindControlOf<UiLib::CVerticalLayoutUI>(pm_, u"emoji_text_layout");
  emoji_text_ = FindControlOf<UiLib::CTextViewUI>(pm_, u"emoji_text");
  use_debug_net_ = FindControlOf<UiLib::qvSwitchButtonUI>(pm_, u"use_debug_net");
  // Puts in whatever text_ holds by now, since SetText only stores the text while the view has not
  // been looked up.
  if (emoji_text_ != nullptr) {
    emoji_text_->SetText(Utf8ToWString(text_).c_str());
    emoji_text_->LayoutInRect(RECT{0, 0, 0x7FFFFFFF, 0x7FFFFFFF});
  }
  qvkv::QVKV* store = QVKVUtils::GetSafeQVKV(kUpdateInfoStore);
  // A key that was never stored reads as false, so the switch starts off.
  if (store != nullptr && use_debug_net_ != nullptr) {
    use_debug_net_->SetCheck(store->getBool(kIsDebugNetKey, false));
  }
}

float DebugWindow::LineHeight() {
  // A height of 0 means not measured yet. If the font cannot be made it stays 0, and the next call
  // tries again.
  if (line_height_ > 0 || emoji_text_ == nullptr) return line_height_;
  const UiLib::CTextViewUI::TextStyle& style = emoji_text_->default_style_;
  // Only the first family of the style is used; with none, a null name is passed to the font
  // factory.
  const std::string family =
      style.families.empty() ? std::string() : UiLib::CUiString(style.families[0].c_str()).ToUtf8();
  const qvr::FontStyle font_style = qvr::FontStyle::FromValue(style.font_style);
  if (qvr::Font::Ptr font =
          qvr::Font::Make(family.empty() ? nullptr : family.c_str(), &font_style, style.size)) {
    line_height_ = font->getMetrics(nullptr);
  }
  return line_height_;
}

int DebugWindow::TextWidth() {
  // Needs a text view; SetText, the caller, has returned already when there is none.
  const RECT placed = emoji_text_->GetPos();
  if (placed.right > placed.left) return placed.right - placed.left;
  // Not placed yet: the window's width less what every enclosing layout keeps for itself.
  RECT client{};
  GetClientRect(hwnd_, &client);
  int width = client.right - client.left;
  // Walks from the view up to the root. The view gives up only its padding, each enclosing
  // container also its inset and the width of its vertical scroll bar. With a client width of 600,
  // a view padding of 10 + 10, one layout inset of 20 + 20 and a bar of 8, 532 remain.
  for (UiLib::CControlUI* c = emoji_text_; c != nullptr; c = c->GetParent()) {
    const RECT padding = c->GetPadding();
    width -= padding.left + padding.right;
    auto* box = c != emoji_text_ ? dynamic_cast<UiLib::CContainerUI*>(c) : nullptr;
    if (box == nullptr) continue;
    const RECT inset = box->GetInset();
    width -= inset.left + inset.right;
    if (UiLib::CScrollBarBase* bar = box->GetVerticalScrollBar()) width -= bar->GetFixedWidth();
  }
  // Nothing is left when, for instance, the client area is still empty; the default width then
  // keeps the layout from getting a zero or negative width.
  return width > 0 ? width : UiLib::CDPI::GetInstance()->ScaleX(kTextWidthDp);
}

void DebugWindow::SetText(std::string text) {
  // Stored even without a view, so that InitControls can show it later.
  text_ = std::move(text);
  if (emoji_text_ == nullptr) return;
  emoji_text_->SetText(Utf8ToWString(text_).c_str());
  // Laid out at the width it is shown at: lines counted at the window's full width would
  // leave the narrower view too short for its last lines.
  emoji_text_->LayoutForWidth(TextWidth());
  // Without a paragraph the count is 0, and so is the height. Otherwise the product is rounded up
  // so the last line is not cut: 3 lines of 18.4 pixels give 55.2, hence 56.
  const size_t lines =
      emoji_text_->paragraph_ != nullptr ? emoji_text_->paragraph_->lineCount() : 0;
  // The text view's font is sized in pixels of this screen already, so its line height is too.
  emoji_text_->SetFixedHeight(static_cast<int>(std::ceil(LineHeight() * lines)));
}

void DebugWindow::OnDebugNetClick() {
  qvkv::QVKV* store = QVKVUtils::GetSafeQVKV(kUpdateInfoStore);
  // Without a store the click changes nothing, so the switch does not show a setting that was
  // never handed over.
  if (store == nullptr || use_debug_net_ == nullptr) return;
  // The new value is the opposite of what the switch shows: from off, true is stored and the
  // switch then moves to on.
  const bool on = !use_debug_net_->GetCheck();
  store->setBool(on, kIsDebugNetKey);
  use_debug_net_->SetCheck(on);
}

// Controls are matched by name, so the names here must equal those in the layout. "windowinit" has
// to come before any click, because it fills the control pointers that the handlers use.
void DebugWindow::Notify(UiLib::UiNotification& msg) {
  if (NameIs(msg.sType, u"windowinit")) {
    InitControls();
    return;
  }
  if (!NameIs(msg.sType, u"click") || msg.pSender == nullptr) return;
  const UiLib::CUiString& name = msg.pSender->GetName();
  if (NameIs(name, u"min_btn")) {
    // Goes through the system command, as the minimize entry of a window menu would, and not
    // through a direct call to hide the window.
    SendMessageW(hwnd_, WM_SYSCOMMAND, SC_MINIMIZE, 0);
  } else if (NameIs(name, u"close_btn")) {
    Close(1);
  } else if (NameIs(name, u"orig_dict_info_btn")) {
    SetText(DictUpdateMgr::getInstance()->DumpBuildInDictInfo());
  } else if (NameIs(name, u"cur_dict_info_btn")) {
    SetText(CurrentDictInfo());
  } else if (NameIs(name, u"update_normal_dict_btn")) {
    DictUpdateMgr::getInstance()->RequestNormalDictConfig(true);
    SetText(kNormalDictText);
  } else if (NameIs(name, u"update_hot_dict_btn")) {
    DictUpdateMgr::getInstance()->RequestHotDictConfig(true);
    SetText(kHotDictText);
  } else if (NameIs(name, u"clear_cloud_dict_btn")) {
    // The request carries nothing but its type.
    Input input;
    input.set_type(Input::CLOUD_DICT_DEL);
    Output output;
    // Not read: the text says the deletion may have failed.
    SendToServer(input, &output);
    SetText(kCloudDictText);
  } else if (NameIs(name, u"use_debug_net")) {
    OnDebugNetClick();
  }
}

// The text is set before the window comes to the front, so its height is already fitted when it
// appears. An existing window gets its text replaced.
void ShowDebugWindow(const std::string& text) {
  DebugWindow* window = MakeTableWindow(Holder());
  if (window == nullptr) return;
  window->SetText(text);
  window->ShowInFront();
}

DebugWindow* GetDebugWindow() { return Holder(); }

}  // namespace pavoke::app
