// A value, or the reason there is none: what the updater's steps return, since the network, the
// manifest and the package are outside data that can be wrong in many ways.
#pragma once

#include <string>
#include <utility>
#include <variant>

namespace voltwise::host {

struct Failure {
  std::string text;  // says what went wrong, in words the page can show
};

template <class T>
class Checked {
 public:
  Checked(T value) : state_(std::in_place_index<0>, std::move(value)) {}
  Checked(Failure failure) : state_(std::in_place_index<1>, std::move(failure)) {}

  bool ok() const { return state_.index() == 0; }
  const T& value() const { return std::get<0>(state_); }
  T& value() { return std::get<0>(state_); }
  const std::string& error() const { return std::get<1>(state_).text; }
  Failure failure() const { return std::get<1>(state_); }

 private:
  std::variant<T, Failure> state_;
};

}  // namespace voltwise::host
