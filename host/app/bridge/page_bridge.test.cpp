#include "app/bridge/page_bridge.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "serial/testing/pseudo_terminal.h"
#include "toolchain/testing/fake_arduino_cli.h"

namespace voltwise::host {
namespace {

using Json = nlohmann::ordered_json;

// Stands in for the GTK main loop: tasks posted from the worker wait here until the test runs them.
struct MainQueue {
  std::mutex mutex;
  std::condition_variable posted;
  std::deque<std::function<void()>> tasks;
};
MainQueue mainQueue;

void postToQueue(std::function<void()> task) {
  std::lock_guard lock(mainQueue.mutex);
  mainQueue.tasks.push_back(std::move(task));
  mainQueue.posted.notify_all();
}

// Tasks left over when a test ends are dropped: they belong to a bridge that is gone.
struct ForgetsLeftoverTasks {
  ~ForgetsLeftoverTasks() {
    std::lock_guard lock(mainQueue.mutex);
    mainQueue.tasks.clear();
  }
};

bool runNextPostedTask() {
  std::unique_lock lock(mainQueue.mutex);
  if (!mainQueue.posted.wait_for(lock, std::chrono::seconds(20),
                                 [] { return !mainQueue.tasks.empty(); })) {
    return false;
  }
  std::function<void()> task = std::move(mainQueue.tasks.front());
  mainQueue.tasks.pop_front();
  lock.unlock();
  task();
  return true;
}

class RecordingFacilities final : public HostFacilities {
 public:
  void showSaveDialog(const SaveDialogOptions& options, PathChosen onDone) override {
    shown.push_back(options);
    pending = std::move(onDone);
  }
  Result<void> restart() override {
    ++restarts;
    if (restartFailure) return Failure{Failure::system, *restartFailure};
    return {};
  }

  std::vector<SaveDialogOptions> shown;
  PathChosen pending;
  int restarts = 0;
  std::optional<std::string> restartFailure;
};

// Keeps keys in memory under the payloads "n0", "n1", …; one that is locked removes nothing.
class MemoryStore final : public SecretStore {
 public:
  std::string_view kind() const override { return "memory"; }
  Result<std::string> keep(std::string_view secret) override {
    const std::string payload = "n" + std::to_string(made++);
    kept[payload] = secret;
    return payload;
  }
  std::optional<std::string> recover(std::string_view payload) override {
    const auto found = kept.find(std::string(payload));
    return found == kept.end() ? std::nullopt : std::optional(found->second);
  }
  Result<void> forgetAllBut(std::string_view keptPayload) override {
    if (locked) return Failure{Failure::failed, "the keyring is locked"};
    std::erase_if(kept, [keptPayload](const auto& item) { return item.first != keptPayload; });
    return {};
  }
  std::map<std::string, std::string> kept;
  int made = 0;
  bool locked = false;
};

// An event the page received, with the function that tells the host the page has handled it.
struct PageEvent {
  Json event;
  std::function<void()> handled;
  std::size_t repliesBefore;  // how many answers the page had received by then
};

class PageBridgeTest : public testing::FakeArduinoCliTest {
 protected:
  Json send(const Json& message) { return sendText(message.dump()); }
  Json sendText(std::string_view text) {
    const std::size_t before = replies.size();
    bridge.receive(text);
    return replies.size() > before ? replies.back() : Json();
  }

  ForgetsLeftoverTasks forgetsLeftoverTasks;  // first: goes after the bridge and its threads
  RecordingFacilities facilities;
  CommandWorker worker;
  // Plain HTTP to another machine is refused before any connection is made.
  std::unique_ptr<Installer> install = platformInstaller("/nonexistent/voltwise/voltwise");
  Updater updater{{"http://updates.example.org/downloads/latest.json", "", "0.3.2"}, *install};
  UpdateFacility updates{updater};
  MemoryStore memory;
  KeyProtection protection{&memory};
  SecretFacility secrets{protection};
  std::vector<Json> replies;
  std::vector<PageEvent> events;
  PageBridge bridge{facilities,
                    worker,
                    updates,
                    secrets,
                    "0.3.2",
                    postToQueue,
                    [this](const std::string& text) { replies.push_back(Json::parse(text)); },
                    [this](const std::string& text, std::function<void()> handled) {
                      events.push_back({Json::parse(text), std::move(handled), replies.size()});
                    }};

