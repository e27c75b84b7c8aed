/*
 * Gives tests throwaway folders and a changeable environment, with one set of helpers for Windows
 * and one for POSIX. PrivateFoldersTest saves a variable's old value on every change and plays the
 * saved values back in TearDown, then removes its folder. TempDir does the same for a single
 * folder without touching the environment.
 */
#include "common/testing/test_folders.h"

#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>

namespace voltwise::host::testing {

namespace fs = std::filesystem;

namespace {

#ifdef _WIN32
// The process's environment as the system keeps it (UTF-16), which started programs inherit.
std::optional<std::string> getEnv(const std::string& name) {
  const wchar_t* value = ::_wgetenv(fs::path(name).c_str());
  if (!value) return std::nullopt;
  const std::u8string text = fs::path(value).u8string();
  return std::string(text.begin(), text.end());
}

void putEnv(const std::string& name, const std::optional<std::string>& value) {
  // The Windows C library removes a variable that is set to an empty value, so nothing and "" have
  // the same effect here.
  const std::string text = value ? *value : std::string();
  ::_wputenv_s(fs::path(name).c_str(), fs::path(std::u8string(text.begin(), text.end())).c_str());
}

fs::path makeTempDir() {
  std::random_device random;
  for (;;) {
    const fs::path dir = fs::temp_directory_path() / ("voltwise-test-" + std::to_string(random()));
    // False means the name is already taken, so the loop draws another number; other errors throw.
    if (fs::create_directory(dir)) return dir;
  }
}
#else
std::optional<std::string> getEnv(const std::string& name) {
  const char* value = std::getenv(name.c_str());
  return value ? std::optional<std::string>(value) : std::nullopt;
}

void putEnv(const std::string& name, const std::optional<std::string>& value) {
  if (value) {
    ::setenv(name.c_str(), value->c_str(), 1);
  } else {
    ::unsetenv(name.c_str());
  }
}

fs::path makeTempDir() {
  const char* tmpdir = std::getenv("TMPDIR");
  std::string pattern =
      (tmpdir && *tmpdir ? std::string(tmpdir) : "/tmp") + "/voltwise-test-XXXXXX";
  // mkdtemp replaces the X's in place, so `pattern` must be writable and afterwards holds the real
  // folder name.
  if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
  return pattern;
}
#endif

}  // namespace

TempDir::TempDir() : path_(makeTempDir()) {}

TempDir::~TempDir() {
  // A destructor must not throw, so a folder that cannot be removed is left there.
  std::error_code ignored;
  fs::remove_all(path_, ignored);
}

std::string readFile(const fs::path& path) {
  // Binary mode keeps \r\n as it is on Windows. A file that cannot be opened reads as an empty
  // string.
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

void writeFile(const fs::path& path, const std::string& content) {
  // The temporary stream closes at the end of the statement, so the content can be read back right
  // after.
  std::ofstream(path, std::ios::binary) << content;
}

void PrivateFoldersTest::SetUp() {
  // Must come first, since runtimeDir() is built from tempDir_.
  tempDir_ = makeTempDir();
  fs::create_directory(runtimeDir());
#ifdef _WIN32
  // The app's run folder is made in the temporary folder, which Windows takes from TMP.
  setEnv("TMP", runtimeDir().string());
  setEnv("TEMP", runtimeDir().string());
#else
  // From here on, a TempDir made by the test lands inside tempDir_.
  setEnv("TMPDIR", tempDir_.string());
  fs::permissions(runtimeDir(), fs::perms::owner_all);
  setEnv("XDG_RUNTIME_DIR", runtimeDir().string());
#endif
}

void PrivateFoldersTest::TearDown() {
  // Newest first, because a variable changed twice has two entries. If TMP went from A to B to C,
  // the saved values are A and B; undoing B and then A ends at A.
  for (auto it = savedEnv_.rbegin(); it != savedEnv_.rend(); ++it) putEnv(it->first, it->second);
  savedEnv_.clear();
  // Empty when SetUp threw before the folder was made.
  if (!tempDir_.empty()) {
    std::error_code ignored;
    fs::remove_all(tempDir_, ignored);
  }
}

void PrivateFoldersTest::setEnv(const char* name, const std::string& value) {
  saveEnv(name);
  putEnv(name, value);
}

void PrivateFoldersTest::unsetEnv(const char* name) {
  saveEnv(name);
  putEnv(name, std::nullopt);
}

// Must run before the change; an unset variable is saved as nothing.
void PrivateFoldersTest::saveEnv(const char* name) {
  savedEnv_.emplace_back(name, getEnv(name));
}

}  // namespace voltwise::host::testing
