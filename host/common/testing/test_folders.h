// Folders and an environment of a test's own, for every part of the host's tests.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace voltwise::host::testing {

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
// Creates or replaces the file with exactly these bytes.
void writeFile(const std::filesystem::path& path, const std::string& content);

// A test with a temporary folder ($TMPDIR) and a runtime folder ($XDG_RUNTIME_DIR; on Windows
// %TMP%: where the app's run folder is made) of its own; the environment is restored when it ends.
class PrivateFoldersTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  const std::filesystem::path& tempDir() const { return tempDir_; }
  // $XDG_RUNTIME_DIR (Windows: %TMP%) during the test.
  std::filesystem::path runtimeDir() const { return tempDir_ / "runtime"; }
  // Set or unset an environment variable until the test ends.
  void setEnv(const char* name, const std::string& value);
  void unsetEnv(const char* name);

 private:
  void saveEnv(const char* name);

  std::filesystem::path tempDir_;
  std::vector<std::pair<std::string, std::optional<std::string>>> savedEnv_;
};

}  // namespace voltwise::host::testing
