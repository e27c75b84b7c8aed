// The update manifest the update host serves at /downloads/latest.json:
//   {"version": "0.3.3", "notes": "…", "pub_date": "2026-12-01T10:00:00Z",
//    "platforms": {"linux-x86_64": {"url": "https://…", "signature": "<Base64 of the .minisig>"}}}
// `version` must be a semantic version (a leading "v" is allowed); `notes` and `pub_date` are
// shown as given when they are texts.
#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "common/result.h"
#include "updater/semantic_version.h"

namespace voltwise::host {

// The platform key of this build: operating system and processor, and on Windows the kind of
// package (the signed NSIS installer). The release tool signs it into the package's trusted
// comment too.
#ifdef _WIN32
inline constexpr std::string_view kPlatformKey = "windows-x86_64-nsis";
#else
inline constexpr std::string_view kPlatformKey = "linux-x86_64";
#endif

struct PlatformPackage {
  std::string url;
  std::string signature;  // as the manifest gives it: Base64 of the .minisig file
};

struct UpdateManifest {
  SemanticVersion version;
  std::string versionText;     // without a leading "v"
  std::string notes;           // empty when absent
  std::string pubDate;         // empty when absent
  nlohmann::ordered_json raw;  // the whole manifest
};

// Fails when the text is not a JSON object whose `version` is a semantic version.
Result<UpdateManifest> parseUpdateManifest(std::string_view text);

// The package offered for `platformKey`; fails when there is none or its entry is incomplete.
Result<PlatformPackage> platformPackage(const UpdateManifest& manifest,
                                        std::string_view platformKey);

}  // namespace voltwise::host
