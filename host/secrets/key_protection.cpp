#include "secrets/key_protection.h"

#include <iostream>

namespace voltwise::host {

namespace {

struct Reference {
  std::string_view kind;     // the store's
  std::string_view payload;  // what names the key in that store
};

// A reference as protect() makes them, or nothing.
std::optional<Reference> parseReference(std::string_view stored) {
  if (!stored.starts_with(kSecretReferencePrefix)) return std::nullopt;
  stored.remove_prefix(kSecretReferencePrefix.size());
  const std::size_t colon = stored.find(':');
  if (colon == std::string_view::npos) return std::nullopt;
  return Reference{stored.substr(0, colon), stored.substr(colon + 1)};
}

void report(const Failure& failure) {
  std::cerr << "voltwise: " << failure.message << "\n";
}

}  // namespace

KeyProtection::KeyProtection(const std::vector<std::unique_ptr<SecretStore>>& stores) {
  for (const std::unique_ptr<SecretStore>& store : stores) stores_.push_back(store.get());
}

Result<std::string> KeyProtection::protect(std::string_view secret) {
  for (SecretStore* store : stores_) {
    const Result<std::string> payload = store->keep(secret);
    if (payload.ok()) {
      return std::string(kSecretReferencePrefix) + std::string(store->kind()) + ":" +
             payload.value();
    }
    report(payload.failure());
  }
  return Failure{Failure::failed, "the key cannot be kept safely on this computer"};
}

std::optional<std::string> KeyProtection::reveal(std::string_view stored) {
  const std::optional<Reference> reference = parseReference(stored);
  if (!reference) return std::nullopt;
  for (SecretStore* store : stores_) {
    if (store->kind() == reference->kind) return store->recover(reference->payload);
  }
  return std::nullopt;
}

Result<void> KeyProtection::forget(std::string_view stored, std::string_view keep) {
  const std::optional<Reference> dropped = parseReference(stored);
  const std::optional<Reference> kept = parseReference(keep);
  Result<void> result;
  for (SecretStore* store : stores_) {
    const bool keepsOne = kept && kept->kind == store->kind();
    Result<void> forgotten = store->forgetAllBut(keepsOne ? kept->payload : "");
    if (forgotten.ok()) continue;
    if (dropped && dropped->kind == store->kind() && result.ok()) {
      result = std::move(forgotten);
    } else {
      report(forgotten.failure());
    }
  }
  return result;
}

}  // namespace voltwise::host
