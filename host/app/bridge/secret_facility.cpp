#include "app/bridge/secret_facility.h"

#include <optional>
#include <string>

#include "app/bridge/run_aside.h"

namespace voltwise::host {

namespace {

using Json = nlohmann::ordered_json;

enum class Argument { required, optional };

// The text argument `key` ("" when an optional one is absent), or nothing with `failure` set in
// the commands' argument-error form.
std::optional<std::string> textArgument(const Json& args, const char* command, const char* key,
                                        Argument argument, std::string& failure) {
  const std::string prefix =
      "invalid args `" + std::string(key) + "` for command `" + command + "`: ";
  if (!args.is_object() || !args.contains(key)) {
    if (argument == Argument::optional) return std::string();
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
  std::optional<std::string> secret =
      textArgument(args, "protect_secret", "secret", Argument::required, failure);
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
  std::optional<std::string> stored =
      textArgument(args, "reveal_secret", "stored", Argument::required, failure);
  if (!stored) return onDone(false, failure);
  runLocked(
      [this, onDone, stored = std::move(*stored)] {
        const std::optional<std::string> secret = protection_.reveal(stored);
        onDone(true, Json{{"secret", secret ? Json(*secret) : Json()}});
      },
      "the key cannot be read: ", onDone);
}

void SecretFacility::forget(const Json& args, Done onDone) {
  std::string failure;
  std::optional<std::string> stored =
      textArgument(args, "forget_secrets", "stored", Argument::optional, failure);
  std::optional<std::string> keep =
      textArgument(args, "forget_secrets", "keep", Argument::optional, failure);
  if (!stored || !keep) return onDone(false, failure);
  runLocked(
      [this, onDone, stored = std::move(*stored), keep = std::move(*keep)] {
        if (std::optional<std::string> kept = protection_.forget(stored, keep))
          return onDone(false, "the key cannot be removed: " + *kept);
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
