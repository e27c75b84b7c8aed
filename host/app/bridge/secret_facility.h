// The API key's protection as the page sees it. `protect_secret` with {secret} answers
// {stored}: a reference text ("vw-secret:1:…") that never holds the key; `reveal_secret` with
// {stored} answers {secret}, null when the key can no longer be revealed; `forget_secrets` with
// {stored?, keep?} removes every key but the one the reference `keep` names and answers {}: the
// page calls it with {keep} once it has stored a new reference (earlier keys go only then, so a
// refused save never loses the key stored before), and with {stored} when the learner removes
// the key. Malformed arguments fail, and so do a key no store could keep and a `stored` key that
// may still be kept (its store cannot be reached or is locked). Calls run one at a time on a
// thread of their own: the Secret Service may first ask the user to unlock the keyring.
#pragma once

#include <functional>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>

#include "common/result.h"
#include "secrets/key_protection.h"

namespace voltwise::host {

class SecretFacility {
 public:
  // The answer; called on the facility's thread.
  using Done = std::function<void(Result<nlohmann::ordered_json>)>;

  explicit SecretFacility(KeyProtection& protection) : protection_(protection) {}

  void protect(const nlohmann::ordered_json& args, Done onDone);
  void reveal(const nlohmann::ordered_json& args, Done onDone);
  void forget(const nlohmann::ordered_json& args, Done onDone);

 private:
  // Runs `work` on a thread of its own with the facility's lock held; when no thread can be
  // made, `onDone` fails with `failure` followed by the reason.
  void runLocked(std::function<void()> work, std::string failure, const Done& onDone);

  KeyProtection& protection_;
  std::mutex mutex_;  // held for the whole of a call
};

}  // namespace voltwise::host
