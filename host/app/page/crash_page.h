// What the window does when the page's process ends unexpectedly (a crash, or the system ran out
// of memory): it loads the page again, which restores the child's saved course, at most
// kMaxReloads times within kPeriod. A page that crashes on every load would otherwise be loaded
// for ever; after that, the window shows a static page in the child's language that says what
// happened and how to get help.
#pragma once

#include <chrono>
#include <deque>
#include <optional>
#include <string>
#include <string_view>

#include "platform/desktop.h"

namespace voltwise::host {

class CrashRecovery {
 public:
  using Clock = std::chrono::steady_clock;
  static constexpr int kMaxReloads = 3;
  static constexpr std::chrono::seconds kPeriod{60};

  enum class Step {
    reload,         // load the page again
    showCrashPage,  // it crashed too often: show crashPageHtml()
    leave,          // the crash page itself ended: loading anything again would end the same way
  };

  // The page's process ended at `now`.
  Step afterCrash(Clock::time_point now);

 private:
  std::deque<Clock::time_point> reloads_;  // within the last kPeriod
  bool crashPageShown_ = false;
};

enum class PageLanguage { english, chinese };

// The child's language: the one the page stored ("en" or "zh"), else the system's ("zh…" is
// Chinese), else English.
PageLanguage childLanguage(std::optional<std::string_view> stored, std::string_view systemLocale);

// A page of its own (no scripts, nothing loaded from elsewhere) that tells the child that the app
// stopped showing the workspace after crashing again and again, and what to do.
std::string crashPageHtml(PageLanguage language);

// The window's page ended (WindowEvents::pageCrashed): takes `recovery`'s next step in `window`
// and says so in the log.
void recoverFromCrash(Window& window, CrashRecovery& recovery, const PageCrash& crash);

}  // namespace voltwise::host
