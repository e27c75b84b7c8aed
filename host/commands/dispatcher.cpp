#include "commands/dispatcher.h"

#include <exception>
#include <optional>
#include <string>

#include "commands/save_text_file.h"
#include "toolchain/port_scanner.h"
#include "toolchain/sketch_runner.h"

namespace voltwise::host {

namespace {

using Json = nlohmann::ordered_json;

std::string describe(const Json& value) {
  switch (value.type()) {
    case Json::value_t::null:
      return "null";
    case Json::value_t::boolean:
      return "boolean `" + value.dump() + "`";
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned:
    case Json::value_t::number_float:
      return "number `" + value.dump() + "`";
    case Json::value_t::array:
      return "array";
    case Json::value_t::object:
      return "object";
    default:
      return "value";
  }
}

// Reads a command's arguments in the order its record lists them; the first problem is kept as
// the command's failure text and later reads are skipped.
class Arguments {
 public:
  Arguments(std::string_view command, const Json& args) : command_(command), args_(args) {}

  std::string text(const char* key) { return read(key, false).value_or(""); }
  std::optional<std::string> optionalText(const char* key) { return read(key, true); }
  const std::optional<std::string>& failure() const { return failure_; }

 private:
  std::optional<std::string> read(const char* key, bool optional) {
    if (failure_) return std::nullopt;
    const auto it = args_.find(key);  // end() for arguments that are not an object
    if (it == args_.end() || (optional && it->is_null())) {
      if (!optional) fail(key, "command " + command_ + " missing required key " + key);
      return std::nullopt;
    }
    if (!it->is_string()) {
      fail(key, "invalid type: " + describe(*it) +
                    (optional ? ", expected a string or null" : ", expected a string"));
      return std::nullopt;
    }
    return it->get<std::string>();
  }

  void fail(const char* key, const std::string& reason) {
    failure_ = "invalid args `" + std::string(key) + "` for command `" + command_ + "`: " + reason;
  }

  std::string command_;
  const Json& args_;
  std::optional<std::string> failure_;
};

Json toJson(const PortInfo& port) {
  auto orNull = [](const std::optional<std::string>& text) { return text ? Json(*text) : Json(); };
  return Json{{"address", port.address},
              {"label", port.label},
              {"board", orNull(port.board)},
              {"fqbn", orNull(port.fqbn)}};
}

CommandOutcome listPorts() {
  Json ports = Json::array();
  for (const PortInfo& port : list_ports()) ports.push_back(toJson(port));
  return {true, std::move(ports)};
}

CommandOutcome runSketch(const Json& args) {
  Arguments read("run_sketch", args);
  const RunRequest request{read.text("code"), read.text("fqbn"), read.text("core"),
                           read.optionalText("coreIndexUrl"), read.optionalText("port")};
  if (read.failure()) return {false, *read.failure()};
  SketchOutcome outcome = SketchRunner().run_sketch(request);
  return {outcome.ok, std::move(outcome.text)};
}

CommandOutcome saveTextFile(const Json& args) {
  Arguments read("save_text_file", args);
  const std::string path = read.text("path");
  const std::string content = read.text("content");
  if (read.failure()) return {false, *read.failure()};
  if (std::optional<std::string> failure = save_text_file(path, content)) {
    return {false, std::move(*failure)};
  }
  return {true, nullptr};
}

}  // namespace

CommandOutcome dispatchCommand(std::string_view name, const nlohmann::ordered_json& args) {
  try {
    if (name == "list_ports") return listPorts();
    if (name == "run_sketch") return runSketch(args);
    if (name == "save_text_file") return saveTextFile(args);
    return {false, "Command " + std::string(name) + " not found"};
  } catch (const std::exception& error) {
    // Only resource exhaustion gets here; the page still gets its one answer.
    return {false, std::string("internal error: ") + error.what()};
  }
}

}  // namespace voltwise::host
