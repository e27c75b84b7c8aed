// Test fixture for code that runs arduino-cli: puts tools/fake-arduino-cli first on PATH (or
// leaves no tool to find), gives the test a private TMPDIR (so the shared sketch folder is the
// test's own) and a command log, and restores the environment afterwards.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace voltwise::host::testing {

using CommandLine = std::vector<std::string>;

class FakeArduinoCliTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // JSON scenario text for the fake (see the fake's own help).
  void setScenario(const std::string& scenarioJson);
  // Leaves nothing on PATH where arduino-cli could be found.
  void removeTool();
  // The command lines the fake received, in order.
  std::vector<CommandLine> commandLines() const;

  const std::filesystem::path& tempDir() const { return tempDir_; }
  static std::filesystem::path fakeToolDir();

 private:
  void setEnv(const char* name, const std::string& value);

  std::filesystem::path tempDir_;
  std::vector<std::pair<std::string, std::optional<std::string>>> savedEnv_;
};

// A fresh folder under the system's temporary folder, removed with everything in it at the end.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

std::string readFile(const std::filesystem::path& path);

}  // namespace voltwise::host::testing
