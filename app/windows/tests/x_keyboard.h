// The X server's side of the keyboard, for tests of where the real keyboard's keys go: a plain
// X window of the test's own (another application, not Wine's) that takes the X input focus,
// the focus itself, and keys given to the X server through its XTest extension, as a hand on
// the keyboard gives them. The keys go to the window with the X input focus; keys sent with
// SendInput go through the wineserver to Wine's focus window instead, whatever the X focus.
#pragma once

#include <dlfcn.h>

#include "platform/win32.h"

namespace pavoke::app::windowstest {

class XKeyboard {
 public:
  XKeyboard() {
    x11_ = dlopen("libX11.so.6", RTLD_NOW);
    xtst_ = dlopen("libXtst.so.6", RTLD_NOW);
    if (x11_ == nullptr || xtst_ == nullptr) return;
    auto open = Get<void* (*)(const char*)>(x11_, "XOpenDisplay");
    if (open != nullptr) display_ = open(nullptr);
  }
  ~XKeyboard() {
    if (display_ == nullptr) return;
    if (front_ != 0) Get<int (*)(void*, unsigned long)>(x11_, "XDestroyWindow")(display_, front_);
    Get<int (*)(void*)>(x11_, "XCloseDisplay")(display_);
  }
  XKeyboard(const XKeyboard&) = delete;
  XKeyboard& operator=(const XKeyboard&) = delete;

  bool Usable() const { return display_ != nullptr; }

  // Maps the other application's window (once) at the screen rectangle and gives it the X
  // input focus; false when it is not viewable yet (the map takes a moment), so callers wait.
  bool FrontTakesFocus(RECT at) {
    if (front_ == 0) {
      auto root = Get<unsigned long (*)(void*)>(x11_, "XDefaultRootWindow")(display_);
      front_ = Get<unsigned long (*)(void*, unsigned long, int, int, unsigned, unsigned, unsigned,
                                     unsigned long, unsigned long)>(x11_, "XCreateSimpleWindow")(
          display_, root, at.left, at.top, at.right - at.left, at.bottom - at.top, 0, 0, 0xFFFFFF);
      Get<int (*)(void*, unsigned long)>(x11_, "XMapRaised")(display_, front_);
      Sync();
    }
    // RevertToParent, at the server's current time.
    Get<int (*)(void*, unsigned long, int, unsigned long)>(x11_, "XSetInputFocus")(display_, front_,
                                                                                   2, 0);
    Sync();
    return Focus() == front_;
  }
  // The window with the X input focus.
  unsigned long Focus() {
    unsigned long window = 0;
    int revert = 0;
    Get<int (*)(void*, unsigned long*, int*)>(x11_, "XGetInputFocus")(display_, &window, &revert);
    return window;
  }
  unsigned long front() const { return front_; }

  // Presses and releases the key of the X key symbol (0xFF1B Escape, 0xFF09 Tab).
  void Key(unsigned long keysym) { Chord(0, keysym); }
  // The same while a modifier's key symbol is held (0xFFE9 Alt, 0xFFE3 Control; 0: none).
  void Chord(unsigned long modifier, unsigned long keysym) {
    auto code = [&](unsigned long sym) {
      return static_cast<unsigned>(
          Get<unsigned char (*)(void*, unsigned long)>(x11_, "XKeysymToKeycode")(display_, sym));
    };
    auto fake = Get<int (*)(void*, unsigned, int, unsigned long)>(xtst_, "XTestFakeKeyEvent");
    if (modifier != 0) fake(display_, code(modifier), 1, 0);
    fake(display_, code(keysym), 1, 0);
    fake(display_, code(keysym), 0, 0);
    if (modifier != 0) fake(display_, code(modifier), 0, 0);
    Sync();
  }
  // The X window of a Wine window (0 before it has one).
  static unsigned long WindowOf(HWND hwnd) {
    return reinterpret_cast<unsigned long>(GetPropW(hwnd, u"__wine_x11_whole_window"));
  }

 private:
  template <typename F>
  static F Get(void* library, const char* name) {
    return reinterpret_cast<F>(dlsym(library, name));
  }
  void Sync() { Get<int (*)(void*, int)>(x11_, "XSync")(display_, 0); }

  void* x11_ = nullptr;
  void* xtst_ = nullptr;
  void* display_ = nullptr;
  unsigned long front_ = 0;
};

}  // namespace pavoke::app::windowstest
