// The windowless rich edit interfaces (ITextHost, ITextServices, IRichEditOleCallback), which
// the project's Windows header leaves out; they need the target macros like the rest.
#pragma once

#include "platform/win32.h"

#include "platform/win32_headers_begin.h"
#include <richole.h>
#include <textserv.h>
#include "platform/win32_headers_end.h"
