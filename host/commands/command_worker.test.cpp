#include "commands/command_worker.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <future>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>

#include "toolchain/testing/fake_arduino_cli.h"

namespace voltwise::host {
namespace {

using Json = nlohmann::ordered_json;
using testing::CommandLine;
using testing::readFile;
using testing::waitUntil;

class CommandWorkerTest : public testing::FakeArduinoCliTest {};

Json runArgs(const std::string& code) {
  return Json{{"code", code}, {"fqbn", "arduino:avr:mega"}, {"core", "arduino:avr"}};
}

TEST_F(CommandWorkerTest, RunsCommandsOneAtATimeInArrivalOrder) {
  // The first compile is slow: if the second run started early, its compile would come first.
  setScenario(R"({"commands":{"compile":{"stdout":"compiled\n","sleep":0.5}}})");
  std::mutex mutex;
  std::vector<std::string> answers;
  std::promise<void> allDone;
  const auto caller = std::this_thread::get_id();
  {
    CommandWorker worker;
    auto record = [&](std::string tag) {
      return [&, tag](Result<Json> outcome) {
        EXPECT_NE(std::this_thread::get_id(), caller);
        std::lock_guard lock(mutex);
        answers.push_back(tag + (outcome.ok() ? " ok" : " failed"));
        // The last sketch the tool compiled is this run's while its answer is delivered.
        if (tag != "list") {
          EXPECT_EQ(lastSketch(), tag);
        }
        if (answers.size() == 3) allDone.set_value();
      };
    };
    worker.submit("run_sketch", runArgs("first"), record("first"));
    worker.submit("run_sketch", runArgs("second"), record("second"));
    worker.submit("list_ports", Json::object(), record("list"));
    ASSERT_EQ(allDone.get_future().wait_for(std::chrono::seconds(30)), std::future_status::ready);
  }
  EXPECT_EQ(answers, (std::vector<std::string>{"first ok", "second ok", "list ok"}));
  std::vector<std::string> order;
  for (const CommandLine& line : commandLines()) order.push_back(line[0] + " " + line[1]);
  EXPECT_EQ(order, (std::vector<std::string>{"core list", "compile --fqbn", "core list",
                                             "compile --fqbn", "board list"}));
}

// Opens the fake tool's gate (see its "waitFor") when the last copy is destroyed.
class GateOpener {
 public:
  explicit GateOpener(std::filesystem::path gate) : gate_(std::move(gate)) {}
  ~GateOpener() { std::ofstream{gate_}; }
  GateOpener(const GateOpener&) = delete;
  GateOpener& operator=(const GateOpener&) = delete;

 private:
  std::filesystem::path gate_;
};

TEST_F(CommandWorkerTest, ClosingDropsWaitingCommandsAfterTheCurrentOne) {
  // The first command holds on in the fake tool until the waiting ones have been dropped: their
  // replies share the opener, so the gate opens once the worker has let go of all of them.
  const auto gate = tempDir() / "gate";
  setScenario(R"({"commands":{"board list":{"stdout":"[]","waitFor":)" +
              Json(gate.string()).dump() + R"(}}})");
  std::atomic<int> answered = 0;
  {
    CommandWorker worker;
    worker.submit("list_ports", Json::object(), [&](Result<Json>) { ++answered; });
    ASSERT_TRUE(waitUntil([&] { return !commandLines().empty(); })) << "the first never started";
    auto opener = std::make_shared<GateOpener>(gate);
    for (int i = 0; i < 4; ++i) {
      worker.submit("list_ports", Json::object(), [&, opener](Result<Json>) { ++answered; });
    }
    opener.reset();
  }
  EXPECT_EQ(answered, 1);
}

}  // namespace
}  // namespace voltwise::host
