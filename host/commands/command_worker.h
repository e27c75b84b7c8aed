// The one thread that runs host commands, one at a time, in the order they arrive, so that two
// tool runs never overlap and the window's thread never waits on a tool.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>

#include "commands/dispatcher.h"

namespace voltwise::host {

class CommandWorker {
 public:
  using Reply = std::function<void(Result<nlohmann::ordered_json>)>;  // on the worker thread

  CommandWorker();
  // Lets the command in progress finish, drops the ones still waiting (their replies are never
  // called: nobody is left to read them), then joins the thread.
  ~CommandWorker();
  CommandWorker(const CommandWorker&) = delete;
  CommandWorker& operator=(const CommandWorker&) = delete;

  void submit(std::string name, nlohmann::ordered_json args, Reply onDone);

 private:
  struct Request {
    std::string name;
    nlohmann::ordered_json args;
    Reply onDone;
  };

  void loop();

  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<Request> queue_;
  bool stopping_ = false;
  std::thread thread_;  // last: starts after the members it uses exist
};

}  // namespace voltwise::host
