/*
 * Brings a missing core in by running the tool's commands one after another, each under a time
 * limit. A "core list" that names the core ends the work at once; otherwise the optional index
 * configuration, the index update and the install follow in that order. A timeout in one of these
 * later steps ends the setup, while a step that fails in another way does not.
 */
#include "toolchain/board_support.h"

#include "common/utf8.h"
#include "toolchain/process_runner.h"

namespace voltwise::host {

namespace {

Failure setupTookTooLong() {
  return {Failure::timedOut,
          "\n⏱️ Installing board support took too long and was stopped. Check the internet "
          "connection, then try ▶ Run again."};
}

// Also true when `core` is only part of a listed id, and for an empty `core`, which find matches
// at 0. A list that failed gives false, so setup goes ahead.
bool isInstalled(const std::string& program, const std::string& core, std::uint32_t limitSecs) {
  const Result<ProcessOutput> listed = run_with_time_limit(program, {"core", "list"}, limitSecs);
  // A plain substring test: the installed-cores table has no stable format to parse.
  return listed.ok() &&
         decode_utf8_lossy(listed.value().standardOutput).find(core) != std::string::npos;
}

// A step that could not even start is no reason to stop: the compile after it says what is wrong.
bool timedOut(const Result<ProcessOutput>& result) {
  return !result.ok() && result.failure().category == Failure::timedOut;
}

}  // namespace

Result<void> ensure_board_support(const std::string& program, const std::string& core,
                                  const std::optional<std::string>& coreIndexUrl,
                                  std::string& runLog, const BoardSupportLimits& limits) {
  if (isInstalled(program, core, limits.coreListSecs)) return {};
  runLog += "⏳ First-time setup: installing board support (" + core +
            ")… this can take a while (big download).\n";
  if (coreIndexUrl) {
    if (timedOut(run_with_time_limit(program, {"config", "init"}, limits.configSecs)))
      return setupTookTooLong();
    // The URL has to be configured before "core update-index", which downloads the indexes named
    // there.
    if (timedOut(run_with_time_limit(
            program, {"config", "add", "board_manager.additional_urls", *coreIndexUrl},
            limits.configSecs))) {
      return setupTookTooLong();
    }
  }
  if (timedOut(run_with_time_limit(program, {"core", "update-index"}, limits.updateIndexSecs))) {
    return setupTookTooLong();
  }
  const Result<ProcessOutput> installed =
      run_with_time_limit(program, {"core", "install", core}, limits.installSecs);
  // An install that exits with an error still has output to log; a timed-out one has none.
  if (installed.ok()) runLog += decode_utf8_lossy(installed.value().standardError);
  if (timedOut(installed)) return setupTookTooLong();
  return {};
}

}  // namespace voltwise::host
