#include "app/bridge/update_facility.h"

#include <utility>

#include "app/bridge/run_aside.h"

namespace voltwise::host {

using Json = nlohmann::ordered_json;

void UpdateFacility::runAside(std::function<void()> work, const Done& onDone) {
  host::runAside(std::move(work), [onDone](std::string reason) {
    onDone(false, "the update cannot start: " + reason);
  });
}

void UpdateFacility::check(Done onDone) {
  runAside(
      [this, onDone] {
        std::lock_guard lock(mutex_);
        Checked<std::optional<AvailableUpdate>> result = updater_.check();
        if (!result.ok()) return onDone(false, result.error());
        offered_ = std::move(result.value());
        ++handle_;
        if (!offered_) return onDone(true, nullptr);
        const UpdateManifest& manifest = offered_->manifest;
        onDone(true, Json{{"version", manifest.versionText},
                          {"currentVersion", updater_.settings().currentVersion},
                          {"date", manifest.pubDate},
                          {"body", manifest.notes},
                          {"rawJson", manifest.raw},
                          {"handle", handle_}});
      },
      onDone);
}

void UpdateFacility::install(const Json& args, Done onDone) {
  if (!args.is_object() || !args.contains("handle")) {
    return onDone(false,
                  "invalid args `handle` for command `update_install`: command update_install "
                  "missing required key handle");
  }
  const Json& handle = args["handle"];
  if (!handle.is_number_unsigned()) {
    return onDone(false,
                  "invalid args `handle` for command `update_install`: expected a whole number");
  }
  runAside(
      [this, onDone, wanted = handle.get<std::uint64_t>()] {
        std::lock_guard lock(mutex_);
        // Only the latest check's offer can be installed, and only once.
        if (wanted != handle_ || !offered_) {
          return onDone(false, "this update is no longer offered; check for updates again");
        }
        const AvailableUpdate update = *std::exchange(offered_, std::nullopt);
        if (std::optional<Failure> failure = updater_.downloadAndInstall(update))
          return onDone(false, failure->text);
        onDone(true, nullptr);
      },
      onDone);
}

}  // namespace voltwise::host
