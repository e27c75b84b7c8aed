// The window on GTK 3 + WebKitGTK 4.1: a GTK window holding one WebKit web view that shows the
// page from the app's own scheme and hears it through the `voltwise` script message handler.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "platform/desktop.h"
#include "platform/gtk/first_paint.h"
#include "platform/gtk/page_content.h"
#include "platform/gtk/save_dialog.h"
#include "platform/gtk/web_context.h"
#include "platform/process.h"

// Generated from host/app/icons/icons.gresource.xml.
extern "C" void voltwise_icons_register_resource(void);

namespace voltwise::host {

namespace {

// How long the closed app waits for WebKit to write the page's storage (it normally takes a few
// milliseconds); the window is already gone meanwhile.
constexpr guint kStorageWriteGraceMs = 10000;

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

gboolean closeWindow(gpointer window) {
  gtk_window_close(GTK_WINDOW(window));
  return G_SOURCE_REMOVE;
}

// The app asks for no permission (camera, location, notifications, reading the clipboard, …), so
// the page gets none.
gboolean denyPermission(WebKitWebView*, WebKitPermissionRequest* request, gpointer) {
  webkit_permission_request_deny(request);
  return TRUE;
}

WebKitWebView* handOverWebView(WebKitAutomationSession*, gpointer view) {
  return WEBKIT_WEB_VIEW(view);
}

class GtkAppWindow final : public Window {
 public:
  explicit GtkAppWindow(WindowSettings settings);

  void showSaveDialog(const SaveDialogOptions& options, PathChosen onDone) override {
    showNativeSaveDialog(GTK_WINDOW(window_), options, std::move(onDone));
  }
  Result<void> restart() override;
  void evaluate(const std::string& script, std::function<void()> finished) override;
  void postReply(const std::string& replyJson) override {
    evaluate("window.__voltwiseReply && window.__voltwiseReply(" + replyJson + ");", {});
  }
  void postEvent(const std::string& eventJson, std::function<void()> handled) override;
  void reload() override { webkit_web_view_reload(view_); }
  void showHtml(const std::string& html) override {
    webkit_web_view_load_html(view_, html.c_str(), nullptr);
  }
  void bringToFront() override { gtk_window_present(GTK_WINDOW(window_)); }
  int run(WindowEvents events) override;

 private:
  static gboolean decidePolicy(WebKitWebView* view, WebKitPolicyDecision* decision,
                               WebKitPolicyDecisionType type, gpointer self);
  static void onLoadChanged(WebKitWebView*, WebKitLoadEvent event, gpointer self);
  static void onWebProcessTerminated(WebKitWebView*, WebKitWebProcessTerminationReason reason,
                                     gpointer self);
  static void onAutomationStarted(WebKitWebContext*, WebKitAutomationSession* session,
                                  gpointer self);
  static gboolean onDeleteEvent(GtkWidget*, GdkEvent*, gpointer self);
  static gboolean onCloseGraceOver(gpointer self);
  static void onDestroyed(GtkWidget*, gpointer self);
  // Lets the window go, once.
  void closeNow();

