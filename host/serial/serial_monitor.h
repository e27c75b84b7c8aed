// Listens to one serial port on a thread of its own: reads what the board sends, cuts it into
// lines (line_splitter.h) and keeps them until they are taken. It keeps at most kKeptLines: a
// reader of the lines that falls behind a flood gets the newest ones and the number it missed, so
// memory stays bounded however fast the board sends. It says when lines wait only to a taker that
// has taken everything before, so a slow taker is woken once, not once per line.
#pragma once

#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "common/result.h"
#include "serial/line_splitter.h"
#include "serial/serial_port.h"

namespace voltwise::host {

class SerialMonitor {
 public:
  // As many lines as the page shows; older ones would never be seen.
  static constexpr std::size_t kKeptLines = 2000;

  // Both called on the monitor's thread.
  struct Listener {
    // Lines wait to be taken, and the last take() found none.
    std::function<void()> linesWaiting;
    // The port is gone (`reason` the system's words); no lines come after it. Lines still
    // waiting can be taken.
    std::function<void(std::string reason)> ended;
  };

  struct Lines {
    std::vector<std::string> lines;  // oldest first
    std::size_t missed = 0;          // lines dropped before these since the last take
  };

  // Opens the port and starts listening; fails as SerialPort::open does.
  static Result<std::unique_ptr<SerialMonitor>> open(const std::string& port, long speed,
                                                     Listener listener);

  // Stops listening and waits for the thread; the port is closed when this returns.
  ~SerialMonitor();
  SerialMonitor(const SerialMonitor&) = delete;
  SerialMonitor& operator=(const SerialMonitor&) = delete;

  // Everything read since the last take. When it gives no lines, the next line wakes the taker.
  Lines take();

 private:
  SerialMonitor(std::unique_ptr<SerialPort> port, Listener listener);
  void listen();
  void keep(std::vector<std::string>& lines);

  std::unique_ptr<SerialPort> port_;
  Listener listener_;
  LineSplitter splitter_;  // the monitor's thread only
  std::mutex mutex_;
  std::deque<std::string> waiting_;
  std::size_t missed_ = 0;
  bool takerIdle_ = true;
  std::thread thread_;  // last: starts once everything it uses exists
};

}  // namespace voltwise::host
