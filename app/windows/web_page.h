// Web pages the windows open in the user's browser. Only an http:// or https:// address is
// handed to the shell: anything else (a file, a program, another scheme) would let whoever
// sets the address start something other than a browser.
#pragma once

#include <string_view>

namespace pavoke::app {

// "http://" or "https://" (any case) followed by a host, and no spaces or control characters.
bool IsWebPageAddress(std::u16string_view address);

// ShellExecuteW "open" with SW_SHOWNORMAL for a web page address; any other address is logged,
// nothing is started and the answer is false.
bool OpenWebPage(std::u16string_view address);

}  // namespace pavoke::app
