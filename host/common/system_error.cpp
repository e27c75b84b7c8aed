#include "common/system_error.h"

namespace voltwise::host {

std::string systemErrorText(std::error_code error) {
  return error.message() + " (os error " + std::to_string(error.value()) + ")";
}

std::string systemErrorText(int errnoValue) {
  return systemErrorText(std::error_code(errnoValue, std::system_category()));
}

}  // namespace voltwise::host
