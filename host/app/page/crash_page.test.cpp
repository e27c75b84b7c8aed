/*
 * Tests the crash policy and the choice of language without a window. Crash times are made-up
 * clock values, so a minute passes without waiting, and the HTML is checked only for a few telling
 * strings.
 */
#include "app/page/crash_page.h"

#include <gtest/gtest.h>

#include <vector>

namespace voltwise::host {
namespace {

using namespace std::chrono_literals;
using Step = CrashRecovery::Step;

TEST(CrashRecovery, ReloadsAtMostThreeTimesAMinuteThenShowsTheCrashPage) {
  struct Case {
    const char* name;
    std::vector<std::chrono::seconds> crashes;  // after the first
    std::vector<Step> steps;
  };
  // In the last case the crash at 60 s drops the reload at 0 s, and the one at 71 s drops that at
  // 10 s. Two reloads remain each time, so the fifth crash still reloads.
  const Case cases[] = {
      {"crashes on every load",
       {0s, 1s, 2s, 3s, 4s},
       {Step::reload, Step::reload, Step::reload, Step::showCrashPage, Step::leave}},
      {"the fourth crash within the minute of the first reload",
       {0s, 10s, 20s, 59s},
       {Step::reload, Step::reload, Step::reload, Step::showCrashPage}},
      {"now and then", {0s, 10s, 20s, 60s, 71s}, std::vector(5, Step::reload)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new object for each case, as the reload times and the shown flag carry over from crash to
    // crash.
    CrashRecovery recovery;
    std::vector<Step> steps;
    for (const auto after : c.crashes)
      steps.push_back(recovery.afterCrash(CrashRecovery::Clock::time_point(after)));
    EXPECT_EQ(steps, c.steps);
  }
}

TEST(CrashPage, SpeaksTheChildsLanguage) {
  // The first two rows set the stored language against the locale to show that the stored one
  // wins.
  const std::tuple<std::optional<std::string_view>, std::string_view, PageLanguage> cases[] = {
      {"zh", "en_GB.UTF-8", PageLanguage::chinese},
      {"en", "zh_CN.UTF-8", PageLanguage::english},
      {std::nullopt, "zh_CN.UTF-8", PageLanguage::chinese},
      {std::nullopt, "C", PageLanguage::english},
      {"", "zh_TW", PageLanguage::chinese},  // nothing usable stored
      {"fr", "de_DE.UTF-8", PageLanguage::english},
  };
  for (const auto& [stored, locale, language] : cases) {
    EXPECT_EQ(childLanguage(stored, locale), language)
        << stored.value_or("(none)") << " " << locale;
  }
  EXPECT_NE(crashPageHtml(PageLanguage::chinese).find("<html lang=\"zh-Hans\">"),
            std::string::npos);
  EXPECT_NE(crashPageHtml(PageLanguage::chinese).find("请大人帮忙"), std::string::npos);
  EXPECT_NE(crashPageHtml(PageLanguage::english).find("<html lang=\"en\">"), std::string::npos);
  EXPECT_NE(crashPageHtml(PageLanguage::english).find("Ask a grown-up for help"),
            std::string::npos);
}

}  // namespace
}  // namespace voltwise::host