  // Sends a call whose answer comes through the main loop and gives that answer.
  Json sendAndWait(const Json& message) {
    EXPECT_EQ(send(message), Json());  // nothing yet: the answer comes through the main loop
    EXPECT_TRUE(runNextPostedTask());
    return replies.empty() ? Json() : replies.back();
  }
};

TEST_F(PageBridgeTest, RefusesNamesOutsideItsTable) {
  for (const Json& name : {Json("open_terminal"), Json("List_Ports"), Json(""), Json(7), Json()}) {
    Json message = {{"id", 3}, {"args", Json::object()}};
    if (!name.is_null()) message["name"] = name;
    const std::string shown = name.is_string() ? name.get<std::string>() : "";
    EXPECT_EQ(send(message),
              (Json{{"id", 3}, {"ok", false}, {"value", "Command " + shown + " not found"}}));
  }
  EXPECT_EQ(facilities.restarts, 0);
}

TEST_F(PageBridgeTest, IgnoresMessagesItCannotAnswer) {
  for (const std::string_view text : {"", "not json", "[1,2]", "{\"name\":\"app_version\"}",
                                      "{\"id\":\"7\",\"name\":\"app_version\"}", "{\"id\":null}"}) {
    EXPECT_EQ(sendText(text), Json()) << text;
  }
  EXPECT_TRUE(replies.empty());
}

TEST_F(PageBridgeTest, DeeplyNestedArgumentsDoNotStopTheAnswer) {
  const std::string deep = std::string(100000, '[') + std::string(100000, ']');
  const Json reply =
      sendText(R"({"id":4,"name":"app_version","args":{"x":)" + deep + R"(,"y":1}})");
  EXPECT_EQ(reply["id"], 4);
  EXPECT_EQ(reply["ok"], true);
}

TEST_F(PageBridgeTest, AnswersTheAppVersionAndRestart) {
  EXPECT_EQ(send({{"id", 1}, {"name", "app_version"}}),
            (Json{{"id", 1}, {"ok", true}, {"value", "0.3.2"}}));
  EXPECT_EQ(send({{"id", 2}, {"name", "restart"}, {"args", Json::object()}}),
            (Json{{"id", 2}, {"ok", true}, {"value", nullptr}}));
  facilities.restartFailure = "No such file or directory";
  EXPECT_EQ(send({{"id", 3}, {"name", "restart"}}),
            (Json{{"id", 3}, {"ok", false}, {"value", "No such file or directory"}}));
  EXPECT_EQ(facilities.restarts, 2);
}

TEST_F(PageBridgeTest, SaveDialogPassesItsOptionsAndAnswersThePathOrNull) {
  EXPECT_EQ(send({{"id", 1},
                  {"name", "save_dialog"},
                  {"args",
                   {{"defaultPath", "blink.ino"},
                    {"filters", {{{"name", "Sketch"}, {"extensions", {"ino"}}}}}}}}),
            Json());
  ASSERT_EQ(facilities.shown.size(), 1u);
  EXPECT_EQ(facilities.shown[0].defaultPath, "blink.ino");
  ASSERT_EQ(facilities.shown[0].filters.size(), 1u);
  EXPECT_EQ(facilities.shown[0].filters[0].name, "Sketch");
  EXPECT_EQ(facilities.shown[0].filters[0].extensions, std::vector<std::string>{"ino"});
  facilities.pending("/home/kid/blink.ino");
  EXPECT_EQ(replies.back(), (Json{{"id", 1}, {"ok", true}, {"value", "/home/kid/blink.ino"}}));

  send({{"id", 2}, {"name", "save_dialog"}});  // no options at all: an empty suggestion
  EXPECT_EQ(facilities.shown.back().defaultPath, "");
  facilities.pending(std::nullopt);
  EXPECT_EQ(replies.back(), (Json{{"id", 2}, {"ok", true}, {"value", nullptr}}));
}

TEST_F(PageBridgeTest, SaveDialogRejectsMalformedOptionsWithoutShowing) {
  const std::pair<Json, std::string_view> cases[] = {
      {{{"defaultPath", 5}},
       "invalid args `defaultPath` for command `save_dialog`: expected a string or null"},
      {{{"filters", "ino"}},
       "invalid args `filters` for command `save_dialog`: expected a list of {name, extensions}"},
      {{{"filters", {{{"name", "Sketch"}, {"extensions", "ino"}}}}},
       "invalid args `filters` for command `save_dialog`: expected a list of {name, extensions}"},
      {{{"filters", {{{"extensions", {"ino"}}}}}},
       "invalid args `filters` for command `save_dialog`: expected a list of {name, extensions}"},
      {Json::array(), "invalid args `options` for command `save_dialog`: expected an object"},
  };
  for (const auto& [args, text] : cases) {
    EXPECT_EQ(send({{"id", 9}, {"name", "save_dialog"}, {"args", args}}),
              (Json{{"id", 9}, {"ok", false}, {"value", text}}))
        << args.dump();
  }
  EXPECT_TRUE(facilities.shown.empty());
}

TEST_F(PageBridgeTest, SaveTextFileWritesOnceToTheFileChosenInTheDialog) {
  const std::filesystem::path file =
      std::filesystem::temp_directory_path() / "voltwise-bridge-test.ino";
  send({{"id", 1}, {"name", "save_dialog"}});
  facilities.pending(file.string());
  EXPECT_EQ(sendAndWait(
                {{"id", 2}, {"name", "save_text_file"}, {"args", {{"content", "void loop() {}"}}}}),
            (Json{{"id", 2}, {"ok", true}, {"value", nullptr}}));
  std::ifstream written(file);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(written), {}), "void loop() {}");
  std::filesystem::remove(file);

