// The state icons the dialogs, toasts and icon control share: one row per icon id, sizes in
// pixels at 96 DPI.
#pragma once

#include <cstdint>

namespace lumo {

enum IconId : int32_t {
  kIconUnknown = 0,
  kIconDone = 1,
  kIconError = 2,
  kIconInfo = 3,
  kIconWarn = 4,
  kIconDoneCircle = 5,
  kIconUmbrella = 6,
  kIconWarnYellow = 7,
  kIconLoading = 8,
  kIconGroupLive = 9,
};

struct DialogIconInfo {
  int32_t id;
  const char16_t* name;
  const char16_t* image;  // empty: the loading spinner, not a picture
  int32_t width;
  int32_t height;
};

// "unkown" is the spelling layouts use for id 0.
constexpr DialogIconInfo kDialogIcons[] = {
    {kIconUnknown, u"unkown", u"@image:icon_error", 48, 48},
    {kIconDone, u"done", u"@image:icon_done", 48, 48},
    {kIconError, u"error", u"@image:icon_error", 48, 48},
    {kIconInfo, u"info", u"@image:icon_info", 48, 48},
    {kIconWarn, u"warn", u"@image:icon_warn", 48, 48},
    {kIconDoneCircle, u"done_circle", u"@image:icon_glowstream_done", 48, 48},
    {kIconUmbrella, u"umbrella", u"@image:icon_umbrella", 48, 48},
    {kIconWarnYellow, u"warn_yellow", u"@image:icon_yellow_warn", 48, 48},
    {kIconLoading, u"loading", u"", 0, 0},
    {kIconGroupLive, u"grouplive", u"@image:icon_group_live", 48, 48},
};

}  // namespace lumo
