/*
 * Words the refusal for a copy of the app that may not update itself; the folder's name goes in as
 * UTF-8, copied from char8_t to char.
 */
#include "updater/installer.h"

namespace voltwise::host {

Failure managedElsewhere(const std::filesystem::path& folder) {
  const std::u8string name = folder.u8string();
  return Failure{Failure::refused, "this copy of the app is managed elsewhere (" +
                                       std::string(name.begin(), name.end()) +
                                       " is not a folder the app installed for this user), so it "
                                       "cannot update itself: update it the way it was installed"};
}

}  // namespace voltwise::host