  send({{"id", 3}, {"name", "save_dialog"}});
  facilities.pending(file.string());
  EXPECT_EQ(sendAndWait({{"id", 4}, {"name", "save_text_file"}, {"args", Json::object()}}),
            (Json{{"id", 4},
                  {"ok", false},
                  {"value",
                   "invalid args `content` for command `save_text_file`: command save_text_file "
                   "missing required key content"}}));
  EXPECT_FALSE(std::filesystem::exists(file));
}

// The page never names the file: without a choice made in the dialog for this very save, nothing
// is written.
TEST_F(PageBridgeTest, SaveTextFileRefusesEveryFileTheUserDidNotJustChoose) {
  const std::string chosen =
      (std::filesystem::temp_directory_path() / "voltwise-bridge-chosen.ino").string();
  const std::string noChoice = "no file was chosen in the save dialog for this save";
  const Json save = {{"name", "save_text_file"}, {"args", {{"content", "x"}}}};
  auto choose = [&](std::optional<std::string> path) {
    send({{"id", 90}, {"name", "save_dialog"}});
    facilities.pending(std::move(path));
    facilities.pending = nullptr;
  };
  struct Case {
    const char* name;
    std::function<void()> before;
    Json args;
    std::string failure;
  };
  const Case cases[] = {
      {"no dialog shown", [] {}, {{"content", "x"}}, noChoice},
      {"dialog cancelled", [&] { choose(std::nullopt); }, {{"content", "x"}}, noChoice},
      {"the page names the file",
       [&] { choose(chosen); },
       {{"path", "/home/kid/.bashrc"}, {"content", "x"}},
       "invalid args `path` for command `save_text_file`: the file is the one chosen in the save "
       "dialog"},
      {"the page names even the chosen file",
       [&] { choose(chosen); },
       {{"path", chosen}, {"content", "x"}},
       "invalid args `path` for command `save_text_file`: the file is the one chosen in the save "
       "dialog"},
      {"the choice was made for an earlier page",
       [&] {
         choose(chosen);
         bridge.documentChanged();
       },
       {{"content", "x"}},
       noChoice},
      {"a dialog for another save is open",
       [&] {
         choose(chosen);
         send({{"id", 91}, {"name", "save_dialog"}});
       },
       {{"content", "x"}},
       noChoice},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.before();
    EXPECT_EQ(send({{"id", 7}, {"name", "save_text_file"}, {"args", c.args}}),
              (Json{{"id", 7}, {"ok", false}, {"value", c.failure}}));
    if (facilities.pending) facilities.pending(std::nullopt);
    facilities.pending = nullptr;
    bridge.documentChanged();
  }
  EXPECT_FALSE(std::filesystem::exists(chosen));
}

