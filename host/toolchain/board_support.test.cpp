/*
 * Runs the setup against a fake arduino-cli. A scenario says how the commands answer,
 * ensure_board_support runs, and the tests then check the run log, the recorded command lines or
 * both. The scenario has to be in place before the call. The record of commands grows over the
 * calls of one test, so a loop either expects the sum or removes the record between its cases.
 */
#include "toolchain/board_support.h"

#include <gtest/gtest.h>

#include "toolchain/testing/fake_arduino_cli.h"

namespace voltwise::host {
namespace {

using testing::CommandLine;

// Has to match the line ensure_board_support builds byte for byte. The core id is already filled
// in, so a test that expects this line must pass "esp32:esp32".
constexpr const char* kSetupLine =
    "⏳ First-time setup: installing board support (esp32:esp32)… this can take a while (big "
    "download).\n";
constexpr const char* kIndexUrl = "https://example.org/package_esp32_index.json";

class EnsureBoardSupport : public testing::FakeArduinoCliTest {};

TEST_F(EnsureBoardSupport, InstalledPackageNeedsNothing) {
  struct Case {
    const char* name;
    const char* core;
    const char* installed;
  };
  const Case cases[] = {
      {"listed", "esp32:esp32", R"(["arduino:avr","esp32:esp32"])"},
      {"substring of another id counts", "esp32:esp", R"(["esp32:esp32"])"},
      {"empty core always counts", "", "[]"},
  };
  for (const Case& c : cases) {
    setScenario(std::string(R"({"installed":)") + c.installed + "}");
    std::string log = "before\n";
    EXPECT_TRUE(ensure_board_support(fakeTool().string(), c.core, kIndexUrl, log).ok());
    EXPECT_EQ(log, "before\n") << c.name;
  }
  // One "core list" for each of the three cases and nothing else: although an index URL was given,
  // no configuration step ran.
  EXPECT_EQ(commandLines(), std::vector<CommandLine>(3, {"core", "list"}));
}

// The failing exits of "config init" and "core install" must neither stop the sequence nor fail
// the result. Of the install's output, only standard error may reach the log.
TEST_F(EnsureBoardSupport, MissingPackageWithIndexUrlConfiguresThenInstalls) {
  setScenario(R"({"installed":["arduino:avr"],"commands":{
      "core install":{"stdout":"ignored\n","stderr":"Installing esp32 ✓\n","exit":1},
      "config init":{"exit":1}}})");
  std::string log;
  EXPECT_TRUE(ensure_board_support(fakeTool().string(), "esp32:esp32", kIndexUrl, log).ok());
  EXPECT_EQ(log, std::string(kSetupLine) + "Installing esp32 ✓\n");
  EXPECT_EQ(commandLines(),
            (std::vector<CommandLine>{{"core", "list"},
                                      {"config", "init"},
                                      {"config", "add", "board_manager.additional_urls", kIndexUrl},
                                      {"core", "update-index"},
                                      {"core", "install", "esp32:esp32"}}));
}

// Without a URL both configuration commands drop out, so the index update comes straight after the
// list.
TEST_F(EnsureBoardSupport, MissingPackageWithoutIndexUrlSkipsConfiguration) {
  setScenario(R"({"installed":[]})");
  std::string log;
  EXPECT_TRUE(ensure_board_support(fakeTool().string(), "esp32:esp32", std::nullopt, log).ok());
  EXPECT_EQ(commandLines(),
            (std::vector<CommandLine>{
                {"core", "list"}, {"core", "update-index"}, {"core", "install", "esp32:esp32"}}));
}

TEST_F(EnsureBoardSupport, CoreListOnStandardErrorDoesNotCount) {
  setScenario(R"({"commands":{"core list":{"stderr":"esp32:esp32"}}})");
  std::string log;
  EXPECT_TRUE(ensure_board_support(fakeTool().string(), "esp32:esp32", std::nullopt, log).ok());
  // rfind from position 0 can only match at the very start, so this checks a prefix and leaves
  // open what the install adds after it.
  EXPECT_EQ(log.rfind(kSetupLine, 0), 0U) << log;
}

