/*
 * Parses version text from the back and orders the results. The parser cuts off the build part,
 * then the pre-release part, and what remains must be three numbers; any invalid piece makes the
 * whole text no version. compareVersions relies on that checking: it compares numeric identifiers
 * as text, which is right only without leading zeros.
 */
#include "updater/semantic_version.h"

#include <algorithm>
#include <charconv>
#include <tuple>

namespace voltwise::host {

namespace {

bool isDigits(std::string_view text) {
  return !text.empty() && std::ranges::all_of(text, [](char c) { return c >= '0' && c <= '9'; });
}

bool isIdentifier(std::string_view text) {
  return !text.empty() && std::ranges::all_of(text, [](char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-';
  });
}

// A numeric part: digits without a leading zero (other than "0" itself) that fit 64 bits.
std::optional<std::uint64_t> parseNumber(std::string_view text) {
  if (!isDigits(text) || (text.size() > 1 && text.front() == '0')) return std::nullopt;
  std::uint64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // A value over 64 bits ends here: 18446744073709551616 makes from_chars report out of range.
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// Keeps empty parts, so callers can refuse them: "a..b" gives "a", "" and "b", and empty text
// gives one empty part. The views point into `text`. For the last part `end` is npos, and substr
// cuts the oversized length to what is left.
std::vector<std::string_view> split(std::string_view text, char separator) {
  std::vector<std::string_view> parts;
  for (std::size_t start = 0;;) {
    const std::size_t end = text.find(separator, start);
    parts.push_back(text.substr(start, end - start));
    if (end == std::string_view::npos) return parts;
    start = end + 1;
  }
}

// By length first, "11" is above "2", though plain text order would put it below.
std::strong_ordering compareIdentifiers(std::string_view a, std::string_view b) {
  const bool aNumeric = isDigits(a);
  const bool bNumeric = isDigits(b);
  if (aNumeric && bNumeric) {
    // Both are valid numbers without leading zeros: the longer is larger, else compare as text.
    if (a.size() != b.size()) return a.size() <=> b.size();
    return a.compare(b) <=> 0;
  }
  if (aNumeric != bNumeric)
    return aNumeric ? std::strong_ordering::less : std::strong_ordering::greater;
  return a.compare(b) <=> 0;
}

}  // namespace

std::optional<SemanticVersion> parseSemanticVersion(std::string_view text) {
  SemanticVersion version;
  // The build part goes first because it may hold dashes itself: "1.2.3+a-b" has build "a-b" and
  // no pre-release. A second '+' fails isIdentifier.
  if (const std::size_t plus = text.find('+'); plus != std::string_view::npos) {
    const std::string_view build = text.substr(plus + 1);
    if (!std::ranges::all_of(split(build, '.'), isIdentifier)) return std::nullopt;
    version.build = build;
    text = text.substr(0, plus);
  }
  // Only the first dash separates; later ones belong to identifiers, as in "1.2.3-rc.1-x", which
  // gives "rc" and "1-x".
  if (const std::size_t dash = text.find('-'); dash != std::string_view::npos) {
    for (const std::string_view identifier : split(text.substr(dash + 1), '.')) {
      if (!isIdentifier(identifier)) return std::nullopt;
      // Only all-digit identifiers must be valid numbers: "01" is refused, "01a" is accepted.
      if (isDigits(identifier) && !parseNumber(identifier)) return std::nullopt;
      version.preRelease.emplace_back(identifier);
    }
    text = text.substr(0, dash);
  }
  const std::vector<std::string_view> numbers = split(text, '.');
  if (numbers.size() != 3) return std::nullopt;
  const auto major = parseNumber(numbers[0]);
  const auto minor = parseNumber(numbers[1]);
  const auto patch = parseNumber(numbers[2]);
  if (!major || !minor || !patch) return std::nullopt;
  version.major = *major;
  version.minor = *minor;
  version.patch = *patch;
  return version;
}

std::strong_ordering compareVersions(const SemanticVersion& a, const SemanticVersion& b) {
  if (const auto order =
          std::tie(a.major, a.minor, a.patch) <=> std::tie(b.major, b.minor, b.patch);
      order != 0) {
    return order;
  }
  // Exactly one has a pre-release here, and that one is older: 0.3.3-rc.1 comes before 0.3.3.
  if (a.preRelease.empty() != b.preRelease.empty()) {
    return a.preRelease.empty() ? std::strong_ordering::greater : std::strong_ordering::less;
  }
  const std::size_t common = std::min(a.preRelease.size(), b.preRelease.size());
  for (std::size_t i = 0; i < common; ++i) {
    if (const auto order = compareIdentifiers(a.preRelease[i], b.preRelease[i]); order != 0)
      return order;
  }
  // All shared identifiers are equal, so the count decides: "alpha" is below "alpha.1". Two
  // versions without a pre-release compare 0 with 0 and are equal.
  return a.preRelease.size() <=> b.preRelease.size();
}

}  // namespace voltwise::host
