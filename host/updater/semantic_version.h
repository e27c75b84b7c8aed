// Semantic versions (semver.org, version 2.0.0): reading one from text and ordering two. The
// updater offers a version only when it is newer than the running one by these rules.
#pragma once

#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace voltwise::host {

struct SemanticVersion {
  std::uint64_t major = 0;
  std::uint64_t minor = 0;
  std::uint64_t patch = 0;
  std::vector<std::string> preRelease;  // the dot-separated identifiers after '-'
  std::string build;                    // after '+'; never affects the order
};

// Nothing when the text is not exactly a semantic version (no leading "v", no blanks).
std::optional<SemanticVersion> parseSemanticVersion(std::string_view text);

// Precedence: numbers first, then a version with a pre-release comes before the same one
// without; pre-release identifiers compare one by one (numbers numerically and below words,
// words in ASCII order), and more identifiers win when all before are equal.
std::strong_ordering compareVersions(const SemanticVersion& a, const SemanticVersion& b);

}  // namespace voltwise::host
