/*
 * Turns the app's fixed configuration, the compiled-in page and a relay URL into the values a
 * window starts with. buildAppContext derives the policy, start address and host script, and
 * windowSettings copies them into the settings beside the configuration constants. originOf serves
 * both decisions about addresses: where the policy lets the page connect, and what may open inside
 * the window. The context's executable path starts empty and has to be filled in before
 * windowSettings reads it.
 */
#include "app/app_context.h"

#include <algorithm>
#include <nlohmann/json.hpp>
#include <vector>

#include "app/app_config.h"
#include "app/page/page_server.h"

namespace voltwise::host {

std::string originOf(std::string_view url) {
  const std::size_t schemeEnd = url.find("://");
  if (schemeEnd == std::string_view::npos || schemeEnd == 0) return {};
  const std::size_t hostEnd = url.find_first_of("/?#", schemeEnd + 3);
  const std::string_view origin = url.substr(0, hostEnd);
  return origin.size() == schemeEnd + 3 ? std::string() : std::string(origin);
}

// Whole origins are compared, not prefixes, so an address that merely begins like the app's origin
// does not match. `about:blank` has no "://" and is matched as a full text.
bool opensInsideApp(std::string_view url) {
  const std::string origin = originOf(url);
  return origin == config::pageOrigin || url == "about:blank" ||
         (config::developmentBuild && origin == config::devServerUrl);
}

std::string contentSecurityPolicy(std::initializer_list<std::string_view> serviceUrls,
                                  bool developmentBuild) {
  std::vector<std::string> origins;
  for (const std::string_view url : serviceUrls) {
    // Two URLs on one host give one entry, in first-seen order.
    const std::string origin = originOf(url);
    if (!origin.empty() && std::ranges::find(origins, origin) == origins.end())
      origins.push_back(origin);
  }
  std::string connect;
  for (const std::string& origin : origins) connect += " " + origin;
  if (developmentBuild) {
    // The dev server's hot reload talks over a WebSocket on the same port.
    connect += " " + std::string(config::devServerUrl) + " ws://127.0.0.1:1420";
  }
  // The build makes sure the policy has a connect-src directive.
  std::string policy(config::pagePolicy);
  // The origins go just before the ";" that ends connect-src, or at the end of the policy when
  // that directive is the last. Each carries its own leading space.
  const std::size_t directive = policy.find("connect-src ");
  const std::size_t end = policy.find(';', directive);
  policy.insert(end == std::string::npos ? policy.size() : end, connect);
  return policy;
}

WindowSettings windowSettings(const AppContext& context) {
  WindowSettings settings;
  settings.programName = "voltwise";
  settings.applicationName = config::productName;
  settings.appIdentifier = config::identifier;
  settings.label = config::windowLabel;
  settings.title = config::windowTitle;
  settings.initialWidth = config::initialWidth;
  settings.initialHeight = config::initialHeight;
  settings.minimumWidth = config::minimumWidth;
  settings.minimumHeight = config::minimumHeight;
  settings.pageScheme = config::pageScheme;
  // The lambda holds a view of the page table, not its bytes, so the table must outlive the
  // window.
  settings.serveFile = [page = context.page](std::string_view path) -> std::optional<ServedFile> {
    std::optional<PageResponse> response = servePageFile(page, path);
    if (!response) return std::nullopt;
    return ServedFile{std::string(response->contentType), std::move(response->body)};
  };
  settings.contentSecurityPolicy = context.contentSecurityPolicy;
  settings.startUrl = context.startUrl;
  settings.opensInside = opensInsideApp;
  settings.bridgeOrigins = {std::string(config::pageOrigin)};
  if (config::developmentBuild) settings.bridgeOrigins.emplace_back(config::devServerUrl);
  settings.hostScript = context.hostScript;
  settings.pageLanguageKey = config::pageLanguageKey;
  settings.developerTools = config::developmentBuild;
  settings.executable = context.executable;
  return settings;
}

std::optional<AppContext> buildAppContext(std::span<const PageFile> page,
                                          std::string_view relayUrl) {
  if (std::ranges::find(page, config::startFile, &PageFile::path) == page.end())
    return std::nullopt;
  // Dumping as JSON quotes and escapes the URL, which makes it a valid script literal.
  nlohmann::ordered_json info = {{"relayUrl", relayUrl}};
  return AppContext{
      std::string(config::version),
      {},
      page,
      contentSecurityPolicy({relayUrl, config::cloudUrl, config::childLoginUrl},
                            config::developmentBuild),
      config::developmentBuild
          ? std::string(config::devServerUrl) + "/"
          : std::string(config::pageOrigin) + "/" + std::string(config::startFile),
      "window.__voltwiseHost = Object.freeze(" + info.dump() + ");",
  };
}

}  // namespace voltwise::host
