// The windowless rich edit interfaces (ITextHost, ITextServices, IRichEditOleCallback), which
// the project's Windows header leaves out; they need the target macros like the rest.
#pragma once

#include "platform/win32.h"

#define WIN32
#define _WIN32
#define _WIN64
#define WIN64
#define interface struct
#include <richole.h>
#include <textserv.h>
#undef WIN32
#undef _WIN32
#undef _WIN64
#undef WIN64
#undef interface
