/*
 * Hooks the load signal, waits in the page through a promise, and prints the time once it settles.
 */
#include "platform/gtk/first_paint.h"

#include <cstdio>

namespace voltwise::host {

namespace {

void onPainted(GObject* view, GAsyncResult* result, gpointer) {
  // Read first, so fetching the result and printing add nothing.
  const gint64 now = g_get_real_time();
  JSCValue* value =
      webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(view), result, nullptr);
  if (value != nullptr) g_object_unref(value);
  std::printf("first-paint %.1f\n", static_cast<double>(now) / 1000.0);
  // A piped stdout is block-buffered; without this the line could sit unseen until exit.
  std::fflush(stdout);
}

void onLoadChanged(WebKitWebView* view, WebKitLoadEvent event, gpointer) {
  if (event != WEBKIT_LOAD_COMMITTED) return;
  // A later load must not print a second line.
  g_signal_handlers_disconnect_by_func(view, reinterpret_cast<gpointer>(onLoadChanged), nullptr);
  webkit_web_view_call_async_javascript_function(
      view,
      "await new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(done)));", -1,
      nullptr, nullptr, nullptr, nullptr, onPainted, nullptr);
}

}  // namespace

void reportFirstPaint(WebKitWebView* view) {
  g_signal_connect(view, "load-changed", G_CALLBACK(onLoadChanged), nullptr);
}

}  // namespace voltwise::host
