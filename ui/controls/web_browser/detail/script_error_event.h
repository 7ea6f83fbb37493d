// What the web browser host reads of a page's script error.
#pragma once

#include "platform/win32.h"

namespace UiLib::web_browser {

// Reads "errorLine", "errorCharacter", "errorCode", "errorMessage" and "errorUrl", in that
// order, from the current event of the window of the document that `in` holds (the argument
// of the document host's script-error command). Answers the status of the last read; S_OK
// when the document, its window or its event cannot be had, as there is nothing to read.
HRESULT ReadScriptErrorEvent(const VARIANT* in);

}  // namespace UiLib::web_browser
