// This user's one running copy of the app, on Linux. The first copy to start takes an exclusive
// lock on "instance.lock" in the app's run folder (common/app_run_folder.posix.h), held until the
// process ends, and listens on the socket "instance.socket" beside it. A copy started while it
// runs connects there: the running copy brings its window to the front and answers, and the new
// copy ends, so there is only ever one window. A copy started by a restart never asks: it waits
// until the copy that restarted it has ended (and so has written the page's storage).
#pragma once

#include <glib.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <variant>

#include "common/file_descriptor.posix.h"

namespace voltwise::host {

class SingleInstance {
 public:
  enum class Start { ordinary, afterRestart };
  // Another copy runs and has brought its window to the front: this process has nothing to do.
  struct ShownElsewhere {};
  using Claim = std::variant<std::unique_ptr<SingleInstance>, ShownElsewhere, std::string>;

  // Makes this process the running copy, waiting at most `patience` for a copy that is ending
  // (and, for an ordinary start, for an answer from the running copy). Failure: the reason.
  static Claim claim(Start start, std::chrono::milliseconds patience);

  ~SingleInstance();
  SingleInstance(const SingleInstance&) = delete;
  SingleInstance& operator=(const SingleInstance&) = delete;

  // From now on `show` runs on the main loop whenever another start asks for the window.
  void listen(std::function<void()> show);
  // The window is gone: a later start waits until this process has ended.
  void stopListening();

 private:
  SingleInstance(FileDescriptor lock, FileDescriptor socket, std::filesystem::path socketPath);
  static gboolean onAsked(gint socket, GIOCondition, gpointer self);

  FileDescriptor lock_;
  FileDescriptor socket_;
  std::filesystem::path socketPath_;
  std::function<void()> show_;
  guint source_ = 0;
};

}  // namespace voltwise::host
