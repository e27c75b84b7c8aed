/*
 * Opens a terminal device in raw mode at a speed termios names and reads it without blocking in
 * the read itself. open() checks the speed, sets the line up and makes a pipe; read() polls the
 * port and the pipe together, and interrupt() writes to the pipe to end that wait. The byte is not
 * read out again, so an interrupted port stays interrupted.
 */
#include "serial/serial_port.h"

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <utility>

#include "common/file_descriptor.posix.h"
#include "common/system_error.h"

namespace voltwise::host {

namespace {

// Pairs the number with its termios constant, since a speed_t code need not equal the baud rate.
struct Speed {
  long baud;
  speed_t code;
};

// The speeds termios names; a board that is set to another cannot be listened to here.
constexpr std::array<Speed, 25> kSpeeds = {{
    {150, B150},         {300, B300},         {600, B600},         {1200, B1200},
    {1800, B1800},       {2400, B2400},       {4800, B4800},       {9600, B9600},
    {19200, B19200},     {38400, B38400},     {57600, B57600},     {115200, B115200},
    {230400, B230400},   {460800, B460800},   {500000, B500000},   {576000, B576000},
    {921600, B921600},   {1000000, B1000000}, {1152000, B1152000}, {1500000, B1500000},
    {2000000, B2000000}, {2500000, B2500000}, {3000000, B3000000}, {3500000, B3500000},
    {4000000, B4000000},
}};

}  // namespace

struct SerialPort::Handles {
  FileDescriptor port;
  // interrupt() writes a byte here; a read waits on both.
  FileDescriptor wakeRead;
  FileDescriptor wakeWrite;
};

Result<std::unique_ptr<SerialPort>> SerialPort::open(const std::string& path, long speed) {
  const Speed* known = nullptr;
  for (const Speed& entry : kSpeeds)
    if (entry.baud == speed) known = &entry;
  // Refused before the device is opened, so a port asked for an unknown speed is left untouched.
  if (known == nullptr) {
    return Failure{Failure::refused,
                   "the speed " + std::to_string(speed) + " is not one this computer offers"};
  }
  auto handles = std::make_unique<Handles>();
  // O_NONBLOCK keeps the open from waiting for a carrier and makes an empty read give EAGAIN;
  // O_NOCTTY keeps the port from becoming the process's controlling terminal.
  handles->port.reset(::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC));
  if (!handles->port.isOpen()) return systemFailure(errno, path);
  const int fd = handles->port.get();
  termios settings{};
  // Also sorts out what is no terminal: /dev/null opens, but fails here with ENOTTY.
  if (tcgetattr(fd, &settings) != 0) return systemFailure(errno, path);
  // Sets 8 data bits and no parity, and turns off echo, line editing and the translation of line
  // ends.
  cfmakeraw(&settings);
  // CLOCAL ignores the modem control lines and CREAD turns the receiver on.
  settings.c_cflag |= CLOCAL | CREAD;
  settings.c_cflag &= ~static_cast<tcflag_t>(CSTOPB | CRTSCTS);
  if (cfsetispeed(&settings, known->code) != 0 || cfsetospeed(&settings, known->code) != 0 ||
      tcsetattr(fd, TCSANOW, &settings) != 0) {
    return systemFailure(errno, path);
  }
  std::array<int, 2> wake{};
  // With a non-blocking write end, interrupt() returns at once even when the pipe is full.
  if (pipe2(wake.data(), O_CLOEXEC | O_NONBLOCK) != 0) return systemFailure(errno);
  handles->wakeRead.reset(wake[0]);
  handles->wakeWrite.reset(wake[1]);
  return std::unique_ptr<SerialPort>(new SerialPort(std::move(handles)));
}

SerialPort::SerialPort(std::unique_ptr<Handles> handles) : handles_(std::move(handles)) {}

SerialPort::~SerialPort() = default;

Result<std::size_t> SerialPort::read(std::span<char> into) {
  for (;;) {
    std::array<pollfd, 2> waits{
        {{handles_->port.get(), POLLIN, 0}, {handles_->wakeRead.get(), POLLIN, 0}}};
    if (poll(waits.data(), waits.size(), -1) < 0) {
      if (errno == EINTR) continue;
      return systemFailure(errno);
    }
    // Checked before the port, so a board that keeps sending cannot hold off a stop.
    if (waits[1].revents != 0) return std::size_t{0};
    if (waits[0].revents == 0) continue;
    // Also on a hang-up: what the port still holds comes first, then the failure.
    const ssize_t got = ::read(handles_->port.get(), into.data(), into.size());
    if (got > 0) return static_cast<std::size_t>(got);
    if (got == 0) return Failure{Failure::failed, "the port was closed"};
    // On EAGAIN or EINTR nothing was read and the port is still there, so the loop goes back to
    // waiting.
    if (errno != EAGAIN && errno != EINTR) return systemFailure(errno);
  }
}

void SerialPort::interrupt() {
  const char wake = 1;
  // A full pipe has already woken the reader.
  [[maybe_unused]] const ssize_t written = ::write(handles_->wakeWrite.get(), &wake, 1);
}

}  // namespace voltwise::host
