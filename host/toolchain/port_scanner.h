// Answers list_ports: the serial ports arduino-cli sees that a board can be uploaded through,
// named for the child, recognised boards first. Never fails: every problem gives fewer ports.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace voltwise::host {

struct PortInfo {
  std::string address;  // as the tool reports it; the page sends it back as the run's port
  std::string label;    // "⟨board⟩ — ⟨address⟩", or the address alone
  std::optional<std::string> board;
  std::optional<std::string> fqbn;
};

// Address words of ports no board is flashed through (tested on the lower-cased address).
inline constexpr std::string_view IGNORED_PORT_WORDS[] = {"bluetooth", "debug-console", "wlan",
                                                          "matrix", "blth"};

// The first board list also installs the tool's discovery helpers, so it gets a generous limit.
inline constexpr std::uint32_t BOARD_LIST_LIMIT_SECS = 60;

// Runs "board list --format json" with the located tool; [] when it cannot be started or runs
// past `limitSecs`.
std::vector<PortInfo> list_ports(std::uint32_t limitSecs = BOARD_LIST_LIMIT_SECS);

// The ports in the tool's JSON document (current `detected_ports` object or older bare array);
// [] for anything that is not JSON or has another shape.
std::vector<PortInfo> ports_from_board_list(std::string_view boardListJson);

}  // namespace voltwise::host
