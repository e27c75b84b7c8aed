#include "toolchain/port_scanner.h"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "toolchain/process_runner.h"
#include "toolchain/toolchain_locator.h"

namespace voltwise::host {

namespace {

// Tool output is only read, so key order does not matter; the unordered form also keeps a deeply
// nested document from being copied member by member (and recursively) while it is parsed.
using Json = nlohmann::json;

const Json* member(const Json& object, const char* key) {
  if (!object.is_object()) return nullptr;
  const auto it = object.find(key);
  return it == object.end() ? nullptr : &*it;
}

std::optional<std::string> textMember(const Json& object, const char* key) {
  const Json* value = member(object, key);
  if (!value || !value->is_string()) return std::nullopt;
  return value->get<std::string>();
}

// Lower-casing only ASCII letters is enough here: the ignored words are ASCII, and no non-ASCII
// character lower-cases to a run of ASCII letters that could complete one of them.
std::string asciiLower(std::string text) {
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return text;
}

bool isIgnoredAddress(const std::string& address) {
  const std::string lower = asciiLower(address);
  return std::any_of(std::begin(IGNORED_PORT_WORDS), std::end(IGNORED_PORT_WORDS),
                     [&](std::string_view word) { return lower.find(word) != std::string::npos; });
}

std::optional<PortInfo> portFromEntry(const Json& entry) {
  const Json* portMember = member(entry, "port");
  const Json& port = portMember ? *portMember : entry;
  if (const std::optional<std::string> protocol = textMember(port, "protocol")) {
    if (!protocol->empty() && *protocol != "serial") return std::nullopt;
  }
  std::optional<std::string> address = textMember(port, "address");
  if (!address || isIgnoredAddress(*address)) return std::nullopt;

  PortInfo info;
  const Json* boards = member(entry, "matching_boards");
  if (boards && boards->is_array() && !boards->empty()) {
    info.board = textMember(boards->front(), "name");
    info.fqbn = textMember(boards->front(), "fqbn");
  }
  info.label = info.board ? *info.board + " — " + *address : *address;
  info.address = std::move(*address);
  return info;
}

}  // namespace

std::vector<PortInfo> ports_from_board_list(std::string_view boardListJson) {
  const Json document = Json::parse(boardListJson, nullptr, false);
  const Json* entries = member(document, "detected_ports");
  if (!entries || !entries->is_array()) entries = document.is_array() ? &document : nullptr;
  std::vector<PortInfo> ports;
  if (!entries) return ports;
  for (const Json& entry : *entries) {
    if (std::optional<PortInfo> port = portFromEntry(entry)) ports.push_back(std::move(*port));
  }
  std::stable_partition(ports.begin(), ports.end(),
                        [](const PortInfo& port) { return port.board.has_value(); });
  return ports;
}

std::vector<PortInfo> list_ports(std::uint32_t limitSecs) {
  const Result<ProcessOutput> listed =
      run_with_time_limit(locate_arduino_cli(), {"board", "list", "--format", "json"}, limitSecs);
  return listed.ok() ? ports_from_board_list(listed.value().standardOutput)
                     : std::vector<PortInfo>{};
}

}  // namespace voltwise::host
