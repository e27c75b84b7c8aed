/*
 * Joins `what` and the system's text into one message, with category Failure::system.
 */
#include "common/system_error.h"

namespace voltwise::host {

Failure systemFailure(int errnoValue, std::string_view what) {
  const std::string text = systemErrorText(errnoValue);
  return {Failure::system, what.empty() ? text : std::string(what) + ": " + text};
}

}  // namespace voltwise::host
