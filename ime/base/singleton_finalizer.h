// The code base's list of singleton finalizers. Nothing in the program runs it, so its
// singletons live until the process ends; the list is bounded and overflowing it is fatal.
#pragma once

namespace sorq {

class SingletonFinalizer {
 public:
  using FinalizerFunc = void (*)();
  static constexpr int kMaxFinalizers = 256;

  // Records `func`; a registration past kMaxFinalizers raises the fatal structured exception.
  static void AddFinalizer(FinalizerFunc func);
};

}  // namespace sorq
