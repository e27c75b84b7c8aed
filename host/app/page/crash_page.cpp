/*
 * Decides what follows when the page's process ends, and carries it out. recoverFromCrash asks
 * afterCrash for the next step, then reloads the window, shows a built-in page or leaves the
 * window alone. The caller must pass the same CrashRecovery each time, since the reload times and
 * the shown flag live there. The built-in page is one string, put together from a fixed text table
 * in the language childLanguage picks.
 */
#include "app/page/crash_page.h"

#include <iostream>

#include "app/app_config.h"

namespace voltwise::host {

// Keeps the times of recent reloads, oldest first, and drops those 60 s old or older before
// counting. With reloads at 0, 10 and 20 s, a crash at 59 s finds three and shows the crash page;
// at 60 s the first has gone, so the page is reloaded.
CrashRecovery::Step CrashRecovery::afterCrash(Clock::time_point now) {
  if (crashPageShown_) return Step::leave;
  while (!reloads_.empty() && now - reloads_.front() >= kPeriod) reloads_.pop_front();
  if (std::ssize(reloads_) < kMaxReloads) {
    reloads_.push_back(now);
    return Step::reload;
  }
  crashPageShown_ = true;
  return Step::showCrashPage;
}

// An empty optional equals neither string, so it falls through to the locale, as does any other
// stored value such as "fr".
PageLanguage childLanguage(std::optional<std::string_view> stored, std::string_view systemLocale) {
  if (stored == "zh") return PageLanguage::chinese;
  if (stored == "en") return PageLanguage::english;
  return systemLocale.starts_with("zh") ? PageLanguage::chinese : PageLanguage::english;
}

namespace {

// title and heading are put after the product name, so they have no subject of their own.
struct CrashTexts {
  std::string_view lang;  // the page's `lang` attribute
  std::string_view title;
  std::string_view heading;
  std::string_view happened;
  std::string_view kept;
  std::string_view whatToDo;
  // A table with fewer than three steps would still compile and give an empty list item.
  std::string_view steps[3];
};

constexpr CrashTexts kEnglish{
    "en",
    "stopped working",
    "had a problem",
    "The part of the app that shows your workspace crashed again and again, so it stopped trying.",
    "Your saved work is still there.",
    "What you can do",
    {"Close the app and open it again.",
     "Still seeing this page? Restart the computer, then open the app once more.",
     "Ask a grown-up for help: installing the newest version of the app often fixes this. If it "
     "does not, they can tell whoever gave you the app what happened."},
};

constexpr CrashTexts kChinese{
    "zh-Hans",
    "停止工作了",
    "出了点问题",
    "显示工作区的那部分程序一次又一次地崩溃，所以不再重试了。",
    "你保存过的作品都还在。",
    "你可以这样做",
    {"关掉这个程序，再重新打开。", "还是看到这个页面？重启电脑，然后再打开一次。",
     "请大人帮忙：安装最新版本的程序通常就能解决。如果还是不行，可以把发生的事告诉提供这个程序给你"
     "的人。"},
};

}  // namespace

std::string crashPageHtml(PageLanguage language) {
  const CrashTexts& text = language == PageLanguage::chinese ? kChinese : kEnglish;
  const std::string product(config::productName);
  std::string steps;
  for (const std::string_view step : text.steps) steps += "<li>" + std::string(step) + "</li>";
  // The policy blocks everything but inline styles, which the page's one style block needs. The
  // texts go in unescaped, so they must hold no HTML markup characters.
  return "<!doctype html><html lang=\"" + std::string(text.lang) +
         "\"><head><meta charset=\"utf-8\">"
         "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; "
         "style-src 'unsafe-inline'\"><title>" +
         product + " " + std::string(text.title) +
         "</title><style>"
         "body{margin:0;min-height:100vh;display:flex;align-items:center;justify-content:center;"
         "background:#fff7ed;color:#1f2937;font:18px/1.6 system-ui,sans-serif}"
         "main{max-width:40em;padding:2em 2.5em;background:#fff;border-radius:16px;"
         "box-shadow:0 4px 24px rgba(0,0,0,.08)}"
         "h1{font-size:1.6em;margin:0 0 .5em}h2{font-size:1.15em;margin:1.2em 0 .3em}"
         "li{margin:.3em 0}"
         "</style></head><body><main><h1>😟 " +
         product + " " + std::string(text.heading) + "</h1><p>" + std::string(text.happened) +
         "</p><p>" + std::string(text.kept) + "</p><h2>" + std::string(text.whatToDo) +
         "</h2><ol>" + steps + "</ol></main></body></html>";
}

void recoverFromCrash(Window& window, CrashRecovery& recovery, const PageCrash& crash) {
  switch (recovery.afterCrash(CrashRecovery::Clock::now())) {
    case CrashRecovery::Step::reload:
      std::cerr << "voltwise: the page's process ended unexpectedly; loading the page again\n";
      window.reload();
      return;
    case CrashRecovery::Step::showCrashPage: {
      const PageLanguage language = childLanguage(crash.storedLanguage, crash.systemLocale);
      // The count follows kMaxReloads, but "a minute" is plain text and has to be changed by hand
      // along with kPeriod.
      std::cerr << "voltwise: the page's process ended again after " << CrashRecovery::kMaxReloads
                << " reloads within a minute; showing what happened instead ("
                << (language == PageLanguage::chinese ? "zh" : "en") << ")\n";
      window.showHtml(crashPageHtml(language));
      return;
    }
    case CrashRecovery::Step::leave:
      std::cerr << "voltwise: the process of the page that says what happened ended too\n";
      return;
  }
}

}  // namespace voltwise::host
