/* LumoResource.dll carries the engine's resource package; the engine loads it as data, so
   none of this normally runs. Linked without the C run time. */
#include <windows.h>

BOOL WINAPI DllMain(HINSTANCE module, DWORD reason, LPVOID reserved) { return TRUE; }

/* The start-up the C run time would provide: the library has no use for thread
   notifications, then DllMain. */
BOOL WINAPI DllMainCRTStartup(HINSTANCE module, DWORD reason, LPVOID reserved) {
  if (reason == DLL_PROCESS_ATTACH) DisableThreadLibraryCalls(module);
  return DllMain(module, reason, reserved);
}
