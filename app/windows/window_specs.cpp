/*
 * Keeps the windows' fixed properties as constant data and hands out views of it, so callers
 * neither copy nor free anything. One lookup goes by enum value, the other gives the whole table
 * for walking. Both read the same rows, so a changed row shows in both.
 */
#include "app/windows/window_specs.h"

namespace pavoke::app {

namespace {

// These arrays have static storage because the rows below keep only spans of them, which must stay
// valid as long as the table.
constexpr const char16_t* kAboutClient[] = {u"min_btn", u"close_btn", u"has_update_layout"};
constexpr const char16_t* kSettingClient[] = {u"min_btn", u"close_btn", u"setting_content_layout"};
constexpr const char16_t* kFuzzyClient[] = {u"close_btn", u"finish_layout", u"fuzzy_py_layout"};
// The symbol window's three bands of main_layout are its own hit test's.
constexpr const char16_t* kSymbolClient[] = {u"content_layout"};
constexpr const char16_t* kConfirmClient[] = {u"close_btn", u"content_layout"};
constexpr const char16_t* kDebugClient[] = {u"min_btn", u"close_btn", u"btn_layout",
                                            u"btn_layout_2", u"emoji_text_layout"};

// Rows must stand in the order of the CompanionWindow enum, since lookup is by position:
// kFuzzyPinYin is 2 and so takes the third row. A row inserted elsewhere would give the later
// windows each other's layouts.
constexpr WindowSpec kSpecs[] = {
    {CompanionWindow::kAbout, u"AboutWindow", u"about_window.xml", 172, nullptr, 510, 430,
     kTagTextView, kAboutClient, u"main_layout"},
    {CompanionWindow::kSetting, u"SettingWindow", u"setting_window.xml", 173, nullptr, 532, 532,
     kTagTextView | kTagSwitchButton, kSettingClient, u"main_layout"},
    {CompanionWindow::kFuzzyPinYin, u"FuzzyPinYinWindow", u"fuzzy_pinyin_window.xml", 174, nullptr,
     432, 432, kTagSwitchButton, kFuzzyClient, u"pinyin_layout"},
    {CompanionWindow::kSymbolAutoTransfer, u"SymbolAutoTransferWindow",
     u"symbol_auto_transfer_window.xml", 176, nullptr, 360, 360, 0, kSymbolClient, u"main_layout"},
    {CompanionWindow::kConfirm, u"ConfirmWindow", u"confirm_window.xml", 175, nullptr, 360, 167, 0,
     kConfirmClient, u"main_layout"},
    {CompanionWindow::kDebug, u"DebugWindow", u"debug_window.xml", 0, u"Debug", 500, 500,
     kTagTextView | kTagSwitchButton, kDebugClient, nullptr},
    {CompanionWindow::kConfigMenu,
     u"ConfigMenuWindow",
     u"config_menu_window.xml",
     0,
     u"ConfigMenuWindow",
     254,
     184,
     kTagSwitchButton | kTagContainerButton,
     {},
     nullptr},
};

}  // namespace

// The value is used as an index without a range check, so each enumerator needs its row.
const WindowSpec& GetWindowSpec(CompanionWindow window) { return kSpecs[static_cast<int>(window)]; }

std::span<const WindowSpec> AllWindowSpecs() { return kSpecs; }

}  // namespace pavoke::app
