/*
 * Tests version parsing and ordering together: the ordering cases are written as text and go
 * through the parser first. One test walks an ascending chain and checks build metadata, the other
 * lists texts the parser must refuse and then checks the fields of a full version.
 */
#include "updater/semantic_version.h"

#include <gtest/gtest.h>

namespace voltwise::host {
namespace {

// A text that does not parse is recorded as a failure, and the test goes on with 0.0.0 instead of
// throwing.
SemanticVersion parsed(std::string_view text) {
  const std::optional<SemanticVersion> version = parseSemanticVersion(text);
  EXPECT_TRUE(version.has_value()) << text;
  return version.value_or(SemanticVersion{});
}

TEST(SemanticVersion, OrdersByTheSemanticVersioningRules) {
  // Each is older than the next (the example chain of semver.org, plus number widths).
  const std::string_view ascending[] = {"0.3.2-rc.1",
                                        "0.3.2",
                                        "0.3.3-alpha",
                                        "0.3.3-alpha.1",
                                        "0.3.3-alpha.beta",
                                        "0.3.3-beta",
                                        "0.3.3-beta.2",
                                        "0.3.3-beta.11",
                                        "0.3.3-rc.1",
                                        "0.3.3",
                                        "0.3.10",
                                        "0.10.0",
                                        "1.0.0",
                                        "9.0.0",
                                        "10.0.0",
                                        "18446744073709551615.0.0"};
  // Each neighbouring pair is compared both ways, so an order that is right in only one direction
  // fails too.
  for (std::size_t i = 0; i + 1 < std::size(ascending); ++i) {
    EXPECT_EQ(compareVersions(parsed(ascending[i]), parsed(ascending[i + 1])),
              std::strong_ordering::less)
        << ascending[i] << " < " << ascending[i + 1];
    EXPECT_EQ(compareVersions(parsed(ascending[i + 1]), parsed(ascending[i])),
              std::strong_ordering::greater);
  }
  // Build metadata never counts.
  EXPECT_EQ(compareVersions(parsed("0.3.3+linux.1"), parsed("0.3.3+2")),
            std::strong_ordering::equal);
  EXPECT_EQ(compareVersions(parsed("0.3.3-rc.1+a"), parsed("0.3.3-rc.1")),
            std::strong_ordering::equal);
}

// Some texts fail at a less obvious step: "0.-3.3" is cut at its dash, leaving "0." with two parts
// instead of three, and 18446744073709551616 is one more than 64 bits hold.
TEST(SemanticVersion, RefusesWhatIsNotExactlyOne) {
  for (const std::string_view text :
       {"", "0.3", "0.3.3.1", "v0.3.3", " 0.3.3", "0.3.3 ", "03.3.3", "0.3.03", "0.3.3-",
        "0.3.3-rc..1", "0.3.3-rc.01", "0.3.3+", "0.3.3+a..b", "0.3.3-é", "0.-3.3", "a.b.c",
        "18446744073709551616.0.0", "latest"}) {
    EXPECT_FALSE(parseSemanticVersion(text).has_value()) << '"' << text << '"';
  }
  // The second dash must stay inside its identifier, and the '+' must end the pre-release.
  const SemanticVersion full = parsed("1.2.3-rc.1-x+build.7");
  EXPECT_EQ(full.major, 1u);
  EXPECT_EQ(full.patch, 3u);
  EXPECT_EQ(full.preRelease, (std::vector<std::string>{"rc", "1-x"}));
  EXPECT_EQ(full.build, "build.7");
}

}  // namespace
}  // namespace voltwise::host
