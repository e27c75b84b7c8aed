// The host's one way to fail: a step gives its value, or a Failure that says in a few words what
// went wrong. The message is what the page, the run log or the developer's log shows, so it is
// written for them; the category tells a caller that must act on the kind of failure (a time-out
// ends a run with its own text) without reading the words.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <variant>

namespace voltwise::host {

struct Failure {
  enum Category {
    invalidCall,  // the page's call names nothing the host has, or its arguments are malformed
    refused,      // the host will not do it: not one of its boards, not HTTPS, not its own file
    timedOut,     // a step ran past its time limit and was stopped
    system,       // the operating system failed; the message carries its text "… (os error N)"
    failed,       // the step ran and did not succeed: a failed compile, a bad signature, …
  };

  Category category;
  std::string message;

  bool operator==(const Failure&) const = default;
};

template <class T>
class [[nodiscard]] Result {
 public:
  Result(T value) : state_(std::in_place_index<0>, std::move(value)) {}
  Result(Failure failure) : state_(std::in_place_index<1>, std::move(failure)) {}

  bool ok() const { return state_.index() == 0; }
  const T& value() const& { return std::get<0>(state_); }
  T& value() & { return std::get<0>(state_); }
  T&& value() && { return std::get<0>(std::move(state_)); }
  const Failure& failure() const { return std::get<1>(state_); }
  const std::string& error() const { return failure().message; }

 private:
  std::variant<T, Failure> state_;
};

// A step that gives nothing but success.
template <>
class [[nodiscard]] Result<void> {
 public:
  Result() = default;
  Result(Failure failure) : failure_(std::move(failure)) {}

  bool ok() const { return !failure_; }
  const Failure& failure() const { return *failure_; }
  const std::string& error() const { return failure_->message; }

 private:
  std::optional<Failure> failure_;
};

}  // namespace voltwise::host
