// The paint manager's process-wide registry: the module instance that window classes, icons
// and string tables come from, and the engine's resource language.
#pragma once

#include "platform/win32.h"

namespace UiLib {

class CPaintManagerUI {
 public:
  static void SetInstance(HINSTANCE instance) { instance_ = instance; }
  static HINSTANCE GetInstance() { return instance_; }
  static void SetResourceLanguageChinese() { resource_language_ = 2052; }
  static int GetResourceLanguage() { return resource_language_; }

 private:
  static inline HINSTANCE instance_ = nullptr;
  static inline int resource_language_ = 0;
};

}  // namespace UiLib
