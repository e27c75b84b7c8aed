// Where the learner's API key is kept instead of the page's local storage. The page keeps only
// the reference text a store hands back ("vw-secret:1:<kind>:<payload>"), never the key itself.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "common/result.h"

namespace voltwise::host {

class SecretStore {
 public:
  virtual ~SecretStore() = default;

  // Names the store inside a reference; unique among the stores.
  virtual std::string_view kind() const = 0;
  // Keeps `secret` and gives the payload that names it; fails when the store cannot keep it now
  // (the next store is tried). Earlier secrets stay until forgetAllBut() removes them.
  virtual Result<std::string> keep(std::string_view secret) = 0;
  // The secret a payload of this store names, or nothing when it can no longer be recovered.
  virtual std::optional<std::string> recover(std::string_view payload) = 0;
  // Removes every secret the store keeps for the app but the one `kept` names (a payload of this
  // store; empty: none stays). Fails when some may still be kept (the store cannot be reached, is
  // locked, or refused).
  virtual Result<void> forgetAllBut(std::string_view kept) = 0;
};

}  // namespace voltwise::host