TEST_F(PageBridgeTest, SaveTextFileWritesOnlyOncePerChoice) {
  const std::filesystem::path file =
      std::filesystem::temp_directory_path() / "voltwise-bridge-once.ino";
  send({{"id", 1}, {"name", "save_dialog"}});
  facilities.pending(file.string());
  EXPECT_EQ(
      sendAndWait({{"id", 2}, {"name", "save_text_file"}, {"args", {{"content", "a"}}}})["ok"],
      true);
  EXPECT_EQ(send({{"id", 3}, {"name", "save_text_file"}, {"args", {{"content", "b"}}}}),
            (Json{{"id", 3},
                  {"ok", false},
                  {"value", "no file was chosen in the save dialog for this save"}}));
  std::ifstream written(file);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(written), {}), "a");
  std::filesystem::remove(file);
}

TEST_F(PageBridgeTest, ProtectsAndRevealsTheKeyThroughTheMainThread) {
  const Json stored =
      sendAndWait({{"id", 1}, {"name", "protect_secret"}, {"args", {{"secret", "sk-live-0042"}}}});
  EXPECT_EQ(stored,
            (Json{{"id", 1}, {"ok", true}, {"value", {{"stored", "vw-secret:1:memory:n0"}}}}));
  EXPECT_EQ(memory.kept, (std::map<std::string, std::string>{{"n0", "sk-live-0042"}}));

  const std::pair<std::string, Json> reveals[] = {
      {"vw-secret:1:memory:n0", "sk-live-0042"},
      {"vw-secret:1:memory:n7", nullptr},  // the item is gone
      {"vw-secret:1:wallet:n0", nullptr},  // a store this computer does not have
      {"sk-live-0042", nullptr},           // never a clear key: the page handles those itself
  };
  for (const auto& [reference, secret] : reveals) {
    EXPECT_EQ(
        sendAndWait({{"id", 2}, {"name", "reveal_secret"}, {"args", {{"stored", reference}}}}),
        (Json{{"id", 2}, {"ok", true}, {"value", {{"secret", secret}}}}))
        << reference;
  }

  EXPECT_EQ(sendAndWait({{"id", 3}, {"name", "forget_secrets"}}),
            (Json{{"id", 3}, {"ok", true}, {"value", Json::object()}}));
  EXPECT_TRUE(memory.kept.empty());
  EXPECT_EQ(
      sendAndWait(
          {{"id", 4}, {"name", "reveal_secret"}, {"args", {{"stored", "vw-secret:1:memory:n0"}}}}),
      (Json{{"id", 4}, {"ok", true}, {"value", {{"secret", nullptr}}}}));
}

TEST_F(PageBridgeTest, SecretCallsWithMalformedArgumentsFail) {
  const std::pair<Json, std::string> cases[] = {
      {{{"name", "protect_secret"}},
       "invalid args `secret` for command `protect_secret`: command protect_secret missing "
       "required key secret"},
      {{{"name", "protect_secret"}, {"args", {{"secret", 42}}}},
       "invalid args `secret` for command `protect_secret`: expected a string"},
      {{{"name", "reveal_secret"}, {"args", {{"secret", "vw-secret:1:memory:n0"}}}},
       "invalid args `stored` for command `reveal_secret`: command reveal_secret missing required "
       "key stored"},
      {{{"name", "reveal_secret"}, {"args", {{"stored", nullptr}}}},
       "invalid args `stored` for command `reveal_secret`: expected a string"},
      {{{"name", "forget_secrets"}, {"args", {{"keep", 5}}}},
       "invalid args `keep` for command `forget_secrets`: expected a string"},
      {{{"name", "forget_secrets"}, {"args", {{"stored", false}}}},
       "invalid args `stored` for command `forget_secrets`: expected a string"},
  };
  int id = 0;
  for (const auto& [call, failure] : cases) {
    Json message = call;
    message["id"] = ++id;
    EXPECT_EQ(sendAndWait(message), (Json{{"id", id}, {"ok", false}, {"value", failure}})) << call;
  }
  EXPECT_TRUE(memory.kept.empty());
}

