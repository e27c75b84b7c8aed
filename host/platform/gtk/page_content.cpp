#include "platform/gtk/page_content.h"

#include <vector>

namespace voltwise::host {

namespace {

// The page's messages reach the host only from the window's own document at the app's origin.
// The message handler lives in a script world of the host's own, which WebKit sets up only in
// the top frame and only for the app's addresses (the bridge script, injected with an
// allow-list); page scripts (and any frame) cannot reach the handler itself. The page posts its
// calls to its own window (`window.postMessage({voltwiseCall: text})`), and the bridge script
// passes on only those posted by that very window, never one posted by a frame inside it.
//
// As each page starts, the script also tells the host the child's language as the page stored it,
// for the page shown when the page keeps crashing.
constexpr const char* kBridgeWorld = "voltwise-bridge";

std::string bridgeScript(const std::string& languageKey) {
  return R"(window.addEventListener('message', (event) => {
  if (event.source !== window || event.origin !== location.origin) return;
  const call = event.data && event.data.voltwiseCall;
  if (typeof call === 'string') window.webkit.messageHandlers.voltwise.postMessage(call);
});
try {
  window.webkit.messageHandlers.voltwiseLanguage.postMessage(localStorage.getItem(')" +
         languageKey + R"('));
} catch {})";
}

void onPageMessage(WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer data) {
  const auto& onMessage = static_cast<PageContent*>(data)->onMessage;
  g_autofree char* text = jsc_value_to_string(webkit_javascript_result_get_js_value(result));
  if (text != nullptr && onMessage) onMessage(text);
}

void onPageLanguage(WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer data) {
  JSCValue* value = webkit_javascript_result_get_js_value(result);
  std::optional<std::string>& stored = static_cast<PageContent*>(data)->storedLanguage;
  stored.reset();
  if (jsc_value_is_string(value)) {
    g_autofree char* text = jsc_value_to_string(value);
    stored = text;
  }
}

}  // namespace

WebKitUserContentManager* createPageContent(const WindowSettings& settings, PageContent& content) {
  WebKitUserContentManager* manager = webkit_user_content_manager_new();
  WebKitUserScript* hostScript =
      webkit_user_script_new(settings.hostScript.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                             WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
  webkit_user_content_manager_add_script(manager, hostScript);
  webkit_user_script_unref(hostScript);

  std::vector<std::string> pages;
  for (const std::string& origin : settings.bridgeOrigins) pages.push_back(origin + "/*");
  std::vector<const char*> allowList;
  for (const std::string& page : pages) allowList.push_back(page.c_str());
  allowList.push_back(nullptr);
  WebKitUserScript* bridge = webkit_user_script_new_for_world(
      bridgeScript(settings.pageLanguageKey).c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
      WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, kBridgeWorld, allowList.data(), nullptr);
  webkit_user_content_manager_add_script(manager, bridge);
  webkit_user_script_unref(bridge);
  g_signal_connect(manager, "script-message-received::voltwise", G_CALLBACK(onPageMessage),
                   &content);
  webkit_user_content_manager_register_script_message_handler_in_world(manager, "voltwise",
                                                                       kBridgeWorld);
  g_signal_connect(manager, "script-message-received::voltwiseLanguage", G_CALLBACK(onPageLanguage),
                   &content);
  webkit_user_content_manager_register_script_message_handler_in_world(manager, "voltwiseLanguage",
                                                                       kBridgeWorld);
  return manager;
}

}  // namespace voltwise::host
