#include "toolchain/sketch_folder.h"

#include <windows.h>

#include <filesystem>
#include <vector>

#include "common/app_temp_folder.windows.h"
#include "common/handle.windows.h"
#include "common/system_error.h"
#include "common/text_file.windows.h"
#include "common/wide_text.windows.h"

namespace voltwise::host {

namespace fs = std::filesystem;

struct SketchFolder::Place {
  explicit Place(fs::path run) : runFolder(std::move(run)) {}
  Place(const Place&) = delete;
  Place& operator=(const Place&) = delete;
  ~Place() {
    held.clear();
    // The folder is private, so nobody can swap what is inside it while it is removed.
    std::error_code ignored;
    fs::remove_all(runFolder, ignored);
  }

  fs::path runFolder;  // removed with everything in it at the end
  fs::path sketchFolder;
  std::string path;          // the sketch folder's short (ASCII) path, as the tool gets it
  std::vector<Handle> held;  // the app's, the run's and the sketch's folder: none can be swapped
};

namespace {

Failure lastError(const fs::path& folder) {
  const int error = static_cast<int>(GetLastError());
  return systemFailure(error, narrow(folder.native()));
}

// The folder's 8.3 path, which is plain ASCII on volumes that keep short names: the tool's
// builds break on other characters, which a user's name puts in the temporary folder.
std::wstring shortPath(const fs::path& folder) {
  const DWORD size = GetShortPathNameW(folder.c_str(), nullptr, 0);
  std::wstring buffer(size, L'\0');
  const DWORD length = size ? GetShortPathNameW(folder.c_str(), buffer.data(), size) : 0;
  return length > 0 && length < size ? buffer.substr(0, length) : folder.native();
}

}  // namespace

Result<SketchFolder> SketchFolder::create() {
  Result<HeldFolder> run = makePrivateAppTempFolder(L"run-");
  if (!run.ok()) return run.failure();
  // From here on the run folder is ours alone and the place removes it.
  auto place = std::make_unique<Place>(run.value().path);
  place->held = std::move(run.value().held);
  place->sketchFolder = place->runFolder / kName;
  if (!CreateDirectoryW(place->sketchFolder.c_str(), nullptr))
    return lastError(place->sketchFolder);
  Result<Handle> held = holdFolder(place->sketchFolder);
  if (!held.ok()) return held.failure();
  place->held.push_back(std::move(held).value());
  // Only the folders above it by their short names: the sketch folder's own name must stay the
  // sketch's, which the tool looks for inside it.
  place->path = narrow((fs::path(shortPath(place->runFolder)) / kName).native());
  return SketchFolder(std::move(place));
}

SketchFolder::SketchFolder(std::unique_ptr<Place> place) : place_(std::move(place)) {}
SketchFolder::SketchFolder(SketchFolder&& other) noexcept = default;
SketchFolder::~SketchFolder() = default;

const std::string& SketchFolder::path() const {
  return place_->path;
}

Result<void> SketchFolder::write_sketch(std::string_view code) const {
  const fs::path file = place_->sketchFolder / (std::wstring(kName.begin(), kName.end()) + L".ino");
  return write_new_text_file(file.native(), code);
}

}  // namespace voltwise::host