// A new key is protected, then stored by the page, which only then has the earlier keys removed;
// removing the stored key fails while its store cannot remove it.
TEST_F(PageBridgeTest, ForgetsEarlierKeysOnlyWhenAskedAndSaysWhenItCannot) {
  const Json protect = {{"name", "protect_secret"}, {"args", {{"secret", "sk-1"}}}};
  for (int id = 1; id <= 2; ++id) {
    Json call = protect;
    call["id"] = id;
    ASSERT_EQ(sendAndWait(call)["ok"], true);
  }
  EXPECT_EQ(memory.kept.size(), 2u);  // the page may still hold the first reference
  EXPECT_EQ(
      sendAndWait(
          {{"id", 3}, {"name", "forget_secrets"}, {"args", {{"keep", "vw-secret:1:memory:n1"}}}}),
      (Json{{"id", 3}, {"ok", true}, {"value", Json::object()}}));
  EXPECT_EQ(memory.kept, (std::map<std::string, std::string>{{"n1", "sk-1"}}));

  memory.locked = true;
  EXPECT_EQ(
      sendAndWait(
          {{"id", 4}, {"name", "forget_secrets"}, {"args", {{"stored", "vw-secret:1:memory:n1"}}}}),
      (Json{{"id", 4},
            {"ok", false},
            {"value", "the key cannot be removed: the keyring is locked"}}));
  EXPECT_EQ(memory.kept.size(), 1u);
}

TEST_F(PageBridgeTest, UpdateCallsAnswerFromTheirOwnThreadThroughTheMainThread) {
  const std::pair<Json, std::string> cases[] = {
      {{{"name", "update_check"}},
       "updates are only fetched over HTTPS, not from "
       "http://updates.example.org/downloads/latest.json"},
      {{{"name", "update_install"}, {"args", {{"handle", 1}}}},
       "this update is no longer offered; check for updates again"},
      {{{"name", "update_install"}, {"args", {{"handle", "1"}}}},
       "invalid args `handle` for command `update_install`: expected a whole number"},
      {{{"name", "update_install"}},
       "invalid args `handle` for command `update_install`: command update_install missing "
       "required key handle"},
  };
  int id = 0;
  for (const auto& [call, failure] : cases) {
    Json message = call;
    message["id"] = ++id;
    EXPECT_EQ(send(message), Json());  // even a refusal comes through the main loop
    ASSERT_TRUE(runNextPostedTask());
    EXPECT_EQ(replies.back(), (Json{{"id", id}, {"ok", false}, {"value", failure}})) << call;
  }
}

TEST_F(PageBridgeTest, DropsAnswersMeantForAnEarlierDocument) {
  send({{"id", 1}, {"name", "save_dialog"}});
  send({{"id", 2}, {"name", "reveal_secret"}, {"args", {{"stored", "vw-secret:1:memory:n0"}}}});
  bridge.documentChanged();  // the page reloaded; its new calls start again at id 1
  facilities.pending("/tmp/old.ino");
  ASSERT_TRUE(runNextPostedTask());
  EXPECT_TRUE(replies.empty());

  EXPECT_EQ(send({{"id", 1}, {"name", "app_version"}}),
            (Json{{"id", 1}, {"ok", true}, {"value", "0.3.2"}}));
}

