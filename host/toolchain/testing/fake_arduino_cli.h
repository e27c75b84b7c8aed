// Test fixture for code that runs arduino-cli: names tools/fake-arduino-cli as the tool outright
// (VOLTWISE_ARDUINO_CLI, so a real one installed on the machine never answers instead), or leaves
// no tool to find; gives the test private runtime and temporary folders (so sketch folders are
// made inside the test's own, common/testing/test_folders.h), a command log and a log of the
// sketches the tool was given.
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "common/testing/test_folders.h"
#include "common/testing/wait_until.h"

namespace voltwise::host::testing {

using CommandLine = std::vector<std::string>;

class FakeArduinoCliTest : public PrivateFoldersTest {
 protected:
  void SetUp() override;

  // JSON scenario text for the fake (see the fake's own help).
  void setScenario(const std::string& scenarioJson);
  // Runs `program` as arduino-cli instead of the fake.
  void useTool(const std::filesystem::path& program);
  // Leaves no arduino-cli to find: the bare name, looked up on a PATH that holds none.
  void removeTool();
  // The command lines the fake received, in order.
  std::vector<CommandLine> commandLines() const;
  // The sketch file the last compile or upload was given (the host removes its own copy).
  std::string lastSketch() const;
  // tools/fake-arduino-cli/arduino-cli (Windows: the arduino-cli.exe built from it)
  static std::filesystem::path fakeTool();
};

// Fails the test unless the process whose id `pidFile` holds stops running (it may linger briefly
// as a zombie of init).
void expectProcessEnded(const std::filesystem::path& pidFile);

}  // namespace voltwise::host::testing
