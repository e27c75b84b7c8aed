// The updater as the page sees it. `update_check` answers null, or the update record
// {version, currentVersion, date, body, rawJson, handle}; `update_install` with {handle}
// downloads, verifies and installs that update and answers null. Each call runs on a thread of
// its own (never the window's), and update work runs one call at a time.
#pragma once

#include <cstdint>
#include <functional>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>

#include "common/result.h"
#include "updater/updater.h"

namespace voltwise::host {

class UpdateFacility {
 public:
  // The answer; called on the update thread.
  using Done = std::function<void(Result<nlohmann::ordered_json>)>;

  explicit UpdateFacility(Updater& updater) : updater_(updater) {}

  void check(Done onDone);
  void install(const nlohmann::ordered_json& args, Done onDone);

 private:
  void runAside(std::function<void()> work, const Done& onDone);

  Updater& updater_;
  std::mutex mutex_;  // held for the whole of a check or an install
  std::optional<AvailableUpdate> offered_;
  std::uint64_t handle_ = 0;  // names `offered_`; every check makes a new one
};

}  // namespace voltwise::host
