// The host facilities the page may use besides the three commands, as the window's platform layer
// provides them. Called on the main thread only.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "common/result.h"

namespace voltwise::host {

struct FileFilter {
  std::string name;
  std::vector<std::string> extensions;  // without the dot: "ino"
};

struct SaveDialogOptions {
  std::string defaultPath;  // the suggested file name, possibly with a folder
  std::vector<FileFilter> filters;
};

class HostFacilities {
 public:
  using PathChosen = std::function<void(std::optional<std::string>)>;

  virtual ~HostFacilities() = default;

  // The native save-file dialog; `onDone` gets the chosen absolute path, or nothing on cancel.
  virtual void showSaveDialog(const SaveDialogOptions& options, PathChosen onDone) = 0;

  // Starts a fresh copy of the app, then ends this one once the current event is handled.
  // Fails when the new copy cannot be started (this one then keeps running).
  virtual Result<void> restart() = 0;
};

}  // namespace voltwise::host
