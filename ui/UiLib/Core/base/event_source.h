// Multicast events of controls: an event source keeps copies of delegates (a free function,
// or an object and one of its member functions) and calls them in order with one parameter.
#pragma once

#include <array>
#include <cstddef>
#include <cstring>
#include <vector>

namespace UiLib {

class CDelegateBase {
 public:
  virtual ~CDelegateBase() = default;
  virtual CDelegateBase* Copy() const = 0;
  virtual bool Invoke(void* param) = 0;

  // Same object and same function.
  bool Equals(const CDelegateBase& other) const {
    return object_ == other.object_ && function_ == other.function_;
  }

 protected:
  // Any function pointer, member function pointers included, kept as its bytes.
  using FunctionBytes = std::array<unsigned char, 2 * sizeof(void*)>;
  template <typename Fn>
  CDelegateBase(void* object, Fn function) : object_(object) {
    static_assert(sizeof(Fn) <= sizeof(FunctionBytes));
    std::memcpy(function_.data(), &function, sizeof(Fn));
  }
  template <typename Fn>
  Fn Function() const {
    Fn fn;
    std::memcpy(&fn, function_.data(), sizeof(Fn));
    return fn;
  }
  void* Object() const { return object_; }

 private:
  void* object_;
  FunctionBytes function_{};
};

class CDelegateStatic : public CDelegateBase {
 public:
  using Fn = bool (*)(void*);
  explicit CDelegateStatic(Fn fn) : CDelegateBase(nullptr, fn) {}
  CDelegateBase* Copy() const override { return new CDelegateStatic(*this); }
  bool Invoke(void* param) override { return Function<Fn>()(param); }
};

template <typename O, typename T>
class CDelegate : public CDelegateBase {
 public:
  using Fn = bool (T::*)(void*);
  CDelegate(O* object, Fn fn) : CDelegateBase(object, fn) {}
  CDelegateBase* Copy() const override { return new CDelegate(*this); }
  bool Invoke(void* param) override {
    O* object = static_cast<O*>(Object());
    return (object->*Function<Fn>())(param);
  }
};

template <typename O, typename T>
CDelegate<O, T> MakeDelegate(O* object, bool (T::*fn)(void*)) {
  return CDelegate<O, T>(object, fn);
}
inline CDelegateStatic MakeDelegate(bool (*fn)(void*)) { return CDelegateStatic(fn); }

class CEventSource {
 public:
  CEventSource() = default;
  CEventSource(const CEventSource&) = delete;
  CEventSource& operator=(const CEventSource&) = delete;
  ~CEventSource() {
    for (CDelegateBase* d : delegates_) delete d;
  }

  // Keeps a copy, unless an equal delegate is present.
  void Add(const CDelegateBase& d) {
    for (CDelegateBase* p : delegates_) {
      if (p != nullptr && p->Equals(d)) return;
    }
    delegates_.push_back(d.Copy());
  }
  void Remove(const CDelegateBase& d) {
    for (auto it = delegates_.begin(); it != delegates_.end(); ++it) {
      if (*it != nullptr && (*it)->Equals(d)) {
        delete *it;
        delegates_.erase(it);
        return;
      }
    }
  }
  CEventSource& operator+=(const CDelegateBase& d) {
    Add(d);
    return *this;
  }
  CEventSource& operator-=(const CDelegateBase& d) {
    Remove(d);
    return *this;
  }
  // Every delegate in order; the first that answers false stops the walk and makes the
  // result false.
  bool Invoke(void* param) {
    // By index: a handler may add or remove delegates while the walk runs.
    for (size_t i = 0; i < delegates_.size(); ++i) {
      CDelegateBase* d = delegates_[i];
      if (d != nullptr && !d->Invoke(param)) return false;
    }
    return true;
  }
  bool HasDelegates() const { return !delegates_.empty(); }

 private:
  std::vector<CDelegateBase*> delegates_;
};

}  // namespace UiLib
