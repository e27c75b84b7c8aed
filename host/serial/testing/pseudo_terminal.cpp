#include "serial/testing/pseudo_terminal.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>

#include <array>
#include <filesystem>

namespace voltwise::host::testing {

PseudoTerminal::PseudoTerminal() {
  int near = -1;
  int far = -1;
  std::array<char, 256> name{};
  if (openpty(&near, &far, name.data(), nullptr, nullptr) != 0) {
    ADD_FAILURE() << "cannot make a pseudo-terminal";
    return;
  }
  near_.reset(near);
  port_ = name.data();
  // Only the monitor holds the far end open.
  ::close(far);
}

bool PseudoTerminal::send(std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(near_.get(), bytes.data(), bytes.size());
    if (written <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return true;
}

// The near end of a terminal that no one holds open reports a hang-up.
bool PseudoTerminal::listenedTo() const {
  pollfd wait{near_.get(), 0, 0};
  return poll(&wait, 1, 0) >= 0 && (wait.revents & POLLHUP) == 0;
}

namespace {
int entries(const char* folder) {
  int count = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder)) ++count;
  return count;
}
}  // namespace

int openDescriptors() {
  return entries("/proc/self/fd");
}

int runningThreads() {
  return entries("/proc/self/task");
}

}  // namespace voltwise::host::testing
