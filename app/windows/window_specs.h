// The companion's seven skinned windows as one table: window class, layout, title, size in dp,
// the custom tags each builds, the controls that take the mouse (everything else drags the
// window) and the control that carries the focus shadow.
#pragma once

#include <array>
#include <cstdint>
#include <span>

namespace pavoke::app {

enum class CompanionWindow {
  kAbout,
  kSetting,
  kFuzzyPinYin,
  kSymbolAutoTransfer,
  kConfirm,
  kDebug,
  kConfigMenu,
};

// Custom tags a window's layout may use (bits).
enum CustomTag : uint32_t {
  kTagTextView = 1,
  kTagSwitchButton = 2,
  kTagContainerButton = 4,
};

struct WindowSpec {
  CompanionWindow window;
  const char16_t* class_name;
  const char16_t* skin_file;
  // A string of the program's string table, or 0 for the literal title.
  uint32_t title_id;
  const char16_t* literal_title;
  int width_dp;
  int height_dp;
  uint32_t custom_tags;
  // Answered HTCLIENT; empty: the engine's own hit testing.
  std::span<const char16_t* const> client_controls;
  // Null: the engine's focus handlers.
  const char16_t* shadow_holder;
};

const WindowSpec& GetWindowSpec(CompanionWindow window);
std::span<const WindowSpec> AllWindowSpecs();

}  // namespace pavoke::app
