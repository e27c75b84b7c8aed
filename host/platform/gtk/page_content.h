// What the window adds to every page it shows: the host's script before the page's own, and the
// bridge through which the page's top document at the app's origins, and nothing else, messages
// the host.
#pragma once

#include <webkit2/webkit2.h>

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/desktop.h"

namespace voltwise::host {

struct PageContent {
  // Each call from the page (WindowEvents::message); none are taken until it is set.
  std::function<void(std::string_view message)> onMessage;
  // The child's language as the page stored it, reported by the bridge as each page starts.
  std::optional<std::string> storedLanguage;
};

// A content manager whose messages reach `content`, which must outlive it.
WebKitUserContentManager* createPageContent(const WindowSettings& settings, PageContent& content);

}  // namespace voltwise::host
