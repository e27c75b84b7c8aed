/*
 * Keeps at most one listening session on a serial port and turns what its monitor reports into
 * page events. The monitor's callbacks are posted to the main thread, where the session is
 * changed, so it needs no lock. Each start and stop moves the session number on, and a posted task
 * or page reply that carries an old number is dropped. Lines flow by pull: sendLines takes a
 * batch, and the page's reply asks for the next.
 */
#include "app/bridge/serial_facility.h"

#include <utility>

#include "help/sketch_reader.h"

namespace voltwise::host {

namespace {

using Json = nlohmann::ordered_json;

// The port a run uploads to; empty for a run that only compiles.
std::string uploadPort(const Json& runArgs) {
  const auto port = runArgs.find("port");
  return port != runArgs.end() && port->is_string() ? port->get<std::string>() : "";
}

}  // namespace

void SerialFacility::runStarting(const Json& runArgs) {
  // end reads through session_, so it must not be called without one.
  if (session_ && !uploadPort(runArgs).empty()) end("newUpload", "");
}

void SerialFacility::runEnded(std::uint64_t document, const Json& runArgs, bool uploaded) {
  const std::string port = uploadPort(runArgs);
  if (!uploaded || port.empty()) return;
  const auto code = runArgs.find("code");
  start(document, port,
        sketchSerialSpeed(code != runArgs.end() && code->is_string() ? code->get<std::string>()
                                                                     : ""));
}

void SerialFacility::stop() {
  // Work already posted for the old session holds the old number, so isCurrent turns it away even
  // after a new session opens.
  ++sessionNumber_;
  session_.reset();
}

void SerialFacility::start(std::uint64_t document, const std::string& port, long speed) {
  // Must come before onMainThread copies sessionNumber_, since it moves the number on.
  stop();
  // The monitor's news reaches the main thread; by then this session may have ended.
  auto onMainThread = [this, number = sessionNumber_, post = post_](std::function<void()> task) {
    post([this, number, task = std::move(task)] {
      if (isCurrent(number)) task();
    });
  };
  Result<std::unique_ptr<SerialMonitor>> opened = SerialMonitor::open(
      port, speed,
      {.linesWaiting = [this, onMainThread] { onMainThread([this] { sendLines(); }); },
       .ended =
           [this, onMainThread](std::string reason) {
             onMainThread([this, reason = std::move(reason)] { end("portGone", reason); });
           }});
  // session_ is still null here, so the page gets "serialEnded" with no "serialOpened" before it.
  if (!opened.ok()) {
    push_(document, "serialEnded", Json{{"reason", "cannotOpen"}, {"detail", opened.error()}},
          [] {});
    return;
  }
  session_ = std::make_unique<Session>(Session{document, std::move(opened).value()});
  push_(document, "serialOpened", Json{{"port", port}, {"speed", speed}}, [] {});
}

void SerialFacility::end(std::string_view reason, std::string detail) {
  // Copied first because stop destroys the Session that holds it.
  const std::uint64_t document = session_->document;
  // What the port sent before it ended still goes first.
  SerialMonitor::Lines last = session_->monitor->take();
  if (!last.lines.empty()) {
    push_(document, "serialLines", Json{{"lines", std::move(last.lines)}, {"missed", last.missed}},
          [] {});
  }
  stop();
  push_(document, "serialEnded", Json{{"reason", reason}, {"detail", std::move(detail)}}, [] {});
}

void SerialFacility::sendLines() {
  SerialMonitor::Lines waiting = session_->monitor->take();
  // None: the monitor calls again with the next line.
  if (waiting.lines.empty()) return;
  // The reply may come after this session has ended, when session_ is null or belongs to a later
  // run.
  push_(session_->document, "serialLines",
        Json{{"lines", std::move(waiting.lines)}, {"missed", waiting.missed}},
        [this, number = sessionNumber_] {
          if (isCurrent(number)) sendLines();
        });
}

}  // namespace voltwise::host
