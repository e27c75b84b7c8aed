// Waiting in a test for something another thread or process does, which has no way to tell us.
#pragma once

#include <chrono>
#include <functional>
#include <thread>

namespace voltwise::host::testing {

// Polls `condition` until it holds (true) or the deadline passes (false); the deadline is a hang
// guard sized for a busy machine.
inline bool waitUntil(const std::function<bool()>& condition,
                      std::chrono::milliseconds deadline = std::chrono::seconds(30)) {
  const auto giveUp = std::chrono::steady_clock::now() + deadline;
  while (!condition()) {
    if (std::chrono::steady_clock::now() > giveUp) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

}  // namespace voltwise::host::testing
