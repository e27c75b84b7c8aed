// The sketch folder of one run: "voltwise_sketch" inside a fresh folder that only this user can
// enter, removed when the run ends (POSIX: in the app's run folder, common/app_run_folder.posix.h).
// Another local user can neither predict nor plant anything where the sketch goes.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "common/result.h"

namespace voltwise::host {

class SketchFolder {
 public:
  // The folder's and the sketch file's own name (the tool wants them to match).
  static constexpr std::string_view kName = "voltwise_sketch";

  // Creates ⟨base⟩/voltwise/run-⟨random⟩/voltwise_sketch, where the base is $XDG_RUNTIME_DIR,
  // else $XDG_CACHE_HOME, else ~/.cache.
  static Result<SketchFolder> create();

  SketchFolder(SketchFolder&& other) noexcept;
  SketchFolder& operator=(SketchFolder&&) = delete;
  ~SketchFolder();

  // The sketch folder's full path, as the tool is given it.
  const std::string& path() const;
  // Where the tool is told to put the compiled program: beside the sketch folder, inside the
  // run's folder (the tool makes it).
  std::string imageFolder() const { return path() + "_image"; }

  // Writes "voltwise_sketch.ino" as a new file (mode 0600); an entry already there is refused.
  Result<void> write_sketch(std::string_view code) const;

 private:
  struct Place;  // how the platform holds the folder; it removes the run's folder when it goes
  explicit SketchFolder(std::unique_ptr<Place> place);

  std::unique_ptr<Place> place_;
};

}  // namespace voltwise::host
