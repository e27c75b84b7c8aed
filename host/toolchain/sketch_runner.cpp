/*
 * Compiles a sketch with arduino-cli, then either uploads it to a board or returns the compiled
 * image. run_sketch() and compile_sketch() both begin with compiled(), which checks the board
 * package, makes the sketch folder, writes the code, sets up board support and runs the compiler,
 * in that order. The steps share one runLog, which becomes the text of a success and goes ahead of
 * the message in most later failures. The SketchFolder that compiled() returns owns the files on
 * disk, so its caller must hold it until they are no longer needed.
 */
#include "toolchain/sketch_runner.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>
#include <vector>

#include "circuit/boards.h"
#include "common/utf8.h"
#include "toolchain/board_support.h"
#include "toolchain/process_runner.h"
#include "toolchain/sketch_folder.h"
#include "toolchain/toolchain_locator.h"

namespace voltwise::host {

namespace {

constexpr const char* kCompilingLine = "▶ Compiling…\n";
constexpr const char* kCompileTimeOut =
    "\n⏱️ Compiling took too long and was stopped. Try ▶ Run again.";
constexpr const char* kToolStartFailure = "arduino-cli not found: ";
constexpr const char* kCompileFailure = "\n❌ Compile failed — check the line above.";
constexpr const char* kCompiledLine = "✅ Compiled\n";
// Ends a successful result, not a failure: without a port the run is a compile check.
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
constexpr const char* kNoImage = "\n❌ The compiler made no program to run.";
constexpr const char* kImageTooBig = "\n❌ The compiled program is too big to run.";

// The page sends a board's package and index from the board table; anything else could make the
// tool install a package from any address, so it is refused before anything runs.
Result<void> refuseUnknownPackage(const RunRequest& request) {
  std::string known;
  for (const BoardProfile& board : boardProfiles()) {
    // Both must match the same board: a known package paired with another board's index address is
    // refused too.
    if (board.core == request.core && board.coreIndexUrl == request.coreIndexUrl) return {};
    known += (known.empty() ? "" : ", ") + board.core;
  }
  return Failure{
      Failure::refused,
      "❌ Board package refused: \"" + request.core + "\" from " +
          (request.coreIndexUrl ? "\"" + *request.coreIndexUrl + "\"" : "the default index") +
          " is not one of this app's boards (" + known + "). Nothing was installed."};
}

// Standard error follows the whole of standard output, so the log does not show how their lines
// were interleaved.
void appendOutput(std::string& runLog, const ProcessOutput& output) {
  runLog += decode_utf8_lossy(output.standardOutput);
  runLog += decode_utf8_lossy(output.standardError);
}

// The run ends with `text` after what its log holds so far; a failed step keeps its category.
Failure endRun(const Failure& step, std::string text) {
  return {step.category, std::move(text)};
}

}  // namespace

Result<SketchFolder> SketchRunner::compiled(const RunRequest& request, bool keepImage,
                                            std::string& runLog) const {
  if (Result<void> known = refuseUnknownPackage(request); !known.ok()) return known.failure();
  Result<SketchFolder> created = SketchFolder::create();
  // This text and the next leave out the log, which is still empty: both callers pass a new
  // string.
  if (!created.ok()) return endRun(created.failure(), "创建临时目录失败: " + created.error());
  const SketchFolder& folder = created.value();
  if (Result<void> written = folder.write_sketch(request.code); !written.ok()) {
    return endRun(written.failure(), "写入代码失败: " + written.error());
  }

  const std::string program = locate_arduino_cli();
  // Has to come before compiling, since arduino-cli can compile only for a board whose package is
  // installed.
  if (Result<void> setUp =
          ensure_board_support(program, request.core, request.coreIndexUrl, runLog, limits_.setup);
      !setUp.ok()) {
    return endRun(setUp.failure(), runLog + setUp.error());
  }

  runLog += kCompilingLine;
  std::vector<std::string> args = {"compile", "--fqbn", request.fqbn};
  // Only compile_sketch() asks for this, as it reads the image back; run_sketch() hands the upload
  // the sketch folder alone.
  if (keepImage) args.insert(args.end(), {"--output-dir", folder.imageFolder()});
  args.push_back(folder.path());
  const Result<ProcessOutput> compiled = run_with_time_limit(program, args, limits_.compileSecs);
  if (!compiled.ok()) {
    if (compiled.failure().category == Failure::timedOut)
      return endRun(compiled.failure(), runLog + kCompileTimeOut);
    return endRun(compiled.failure(), kToolStartFailure + compiled.error());
  }
  // Added before the exit code is checked, so that a failed compile shows the compiler's own
  // messages above the closing line.
  appendOutput(runLog, compiled.value());
  if (compiled.value().exitCode != 0) return Failure{Failure::failed, runLog + kCompileFailure};
  runLog += kCompiledLine;
  // SketchFolder can be moved but not copied, so created must stay non-const for the folder to be
  // handed on.
  return created;
}

Result<std::string> SketchRunner::run_sketch(const RunRequest& request) const {
  std::string runLog;
  // Held until the function returns: the upload is given this folder's path, and destroying the
  // object deletes the folder.
  const Result<SketchFolder> folder = compiled(request, false, runLog);
  if (!folder.ok()) return folder.failure();

  // An absent port and an empty one are treated alike, and both count as success.
  if (!request.port || request.port->empty()) return runLog + kNoPort;
  const std::string& port = *request.port;
  runLog += "\n▶ Uploading to " + port + " …\n";
  const Result<ProcessOutput> uploaded = run_with_time_limit(
      locate_arduino_cli(), {"upload", "-p", port, "--fqbn", request.fqbn, folder.value().path()},
      limits_.uploadSecs);
  if (!uploaded.ok()) {
    if (uploaded.failure().category == Failure::timedOut)
      return endRun(uploaded.failure(), runLog + kUploadTimeOut);
    return endRun(uploaded.failure(), runLog + kUploadStartFailure + uploaded.error());
  }
  appendOutput(runLog, uploaded.value());
  if (uploaded.value().exitCode != 0) return Failure{Failure::failed, runLog + kUploadFailure};
  return runLog + kFlashedLine;
}

Result<CompiledSketch> SketchRunner::compile_sketch(const RunRequest& request) const {
  std::string runLog;
  const Result<SketchFolder> folder = compiled(request, true, runLog);
  if (!folder.ok()) return folder.failure();

  // The tool names the program after the sketch, in the folder it was told.
  const std::string name =
      folder.value().imageFolder() + "/" + std::string(SketchFolder::kName) + ".ino.hex";
  // Going through u8string makes the path read the bytes as UTF-8; on Windows a plain string would
  // be taken in the system's code page.
  const std::filesystem::path file(std::u8string(name.begin(), name.end()));
  std::error_code error;
  const std::uintmax_t size = std::filesystem::file_size(file, error);
  // Must come before the size check: on error file_size() gives the largest possible value, so a
  // missing image would be reported as too big.
  if (error) return Failure{Failure::failed, runLog + kNoImage};
  if (size > MAX_IMAGE_BYTES) return Failure{Failure::failed, runLog + kImageTooBig};
  // Binary mode keeps the bytes as they are; text mode on Windows would turn CRLF into LF.
  std::ifstream in(file, std::ios::binary);
  std::string image{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  // The image is a copy in memory, so it outlives the folder, which is removed as this function
  // returns.
  return CompiledSketch{std::move(runLog), std::move(image)};
}

}  // namespace voltwise::host
