#include "toolchain/sketch_runner.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <variant>

#include "toolchain/board_support.h"
#include "toolchain/process_runner.h"
#include "toolchain/system_error.h"
#include "toolchain/text_file.h"
#include "toolchain/toolchain_locator.h"
#include "toolchain/utf8.h"

namespace voltwise::host {

namespace {

namespace fs = std::filesystem;

constexpr const char* kSketchName = "voltwise_sketch";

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

fs::path temporaryFolder() {
  const char* tmpdir = std::getenv("TMPDIR");
  return tmpdir && *tmpdir ? fs::path(tmpdir) : fs::path("/tmp");
}

void appendOutput(std::string& runLog, const ProcessOutput& output) {
  runLog += decode_utf8_lossy(output.standardOutput);
  runLog += decode_utf8_lossy(output.standardError);
}

SketchOutcome fail(std::string text) {
  return {false, std::move(text)};
}

}  // namespace

std::string sketch_folder() {
  return (temporaryFolder() / kSketchName).string();
}

SketchOutcome SketchRunner::run_sketch(const RunRequest& request) const {
  const fs::path folder = sketch_folder();
  std::error_code error;
  fs::create_directories(folder, error);
  if (error) return fail("创建临时目录失败: " + systemErrorText(error));
  const fs::path sketchFile = folder / (std::string(kSketchName) + ".ino");
  if (const std::error_code writeError = write_text_file(sketchFile.string(), request.code)) {
    return fail("写入代码失败: " + systemErrorText(writeError));
  }

  const std::string program = locate_arduino_cli();
  std::string runLog;
  ensure_board_support(program, request.core, request.coreIndexUrl, runLog);

  runLog += kCompilingLine;
  const RunResult compiled = run_with_time_limit(
      program, {"compile", "--fqbn", request.fqbn, folder.string()}, limits_.compileSecs);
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
      program, {"upload", "-p", port, "--fqbn", request.fqbn, folder.string()}, limits_.uploadSecs);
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
