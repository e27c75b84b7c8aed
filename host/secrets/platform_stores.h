// The stores this platform keeps the learner's API key in, most preferred first; KeyProtection
// uses them in that order.
#pragma once

#include <memory>
#include <string_view>
#include <vector>

#include "secrets/secret_store.h"

namespace voltwise::host {

// `appIdentifier` names the app's own folders (Linux: the sealing key lives in
// $XDG_CONFIG_HOME/<appIdentifier>/, apart from the web view's data and cache folders).
std::vector<std::unique_ptr<SecretStore>> platformSecretStores(std::string_view appIdentifier);

}  // namespace voltwise::host
