/*
 * Checks the order in which locate_arduino_cli() chooses a tool, using the fake beside this test
 * program. The port tests also call list_ports(), which shows that the located tool is the one
 * that really gets started.
 */
#include "toolchain/toolchain_locator.h"

#include <gtest/gtest.h>
#ifdef _WIN32
#include "toolchain/command_line.windows.h"
#else
#include <sys/stat.h>
#endif

#include <fstream>

#include "toolchain/port_scanner.h"
#include "toolchain/testing/fake_arduino_cli.h"

namespace voltwise::host {
namespace {

namespace fs = std::filesystem;

// This test program is built with the fake arduino-cli linked in beside it.
class LocateArduinoCli : public testing::FakeArduinoCliTest {};

#ifdef _WIN32
TEST_F(LocateArduinoCli, ToolBesideTheExecutable) {
  // The fixture's SetUp() names the fake outright; emptying the variable lets the search run.
  setEnv("VOLTWISE_ARDUINO_CLI", "");
  const fs::path beside = fs::path(own_executable()).parent_path() / "arduino-cli.exe";
  EXPECT_EQ(locate_arduino_cli(), beside.string());
  ASSERT_FALSE(list_ports().empty()) << "the tool beside gave no ports";
  EXPECT_EQ(list_ports().front().address, "/dev/ttyACM0");
}
#else
TEST_F(LocateArduinoCli, ToolBesideTheExecutableWinsOverPath) {
  setEnv("VOLTWISE_ARDUINO_CLI", "");
  // Another arduino-cli, first on PATH, that reports no ports at all.
  const fs::path bin = tempDir() / "bin";
  fs::create_directories(bin);
  std::ofstream(bin / "arduino-cli") << "#!/bin/sh\necho '[]'\n";
  ::chmod((bin / "arduino-cli").c_str(), 0755);
  // Put in front of the old PATH, so a lookup by name would find this script first.
  setEnv("PATH", bin.string() + ":" + std::getenv("PATH"));

  const fs::path beside = fs::read_symlink("/proc/self/exe").parent_path() / "arduino-cli";
  EXPECT_EQ(locate_arduino_cli(), beside.string());
  // The script on PATH prints an empty list, so any port here has to come from the fake.
  ASSERT_FALSE(list_ports().empty()) << "the tool on PATH answered";
  EXPECT_EQ(list_ports().front().address, "/dev/ttyACM0");
}
#endif

TEST_F(LocateArduinoCli, ToolNamedInTheEnvironmentWinsOverAll) {
  // The path does not exist, which shows that the choice is taken without a check.
  useTool("/nowhere/arduino-cli");
  EXPECT_EQ(locate_arduino_cli(), "/nowhere/arduino-cli");
}

}  // namespace
}  // namespace voltwise::host
