/*
 * Ties the gallery pages to the controls that their layouts name and turns the engine's
 * notifications into changes on those controls. RegisterGalleryFragments links class names to
 * types; a page that needs its controls later looks them up by name in OnAttached and keeps plain
 * pointers, which its getters and Notify use. A control that the layout lacks leaves a null
 * pointer, which the handlers here pass over. Notifications are told apart by their type string
 * first and by the sender's name where that matters, so the names here must match those in the
 * layout files.
 */
#include "ui/LumoComponents/src/gallery/gallery_fragments.h"

#include <memory>
#include <string_view>

#include "ui/LumoComponents/src/layouts/axis_layouts.h"
#include "ui/LumoComponents/src/dialogs/dialog_icons.h"
#include "ui/LumoComponents/src/dropdown/dropdown_fragments.h"
#include "ui/LumoComponents/src/dropdown/dropdown_text_rich_edit.h"
#include "ui/LumoComponents/src/icon.h"
#include "ui/LumoComponents/src/indicators/progress_indicators.h"
#include "ui/UiLib/Core/base/dpi.h"
#include "ui/UiLib/Core/layout/fragment_register.h"
#include "ui/UiLib/Core/layout/simple_fragment.h"
#include "ui/UiLib/Core/layout/tab_layout_ui.h"
#include "ui/UiLib/Core/layout/tile_layout_ui.h"
#include "ui/UiLib/Core/paint/paint_manager.h"
#include "ui/controls/image_button.h"
#include "ui/controls/label/label.h"

