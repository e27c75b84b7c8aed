// What the host builds once at start-up, before any window exists: the page to serve, the
// policy it is served under, where the window starts and what the page is told about its host.
#pragma once

#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "app/app_config.h"
#include "app/page/page_table.h"
#include "platform/desktop.h"

namespace voltwise::host {

struct AppContext {
  std::string version;     // the running app's version (the updater compares against it)
  std::string executable;  // where the app was started from; set by main before the window opens
  std::span<const PageFile> page;
  std::string contentSecurityPolicy;
  std::string startUrl;    // the compiled-in index.html, or the dev server in development builds
  std::string hostScript;  // runs before the page's own scripts: `window.__voltwiseHost`
};

// Empty when the compiled-in page has no index.html (a broken build). `relayUrl` is the chat
// relay the page is told about and allowed to reach.
std::optional<AppContext> buildAppContext(std::span<const PageFile> page,
                                          std::string_view relayUrl = config::relayUrl);

// What the window is made with: the app's fixed configuration, and this context's page, policy,
// start address, host script and executable (test builds add their own settings).
WindowSettings windowSettings(const AppContext& context);

// Scripts only from the app itself; connections only to the app, the origins of the given service
// URLs (the relay and, with accounts on, the cloud service; empty ones are skipped) and, in
// development builds, the dev server.
std::string contentSecurityPolicy(std::initializer_list<std::string_view> serviceUrls,
                                  bool developmentBuild);

// Whether the window may show this address itself: the app's own pages, the empty page
// `about:blank` (no other `about:` page) and, in development builds, the dev server. Anything else
// is a link to another site.
bool opensInsideApp(std::string_view url);

// "scheme://host[:port]" of an absolute URL; empty when it has none.
std::string originOf(std::string_view url);

}  // namespace voltwise::host
