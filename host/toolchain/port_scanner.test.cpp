/*
 * Feeds JSON board lists to ports_from_board_list and compares the ports, flattened to strings by
 * brief, with the expected ones. The cases go from the shape of the document through the filtering
 * of entries and the making of labels to the final order. The last test runs list_ports with the
 * fake tool instead, to see what a timeout gives.
 */
#include "toolchain/port_scanner.h"

#include <gtest/gtest.h>

#include "toolchain/testing/fake_arduino_cli.h"

namespace voltwise::host {
namespace {

// Compact form for failure messages and comparisons: address|label|board|fqbn, "-" for null.
std::string brief(const PortInfo& port) {
  return port.address + "|" + port.label + "|" + port.board.value_or("-") + "|" +
         port.fqbn.value_or("-");
}

// Keeps the order of the parsed ports, so comparing the whole vector checks the sorting too.
std::vector<std::string> scan(const std::string& json) {
  std::vector<std::string> ports;
  for (const PortInfo& port : ports_from_board_list(json)) ports.push_back(brief(port));
  return ports;
}

using Ports = std::vector<std::string>;

// Input without a usable list has to give no ports instead of an exception. The parser is called
// with exceptions off, so text that is not JSON becomes a discarded value, neither object nor
// array.
TEST(PortsFromBoardList, DocumentShapes) {
  struct Case {
    const char* name;
    const char* json;
    Ports ports;
  };
  // An entry may hold its address directly or in a "port" object: without a "port" member the
  // entry itself is read as the port, which is how COM4 is found. Numbers, text and null have no
  // members, so they yield no address and are skipped.
  const Case cases[] = {
      {"no ports", R"({"detected_ports":[]})", {}},
      {"not JSON", "Error: no discovery running", {}},
      {"empty output", "", {}},
      {"scalar document", "42", {}},
      {"object without detected_ports", R"({"ports":[{"address":"COM3"}]})", {}},
      {"detected_ports not an array", R"({"detected_ports":{"address":"COM3"}})", {}},
      {"older bare array of entries",
       R"([{"port":{"address":"COM3"}},{"address":"COM4"}])",
       {"COM3|COM3|-|-", "COM4|COM4|-|-"}},
      {"entries that are not objects are skipped",
       R"({"detected_ports":[1,"COM3",null,[],{"port":{"address":"COM5"}}]})",
       {"COM5|COM5|-|-"}},
      {"invalid UTF-8 is not JSON", "[{\"address\":\"COM\xFF\"}]", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(scan(c.json), c.ports) << c.name;
}

// At 100,000 levels, one recursive call per level could exhaust the stack. The list after the
// nested value must still be read.
TEST(PortsFromBoardList, DeeplyNestedOutputNeitherCrashesNorCounts) {
  const std::string deep = std::string(100000, '[') + std::string(100000, ']');
  EXPECT_EQ(scan(R"({"x":)" + deep + R"(,"detected_ports":[{"port":{"address":"COM3"}}]})"),
            Ports{"COM3|COM3|-|-"});
}

TEST(PortsFromBoardList, FiltersEntries) {
  struct Case {
    const char* name;
    const char* entry;
    bool kept;
  };
  // A protocol that is missing, empty or not text does not rule a port out; any other text must
  // equal "serial" exactly. Address words ignore case and match anywhere, so
  // "/dev/cu.MatrixPortal" falls to "matrix", while "/dev/cu.debug" stays because only the whole
  // "debug-console" counts.
  const Case cases[] = {
      {"serial", R"({"port":{"address":"COM7","protocol":"serial"}})", true},
      {"empty protocol", R"({"port":{"address":"COM7","protocol":""}})", true},
      {"no protocol", R"({"port":{"address":"COM7"}})", true},
      {"protocol not text", R"({"port":{"address":"COM7","protocol":5}})", true},
      {"network", R"({"port":{"address":"192.168.1.4","protocol":"network"}})", false},
      {"protocol case matters", R"({"port":{"address":"COM7","protocol":"Serial"}})", false},
      {"no address", R"({"port":{"protocol":"serial"}})", false},
      {"address not text", R"({"port":{"address":7}})", false},
      {"Bluetooth in capitals", R"({"port":{"address":"/dev/cu.BLUETOOTH-Incoming-Port"}})", false},
      {"WLAN in capitals", R"({"port":{"address":"/dev/cu.WLAN-debug"}})", false},
      {"debug-console", R"({"port":{"address":"/dev/cu.debug-console"}})", false},
      {"matrix", R"({"port":{"address":"/dev/cu.MatrixPortal"}})", false},
      {"blth", R"({"port":{"address":"/dev/tty.Blth"}})", false},
      {"debug without console", R"({"port":{"address":"/dev/cu.debug"}})", true},
  };
  for (const Case& c : cases) {
    // The brackets make the entry a bare-array document of one, so the size is 1 when it is kept
    // and 0 when it is dropped.
    EXPECT_EQ(scan("[" + std::string(c.entry) + "]").size(), c.kept ? 1U : 0U) << c.name;
  }
}

// The label needs a board name: an fqbn alone leaves it as the plain address. The name and fqbn
// come from the first board even if a later one has more to offer.
TEST(PortsFromBoardList, LabelsFromTheFirstMatchingBoard) {
  struct Case {
    const char* name;
    const char* boards;
    const char* port;
  };
  const Case cases[] = {
      {"name and fqbn", R"([{"name":"Arduino Mega","fqbn":"arduino:avr:mega"}])",
       "COM3|Arduino Mega — COM3|Arduino Mega|arduino:avr:mega"},
      {"fqbn only", R"([{"fqbn":"arduino:avr:mega"}])", "COM3|COM3|-|arduino:avr:mega"},
      {"name only", R"([{"name":"Arduino Mega"}])", "COM3|Arduino Mega — COM3|Arduino Mega|-"},
      {"only the first board counts", R"([{"fqbn":"a:b:c"},{"name":"Other","fqbn":"x:y:z"}])",
       "COM3|COM3|-|a:b:c"},
      {"fields not text", R"([{"name":1,"fqbn":null}])", "COM3|COM3|-|-"},
      {"empty list", "[]", "COM3|COM3|-|-"},
      {"not a list", R"({"name":"Arduino Mega"})", "COM3|COM3|-|-"},
  };
  for (const Case& c : cases) {
    // The case's value goes in beside "port", where the scanner looks for it; it need not be an
    // array, which the last case uses.
    const std::string entry =
        R"({"port":{"address":"COM3","protocol":"serial"},"matching_boards":)" +
        std::string(c.boards) + "}";
    EXPECT_EQ(scan("[" + entry + "]"), Ports{c.port}) << c.name;
  }
  // matching_boards belongs to the entry, not to the port object.
  EXPECT_EQ(scan(R"([{"port":{"address":"COM3","matching_boards":[{"name":"N"}]}}])"),
            Ports{"COM3|COM3|-|-"});
}

// Recognised boards move ahead by a stable partition, not a sort: COM5 stays before COM4, and COM1
// and COM2 follow in their old order.
TEST(PortsFromBoardList, RecognisedBoardsFirstInTheToolsOrder) {
  const char* json = R"({"detected_ports":[
    {"port":{"address":"COM1","protocol":"serial"}},
    {"port":{"address":"COM5","protocol":"serial"},"matching_boards":[{"name":"A"}]},
    {"port":{"address":"COM2","protocol":"serial"}},
    {"port":{"address":"COM4","protocol":"serial"},"matching_boards":[{"name":"B"}]}]})";
  EXPECT_EQ(scan(json),
            (Ports{"COM5|A — COM5|A|-", "COM4|B — COM4|B|-", "COM1|COM1|-|-", "COM2|COM2|-|-"}));
}

class ListPorts : public testing::FakeArduinoCliTest {};

// The answer must be empty although the scenario names a board list: list_ports parses nothing
// from a run stopped by its limit, here 1 s against a sleep of 30 s.
TEST_F(ListPorts, BoardListRunningPastItsLimitGivesNoPorts) {
  setScenario(R"({"commands":{"board list":{"stdoutFile":"fixtures/board-list-current.json",)"
              R"("sleep":30}}})");
  EXPECT_TRUE(list_ports(1).empty());
}

}  // namespace
}  // namespace voltwise::host
