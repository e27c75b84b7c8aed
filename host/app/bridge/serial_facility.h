// The board's serial output as the page sees it. After a run has uploaded a sketch, the facility
// listens on the run's port at the sketch's speed (`Serial.begin(N)`, else 9600) and sends the page
// the events "serialOpened" {port, speed}, "serialLines" {lines, missed} and "serialEnded"
// {reason, detail}, reason "portGone" (the board went away), "cannotOpen" or "newUpload". A run
// that uploads closes the port first (an open port blocks the upload); one that only compiles
// leaves it open.
//
// Lines go to the page one batch at a time: the next batch is taken only once the page has handled
// the last, so a flood never queues more than the monitor keeps (SerialMonitor::kKeptLines).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "serial/serial_monitor.h"

namespace voltwise::host {

class SerialFacility {
 public:
  using PostToMainThread = void (*)(std::function<void()> task);  // callable from any thread
  // Sends the event to the page's document `document`; `handled` runs (on the main thread) once
  // the page has handled it, or at once when it is dropped. Main thread.
  using Push = std::function<void(std::uint64_t document, std::string_view name,
                                  nlohmann::ordered_json value, std::function<void()> handled)>;

  SerialFacility(PostToMainThread post, Push push) : post_(post), push_(std::move(push)) {}

  // All on the main thread. `runArgs` are run_sketch's arguments ({code, port, …}).
  void runStarting(const nlohmann::ordered_json& runArgs);
  void runEnded(std::uint64_t document, const nlohmann::ordered_json& runArgs, bool uploaded);
  // Nobody listens any more (a new document, or the view is gone): stops without a word.
  void stop();

 private:
  struct Session {
    std::uint64_t document;
    std::unique_ptr<SerialMonitor> monitor;
  };

  void start(std::uint64_t document, const std::string& port, long speed);
  void end(std::string_view reason, std::string detail);
  // Sends the lines waiting; called when the first arrive and once the page has handled a batch.
  void sendLines();
  bool isCurrent(std::uint64_t number) const { return session_ && number == sessionNumber_; }

  PostToMainThread post_;
  Push push_;
  std::unique_ptr<Session> session_;
  std::uint64_t sessionNumber_ = 0;
};

}  // namespace voltwise::host
