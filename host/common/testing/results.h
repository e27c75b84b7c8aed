// Results as the tests compare them: a value or a failure text, each either there or not, which
// EXPECT_EQ prints in full when they differ.
#pragma once

#include <optional>
#include <string>

#include "common/result.h"

namespace voltwise::host::testing {

// The value, or nothing when the step failed.
template <class T>
std::optional<T> valueOf(const Result<T>& result) {
  return result.ok() ? std::optional<T>(result.value()) : std::nullopt;
}

// The failure's message, or nothing when the step succeeded.
template <class T>
std::optional<std::string> failureOf(const Result<T>& result) {
  return result.ok() ? std::nullopt : std::optional<std::string>(result.error());
}

}  // namespace voltwise::host::testing
