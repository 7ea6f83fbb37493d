/*
 * Connects the tag names used in layouts to functions that create the matching controls, after
 * installing the services those controls rely on. RegisterStandardControls first sets up the
 * animation clock, the GDI drawing helpers and the image reader, then passes one instance of the
 * Make template per tag. It hands over function addresses and creates no control itself, so a new
 * standard control needs its header included here and a line of its own in the list.
 */
#include "ui/controls/register_controls.h"

#include "ui/UiLib/Animation/animation.h"
#include "ui/UiLib/Core/layout/control_tags.h"
#include "ui/controls/activex/activex.h"
#include "ui/controls/button.h"
#include "ui/controls/check_box.h"
#include "ui/controls/combo/combo.h"
#include "ui/controls/combo/combo_box.h"
#include "ui/controls/composition_box.h"
#include "ui/controls/date_time/date_time.h"
#include "ui/controls/edit/edit.h"
#include "ui/controls/fragment_stack.h"
#include "ui/controls/image_button.h"
#include "ui/controls/label/label.h"
#include "ui/controls/list/list.h"
#include "ui/controls/list/list_element.h"
#include "ui/controls/list/list_header_item.h"
#include "ui/controls/option.h"
#include "ui/controls/progress.h"
#include "ui/LumoComponents/src/indicators/progress_indicators.h"
#include "ui/LumoComponents/src/reddot.h"
#include "ui/controls/rich_edit/rich_edit.h"
#include "ui/controls/scroll_bar.h"
#include "ui/controls/slider/slider.h"
#include "ui/controls/tab_list/tab_list.h"
#include "ui/controls/text.h"
#include "ui/controls/text_view/text_view.h"
#include "ui/controls/tree_view/tree_view.h"
#include "ui/controls/web_browser/web_browser.h"
#include "ui/qvRender/gdi/control_gdi_adapter.h"
#include "ui/qvRender/gdi/gdi_resource_reader.h"

namespace UiLib {

namespace {

// One instance per control class gives every maker the same signature, whatever the class. T must
// have a default constructor and convert to CControlUI*, or the registration line does not
// compile. The object comes from a plain new, so whoever calls the maker takes over its ownership.
template <typename T>
CControlUI* Make() {
  return new T;
}

}  // namespace

void RegisterStandardControls() {
  // The loading ring and other animated controls ask their window for its animation clock.
  InstallAnimationManagerMaker();
  // Without them the controls' device-context steps and canvas images draw nothing.
  RegisterControlGdiHelpers();
  // Device-context images are read where the canvas reads its own: from the engine's and the
  // program's packages.
  SetGdiResourceReader(&ReadEngineResource);
  // This is the scroll bar that containers make for themselves; the "ScrollBar" tag below is a
  // separate registration for layouts that name one directly.
  RegisterScrollBar();
  // The tag is the text layouts use and need not equal what GetClass returns: CProgressUI is
  // registered as "Progress" but answers u"ProgressUI". Changing a string here breaks the layouts
  // that use it.
  RegisterBuiltInControl(u"Label", &Make<CLabelUI>);
  RegisterBuiltInControl(u"Button", &Make<CButtonUI>);
  RegisterBuiltInControl(u"Option", &Make<COptionUI>);
  RegisterBuiltInControl(u"CheckBox", &Make<CCheckBoxUI>);
  RegisterBuiltInControl(u"ScrollBar", &Make<CScrollBarUI>);
  RegisterBuiltInControl(u"TextView", &Make<CTextViewUI>);
  RegisterBuiltInControl(u"Edit", &Make<CEditUI>);
  RegisterBuiltInControl(u"Text", &Make<CTextUI>);
  RegisterBuiltInControl(u"Progress", &Make<CProgressUI>);
  RegisterBuiltInControl(u"Slider", &Make<CSliderUI>);
  RegisterBuiltInControl(u"ImageButton", &Make<CImageButtonUI>);
  // Making the object is not enough for editing: its text host is created later, in DoInit, and
  // without one the control stays an empty container.
  RegisterBuiltInControl(u"RichEdit", &Make<CRichEditUI>);
  RegisterBuiltInControl(u"List", &Make<CListUI>);
  RegisterBuiltInControl(u"ListHeader", &Make<CListHeaderUI>);
  RegisterBuiltInControl(u"ListHeaderItem", &Make<CListHeaderItemUI>);
  RegisterBuiltInControl(u"ListLabelElement", &Make<CListLabelElementUI>);
  RegisterBuiltInControl(u"ListTextElement", &Make<CListTextElementUI>);
  RegisterBuiltInControl(u"ListContainerElement", &Make<CListContainerElementUI>);
  RegisterBuiltInControl(u"TreeView", &Make<CTreeViewUI>);
  RegisterBuiltInControl(u"TreeNode", &Make<CTreeNodeUI>);
  // The lumo classes go through the same template, as Make asks only for the conversion to
  // CControlUI*, not for a namespace or a name ending in UI.
  RegisterBuiltInControl(u"Reddot", &Make<lumo::Reddot>);
  RegisterBuiltInControl(u"ReddotNumber", &Make<lumo::ReddotNumber>);
  RegisterBuiltInControl(u"CircleProgress", &Make<lumo::CircleProgressUI>);
  RegisterBuiltInControl(u"PictureArcProgress", &Make<lumo::PictureArcProgressUI>);
  RegisterBuiltInControl(u"PictureArcLoading", &Make<lumo::PictureArcLoadingUI>);
  RegisterBuiltInControl(u"TabList", &Make<CTabListUI>);
  // The tag says Item where the class says Element, so searching for one name does not find the
  // other.
  RegisterBuiltInControl(u"TabListItem", &Make<CTabListElementUI>);
  RegisterBuiltInControl(u"TabListLabelElement", &Make<CTabListLabelElementUI>);
  RegisterBuiltInControl(u"TabListContainerElement", &Make<CTabListContainerElementUI>);
  RegisterBuiltInControl(u"DateTime", &Make<CDateTimeUI>);
  RegisterBuiltInControl(u"ActiveX", &Make<CActiveXUI>);
  RegisterBuiltInControl(u"WebBrowser", &Make<CWebBrowserUI>);
  RegisterBuiltInControl(u"FragmentStack", &Make<CFragmentStackUI>);
  RegisterBuiltInControl(u"Combo", &Make<CComboUI>);
  RegisterBuiltInControl(u"ComboBox", &Make<CComboBoxUI>);
  RegisterBuiltInControl(u"CompositionBox", &Make<CCompositionBoxUI>);
}

}  // namespace UiLib
