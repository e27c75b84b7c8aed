/*
 * Checks the pure start-up logic without opening a window: origin parsing, the connection policy,
 * the context built from a page table, and the addresses allowed inside the window. The policy
 * tests look for fragments of the finished text, so they depend on the configured base policy as
 * well as on the code that extends it. The last test checks a configuration value rather than a
 * function of the context.
 */
#include "app/app_context.h"

#include <gtest/gtest.h>

#include "app/app_config.h"
#include "updater/minisign.h"

namespace voltwise::host {
namespace {

TEST(AppContext, OriginOfAUrl) {
  // The last three rows cover the ways to have no origin: empty text, no "://", and a scheme with
  // nothing after it.
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"http://127.0.0.1:8787", "http://127.0.0.1:8787"},
      {"https://relay.example.org/api/chat?x=1", "https://relay.example.org"},
      {"https://cloud.example.org#top", "https://cloud.example.org"},
      {"voltwise://app/index.html", "voltwise://app"},
      {"", ""},
      {"not a url", ""},
      {"https://", ""},
  };
  for (const auto& [url, origin] : cases) EXPECT_EQ(originOf(url), origin) << url;
}

TEST(AppContext, PolicyAllowsConnectionsOnlyToTheConfiguredOrigins) {
  // The empty second URL stands for a service that is switched off and must leave no trace, not
  // even an extra space.
  const std::string release = contentSecurityPolicy({"https://relay.example.org/base", ""}, false);
  EXPECT_NE(release.find("script-src 'self' 'wasm-unsafe-eval';"), std::string::npos);
  // The closing ";" in the expected text proves that nothing else was added to the directive.
  EXPECT_NE(release.find("connect-src 'self' data: https://relay.example.org;"), std::string::npos);
  EXPECT_EQ(release.find("1420"), std::string::npos);

  // The last two URLs share an origin, which must appear once.
  const std::string withCloud =
      contentSecurityPolicy({"https://relay.example.org", "https://db.example.org/",
                             "https://db.example.org/functions/v1/x"},
                            false);
  EXPECT_NE(
      withCloud.find("connect-src 'self' data: https://relay.example.org https://db.example.org;"),
      std::string::npos);
  const std::string kidsElsewhere = contentSecurityPolicy(
      {"https://relay.example.org", "https://db.example.org", "https://kids.example.org/login"},
      false);
  EXPECT_NE(kidsElsewhere.find("connect-src 'self' data: https://relay.example.org "
                               "https://db.example.org https://kids.example.org;"),
            std::string::npos);

  // Passing the build kind as an argument lets both policies be tested in any build.
  const std::string development = contentSecurityPolicy({"http://127.0.0.1:8787", ""}, true);
  EXPECT_NE(development.find("connect-src 'self' data: http://127.0.0.1:8787 http://127.0.0.1:1420 "
                             "ws://127.0.0.1:1420;"),
            std::string::npos);
}

TEST(AppContext, NeedsAnIndexPage) {
  const unsigned char bytes[] = {0};
  // Only the paths matter here, so the files have length 0.
  const PageFile withIndex[] = {{"assets/a.js", bytes, 0}, {"index.html", bytes, 0}};
  const PageFile withoutIndex[] = {{"assets/a.js", bytes, 0}};
  const std::optional<AppContext> context = buildAppContext(withIndex);
  ASSERT_TRUE(context.has_value());
  EXPECT_EQ(context->hostScript, "window.__voltwiseHost = Object.freeze({\"relayUrl\":\"" +
                                     std::string(config::relayUrl) + "\"});");
  EXPECT_FALSE(buildAppContext(withoutIndex).has_value());
}

TEST(AppContext, WindowShowsOnlyTheAppItself) {
  EXPECT_TRUE(opensInsideApp("voltwise://app/index.html"));
  EXPECT_TRUE(opensInsideApp("about:blank"));
  // Near misses: another host under the app's scheme, other `about:` pages, and a longer address
  // that starts with `about:blank`.
  for (const std::string_view elsewhere :
       {"https://example.org/", "voltwise://other/index.html", "about:srcdoc", "about:config",
        "about:blank/../x", "about:", "data:text/html,<p>hi</p>", "file:///etc/passwd"}) {
    EXPECT_FALSE(opensInsideApp(elsewhere)) << elsewhere;
  }
  EXPECT_EQ(opensInsideApp("http://127.0.0.1:1420/"), config::developmentBuild);
}

// The built-in key must be a readable key (else no release could ever install); the default's
// secret half was thrown away, so it verifies nothing.
TEST(AppContext, TheUpdateKeySettingIsAMinisignPublicKey) {
  const Result<MinisignPublicKey> key = parsePublicKeySetting(config::updatePublicKey);
  ASSERT_TRUE(key.ok()) << key.error();
  // A minisign key id has 8 bytes, hence 16 hex digits.
  EXPECT_EQ(keyIdText(key.value().keyId).size(), 16u);
}

}  // namespace
}  // namespace voltwise::host
