#include "app/bridge/page_bridge.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <mutex>

#include "platform/linux/per_user_install.h"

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
  std::optional<std::string> restart() override {
    ++restarts;
    return restartFailure;
  }

  std::vector<SaveDialogOptions> shown;
  PathChosen pending;
  int restarts = 0;
  std::optional<std::string> restartFailure;
};

class PageBridgeTest : public ::testing::Test {
 protected:
  Json send(const Json& message) { return sendText(message.dump()); }
  Json sendText(std::string_view text) {
    const std::size_t before = replies.size();
    bridge.receive(text);
    return replies.size() > before ? replies.back() : Json();
  }

  RecordingFacilities facilities;
  CommandWorker worker;
  // Plain HTTP to another machine is refused before any connection is made.
  PerUserInstall install{"/nonexistent/voltwise/voltwise"};
  Updater updater{{"http://updates.example.org/downloads/latest.json", "", "0.3.2"}, install};
  UpdateFacility updates{updater};
  std::vector<Json> replies;
  PageBridge bridge{
      facilities,  worker,
      updates,     "0.3.2",
      postToQueue, [this](const std::string& text) { replies.push_back(Json::parse(text)); }};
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

TEST_F(PageBridgeTest, CommandsRunOnTheWorkerAndAnswerOnTheMainThread) {
  const std::filesystem::path file =
      std::filesystem::temp_directory_path() / "voltwise-bridge-test.ino";
  EXPECT_EQ(send({{"id", 4},
                  {"name", "save_text_file"},
                  {"args", {{"path", file.string()}, {"content", "void loop() {}"}}}}),
            Json());  // nothing yet: the answer comes through the main loop
  ASSERT_TRUE(runNextPostedTask());
  EXPECT_EQ(replies.back(), (Json{{"id", 4}, {"ok", true}, {"value", nullptr}}));
  std::ifstream written(file);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(written), {}), "void loop() {}");
  std::filesystem::remove(file);

  send({{"id", 5}, {"name", "save_text_file"}, {"args", {{"path", file.string()}}}});
  ASSERT_TRUE(runNextPostedTask());
  EXPECT_EQ(
      replies.back(),
      (Json{{"id", 5},
            {"ok", false},
            {"value",
             "invalid args `content` for command `save_text_file`: command save_text_file missing "
             "required key content"}}));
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
  send({{"id", 2}, {"name", "save_text_file"}, {"args", Json::object()}});
  bridge.documentChanged();  // the page reloaded; its new calls start again at id 1
  facilities.pending("/tmp/old.ino");
  ASSERT_TRUE(runNextPostedTask());
  EXPECT_TRUE(replies.empty());

  EXPECT_EQ(send({{"id", 1}, {"name", "app_version"}}),
            (Json{{"id", 1}, {"ok", true}, {"value", "0.3.2"}}));
}

}  // namespace
}  // namespace voltwise::host
