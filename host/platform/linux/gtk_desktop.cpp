// Window `main`: a GTK window holding one WebKit web view that shows the compiled-in page from
// the `voltwise` scheme and talks to the host through the `voltwise` script message handler.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <functional>
#include <iostream>
#include <optional>
#include <string>

#include "app/app_config.h"
#include "app/app_context.h"
#include "app/bridge/page_bridge.h"
#include "app/page/crash_page.h"
#include "app/page/page_server.h"
#include "platform/desktop.h"
#include "platform/linux/first_paint.h"
#include "platform/linux/gtk_facilities.h"
#include "platform/linux/single_instance.h"
#include "platform/linux/web_context_shutdown.h"

// Generated from host/app/icons/icons.gresource.xml.
extern "C" void voltwise_icons_register_resource(void);

namespace voltwise::host {

namespace {

// The app's icon in the sizes drawn for it, for the window and its dialogs alike.
void setDefaultIcon() {
  voltwise_icons_register_resource();
  GList* icons = nullptr;
  for (const char* name : {"32x32", "128x128", "128x128@2x"}) {
    const std::string path = std::string("/app/icons/") + name + ".png";
    if (GdkPixbuf* icon = gdk_pixbuf_new_from_resource(path.c_str(), nullptr)) {
      icons = g_list_append(icons, icon);
    }
  }
  gtk_window_set_default_icon_list(icons);
  g_list_free_full(icons, g_object_unref);
}

const std::string kScheme(config::pageScheme);

void postToMainThread(std::function<void()> task) {
  g_idle_add_full(
      G_PRIORITY_DEFAULT,
      [](gpointer data) -> gboolean {
        (*static_cast<std::function<void()>*>(data))();
        return G_SOURCE_REMOVE;
      },
      new std::function<void()>(std::move(task)),
      [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
}

void serveAppFile(WebKitURISchemeRequest* request, gpointer data) {
  const AppContext& context = *static_cast<const AppContext*>(data);
  const char* path = webkit_uri_scheme_request_get_path(request);
  g_autofree char* decoded = g_uri_unescape_string(path != nullptr ? path : "", nullptr);
  std::optional<PageResponse> response =
      servePageFile(context.page, decoded != nullptr ? decoded : "");
  if (!response) {
    GError* error =
        g_error_new(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "The page file %s cannot be read.", path);
    webkit_uri_scheme_request_finish_error(request, error);
    g_error_free(error);
    return;
  }
  auto* body = new std::string(std::move(response->body));
  GBytes* bytes = g_bytes_new_with_free_func(
      body->data(), body->size(), [](gpointer text) { delete static_cast<std::string*>(text); },
      body);
  GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
  WebKitURISchemeResponse* reply =
      webkit_uri_scheme_response_new(stream, static_cast<gint64>(g_bytes_get_size(bytes)));
  const std::string mimeType(response->contentType.substr(0, response->contentType.find(';')));
  webkit_uri_scheme_response_set_content_type(reply, mimeType.c_str());
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_append(headers, "Content-Type", std::string(response->contentType).c_str());
  soup_message_headers_append(headers, "Content-Security-Policy",
                              context.contentSecurityPolicy.c_str());
  webkit_uri_scheme_response_set_http_headers(reply, headers);
  webkit_uri_scheme_request_finish_with_response(request, reply);
  g_object_unref(reply);
  g_object_unref(stream);
  g_bytes_unref(bytes);
}

// Links to other sites open in the user's browser; the window itself only ever shows the app.
gboolean decidePolicy(WebKitWebView* view, WebKitPolicyDecision* decision,
                      WebKitPolicyDecisionType type, gpointer) {
  if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION &&
      type != WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
    return FALSE;
  }
  WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(
      WEBKIT_NAVIGATION_POLICY_DECISION(decision));
  const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION &&
      opensInsideApp(uri != nullptr ? uri : ""))
    return FALSE;
  webkit_policy_decision_ignore(decision);
  if (uri != nullptr && (g_str_has_prefix(uri, "https://") || g_str_has_prefix(uri, "http://"))) {
    gtk_show_uri_on_window(GTK_WINDOW(gtk_widget_get_toplevel(GTK_WIDGET(view))), uri,
                           GDK_CURRENT_TIME, nullptr);
  }
  return TRUE;
}

void onPageMessage(WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer data) {
  g_autofree char* text = jsc_value_to_string(webkit_javascript_result_get_js_value(result));
  if (text != nullptr) static_cast<PageBridge*>(data)->receive(text);
}

void onLoadChanged(WebKitWebView*, WebKitLoadEvent event, gpointer data) {
  if (event == WEBKIT_LOAD_COMMITTED) static_cast<PageBridge*>(data)->documentChanged();
}

// The window is closing: answers that arrive while WebKit writes the page's storage have nowhere
// to go.
void onViewDestroyed(GtkWidget*, gpointer data) {
  static_cast<PageBridge*>(data)->viewGone();
}

// What the window knows when the page's process ends (app/page/crash_page.h).
struct PageCrashes {
  CrashRecovery recovery;
  // The child's language as the page stored it, read by the host's script as each page starts.
  std::optional<std::string> storedLanguage;
};

void onPageLanguage(WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer data) {
  JSCValue* value = webkit_javascript_result_get_js_value(result);
  std::optional<std::string>& stored = static_cast<PageCrashes*>(data)->storedLanguage;
  stored.reset();
  if (jsc_value_is_string(value)) {
    g_autofree char* text = jsc_value_to_string(value);
    stored = text;
  }
}

// The page's process crashed (or ran out of memory): show the page again, which restores the
// child's saved course, instead of leaving an empty window; but a page that crashes again and
// again gives way to one that says so. Ending it ourselves is no crash.
void onWebProcessTerminated(WebKitWebView* view, WebKitWebProcessTerminationReason reason,
                            gpointer data) {
  if (reason == WEBKIT_WEB_PROCESS_TERMINATED_BY_API) return;
  auto& crashes = *static_cast<PageCrashes*>(data);
  switch (crashes.recovery.afterCrash(CrashRecovery::Clock::now())) {
    case CrashRecovery::Step::reload:
      std::cerr << "voltwise: the page's process ended unexpectedly; loading the page again\n";
      webkit_web_view_reload(view);
      return;
    case CrashRecovery::Step::showCrashPage: {
      const PageLanguage language =
          childLanguage(crashes.storedLanguage, g_get_language_names()[0]);
      std::cerr << "voltwise: the page's process ended again after " << CrashRecovery::kMaxReloads
                << " reloads within a minute; showing what happened instead ("
                << (language == PageLanguage::chinese ? "zh" : "en") << ")\n";
      webkit_web_view_load_html(view, crashPageHtml(language).c_str(), nullptr);
      return;
    }
    case CrashRecovery::Step::leave:
      std::cerr << "voltwise: the process of the page that says what happened ended too\n";
      return;
  }
}

// The app asks for no permission (camera, location, notifications, reading the clipboard, …), so
// the page gets none.
gboolean denyPermission(WebKitWebView*, WebKitPermissionRequest* request, gpointer) {
  webkit_permission_request_deny(request);
  return TRUE;
}

// Closing the window first lets the page write what is still waiting (an edit in its pause before
// it is saved): the page's `__voltwiseClosing` runs, and the window closes once that has returned,
// or after kPageCloseGraceMs when the page does not answer.
constexpr guint kPageCloseGraceMs = 2000;
// How long the closed app waits for WebKit to write the page's storage (it normally takes a few
// milliseconds); the window is already gone meanwhile.
constexpr guint kStorageWriteGraceMs = 10000;

struct WindowClosing {
  GtkWindow* window = nullptr;
  WebKitWebView* view = nullptr;
  bool pageAsked = false;
  bool pageDone = false;
};

void closeAfterPage(gpointer data) {
  auto& closing = *static_cast<WindowClosing*>(data);
  if (closing.pageDone) return;
  closing.pageDone = true;
  gtk_window_close(closing.window);
}

void onPageReadyToClose(GObject*, GAsyncResult*, gpointer data) {
  closeAfterPage(data);
}

gboolean onCloseGraceOver(gpointer data) {
  closeAfterPage(data);
  return G_SOURCE_REMOVE;
}

gboolean onDeleteEvent(GtkWidget*, GdkEvent*, gpointer data) {
  auto& closing = *static_cast<WindowClosing*>(data);
  if (closing.pageDone) return FALSE;
  if (!closing.pageAsked) {
    closing.pageAsked = true;
    webkit_web_view_evaluate_javascript(closing.view,
                                        "window.__voltwiseClosing && window.__voltwiseClosing();",
                                        -1, nullptr, nullptr, nullptr, onPageReadyToClose, data);
    g_timeout_add(kPageCloseGraceMs, onCloseGraceOver, data);
  }
  return TRUE;
}

// The page (or WebDriver's "close window") asked to close: close the window as its close button
// would, so closing always takes the same path.
void onViewClose(WebKitWebView*, gpointer window) {
  gtk_window_close(GTK_WINDOW(window));
}

// Once the window is gone, another start waits until this process has ended.
void stopListening(gpointer instance) {
  static_cast<SingleInstance*>(instance)->stopListening();
}

WebKitWebView* handOverWebView(WebKitAutomationSession*, gpointer view) {
  return WEBKIT_WEB_VIEW(view);
}

void onAutomationStarted(WebKitWebContext*, WebKitAutomationSession* session, gpointer view) {
  WebKitApplicationInfo* info = webkit_application_info_new();
  webkit_application_info_set_name(info, std::string(config::productName).c_str());
  webkit_automation_session_set_application_info(session, info);
  webkit_application_info_unref(info);
  g_signal_connect(session, "create-web-view", G_CALLBACK(handOverWebView), view);
}

WebKitWebContext* createWebContext(const AppContext& context, bool automation) {
  const std::string identifier(config::identifier);
  g_autofree char* dataDir = g_build_filename(g_get_user_data_dir(), identifier.c_str(), nullptr);
  g_autofree char* cacheDir = g_build_filename(g_get_user_cache_dir(), identifier.c_str(), nullptr);
  WebKitWebsiteDataManager* data = webkit_website_data_manager_new(
      "base-data-directory", dataDir, "base-cache-directory", cacheDir, nullptr);
  WebKitWebContext* web = webkit_web_context_new_with_website_data_manager(data);
  g_object_unref(data);
  webkit_web_context_register_uri_scheme(web, kScheme.c_str(), serveAppFile,
                                         const_cast<AppContext*>(&context), nullptr);
  // A secure, CORS-enabled scheme: module scripts load from it and the page is a secure context.
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(web);
  webkit_security_manager_register_uri_scheme_as_secure(security, kScheme.c_str());
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, kScheme.c_str());
  webkit_web_context_set_automation_allowed(web, automation);
  // The page's process runs confined (bubblewrap): it sees only what WebKit lets into it.
  webkit_web_context_set_sandbox_enabled(web, TRUE);
  return web;
}

// The page's messages reach the host only from the window's own document at the app's origin.
// The message handler lives in a script world of the host's own, which WebKit sets up only in
// the top frame and only for the app's addresses (`kBridgeScript`, injected with an allow-list);
// page scripts (and any frame) cannot reach the handler itself. The page posts its calls to its
// own window (`window.postMessage({voltwiseCall: text})`), and the bridge script passes on only
// those posted by that very window, never one posted by a frame inside it.
//
// As each page starts, the script also tells the host the child's language as the page stored it,
// for the page shown when the page keeps crashing.
constexpr const char* kBridgeWorld = "voltwise-bridge";
const std::string kBridgeScript = std::string(R"(window.addEventListener('message', (event) => {
  if (event.source !== window || event.origin !== location.origin) return;
  const call = event.data && event.data.voltwiseCall;
  if (typeof call === 'string') window.webkit.messageHandlers.voltwise.postMessage(call);
});
try {
  window.webkit.messageHandlers.voltwiseLanguage.postMessage(localStorage.getItem(')") +
                                  std::string(config::pageLanguageKey) + R"('));
} catch {})";

WebKitUserContentManager* createUserContent(const AppContext& context, PageBridge& bridge,
                                            PageCrashes& crashes) {
  WebKitUserContentManager* content = webkit_user_content_manager_new();
  WebKitUserScript* hostScript =
      webkit_user_script_new(context.hostScript.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                             WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
  webkit_user_content_manager_add_script(content, hostScript);
  webkit_user_script_unref(hostScript);

  const std::string appPages = std::string(config::pageOrigin) + "/*";
  const std::string devPages = std::string(config::devServerUrl) + "/*";
  const char* allowList[] = {appPages.c_str(),
                             config::developmentBuild ? devPages.c_str() : nullptr, nullptr};
  WebKitUserScript* bridgeScript = webkit_user_script_new_for_world(
      kBridgeScript.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
      WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, kBridgeWorld, allowList, nullptr);
  webkit_user_content_manager_add_script(content, bridgeScript);
  webkit_user_script_unref(bridgeScript);
  g_signal_connect(content, "script-message-received::voltwise", G_CALLBACK(onPageMessage),
                   &bridge);
  webkit_user_content_manager_register_script_message_handler_in_world(content, "voltwise",
                                                                       kBridgeWorld);
  g_signal_connect(content, "script-message-received::voltwiseLanguage", G_CALLBACK(onPageLanguage),
                   &crashes);
  webkit_user_content_manager_register_script_message_handler_in_world(content, "voltwiseLanguage",
                                                                       kBridgeWorld);
  return content;
}

}  // namespace

std::string sealingKeyFile() {
  g_autofree char* file = g_build_filename(
      g_get_user_config_dir(), std::string(config::identifier).c_str(), "sealing.key", nullptr);
  return file;
}

int runDesktop(const AppContext& context, CommandWorker& worker, UpdateFacility& updates,
               SecretFacility& secrets, SingleInstance& instance, const DesktopOptions& options) {
  g_set_prgname("voltwise");
  if (!gtk_init_check(nullptr, nullptr)) fatalError("cannot open the display");
  g_set_application_name(std::string(config::productName).c_str());
  setDefaultIcon();

  GtkHostFacilities facilities(context.executable);
  WebKitWebView* view = nullptr;
  PageBridge bridge(facilities, worker, updates, secrets, context.version, postToMainThread,
                    [&view](const std::string& reply) {
                      const std::string script =
                          "window.__voltwiseReply && window.__voltwiseReply(" + reply + ");";
                      webkit_web_view_evaluate_javascript(view, script.c_str(), -1, nullptr,
                                                          nullptr, nullptr, nullptr, nullptr);
                    });

  WebKitWebContext* web = createWebContext(context, options.automation);
  PageCrashes crashes;
  WebKitUserContentManager* content = createUserContent(context, bridge, crashes);
  // Under test, the page's console goes to standard output, where a failing test shows it. The
  // page may write to the clipboard from a click (Copy) but never read it. The page is drawn
  // without accelerated compositing: it has no 3D, video or WebGL, and compositing held about 95
  // MiB more across the web process and its GL stack (docs/decisions.md, "A leaner start").
  WebKitSettings* settings = webkit_settings_new_with_settings(
      "enable-developer-extras", config::developmentBuild ? TRUE : FALSE,
      "javascript-can-access-clipboard", FALSE, "enable-write-console-messages-to-stdout",
      options.automation ? TRUE : FALSE, "hardware-acceleration-policy",
      WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER, nullptr);
  view = WEBKIT_WEB_VIEW(g_object_new(
      WEBKIT_TYPE_WEB_VIEW, "web-context", web, "user-content-manager", content, "settings",
      settings, "is-controlled-by-automation", options.automation ? TRUE : FALSE, nullptr));
  g_object_unref(settings);
  g_object_unref(content);
  if (view == nullptr) fatalError("cannot create the web view");
  if (options.automation)
    g_signal_connect(web, "automation-started", G_CALLBACK(onAutomationStarted), view);
  g_signal_connect(view, "decide-policy", G_CALLBACK(decidePolicy), nullptr);
  g_signal_connect(view, "load-changed", G_CALLBACK(onLoadChanged), &bridge);
  g_signal_connect(view, "destroy", G_CALLBACK(onViewDestroyed), &bridge);
  g_signal_connect(view, "web-process-terminated", G_CALLBACK(onWebProcessTerminated), &crashes);
  g_signal_connect(view, "permission-request", G_CALLBACK(denyPermission), nullptr);
  if (options.reportFirstPaint) reportFirstPaint(view);

  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  const std::string label(config::windowLabel);
  gtk_widget_set_name(window, label.c_str());
  gtk_window_set_role(GTK_WINDOW(window), label.c_str());
  gtk_window_set_title(GTK_WINDOW(window), std::string(config::windowTitle).c_str());
  gtk_window_set_default_size(GTK_WINDOW(window), config::initialWidth, config::initialHeight);
  // The web view fills the window, so its minimum is the window's minimum inner size.
  gtk_widget_set_size_request(GTK_WIDGET(view), config::minimumWidth, config::minimumHeight);
  gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view));
  WindowClosing closing{GTK_WINDOW(window), view};
  g_signal_connect(window, "delete-event", G_CALLBACK(onDeleteEvent), &closing);
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
  g_signal_connect_swapped(window, "destroy", G_CALLBACK(stopListening), &instance);
  g_signal_connect(view, "close", G_CALLBACK(onViewClose), window);
  facilities.setWindow(GTK_WINDOW(window));

  webkit_web_view_load_uri(view, context.startUrl.c_str());
  gtk_widget_show_all(window);
  instance.listen([window] { gtk_window_present(GTK_WINDOW(window)); });
  gtk_widget_grab_focus(GTK_WIDGET(view));
  gtk_main();
  shutDownWebContext(web, kStorageWriteGraceMs);
  return 0;
}

}  // namespace voltwise::host
