#include "toolchain/board_support.h"

#include <variant>

#include "toolchain/process_runner.h"
#include "toolchain/utf8.h"

namespace voltwise::host {

namespace {

bool isInstalled(const std::string& program, const std::string& core) {
  const RunResult listed = run_captured(program, {"core", "list"});
  const auto* output = std::get_if<ProcessOutput>(&listed);
  // A plain substring test: the installed-cores table has no stable format to parse.
  return output && decode_utf8_lossy(output->standardOutput).find(core) != std::string::npos;
}

}  // namespace

void ensure_board_support(const std::string& program, const std::string& core,
                          const std::optional<std::string>& coreIndexUrl, std::string& runLog) {
  if (isInstalled(program, core)) return;
  runLog += "⏳ First-time setup: installing board support (" + core +
            ")… this can take a while (big download).\n";
  if (coreIndexUrl) {
    run_captured(program, {"config", "init"});
    run_captured(program, {"config", "add", "board_manager.additional_urls", *coreIndexUrl});
  }
  run_captured(program, {"core", "update-index"});
  const RunResult installed = run_captured(program, {"core", "install", core});
  if (const auto* output = std::get_if<ProcessOutput>(&installed)) {
    runLog += decode_utf8_lossy(output->standardError);
  }
}

}  // namespace voltwise::host
