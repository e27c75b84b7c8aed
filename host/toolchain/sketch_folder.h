// The sketch folder of one run: "voltwise_sketch" inside a fresh folder that only this user can
// enter, in the app's run folder (common/app_run_folder.posix.h), removed when the run ends.
// Another local user can neither predict nor plant anything where the sketch goes.
#pragma once

#include <string>
#include <string_view>
#include <system_error>
#include <variant>

#include "common/file_descriptor.posix.h"

namespace voltwise::host {

class SketchFolder {
 public:
  // The folder's and the sketch file's own name (the tool wants them to match).
  static constexpr std::string_view kName = "voltwise_sketch";

  // Creates ⟨base⟩/voltwise/run-⟨random⟩/voltwise_sketch, where the base is $XDG_RUNTIME_DIR,
  // else $XDG_CACHE_HOME, else ~/.cache. Failure: the reason as a short text.
  static std::variant<SketchFolder, std::string> create();

  SketchFolder(SketchFolder&& other) noexcept;
  SketchFolder& operator=(SketchFolder&&) = delete;
  SketchFolder(const SketchFolder&) = delete;
  ~SketchFolder();

  // The sketch folder's full path, as the tool is given it.
  const std::string& path() const { return path_; }

  // Writes "voltwise_sketch.ino" as a new file (mode 0600); an entry already there is refused.
  std::error_code write_sketch(std::string_view code) const;

 private:
  SketchFolder(std::string runFolder, FileDescriptor sketchFd);

  std::string runFolder_;  // removed with everything in it at the end; empty once moved from
  std::string path_;
  FileDescriptor sketchFd_;
};

}  // namespace voltwise::host
