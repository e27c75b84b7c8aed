/*
 * Words an error number through std::system_category: on Linux, 2 reads "No such file or directory
 * (os error 2)".
 */
#include "common/system_error.h"

#include <system_error>

namespace voltwise::host {

std::string systemErrorText(int errnoValue) {
  const std::error_code error(errnoValue, std::system_category());
  return error.message() + " (os error " + std::to_string(error.value()) + ")";
}

}  // namespace voltwise::host
