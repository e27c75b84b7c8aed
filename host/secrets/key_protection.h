// The API key's protection at rest: `protect` hands the key to the first store that keeps it (the
// desktop's Secret Service, else a sealed blob) and gives the reference the page stores;
// `reveal` gives the key back from such a reference; `forget` removes keys the page no longer
// stores. A key is never kept in clear text.
#pragma once

#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/result.h"
#include "secrets/secret_store.h"

namespace voltwise::host {

// Every reference starts with this, so the page can tell it from a key stored in clear text by
// an older version.
inline constexpr std::string_view kSecretReferencePrefix = "vw-secret:1:";

class KeyProtection {
 public:
  // Stores in order of preference; the caller keeps them alive.
  KeyProtection(std::initializer_list<SecretStore*> stores) : stores_(stores) {}
  explicit KeyProtection(const std::vector<std::unique_ptr<SecretStore>>& stores);

  // The reference text; fails when no store could keep the key (each store's reason is logged).
  Result<std::string> protect(std::string_view secret);
  // The key, or nothing when the reference is not ours or its store cannot recover it (the item
  // was removed, the reference comes from another computer, the blob was damaged).
  std::optional<std::string> reveal(std::string_view stored);
  // Removes every key the stores keep but the one the reference `keep` names (empty: none stays),
  // so no earlier reference reveals its key again. Fails when the key the reference `stored`
  // names (the one the page drops) may still be kept; what another store could not remove is only
  // reported in the log.
  Result<void> forget(std::string_view stored, std::string_view keep);

 private:
  std::vector<SecretStore*> stores_;
};

}  // namespace voltwise::host
