/*
 * submit() queues a request under the mutex and wakes loop(), which takes out one at a time.
 */
#include "commands/command_worker.h"

#include <utility>

namespace voltwise::host {

CommandWorker::CommandWorker() : thread_([this] { loop(); }) {}

CommandWorker::~CommandWorker() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
    // Destroying the waiting replies before the join frees what they captured while the current
    // command may still be running.
    queue_.clear();
  }
  wake_.notify_one();
  thread_.join();
}

void CommandWorker::submit(std::string name, nlohmann::ordered_json args, Reply onDone) {
  {
    std::lock_guard lock(mutex_);
    queue_.push_back(Request{std::move(name), std::move(args), std::move(onDone)});
  }
  wake_.notify_one();
}

void CommandWorker::loop() {
  for (;;) {
    Request request;
    {
      std::unique_lock lock(mutex_);
      wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
      if (stopping_) return;
      request = std::move(queue_.front());
      queue_.pop_front();
    }
    // Runs with the mutex released, so submit() does not wait for a tool.
    Result<nlohmann::ordered_json> outcome = dispatchCommand(request.name, request.args);
    if (request.onDone) request.onDone(std::move(outcome));
  }
}

}  // namespace voltwise::host