// No step can start here, which is a failure but not a timeout, so setup runs through and still
// returns ok.
TEST_F(EnsureBoardSupport, MissingToolAppendsOnlyTheSetupLine) {
  removeTool();
  std::string log;
  EXPECT_TRUE(ensure_board_support("arduino-cli", "esp32:esp32", kIndexUrl, log).ok());
  EXPECT_EQ(log, kSetupLine);
}

TEST_F(EnsureBoardSupport, StepRunningPastItsLimitIsStoppedAndEndsTheSetup) {
  // Only the slow step's limit is short; the others keep theirs, so a fake tool that starts
  // slowly on a busy machine is not stopped where the case expects it to finish.
  const BoardSupportLimits defaults;
  // The pointer to member lets one helper shorten whichever limit a case names: with configSecs
  // and 1, configSecs becomes 1 and installSecs stays 1200.
  auto shortFor = [&](std::uint32_t BoardSupportLimits::*field, std::uint32_t secs) {
    BoardSupportLimits limits = defaults;
    limits.*field = secs;
    return limits;
  };
  struct Case {
    const char* slowStep;
    BoardSupportLimits limits;
    bool completed;
    std::vector<CommandLine> ran;
    // Expected after the setup line. It stays empty where setup times out, because only an install
    // that finished adds to the log.
    const char* installSays = "";
  };
  const CommandLine init = {"config", "init"};
  const CommandLine add = {"config", "add", "board_manager.additional_urls", kIndexUrl};
  const CommandLine list = {"core", "list"};
  const CommandLine update = {"core", "update-index"};
  const CommandLine install = {"core", "install", "esp32:esp32"};
  const Case cases[] = {
      // A slow list only means "not installed yet".
      {"core list",
       shortFor(&BoardSupportLimits::coreListSecs, 1),
       true,
       {list, init, add, update, install},
       "Downloading packages...\nInstalling platform...\n"},
      {"config init", shortFor(&BoardSupportLimits::configSecs, 1), false, {list, init}},
      // "config init" runs under the same limit first, so that limit leaves it time to finish.
      {"config add", shortFor(&BoardSupportLimits::configSecs, 10), false, {list, init, add}},
      {"core update-index",
       shortFor(&BoardSupportLimits::updateIndexSecs, 1),
       false,
       {list, init, add, update}},
      {"core install",
       shortFor(&BoardSupportLimits::installSecs, 1),
       false,
       {list, init, add, update, install}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.slowStep);
    // Without this, the commands of the previous case would be compared along with this one's.
    std::filesystem::remove(tempDir() / "commands.log");
    // The 60 s sleep outlasts the shortened limits of 1 s and 10 s, so the named step is the one
    // that gets stopped.
    setScenario(std::string(R"({"installed":[],"commands":{")") + c.slowStep +
                R"(":{"sleep":60}}})");
    std::string log;
    EXPECT_EQ(
        ensure_board_support(fakeTool().string(), "esp32:esp32", kIndexUrl, log, c.limits).ok(),
        c.completed);
    EXPECT_EQ(log, kSetupLine + std::string(c.installSays));
    // The slow step itself may be stopped before the fake tool has logged its start.
    auto withoutSlowStep = [&](std::vector<CommandLine> lines) {
      std::erase_if(lines, [&](const CommandLine& l) {
        return l.size() >= 2 && l[0] + " " + l[1] == c.slowStep;
      });
      return lines;
    };
    // Filtering both sides makes the comparison hold whether or not the slow step was logged,
    // while the steps before and after it must still match in order.
    EXPECT_EQ(withoutSlowStep(commandLines()), withoutSlowStep(c.ran));
  }
}

}  // namespace
}  // namespace voltwise::host