  WindowSettings settings_;
  WindowEvents events_;
  PageContent content_;
  WebKitWebContext* web_ = nullptr;
  WebKitWebView* view_ = nullptr;
  GtkWidget* window_ = nullptr;
  bool pageAskedToClose_ = false;
  bool closing_ = false;
};

GtkAppWindow::GtkAppWindow(WindowSettings settings) : settings_(std::move(settings)) {
  g_set_prgname(settings_.programName.c_str());
  if (!gtk_init_check(nullptr, nullptr)) fatalError("cannot open the display");
  g_set_application_name(settings_.applicationName.c_str());
  setDefaultIcon();

  web_ = createWebContext(settings_);
  WebKitUserContentManager* content = createPageContent(settings_, content_);
  // Under test, the page's console goes to standard output, where a failing test shows it. The
  // page may write to the clipboard from a click (Copy) but never read it. The page is drawn
  // without accelerated compositing: it has no 3D, video or WebGL, and compositing held about 95
  // MiB more across the web process and its GL stack (docs/decisions.md, "A leaner start").
  WebKitSettings* webSettings = webkit_settings_new_with_settings(
      "enable-developer-extras", settings_.developerTools ? TRUE : FALSE,
      "javascript-can-access-clipboard", FALSE, "enable-write-console-messages-to-stdout",
      settings_.automation ? TRUE : FALSE, "hardware-acceleration-policy",
      WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER, nullptr);
  view_ = WEBKIT_WEB_VIEW(g_object_new(
      WEBKIT_TYPE_WEB_VIEW, "web-context", web_, "user-content-manager", content, "settings",
      webSettings, "is-controlled-by-automation", settings_.automation ? TRUE : FALSE, nullptr));
  g_object_unref(webSettings);
  g_object_unref(content);
  if (view_ == nullptr) fatalError("cannot create the web view");
  if (settings_.automation)
    g_signal_connect(web_, "automation-started", G_CALLBACK(onAutomationStarted), this);
  g_signal_connect(view_, "decide-policy", G_CALLBACK(decidePolicy), this);
  g_signal_connect(view_, "load-changed", G_CALLBACK(onLoadChanged), this);
  g_signal_connect(view_, "web-process-terminated", G_CALLBACK(onWebProcessTerminated), this);
  g_signal_connect(view_, "permission-request", G_CALLBACK(denyPermission), nullptr);
  if (settings_.reportFirstPaint) reportFirstPaint(view_);

  window_ = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_widget_set_name(window_, settings_.label.c_str());
  gtk_window_set_role(GTK_WINDOW(window_), settings_.label.c_str());
  gtk_window_set_title(GTK_WINDOW(window_), settings_.title.c_str());
  gtk_window_set_default_size(GTK_WINDOW(window_), settings_.initialWidth, settings_.initialHeight);
  // The web view fills the window, so its minimum is the window's minimum inner size.
  gtk_widget_set_size_request(GTK_WIDGET(view_), settings_.minimumWidth, settings_.minimumHeight);
  gtk_container_add(GTK_CONTAINER(window_), GTK_WIDGET(view_));
  g_signal_connect(window_, "delete-event", G_CALLBACK(onDeleteEvent), this);
  g_signal_connect(window_, "destroy", G_CALLBACK(onDestroyed), this);
  // The page (or WebDriver's "close window") asked to close: close the window as its close button
  // would, so closing always takes the same path.
  g_signal_connect_swapped(view_, "close", G_CALLBACK(gtk_window_close), window_);
}

int GtkAppWindow::run(WindowEvents events) {
  events_ = std::move(events);
  content_.onMessage = events_.message;
  webkit_web_view_load_uri(view_, settings_.startUrl.c_str());
  gtk_widget_show_all(window_);
  gtk_widget_grab_focus(GTK_WIDGET(view_));
  gtk_main();
  shutDownWebContext(web_, kStorageWriteGraceMs);
  return 0;
}

void GtkAppWindow::evaluate(const std::string& script, std::function<void()> finished) {
  if (!finished) {
    webkit_web_view_evaluate_javascript(view_, script.c_str(), -1, nullptr, nullptr, nullptr,
                                        nullptr, nullptr);
    return;
  }
  webkit_web_view_evaluate_javascript(
      view_, script.c_str(), -1, nullptr, nullptr, nullptr,
      [](GObject*, GAsyncResult*, gpointer done) {
        const std::unique_ptr<std::function<void()>> then(
            static_cast<std::function<void()>*>(done));
        (*then)();
      },
      new std::function<void()>(std::move(finished)));
}

// The event goes in as an argument of one unchanging function: a flood of events is then a flood
// of data, not of new scripts for the page to compile.
void GtkAppWindow::postEvent(const std::string& eventJson, std::function<void()> handled) {
  GVariantDict arguments;
  g_variant_dict_init(&arguments, nullptr);
  g_variant_dict_insert(&arguments, "event", "s", eventJson.c_str());
  webkit_web_view_call_async_javascript_function(
      view_, "window.__voltwiseEvent && window.__voltwiseEvent(JSON.parse(event));", -1,
      g_variant_dict_end(&arguments), nullptr, nullptr, nullptr,
      [](GObject*, GAsyncResult*, gpointer done) {
        const std::unique_ptr<std::function<void()>> then(
            static_cast<std::function<void()>*>(done));
        (*then)();
      },
      new std::function<void()>(std::move(handled)));
}

Result<void> GtkAppWindow::restart() {
  GError* error = nullptr;
  // The new copy waits until this one has ended (and written the page's storage); otherwise it is
  // an ordinary start.
  std::string executable = settings_.executable;
  std::string afterRestart(kAfterRestartOption);
  char* argv[] = {executable.data(), afterRestart.data(), nullptr};
  if (executable.empty() ||
      !g_spawn_async(nullptr, argv, nullptr, G_SPAWN_DEFAULT, nullptr, nullptr, nullptr, &error)) {
    Failure failure{Failure::system,
                    error != nullptr ? error->message : "cannot start the application again"};
    g_clear_error(&error);
    return failure;
  }
  // Close the window the ordinary way once the answer is on its way, so the page's data is saved.
  g_idle_add(closeWindow, window_);
  return {};
}

// Links to other sites open in the user's browser; the window itself only ever shows the app.
gboolean GtkAppWindow::decidePolicy(WebKitWebView* view, WebKitPolicyDecision* decision,
                                    WebKitPolicyDecisionType type, gpointer self) {
  if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION &&
      type != WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
    return FALSE;
  }
  WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(
      WEBKIT_NAVIGATION_POLICY_DECISION(decision));
  const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION &&
      static_cast<GtkAppWindow*>(self)->settings_.opensInside(uri != nullptr ? uri : ""))
    return FALSE;
  webkit_policy_decision_ignore(decision);
  if (uri != nullptr && (g_str_has_prefix(uri, "https://") || g_str_has_prefix(uri, "http://"))) {
    gtk_show_uri_on_window(GTK_WINDOW(gtk_widget_get_toplevel(GTK_WIDGET(view))), uri,
                           GDK_CURRENT_TIME, nullptr);
  }
  return TRUE;
}

