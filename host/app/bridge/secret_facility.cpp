#include "app/bridge/secret_facility.h"

#include <optional>
#include <string>

#include "app/bridge/run_aside.h"

namespace voltwise::host {

namespace {

using Json = nlohmann::ordered_json;

// The text argument `key`, or nothing with `failure` set in the commands' argument-error form.
std::optional<std::string> textArgument(const Json& args, const char* command, const char* key,
                                        std::string& failure) {
  const std::string prefix =
      "invalid args `" + std::string(key) + "` for command `" + command + "`: ";
  if (!args.is_object() || !args.contains(key)) {
    failure = prefix + "command " + command + " missing required key " + key;
    return std::nullopt;
  }
  if (!args[key].is_string()) {
    failure = prefix + "expected a string";
    return std::nullopt;
  }
  return args[key].get<std::string>();
}

}  // namespace

void SecretFacility::protect(const Json& args, Done onDone) {
  std::string failure;
  std::optional<std::string> secret = textArgument(args, "protect_secret", "secret", failure);
  if (!secret) return onDone(false, failure);
  runLocked(
      [this, onDone, secret = std::move(*secret)] {
        std::optional<std::string> stored = protection_.protect(secret);
        if (!stored) return onDone(false, "the key cannot be kept safely on this computer");
        onDone(true, Json{{"stored", *stored}});
      },
      "the key cannot be kept: ", onDone);
}

void SecretFacility::reveal(const Json& args, Done onDone) {
  std::string failure;
  std::optional<std::string> stored = textArgument(args, "reveal_secret", "stored", failure);
  if (!stored) return onDone(false, failure);
  runLocked(
      [this, onDone, stored = std::move(*stored)] {
        const std::optional<std::string> secret = protection_.reveal(stored);
        onDone(true, Json{{"secret", secret ? Json(*secret) : Json()}});
      },
      "the key cannot be read: ", onDone);
}

void SecretFacility::forget(Done onDone) {
  runLocked(
      [this, onDone] {
        protection_.forget();
        onDone(true, Json::object());
      },
      "the key cannot be removed: ", onDone);
}

void SecretFacility::runLocked(std::function<void()> work, std::string failure,
                               const Done& onDone) {
  runAside(
      [this, work = std::move(work)] {
        std::lock_guard lock(mutex_);
        work();
      },
      [onDone, failure = std::move(failure)](std::string reason) {
        onDone(false, failure + reason);
      });
}

}  // namespace voltwise::host