// The window closed while calls were running: the app's main loop goes on for a while (WebKit
// writes the page's storage), and their answers arrive then, with no view left to take them.
TEST_F(PageBridgeTest, DropsEveryAnswerOnceTheViewIsGone) {
  send({{"id", 1}, {"name", "save_dialog"}});
  send({{"id", 2}, {"name", "reveal_secret"}, {"args", {{"stored", "vw-secret:1:memory:n0"}}}});
  bridge.viewGone();
  facilities.pending("/tmp/late.ino");
  ASSERT_TRUE(runNextPostedTask());
  EXPECT_TRUE(replies.empty());
}

// The board's serial output: a pseudo-terminal is the board, the fake arduino-cli "uploads" to it.
class SerialOutputTest : public PageBridgeTest {
 protected:
  // Runs the main loop's tasks until `done` holds.
  static bool runTasksUntil(const std::function<bool()>& done) {
    while (!done()) {
      if (!runNextPostedTask()) return false;
    }
    return true;
  }

  // The events the page received with this name, oldest first.
  std::vector<Json> received(std::string_view name) const {
    std::vector<Json> values;
    for (const PageEvent& page : events)
      if (page.event["name"] == name) values.push_back(page.event["value"]);
    return values;
  }

  static Json runArgs(const std::string& port, const std::string& code = "void setup() {}") {
    return {{"code", code}, {"fqbn", "arduino:avr:mega"}, {"core", "arduino:avr"}, {"port", port}};
  }

  // Runs a sketch and waits for its answer and for the events that follow it.
  Json run(const Json& args, std::size_t eventsAfter = 1) {
    const std::size_t before = events.size();
    const Json reply = sendAndWait({{"id", ++lastId}, {"name", "run_sketch"}, {"args", args}});
    EXPECT_TRUE(runTasksUntil([&] { return events.size() >= before + eventsAfter; }));
    return reply;
  }

  testing::PseudoTerminal board;
  int lastId = 0;
};

// After an upload the page hears the board at the sketch's speed, after the run's answer; lines go
// one batch at a time, the next only once the page has handled the last, never more than the
// monitor keeps however fast the board sends.
TEST_F(SerialOutputTest, ListensAfterAnUploadAndSendsOneBatchAtATime) {
  EXPECT_EQ(run(runArgs(board.port(), "void setup() { Serial.begin(115200); }"))["ok"], true);
  ASSERT_EQ(events.size(), 1U);
  EXPECT_EQ(events[0].event, (Json{{"name", "serialOpened"},
                                   {"value", {{"port", board.port()}, {"speed", 115200}}}}));
  EXPECT_EQ(events[0].repliesBefore, 1U);
  EXPECT_TRUE(board.listenedTo());

  std::string flood;
  for (int i = 0; i < 5000; ++i) flood += std::to_string(i) + "\r\n";
  ASSERT_TRUE(board.send(flood));
  std::size_t lines = 0;
  std::size_t missed = 0;
  std::string last;
  std::size_t handledUpTo = 1;  // the events before this one have been handled
  ASSERT_TRUE(runTasksUntil([&] {
    for (; handledUpTo < events.size(); ++handledUpTo) {
      if (handledUpTo + 1 != events.size()) {
        ADD_FAILURE() << "a batch was sent before the last was handled";
        return true;
      }
      const Json& value = events[handledUpTo].event["value"];
      EXPECT_LE(value["lines"].size(), SerialMonitor::kKeptLines);
      lines += value["lines"].size();
      missed += value["missed"].get<std::size_t>();
      last = value["lines"].back();
      events[handledUpTo].handled();
    }
    return last == "4999";
  }));
  EXPECT_EQ(lines + missed, 5000U);
}

