// Opening a web page in the user's browser.
#pragma once

#include <string>
#include <string_view>

namespace pavoke::app {

// True for an address that starts with "http://" or "https://" (any case) and has something
// after it; only such addresses are handed to a browser.
bool IsWebAddress(std::u16string_view address);

// The browser of the "http" scheme with the address as its parameter; when that browser
// cannot be found or started, the shell's own handler of the address, then "iexplore.exe".
// False, and nothing started, for an address that is not a web address.
bool OpenUrl(const std::u16string& address);

}  // namespace pavoke::app
