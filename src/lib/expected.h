// A value or the error text that reaches the user. Errors cross module borders as values.
#pragma once

#include <string>
#include <utility>
#include <variant>

namespace kelpa {

struct Error {
  std::string text;
};

template <class T>
class Expected {
 public:
  Expected(T value) : data_(std::move(value)) {}
  Expected(Error error) : data_(std::move(error)) {}

  bool ok() const { return data_.index() == 0; }
  explicit operator bool() const { return ok(); }
  T& value() { return std::get<0>(data_); }
  const T& value() const { return std::get<0>(data_); }
  const std::string& error() const { return std::get<1>(data_).text; }

 private:
  std::variant<T, Error> data_;
};

}  // namespace kelpa
