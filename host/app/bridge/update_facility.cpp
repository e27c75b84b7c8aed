/*
 * Runs update checks and installs on threads of their own and hands each outcome to the caller's
 * onDone. A successful check stores its offer under a new handle; an install must name that handle
 * and uses the offer up. One mutex covers both, so an install never sees a half-finished check.
 */
#include "app/bridge/update_facility.h"

#include <utility>

#include "app/bridge/run_aside.h"
#include "commands/arguments.h"

namespace voltwise::host {

using Json = nlohmann::ordered_json;

// onDone goes two ways: work answers through its own copy, and the copy here turns the reason from
// host::runAside into a Failure.
void UpdateFacility::runAside(std::function<void()> work, const Done& onDone) {
  host::runAside(std::move(work), [onDone](std::string reason) {
    onDone(Failure{Failure::system, "the update cannot start: " + reason});
  });
}

void UpdateFacility::check(Done onDone) {
  runAside(
      [this, onDone] {
        std::lock_guard lock(mutex_);
        Result<std::optional<AvailableUpdate>> result = updater_.check();
        // A failed check leaves an earlier offer and its handle as they were.
        if (!result.ok()) return onDone(result.failure());
        offered_ = std::move(result).value();
        // Counts up even when nothing is offered: after two successful checks, an install with
        // handle 1 is refused.
        ++handle_;
        if (!offered_) return onDone(Json());
        const UpdateManifest& manifest = offered_->manifest;
        onDone(Json{{"version", manifest.versionText},
                    {"currentVersion", updater_.settings().currentVersion},
                    {"date", manifest.pubDate},
                    {"body", manifest.notes},
                    {"rawJson", manifest.raw},
                    {"handle", handle_}});
      },
      onDone);
}

void UpdateFacility::install(const Json& args, Done onDone) {
  Arguments read("update_install", args, Arguments::Wording::expectationOnly);
  const std::uint64_t wanted = read.wholeNumber("handle");
  if (!read.ok()) return onDone(read.failure());
  runAside(
      [this, onDone, wanted] {
        std::lock_guard lock(mutex_);
        // Only the latest check's offer can be installed, and only once.
        if (wanted != handle_ || !offered_) {
          return onDone(Failure{Failure::refused,
                                "this update is no longer offered; check for updates again"});
        }
        // Taken out before the download, so a failed install also needs a new check.
        const AvailableUpdate update = *std::exchange(offered_, std::nullopt);
        if (Result<void> installed = updater_.downloadAndInstall(update); !installed.ok())
          return onDone(installed.failure());
        onDone(Json());
      },
      onDone);
}

}  // namespace voltwise::host
