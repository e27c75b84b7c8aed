/*
 * Runs a thread that reads the port, splits the bytes into lines and queues them for take(), which
 * another thread may call. The queue, the count of missed lines and the idle flag are shared under
 * mutex_. A stop ends the thread silently, while a failed read ends it with a call to the
 * listener.
 */
#include "serial/serial_monitor.h"

#include <array>
#include <utility>

namespace voltwise::host {

Result<std::unique_ptr<SerialMonitor>> SerialMonitor::open(const std::string& port, long speed,
                                                           Listener listener) {
  Result<std::unique_ptr<SerialPort>> opened = SerialPort::open(port, speed);
  if (!opened.ok()) return opened.failure();
  return std::unique_ptr<SerialMonitor>(
      new SerialMonitor(std::move(opened).value(), std::move(listener)));
}

SerialMonitor::SerialMonitor(std::unique_ptr<SerialPort> port, Listener listener)
    : port_(std::move(port)), listener_(std::move(listener)), thread_([this] { listen(); }) {}

SerialMonitor::~SerialMonitor() {
  // Comes before the join: a read waits without a time limit, so the thread would otherwise not
  // end while the board is silent.
  port_->interrupt();
  thread_.join();
}

SerialMonitor::Lines SerialMonitor::take() {
  std::lock_guard lock(mutex_);
  Lines taken{{std::make_move_iterator(waiting_.begin()), std::make_move_iterator(waiting_.end())},
              std::exchange(missed_, 0)};
  waiting_.clear();
  // A take that gives lines leaves the flag false, so the taker must take again until it gets none
  // before it is woken.
  takerIdle_ = taken.lines.empty();
  return taken;
}

void SerialMonitor::listen() {
  std::array<char, 4096> buffer{};
  std::vector<std::string> lines;
  for (;;) {
    const Result<std::size_t> got = port_->read(buffer);
    if (got.ok() && got.value() == 0) return;  // stopped
    if (!got.ok()) {
      // Queued before ended() is called, so the last line can already be taken by then.
      if (std::optional<std::string> last = splitter_.finish()) lines.push_back(std::move(*last));
      keep(lines);
      listener_.ended(got.error());
      return;
    }
    splitter_.feed({buffer.data(), got.value()}, lines);
    keep(lines);
  }
}

// Hands complete lines over (emptying `lines`), waking the taker when it waits for them.
void SerialMonitor::keep(std::vector<std::string>& lines) {
  if (lines.empty()) return;
  bool wake = false;
  {
    std::lock_guard lock(mutex_);
    for (std::string& line : lines) waiting_.push_back(std::move(line));
    // The oldest go first: 1990 waiting and 30 new make 2020, so 20 are dropped and counted.
    while (waiting_.size() > kKeptLines) {
      waiting_.pop_front();
      ++missed_;
    }
    wake = std::exchange(takerIdle_, false);
  }
  lines.clear();
  // Called with the mutex released, so that a listener may call take() from here without a
  // deadlock.
  if (wake) listener_.linesWaiting();
}

}  // namespace voltwise::host
