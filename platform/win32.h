// The only way the project includes Windows headers. Debian's library headers are Linux
// builds and switch to their Windows code when they see _WIN32, so the target macros are
// defined only around the Windows headers and removed again afterwards.
#pragma once

#if defined(PAVOKE_MINGW)
// A Windows compiler: the target macros are its own and every header expects them.
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#elif !defined(PAVOKE_WINELIB)
#error "platform/win32.h is for the Windows builds only"
#else

#define WIN32
#define _WIN32
#define _WIN64
#define WIN64
#ifndef NOMINMAX
#define NOMINMAX
#endif
// Only the explicit ...W names: the A/W macros (GetMessage, CreateFile, ...) clash with
// protobuf and other C++ names.
#ifndef WINE_NO_UNICODE_MACROS
#define WINE_NO_UNICODE_MACROS
#endif

#include <windows.h>
#include <commctrl.h>
#include <dbghelp.h>
#include <imm.h>
#include <knownfolders.h>
#include <objbase.h>
#include <ole2.h>
#include <oleacc.h>
#include <psapi.h>
#include <richedit.h>
#include <sddl.h>
#include <shellapi.h>
#include <shlobj.h>
#include <shlwapi.h>
#include <tlhelp32.h>
#include <wincrypt.h>
#include <wininet.h>
#include <winternl.h>
#include <wintrust.h>
#include <softpub.h>

#undef WIN32
#undef _WIN32
#undef _WIN64
#undef WIN64
// windows.h leaves a few lower-case or common names as macros.
#undef interface
#undef small

#endif  // PAVOKE_MINGW
