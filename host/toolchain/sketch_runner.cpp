#include "toolchain/sketch_runner.h"

#include <system_error>
#include <variant>

#include "circuit/boards.h"
#include "common/system_error.h"
#include "toolchain/board_support.h"
#include "toolchain/process_runner.h"
#include "toolchain/sketch_folder.h"
#include "toolchain/toolchain_locator.h"
#include "toolchain/utf8.h"

namespace voltwise::host {

namespace {

constexpr const char* kSetupTimeOut =
    "\n⏱️ Installing board support took too long and was stopped. Check the internet "
    "connection, then try ▶ Run again.";
constexpr const char* kCompilingLine = "▶ Compiling…\n";
constexpr const char* kCompileTimeOut =
    "\n⏱️ Compiling took too long and was stopped. Try ▶ Run again.";
constexpr const char* kToolStartFailure = "arduino-cli not found: ";
constexpr const char* kCompileFailure = "\n❌ Compile failed — check the line above.";
constexpr const char* kCompiledLine = "✅ Compiled\n";
constexpr const char* kNoPort =
    "\nℹ️ No port selected — compiled only, not uploaded.\n"
    "Plug in the board, pick a port below, then ▶ Run to flash it.\n";
constexpr const char* kUploadTimeOut =
    "\n⏱️ Upload got stuck and was stopped (the board didn't answer).\n"
    "• Is the board plugged in with the USB cable?\n"
    "• Is the right port selected (the ✓ one)?\n"
    "• Close Arduino IDE / Serial Monitor if they're open.";
constexpr const char* kUploadStartFailure = "\nupload error: ";
constexpr const char* kUploadFailure =
    "\n❌ Upload failed.\n"
    "• Make sure the right port is selected (the one marked ✓ in the chat).\n"
    "• Close other programs using the board (Arduino IDE / Serial Monitor) — only one can use "
    "the port at a time.\n"
    "• Check the USB cable and that the board is plugged in.";
constexpr const char* kFlashedLine = "✅ Flashed to the board 🎉\n";

// The page sends a board's package and index from the board table; anything else could make the
// tool install a package from any address, so it is refused before anything runs.
std::optional<std::string> packageRefusal(const RunRequest& request) {
  std::string known;
  for (const BoardProfile& board : boardProfiles()) {
    if (board.core == request.core && board.coreIndexUrl == request.coreIndexUrl) {
      return std::nullopt;
    }
    known += (known.empty() ? "" : ", ") + board.core;
  }
  return "❌ Board package refused: \"" + request.core + "\" from " +
         (request.coreIndexUrl ? "\"" + *request.coreIndexUrl + "\"" : "the default index") +
         " is not one of this app's boards (" + known + "). Nothing was installed.";
}

void appendOutput(std::string& runLog, const ProcessOutput& output) {
  runLog += decode_utf8_lossy(output.standardOutput);
  runLog += decode_utf8_lossy(output.standardError);
}

SketchOutcome fail(std::string text) {
  return {false, std::move(text)};
}

}  // namespace

SketchOutcome SketchRunner::run_sketch(const RunRequest& request) const {
  if (std::optional<std::string> refusal = packageRefusal(request)) return fail(*refusal);
  auto created = SketchFolder::create();
  if (auto* failure = std::get_if<std::string>(&created)) {
    return fail("创建临时目录失败: " + *failure);
  }
  const SketchFolder& folder = std::get<SketchFolder>(created);
  if (const std::error_code writeError = folder.write_sketch(request.code)) {
    return fail("写入代码失败: " + systemErrorText(writeError));
  }

  const std::string program = locate_arduino_cli();
  std::string runLog;
  if (!ensure_board_support(program, request.core, request.coreIndexUrl, runLog, limits_.setup)) {
    return fail(runLog + kSetupTimeOut);
  }

  runLog += kCompilingLine;
  const RunResult compiled = run_with_time_limit(
      program, {"compile", "--fqbn", request.fqbn, folder.path()}, limits_.compileSecs);
  if (const auto* failure = std::get_if<RunFailure>(&compiled)) {
    if (failure->kind == RunFailure::Kind::TimedOut) return fail(runLog + kCompileTimeOut);
    return fail(kToolStartFailure + failure->text);
  }
  const auto& compileOutput = std::get<ProcessOutput>(compiled);
  appendOutput(runLog, compileOutput);
  if (compileOutput.exitCode != 0) return fail(runLog + kCompileFailure);
  runLog += kCompiledLine;

  if (!request.port || request.port->empty()) return {true, runLog + kNoPort};
  const std::string& port = *request.port;
  runLog += "\n▶ Uploading to " + port + " …\n";
  const RunResult uploaded = run_with_time_limit(
      program, {"upload", "-p", port, "--fqbn", request.fqbn, folder.path()}, limits_.uploadSecs);
  if (const auto* failure = std::get_if<RunFailure>(&uploaded)) {
    if (failure->kind == RunFailure::Kind::TimedOut) return fail(runLog + kUploadTimeOut);
    return fail(runLog + kUploadStartFailure + failure->text);
  }
  const auto& uploadOutput = std::get<ProcessOutput>(uploaded);
  appendOutput(runLog, uploadOutput);
  if (uploadOutput.exitCode != 0) return fail(runLog + kUploadFailure);
  return {true, runLog + kFlashedLine};
}

}  // namespace voltwise::host
