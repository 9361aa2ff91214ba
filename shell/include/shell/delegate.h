#pragma once
// A small object runtime for delegates. An object has a class; a class has a method table keyed by
// selector text, to which methods are added at run time. A caller sends a selector to an object
// and the method found in the object's class at that moment runs. Main thread only.

#include <any>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

namespace shell::delegate {

// A method name such as "webView:printFrame:".
using Selector = std::string;

// A completion handler: an empty one is nil.
template <class Signature> using Block = std::function<Signature>;

class Object;

// A method implementation: the receiver and the selector first, then the selector's arguments.
template <class R, class... Args> using Implementation = R (*)(Object &self, const Selector &cmd, Args...);

class Class {
public:
  explicit Class(std::string name) : name_(std::move(name)) {}
  Class(const Class &) = delete;
  Class &operator=(const Class &) = delete;

  const std::string &name() const { return name_; }
  bool has_method(std::string_view selector) const { return methods_.find(selector) != methods_.end(); }
  // The type encoding given when the method was added; empty when there is no such method.
  std::string type_encoding(std::string_view selector) const;

private:
  struct Method {
    std::string types;
    std::any implementation; // std::function<R(Object &, const Selector &, Args...)>
  };

  template <class R, class... Args>
  friend bool class_addMethod(Class &, const Selector &, Implementation<R, Args...>, std::string);
  template <class Signature, class... Params> friend bool send(Object &, const Selector &, Params &&...);

  const Method *find(std::string_view selector) const;
  // False, changing nothing, when the class already has a method for the selector.
  bool add(const Selector &selector, std::string types, std::any implementation);

  std::string name_;
  std::map<std::string, Method, std::less<>> methods_;
};

class Object {
public:
  explicit Object(std::shared_ptr<Class> cls) : class_(std::move(cls)) {}
  virtual ~Object() = default;
  Object(const Object &) = delete;
  Object &operator=(const Object &) = delete;

private:
  friend Class &object_getClass(const Object &object);
  std::shared_ptr<Class> class_;
};

inline Class &object_getClass(const Object &object) {
  return *object.class_;
}

// Adds a method to the class; false, keeping the existing one, when the class already has the selector.
template <class R, class... Args>
bool class_addMethod(Class &cls, const Selector &selector, Implementation<R, Args...> implementation,
                     std::string types) {
  if (!implementation)
    return false;
  return cls.add(selector, std::move(types),
                 std::function<R(Object &, const Selector &, Args...)>(implementation));
}

// Whether the object's class has a method for the selector.
inline bool respondsToSelector(const Object &object, std::string_view selector) {
  return object_getClass(object).has_method(selector);
}

// Calls the object's method for the selector. Signature is the method's type without the receiver
// and selector, e.g. void(int, Block<void()>). False, calling nothing, when the class has no method
// for the selector or it was added with another signature.
template <class Signature, class... Params>
bool send(Object &receiver, const Selector &selector, Params &&...args);

namespace detail {
template <class Signature> struct MethodOf;
template <class R, class... Args> struct MethodOf<R(Args...)> {
  using type = std::function<R(Object &, const Selector &, Args...)>;
};
} // namespace detail

template <class Signature, class... Params>
bool send(Object &receiver, const Selector &selector, Params &&...args) {
  const Class::Method *method = object_getClass(receiver).find(selector);
  if (!method)
    return false;
  using Function = typename detail::MethodOf<Signature>::type;
  const auto *function = std::any_cast<Function>(&method->implementation);
  if (!function)
    return false;
  // A copy: the method may add methods to the class while it runs.
  Function call = *function;
  call(receiver, selector, std::forward<Params>(args)...);
  return true;
}

} // namespace shell::delegate
