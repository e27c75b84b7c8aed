#include "toolchain/board_support.h"

#include <variant>

#include "toolchain/process_runner.h"
#include "toolchain/utf8.h"

namespace voltwise::host {

namespace {

bool isInstalled(const std::string& program, const std::string& core, std::uint32_t limitSecs) {
  const RunResult listed = run_with_time_limit(program, {"core", "list"}, limitSecs);
  const auto* output = std::get_if<ProcessOutput>(&listed);
  // A plain substring test: the installed-cores table has no stable format to parse.
  return output && decode_utf8_lossy(output->standardOutput).find(core) != std::string::npos;
}

bool timedOut(const RunResult& result) {
  const auto* failure = std::get_if<RunFailure>(&result);
  return failure && failure->kind == RunFailure::Kind::TimedOut;
}

}  // namespace

bool ensure_board_support(const std::string& program, const std::string& core,
                          const std::optional<std::string>& coreIndexUrl, std::string& runLog,
                          const BoardSupportLimits& limits) {
  if (isInstalled(program, core, limits.coreListSecs)) return true;
  runLog += "⏳ First-time setup: installing board support (" + core +
            ")… this can take a while (big download).\n";
  if (coreIndexUrl) {
    if (timedOut(run_with_time_limit(program, {"config", "init"}, limits.configSecs))) return false;
    if (timedOut(run_with_time_limit(
            program, {"config", "add", "board_manager.additional_urls", *coreIndexUrl},
            limits.configSecs))) {
      return false;
    }
  }
  if (timedOut(run_with_time_limit(program, {"core", "update-index"}, limits.updateIndexSecs))) {
    return false;
  }
  const RunResult installed =
      run_with_time_limit(program, {"core", "install", core}, limits.installSecs);
  if (const auto* output = std::get_if<ProcessOutput>(&installed)) {
    runLog += decode_utf8_lossy(output->standardError);
  }
  return !timedOut(installed);
}

}  // namespace voltwise::host
