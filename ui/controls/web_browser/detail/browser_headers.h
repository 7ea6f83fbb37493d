// The browser's COM headers, which platform/win32.h does not include, read under the same
// target macros. The HTML document's own header is not among them: its C++ declarations have
// wide-literal default arguments that do not compile with a 16-bit WCHAR (see
// script_error_event_win.cpp); only its window interface is named here.
#pragma once

#include "platform/win32.h"

#define WIN32
#define _WIN32
#define _WIN64
#define WIN64
#define interface struct

struct IHTMLWindow2;
#include <downloadmgr.h>
#include <exdisp.h>
#include <exdispid.h>
#include <mshtmhst.h>
#include <servprov.h>

#undef WIN32
#undef _WIN32
#undef _WIN64
#undef WIN64
#undef interface
