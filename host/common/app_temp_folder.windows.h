// The app's folder in the user's temporary folder, %TMP%\voltwise, and the fresh folders each
// sketch run and each update download gets inside it. Only this user may enter them (their access
// list is the user's alone, handed down to everything made inside), and each is held open while
// it is used, so none can be swapped for a link; a link, junction or other reparse point where
// one of them should be is refused, never followed.
#pragma once

#include <filesystem>
#include <string_view>
#include <vector>

#include "common/handle.windows.h"
#include "common/result.h"

namespace voltwise::host {

// %TMP%\voltwise (as GetTempPathW finds the temporary folder); empty when there is none.
std::filesystem::path appTempFolder();

// A folder, held open: it can be neither removed nor renamed while `held` lives.
struct HeldFolder {
  std::filesystem::path path;
  std::vector<Handle> held;  // the app's folder and this one
};

// Makes ⟨appTempFolder⟩\⟨prefix⟩⟨16 random hexadecimal digits⟩, new and private to this user.
Result<HeldFolder> makePrivateAppTempFolder(std::wstring_view prefix);

// Opens `folder` so that it stays where it is while held; refused when it is a reparse point or
// not a folder.
Result<Handle> holdFolder(const std::filesystem::path& folder);

}  // namespace voltwise::host