namespace lumo {

namespace {

// Nothing checks the cast from the interface pointer, so T has to be the type that `face` stands
// for. A missing control and a refused interface both give null.
template <typename T>
T* Find(const UiLib::WindowFragment& fragment, const char16_t* name, const char16_t* face) {
  UiLib::CControlUI* control = fragment.FindControl(name);
  return control != nullptr ? static_cast<T*>(control->GetInterface(face)) : nullptr;
}

// Compares the characters, with case, and not the pointers.
bool Is(const UiLib::CUiString& text, std::u16string_view word) {
  return std::u16string_view(text.GetData()) == word;
}

}  // namespace

void OpacitySupportFragment::Notify(UiLib::UiNotification& msg) {
  if (!Is(msg.sType, u"click") || msg.pSender == nullptr) return;
  if (Is(msg.pSender->GetName(), u"openLayerWindow")) OpacityLayerDemo::Open();
}

OpacityLayerDemo* OpacityLayerDemo::Open() {
  auto* demo = new OpacityLayerDemo;
  const HWND hwnd = demo->Create(nullptr, u"LumoDemo", WS_POPUP | WS_VISIBLE, WS_EX_LAYERED,
                                 CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT);
  // A failed creation's final message took the object with it.
  if (hwnd == nullptr) return nullptr;
  // A layered window shows nothing until its picture or its attributes are set, so the paint
  // manager is switched to that mode before the repaint is asked for below.
  demo->GetPaintManager().SetLayered(true);
  demo->ShowWindow(true, true);
  InvalidateRect(demo->GetHWND(), nullptr, FALSE);
  return demo;
}

void LayoutExampleFragment::OnAttached() {
  // The row and column answer the box layouts' interface names only.
  row_ = dynamic_cast<CRowLayoutUI*>(FindControl(u"text_row_layout"));
  column_ = dynamic_cast<CColumnLayoutUI*>(FindControl(u"text_column_layout"));
  tabs_ = Find<UiLib::CTabLayoutUI>(*this, u"selectLayout", u"TabLayout");
}

void LayoutExampleFragment::Notify(UiLib::UiNotification& msg) {
  if (!Is(msg.sType, u"itemselect") || msg.pSender == nullptr) return;
  // The index of the chosen item comes in wParam; made signed, a negative one fails the range
  // checks of the alignment combos.
  const int index = static_cast<int>(msg.wParam);
  const std::u16string_view sender = msg.pSender->GetName().GetData();
  // The alignments' words in the order of their values, which the combos list.
  constexpr const char16_t* kMain[] = {u"start",        u"center",        u"end",
                                       u"space_around", u"space_between", u"space_evenly"};
  constexpr const char16_t* kCross[] = {u"start", u"center", u"end"};
  const char16_t* attribute = nullptr;
  const char16_t* word = nullptr;
  // Index 4 of the main axis combo gives "space_between". Index 6 matches no branch, so the
  // attribute stays null and neither layout is touched.
  if (sender == u"main_axis_align_combo" && index >= 0 && index < 6) {
    attribute = u"main_axis_align";
    word = kMain[index];
  } else if (sender == u"cross_axis_align_combo" && index >= 0 && index < 3) {
    attribute = u"cross_axis_align";
    word = kCross[index];
  } else if (sender == u"layout_combo") {
    if (tabs_ != nullptr) tabs_->SelectItem(index);
    return;
  }
  if (attribute == nullptr) return;
  // The common base lets one loop serve both layouts; a null pointer stays null through the cast
  // and is skipped.
  for (UiLib::CContainerUI* layout :
       {static_cast<UiLib::CContainerUI*>(row_), static_cast<UiLib::CContainerUI*>(column_)}) {
    if (layout == nullptr) continue;
    layout->SetAttribute(attribute, word);
    // The children move when the layout next runs, not within this call.
    layout->NeedUpdate();
  }
}

void InputFragment::OnAttached() {
  edit_ = dynamic_cast<DropdownTextRichEdit*>(FindControl(u"dropdown_edit"));
  // The edit frees any factory it had.
  if (edit_ != nullptr) {
    edit_->SetFragmentFactory(
        std::make_unique<TemplateDropdownFragmentFactory<DropdownTextRichEditFragment>>());
  }
}

void ButtonExampleFragment::OnAttached() {
  image_button_ = Find<UiLib::CImageButtonUI>(*this, u"test_image_button", u"ImageButton");
}

void LoadingControlsFragment::OnAttached() {
  const char16_t* const arcs[] = {u"arcprogress1", u"arcprogress2", u"arcprogress3"};
  const char16_t* const circles[] = {u"circleProgress1", u"circleProgress2", u"circleProgress3"};
  for (int i = 0; i < 3; ++i) {
    // The indicators answer no interface name of their own.
    arcs_[i] = dynamic_cast<PictureArcProgressUI*>(FindControl(arcs[i]));
    circles_[i] = dynamic_cast<CircleProgressUI*>(FindControl(circles[i]));
  }
}

void LoadingControlsFragment::Notify(UiLib::UiNotification& msg) {
  if (!Is(msg.sType, u"click")) return;
  percent_ += 10;
  // 100 itself is shown: the click after it makes 110, which becomes 0, so one round takes eleven
  // clicks.
  if (percent_ > 100) percent_ = 0;
  UiLib::CUiString value;
  // Attributes are passed as text, so 30 goes to the indicators as the string "30".
  value.Format(u"%d", percent_);
  // "percent" stores the value and repaints.
  for (PictureArcProgressUI* arc : arcs_) {
    if (arc != nullptr) arc->SetAttribute(u"percent", value.GetData());
  }
  for (CircleProgressUI* circle : circles_) {
    if (circle != nullptr) circle->SetAttribute(u"percent", value.GetData());
  }
}

void IconExampleFragment::OnAttached() {
  grid_ = Find<UiLib::CTileLayoutUI>(*this, u"icon_gallery", u"TileLayout");
  if (grid_ == nullptr) return;
  UiLib::CDPI* dpi = UiLib::CDPI::GetInstance();
  for (const DialogIconInfo& row : kDialogIcons) {
    // The unknown icon gets no cell, so the cells stand one behind the rows of the table.
    if (row.id == kIconUnknown) continue;
    auto* cell = new CColumnLayoutUI;
    // Sizes set in code are scaled by hand; at 96 DPI the cell is 100 by 100 pixels.
    cell->SetFixedWidth(dpi->ScaleX(100));
    cell->SetFixedHeight(dpi->ScaleY(100));
    cell->SetAttribute(u"main_axis_align", u"center");
    cell->SetAttribute(u"cross_axis_align", u"center");
    auto* icon = new Icon;
    auto* name = new UiLib::CLabelUI;
    // A height of -1 stands for wrapping the content, so the label becomes as tall as its text.
    name->SetFixedHeight(-1);
    name->SetText(row.name);
    name->SetTextStyle(DT_CENTER);
    name->SetTextColor(UiLib::ThemeColorValue(UiLib::CUiString(u"Text_2")));
    cell->Add(icon);
    cell->Add(name);
    grid_->Add(cell);
    icon->SetIconId(row.id);
  }
}

// These strings are what a layout writes as the class of a Fragment element, so renaming one
// breaks the layouts that use it. The registry must not be null.
void RegisterGalleryFragments(UiLib::FragmentRegister* registry) {
  registry->Register<ColorTableFragment>(u"ColorTableFragment");
  registry->Register<FontTableFragment>(u"FontTableFragment");
  registry->Register<OpacitySupportFragment>(u"OpacitySupportFragment");
  // Unlike the gallery's own classes it has no fixed layout; it loads the one given in its "file"
  // attribute.
  registry->Register<UiLib::SimpleFragment>(u"SimpleFragment");
  registry->Register<LayoutExampleFragment>(u"LayoutExampleFragment");
  registry->Register<ButtonExampleFragment>(u"ButtonExampleFragment");
  registry->Register<DialogExampleFragment>(u"DialogExampleFragment");
  registry->Register<InputFragment>(u"InputFragment");
  registry->Register<LoadingControlsFragment>(u"LoadingControlsFragment");
  registry->Register<ToastExampleFragment>(u"ToastExampleFragment");
  registry->Register<IconExampleFragment>(u"IconExampleFragment");
}

}  // namespace lumo
