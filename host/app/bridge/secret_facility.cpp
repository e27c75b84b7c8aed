/*
 * Answers the page's calls to protect, reveal and forget a key. Each call checks its arguments
 * first and answers malformed ones at once, on the caller's thread. Otherwise runLocked hands the
 * work to a detached thread, which takes the shared mutex before using the key protection and
 * answers from there. The facility must therefore outlive its running calls.
 */
#include "app/bridge/secret_facility.h"

#include <optional>
#include <string>

#include "app/bridge/run_aside.h"
#include "commands/arguments.h"

namespace voltwise::host {

using Json = nlohmann::ordered_json;

void SecretFacility::protect(const Json& args, Done onDone) {
  Arguments read("protect_secret", args, Arguments::Wording::expectationOnly);
  std::string secret = read.text("secret");
  if (!read.ok()) return onDone(read.failure());
  runLocked(
      [this, onDone, secret = std::move(secret)] {
        Result<std::string> stored = protection_.protect(secret);
        if (!stored.ok()) return onDone(stored.failure());
        onDone(Json{{"stored", std::move(stored).value()}});
      },
      "the key cannot be kept: ", onDone);
}

void SecretFacility::reveal(const Json& args, Done onDone) {
  Arguments read("reveal_secret", args, Arguments::Wording::expectationOnly);
  std::string stored = read.text("stored");
  if (!read.ok()) return onDone(read.failure());
  runLocked(
      [this, onDone, stored = std::move(stored)] {
        const std::optional<std::string> secret = protection_.reveal(stored);
        onDone(Json{{"secret", secret ? Json(*secret) : Json()}});
      },
      "the key cannot be read: ", onDone);
}

void SecretFacility::forget(const Json& args, Done onDone) {
  Arguments read("forget_secrets", args, Arguments::Wording::expectationOnly);
  // Either may be absent, but one given as another type, such as {"keep": 5}, fails the call.
  std::string stored = read.textIfGiven("stored");
  std::string keep = read.textIfGiven("keep");
  if (!read.ok()) return onDone(read.failure());
  runLocked(
      [this, onDone, stored = std::move(stored), keep = std::move(keep)] {
        if (Result<void> forgotten = protection_.forget(stored, keep); !forgotten.ok()) {
          return onDone(Failure{forgotten.failure().category,
                                "the key cannot be removed: " + forgotten.error()});
        }
        onDone(Json::object());
      },
      "the key cannot be removed: ", onDone);
}

void SecretFacility::runLocked(std::function<void()> work, std::string failure,
                               const Done& onDone) {
  runAside(
      [this, work = std::move(work)] {
        // Held until work returns, its call to onDone included, so a slow answer delays the next
        // call. Waiting calls need not get the lock in the order they came.
        std::lock_guard lock(mutex_);
        work();
      },
      [onDone, failure = std::move(failure)](std::string reason) {
        // Reached only when no thread started: work has not run, so this is the call's sole
        // answer.
        onDone(Failure{Failure::system, failure + reason});
      });
}

}  // namespace voltwise::host
