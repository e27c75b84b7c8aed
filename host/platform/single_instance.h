// This user's one running copy of the app. The first copy to start holds the claim until the
// process ends and listens for later starts: a copy started while it runs asks it to show its
// window, the running copy brings its window to the front and answers, and the new copy ends, so
// there is only ever one window. A copy started by a restart never asks: it waits until the copy
// that restarted it has ended (and so has written the page's storage).
//
// POSIX (single_instance.posix.cpp): an exclusive lock on "instance.lock" in the app's run folder
// (common/app_run_folder.posix.h) and the socket "instance.socket" beside it, answered on the
// GLib main loop.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <variant>

#include "common/result.h"

namespace voltwise::host {

class SingleInstance {
 public:
  enum class Start { ordinary, afterRestart };
  // Another copy runs and has brought its window to the front: this process has nothing to do.
  struct ShownElsewhere {};
  using Claimed = std::variant<std::unique_ptr<SingleInstance>, ShownElsewhere>;

  // Makes this process the running copy, waiting at most `patience` for a copy that is ending
  // (and, for an ordinary start, for an answer from the running copy).
  static Result<Claimed> claim(Start start, std::chrono::milliseconds patience);

  ~SingleInstance();
  SingleInstance(const SingleInstance&) = delete;
  SingleInstance& operator=(const SingleInstance&) = delete;

  // From now on `show` runs on the main loop whenever another start asks for the window.
  void listen(std::function<void()> show);
  // The window is gone: a later start waits until this process has ended.
  void stopListening();

 private:
  struct Claim;  // the platform's hold on being the running copy
  explicit SingleInstance(std::unique_ptr<Claim> claim);

  std::unique_ptr<Claim> claim_;
};

}  // namespace voltwise::host