// A run that uploads closes the port first (an open port blocks the upload) and listens again
// after it, at the new sketch's speed; a run that only compiles, or fails, leaves things as they
// are.
TEST_F(SerialOutputTest, ClosesThePortForAnUploadAndListensAgainAfterIt) {
  run(runArgs(board.port()));
  ASSERT_EQ(received("serialOpened").size(), 1U);

  const std::filesystem::path gate = tempDir() / "upload.gate";
  setScenario(Json{{"commands", {{"upload", {{"waitFor", gate.string()}}}}}}.dump());
  send({{"id", ++lastId},
        {"name", "run_sketch"},
        {"args",
         runArgs(board.port(), "#define SPEED 57600\nvoid setup() { Serial.begin(SPEED); }")}});
  EXPECT_EQ(received("serialEnded"),
            std::vector<Json>{(Json{{"reason", "newUpload"}, {"detail", ""}})});
  ASSERT_TRUE(testing::waitUntil([&] {
    const std::vector<testing::CommandLine> commands = commandLines();
    return !commands.empty() && commands.back()[0] == "upload";
  }));
  EXPECT_FALSE(board.listenedTo());
  std::ofstream(gate).put('\n');
  ASSERT_TRUE(runTasksUntil([&] { return received("serialOpened").size() == 2; }));
  EXPECT_EQ(received("serialOpened")[1]["speed"], 57600);
  EXPECT_TRUE(board.listenedTo());

  setScenario("");
  const std::size_t before = events.size();
  EXPECT_EQ(run(runArgs(""), 0)["ok"], true);
  setScenario(Json{{"commands", {{"compile", {{"exit", 1}}}}}}.dump());
  EXPECT_EQ(run(runArgs(board.port()), 1)["ok"], false);
  // The failed run closed the port for its upload and opens nothing.
  EXPECT_EQ(events.size(), before + 1);
  EXPECT_EQ(events.back().event["value"]["reason"], "newUpload");
}

// The board goes away: what it sent last comes first, then the end, and no thread or descriptor is
// left. A port that cannot be opened says so.
TEST_F(SerialOutputTest, SaysWhenThePortIsGoneOrCannotBeOpened) {
  const int threads = testing::runningThreads();
  run(runArgs(board.port()));
  ASSERT_TRUE(board.send("last words\n"));
  ASSERT_TRUE(runTasksUntil([&] { return received("serialLines").size() == 1; }));
  const int descriptorsWhileOpen = testing::openDescriptors();
  board.close();
  ASSERT_TRUE(runTasksUntil([&] { return !received("serialEnded").empty(); }));
  EXPECT_EQ(received("serialEnded")[0]["reason"], "portGone");
  EXPECT_EQ(received("serialLines")[0]["lines"], Json::array({"last words"}));
  // The board's end, the port and the monitor's wake-up pipe.
  EXPECT_LE(testing::openDescriptors(), descriptorsWhileOpen - 4);
  EXPECT_TRUE(testing::waitUntil([&] { return testing::runningThreads() <= threads; }));

  run(runArgs("/nonexistent/ttyACM9"));
  EXPECT_EQ(events.back().event,
            (Json{{"name", "serialEnded"},
                  {"value",
                   {{"reason", "cannotOpen"},
                    {"detail", "/nonexistent/ttyACM9: No such file or directory (os error 2)"}}}}));
}

// Events belong to the document that ran the sketch: a new document, or no view, stops listening,
// and a run that ends after the page changed opens nothing.
TEST_F(SerialOutputTest, StopsListeningWhenThePageChanges) {
  run(runArgs(board.port()));
  ASSERT_TRUE(board.listenedTo());
  bridge.documentChanged();
  EXPECT_FALSE(board.listenedTo());

  const std::filesystem::path gate = tempDir() / "upload.gate";
  setScenario(Json{{"commands", {{"upload", {{"waitFor", gate.string()}}}}}}.dump());
  send({{"id", ++lastId}, {"name", "run_sketch"}, {"args", runArgs(board.port())}});
  bridge.documentChanged();
  std::ofstream(gate).put('\n');
  ASSERT_TRUE(runNextPostedTask());
  EXPECT_FALSE(board.listenedTo());
  EXPECT_EQ(events.size(), 1U);

  setScenario("");
  run(runArgs(board.port()));
  ASSERT_TRUE(board.listenedTo());
  bridge.viewGone();
  EXPECT_FALSE(board.listenedTo());
  EXPECT_EQ(events.size(), 2U);
}

}  // namespace
}  // namespace voltwise::host