void GtkAppWindow::onLoadChanged(WebKitWebView*, WebKitLoadEvent event, gpointer self) {
  if (event == WEBKIT_LOAD_COMMITTED) static_cast<GtkAppWindow*>(self)->events_.documentCommitted();
}

// Ending the page's process ourselves is no crash.
void GtkAppWindow::onWebProcessTerminated(WebKitWebView*, WebKitWebProcessTerminationReason reason,
                                          gpointer self) {
  if (reason == WEBKIT_WEB_PROCESS_TERMINATED_BY_API) return;
  auto& window = *static_cast<GtkAppWindow*>(self);
  window.events_.pageCrashed({window.content_.storedLanguage, g_get_language_names()[0]});
}

void GtkAppWindow::onAutomationStarted(WebKitWebContext*, WebKitAutomationSession* session,
                                       gpointer self) {
  auto& window = *static_cast<GtkAppWindow*>(self);
  WebKitApplicationInfo* info = webkit_application_info_new();
  webkit_application_info_set_name(info, window.settings_.applicationName.c_str());
  webkit_automation_session_set_application_info(session, info);
  webkit_application_info_unref(info);
  g_signal_connect(session, "create-web-view", G_CALLBACK(handOverWebView), window.view_);
}

// Closing first gives the shared code its say (WindowEvents::closing); the window goes once that
// lets it, or after the grace.
gboolean GtkAppWindow::onDeleteEvent(GtkWidget*, GdkEvent*, gpointer self) {
  auto& window = *static_cast<GtkAppWindow*>(self);
  if (window.closing_) return FALSE;
  if (!window.pageAskedToClose_) {
    window.pageAskedToClose_ = true;
    window.events_.closing([&window] { window.closeNow(); });
    g_timeout_add(static_cast<guint>(window.settings_.closeGrace.count()), onCloseGraceOver, self);
  }
  return TRUE;
}

gboolean GtkAppWindow::onCloseGraceOver(gpointer self) {
  static_cast<GtkAppWindow*>(self)->closeNow();
  return G_SOURCE_REMOVE;
}

void GtkAppWindow::closeNow() {
  if (closing_) return;
  closing_ = true;
  gtk_window_close(GTK_WINDOW(window_));
}

// The window and its web view are gone: the shared code hears it, and the main loop ends.
void GtkAppWindow::onDestroyed(GtkWidget*, gpointer self) {
  static_cast<GtkAppWindow*>(self)->events_.closed();
  gtk_main_quit();
}

}  // namespace

std::unique_ptr<Window> openWindow(WindowSettings settings) {
  return std::make_unique<GtkAppWindow>(std::move(settings));
}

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

}  // namespace voltwise::host
