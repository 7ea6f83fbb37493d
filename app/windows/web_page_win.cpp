/*
 * Puts the address check in front of the shell, so a refused address never reaches it.
 */
#include "app/windows/web_page.h"

#include <string>

#include "app/base/log.h"
#include "platform/win32.h"

namespace pavoke::app {

bool OpenWebPage(std::u16string_view address) {
  if (!IsWebPageAddress(address)) {
    PV_LOG(kLogWarning, "WebPage", "OpenWebPage", "not a web page address; nothing opened");
    return false;
  }
  // ShellExecuteW needs a null-terminated string, which a view does not promise.
  const std::u16string url(address);
  ShellExecuteW(nullptr, u"open", url.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
  return true;
}

}  // namespace pavoke::app
