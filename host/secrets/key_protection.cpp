#include "secrets/key_protection.h"

namespace voltwise::host {

std::optional<std::string> KeyProtection::protect(std::string_view secret) {
  for (SecretStore* store : stores_) {
    if (std::optional<std::string> payload = store->keep(secret)) {
      return std::string(kSecretReferencePrefix) + std::string(store->kind()) + ":" + *payload;
    }
  }
  return std::nullopt;
}

std::optional<std::string> KeyProtection::reveal(std::string_view stored) {
  if (!stored.starts_with(kSecretReferencePrefix)) return std::nullopt;
  stored.remove_prefix(kSecretReferencePrefix.size());
  const std::size_t colon = stored.find(':');
  if (colon == std::string_view::npos) return std::nullopt;
  for (SecretStore* store : stores_) {
    if (store->kind() == stored.substr(0, colon)) return store->recover(stored.substr(colon + 1));
  }
  return std::nullopt;
}

void KeyProtection::forget() {
  for (SecretStore* store : stores_) store->forgetAll();
}

}  // namespace voltwise::host
