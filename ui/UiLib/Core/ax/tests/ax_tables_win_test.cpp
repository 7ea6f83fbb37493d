/*
 * Checks the tables that turn the engine's role, state and event codes into the values Windows
 * accessibility clients expect. Each block holds pairs of input and expected output and runs them
 * through one conversion function, printing the engine code when a pair disagrees. Roles map one
 * code to one value, while states arrive as bit masks that split into an MSAA part and an
 * IAccessible2 part.
 */
#include <gtest/gtest.h>

#include "ui/UiLib/Core/ax/ax_tables.h"

#include "platform/win32.h"
#include "ui/UiLib/Core/ax/ax_ia2.h"

namespace UiLib {
namespace {

TEST(AxTables, RolesStatesAndEvents) {
  // Several codes share a result: 0, 43 and 65 all give a pane. The last row also feeds in -1,
  // which must come back as the client role.
  const struct {
    int32_t engine;
    int32_t msaa;
  } roles[] = {
      {0, ROLE_SYSTEM_PANE},         {43, ROLE_SYSTEM_PANE},        {65, ROLE_SYSTEM_PANE},
      {1, ROLE_SYSTEM_ALERT},        {3, ROLE_SYSTEM_APPLICATION},  {4, ROLE_SYSTEM_PUSHBUTTON},
      {62, ROLE_SYSTEM_PUSHBUTTON},  {21, ROLE_SYSTEM_GRAPHIC},     {61, ROLE_SYSTEM_TEXT},
      {7, ROLE_SYSTEM_CARET},        {9, ROLE_SYSTEM_CHECKBUTTON},  {10, ROLE_SYSTEM_CLIENT},
      {14, ROLE_SYSTEM_COMBOBOX},    {15, ROLE_SYSTEM_DROPLIST},    {18, ROLE_SYSTEM_DIALOG},
      {28, ROLE_SYSTEM_LIST},        {32, ROLE_SYSTEM_LISTITEM},    {55, ROLE_SYSTEM_STATICTEXT},
      {34, ROLE_SYSTEM_MENUPOPUP},   {35, ROLE_SYSTEM_MENUBAR},     {37, ROLE_SYSTEM_MENUITEM},
      {44, ROLE_SYSTEM_RADIOBUTTON}, {49, ROLE_SYSTEM_SCROLLBAR},   {53, ROLE_SYSTEM_SLIDER},
      {57, ROLE_SYSTEM_PAGETAB},     {58, ROLE_SYSTEM_PAGETABLIST}, {59, ROLE_SYSTEM_PROPERTYPAGE},
      {60, ROLE_SYSTEM_TABLE},       {63, ROLE_SYSTEM_TOOLBAR},     {64, ROLE_SYSTEM_TOOLTIP},
      {27, ROLE_SYSTEM_CLIENT},      {67, ROLE_SYSTEM_CLIENT},      {-1, ROLE_SYSTEM_CLIENT},
  };
  for (const auto& r : roles) EXPECT_EQ(MsaaRoleFromEngineRole(r.engine), r.msaa) << r.engine;

  // Bit is a position, not a mask. Bits 1 and 5 show up only in the IAccessible2 result, and bits
  // 0 and 9 in neither.
  const struct {
    int bit;
    uint32_t msaa, ia2;
  } states[] = {
      {1, 0, IA2_STATE_EDITABLE},
      {2, STATE_SYSTEM_FOCUSABLE, 0},
      {3, STATE_SYSTEM_FOCUSED, 0},
      {4, STATE_SYSTEM_INVISIBLE, 0},
      {5, 0, IA2_STATE_MULTI_LINE},
      {6, STATE_SYSTEM_PRESSED, 0},
      {7, 0x200002, 0},
      {8, STATE_SYSTEM_CHECKED, 0},
      {0, 0, 0},
      {9, 0, 0},
  };
  uint32_t all = 0;
  for (const auto& s : states) {
    EXPECT_EQ(MsaaStatesFromEngineStates(1u << s.bit), s.msaa) << s.bit;
    EXPECT_EQ(Ia2StatesFromEngineStates(1u << s.bit), s.ia2) << s.bit;
    all |= 1u << s.bit;
  }
  // Converting all ten bits at once must give the union of the single results, so bits 0, 1, 5 and
  // 9 leave no trace here.
  EXPECT_EQ(MsaaStatesFromEngineStates(all), 0x30801Eu);

  // Codes 3 and 30 have no Windows event and give 0.
  const struct {
    int32_t engine;
    uint32_t win_event;
  } events[] = {
      {1, 0x0002},  {2, 0x800A},  {5, 0x800A},  {27, 0x800A}, {6, 0x8005},
      {7, 0x8005},  {8, 0x8003},  {15, 0x0005}, {18, 0x0007}, {20, 0x0006},
      {21, 0x0004}, {23, 0x8006}, {24, 0x8007}, {25, 0x8008}, {26, 0x8002},
      {28, 0x800C}, {29, 0x011B}, {31, 0x800E}, {3, 0},       {30, 0},
  };
  for (const auto& e : events)
    EXPECT_EQ(WinEventFromEngineEvent(e.engine), e.win_event) << e.engine;
}

}  // namespace
}  // namespace UiLib
