// Runs a facility's slow work on a thread of its own, never the window's.
#pragma once

#include <functional>
#include <string>
#include <system_error>
#include <thread>
#include <utility>

namespace voltwise::host {

// Starts `work` on a new thread; when no thread can be made, `onFailure` gets the reason.
inline void runAside(std::function<void()> work,
                     const std::function<void(std::string)>& onFailure) {
  try {
    std::thread(std::move(work)).detach();
  } catch (const std::system_error& error) {
    onFailure(error.what());
  }
}

}  // namespace voltwise::host
