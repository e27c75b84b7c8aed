// The desktop's Secret Service (GNOME Keyring, KWallet) through libsecret: the key is an item of
// the default collection with a random `id` attribute, and the reference's payload is that id.
// A replaced key's item goes once the page has stored the new reference (forgetAllBut).
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "secrets/secret_store.h"

namespace voltwise::host {

class SecretServiceStore final : public SecretStore {
 public:
  std::string_view kind() const override { return "service"; }
  // Fails when no Secret Service answers on the session bus (or it refuses the item).
  Result<std::string> keep(std::string_view secret) override;
  std::optional<std::string> recover(std::string_view payload) override;
  Result<void> forgetAllBut(std::string_view kept) override;
};

}  // namespace voltwise::host
