// A value or the error that says why there is none. Errors cross module borders as values: the
// user-facing ones as Error (the exact text the user sees), the platform's as IoError.
//   Expected<int> half(int n) { if (n % 2) return Error{"odd"}; return n / 2; }
//   half(4).value() => 2;  half(3).error().text => "odd"
#pragma once

#include <string>
#include <utility>
#include <variant>

namespace kelpa {

// A failure whose text reaches the user as it is.
struct Error {
  std::string text;
};

template <class T, class E = Error>
class [[nodiscard]] Expected {
 public:
  Expected(T value) : data_(std::in_place_index<0>, std::move(value)) {}
  Expected(E error) : data_(std::in_place_index<1>, std::move(error)) {}

  bool ok() const { return data_.index() == 0; }
  explicit operator bool() const { return ok(); }
  T& value() { return std::get<0>(data_); }
  const T& value() const { return std::get<0>(data_); }
  T& operator*() { return value(); }
  const T& operator*() const { return value(); }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }
  T value_or(T fallback) const { return ok() ? value() : std::move(fallback); }
  const E& error() const { return std::get<1>(data_); }

  // Equal to a value only when it holds that value, never while it holds an error.
  friend bool operator==(const Expected& held, const T& value) { return held.ok() && held.value() == value; }

 private:
  std::variant<T, E> data_;
};

}  // namespace kelpa
