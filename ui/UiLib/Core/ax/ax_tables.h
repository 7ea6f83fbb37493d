// The engine's accessibility numbering in the platform's terms.
#pragma once

#include <cstdint>

namespace UiLib {

// The MSAA role (ROLE_SYSTEM_...) of an engine role; unlisted roles are clients.
int32_t MsaaRoleFromEngineRole(int32_t role);
// The MSAA (STATE_SYSTEM_...) and IAccessible2 (IA2_STATE_...) bits of engine state bits.
uint32_t MsaaStatesFromEngineStates(uint32_t states);
uint32_t Ia2StatesFromEngineStates(uint32_t states);
// The WinEvent an engine event sends; 0 for events without one.
uint32_t WinEventFromEngineEvent(int32_t event);

}  // namespace UiLib
