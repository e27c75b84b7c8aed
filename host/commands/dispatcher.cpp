/*
 * Maps a command's name to a function that decodes the arguments, does the work and shapes the
 * answer as JSON. The functions that take arguments read them all first and return the decoding
 * failure before any tool is run or file written. Failures from the work are passed on with their
 * category unchanged.
 */
#include "commands/dispatcher.h"

#include <exception>
#include <optional>
#include <string>

#include "commands/arguments.h"
#include "common/text_file.h"
#include "toolchain/port_scanner.h"
#include "toolchain/sketch_runner.h"

namespace voltwise::host {

namespace {

using Json = nlohmann::ordered_json;

// A missing board or fqbn becomes JSON null, so each port has the same four keys.
Json toJson(const PortInfo& port) {
  auto orNull = [](const std::optional<std::string>& text) { return text ? Json(*text) : Json(); };
  return Json{{"address", port.address},
              {"label", port.label},
              {"board", orNull(port.board)},
              {"fqbn", orNull(port.fqbn)}};
}

Result<Json> listPorts() {
  // Starts as an array so that finding no ports answers [] and not null.
  Json ports = Json::array();
  for (const PortInfo& port : list_ports()) ports.push_back(toJson(port));
  return ports;
}

Result<Json> runSketch(const Json& args) {
  Arguments read("run_sketch", args, Arguments::Wording::namesTheValue);
  // Braces evaluate their items from left to right, so the arguments are checked in this order:
  // with both code and core missing, code is the one reported. Parentheses would not promise that.
  const RunRequest request{read.text("code"), read.text("fqbn"), read.text("core"),
                           read.textOrNull("coreIndexUrl"), read.textOrNull("port")};
  if (!read.ok()) return read.failure();
  Result<std::string> runLog = SketchRunner().run_sketch(request);
  if (!runLog.ok()) return runLog.failure();
  return Json(std::move(runLog).value());
}

// The board's program for the simulated board: {log, image}, the image as Intel HEX text.
Result<Json> compileSketch(const Json& args) {
  Arguments read("compile_sketch", args, Arguments::Wording::namesTheValue);
  // No port is read here, so a "port" in the call is ignored and the request carries none.
  const RunRequest request{read.text("code"), read.text("fqbn"), read.text("core"),
                           read.textOrNull("coreIndexUrl"), std::nullopt};
  if (!read.ok()) return read.failure();
  Result<CompiledSketch> compiled = SketchRunner().compile_sketch(request);
  if (!compiled.ok()) return compiled.failure();
  CompiledSketch sketch = std::move(compiled).value();
  return Json{{"log", std::move(sketch.log)}, {"image", std::move(sketch.image)}};
}

Result<Json> saveTextFile(const Json& args) {
  Arguments read("save_text_file", args, Arguments::Wording::namesTheValue);
  const std::string path = read.text("path");
  const std::string content = read.text("content");
  if (!read.ok()) return read.failure();
  if (Result<void> saved = write_text_file(path, content); !saved.ok()) return saved.failure();
  // Success has nothing to tell, so its value is JSON null.
  return Json();
}

}  // namespace

// Names must match exactly. The try block surrounds the decoding as well as the work, so an
// exception from either becomes a failure and does not reach the calling thread.
Result<Json> dispatchCommand(std::string_view name, const Json& args) {
  try {
    if (name == "list_ports") return listPorts();
    if (name == "run_sketch") return runSketch(args);
    if (name == "compile_sketch") return compileSketch(args);
    if (name == "save_text_file") return saveTextFile(args);
    return unknownCommand(name);
  } catch (const std::exception& error) {
    // Only resource exhaustion gets here; the page still gets its one answer.
    return Failure{Failure::failed, std::string("internal error: ") + error.what()};
  }
}

}  // namespace voltwise::host
