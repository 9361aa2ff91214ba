#pragma once
// Failures as values: Result<T> holds a T or an Error with a display text.

#include <cassert>
#include <string>
#include <utility>
#include <variant>

namespace shell {

struct Error {
  std::string text;  // display text, shown to users where a flow shows errors
  std::string debug; // optional longer description (empty: same as text)

  const std::string &debug_text() const { return debug.empty() ? text : debug; }
};

inline Error make_error(std::string text) { return Error{std::move(text), {}}; }

template <class T> class [[nodiscard]] Result {
public:
  Result(T value) : v_(std::in_place_index<0>, std::move(value)) {}
  Result(Error error) : v_(std::in_place_index<1>, std::move(error)) {}

  bool has_value() const { return v_.index() == 0; }
  explicit operator bool() const { return has_value(); }

  T &value() & { assert(has_value()); return std::get<0>(v_); }
  const T &value() const & { assert(has_value()); return std::get<0>(v_); }
  T &&value() && { assert(has_value()); return std::get<0>(std::move(v_)); }
  T &operator*() & { return value(); }
  const T &operator*() const & { return value(); }
  T &&operator*() && { return std::move(*this).value(); }
  T *operator->() { return &value(); }
  const T *operator->() const { return &value(); }

  const Error &error() const { assert(!has_value()); return std::get<1>(v_); }
  Error &error() { assert(!has_value()); return std::get<1>(v_); }

private:
  std::variant<T, Error> v_;
};

template <> class [[nodiscard]] Result<void> {
public:
  Result() = default;
  Result(Error error) : error_(std::move(error)), failed_(true) {}

  bool has_value() const { return !failed_; }
  explicit operator bool() const { return has_value(); }
  const Error &error() const { assert(failed_); return error_; }

private:
  Error error_;
  bool failed_ = false;
};

} // namespace shell
