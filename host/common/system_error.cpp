#include "common/system_error.h"

#include <system_error>

namespace voltwise::host {

std::string systemErrorText(int errnoValue) {
  const std::error_code error(errnoValue, std::system_category());
  return error.message() + " (os error " + std::to_string(error.value()) + ")";
}

Failure systemFailure(int errnoValue, std::string_view what) {
  const std::string text = systemErrorText(errnoValue);
  return {Failure::system, what.empty() ? text : std::string(what) + ": " + text};
}

}  // namespace voltwise::host
