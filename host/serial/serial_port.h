// A board's serial port, opened and read directly (no tool in between), the same on every
// platform: serial_port.posix.cpp reads it with termios; a Windows file supplies the same class
// with the Windows serial API.
#pragma once

#include <cstddef>
#include <memory>
#include <span>
#include <string>

#include "common/result.h"

namespace voltwise::host {

class SerialPort {
 public:
  // Opens `path` at `speed` baud, 8 data bits, no parity, one stop bit, bytes passed on as they
  // come. Fails when there is no such port, it cannot be opened, it is no serial port, or the
  // speed is not one the system offers.
  static Result<std::unique_ptr<SerialPort>> open(const std::string& path, long speed);

  ~SerialPort();
  SerialPort(const SerialPort&) = delete;
  SerialPort& operator=(const SerialPort&) = delete;

  // Waits for bytes and gives how many it put into `into`; 0 once interrupt() has been called.
  // Fails when the port is gone (the cable pulled, the far end closed).
  Result<std::size_t> read(std::span<char> into);

  // Makes a read that waits, and every later one, give 0 at once; callable from any thread.
  void interrupt();

 private:
  struct Handles;
  explicit SerialPort(std::unique_ptr<Handles> handles);
  std::unique_ptr<Handles> handles_;
};

}  // namespace voltwise::host
