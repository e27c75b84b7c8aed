// The start-up benchmark's baseline: the least a WebKitGTK window can be. One window, one web
// view, an empty page served from a custom scheme, nothing else. Prints the same "first-paint"
// line as the app's test build.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include "platform/gtk/first_paint.h"

namespace {

constexpr char kEmptyPage[] =
    "<!doctype html><html><head><meta "
    "charset=\"utf-8\"><title>bare</title></head><body></body></html>";

void serveEmptyPage(WebKitURISchemeRequest* request, gpointer) {
  GInputStream* stream =
      g_memory_input_stream_new_from_data(kEmptyPage, sizeof kEmptyPage - 1, nullptr);
  webkit_uri_scheme_request_finish(request, stream, sizeof kEmptyPage - 1, "text/html");
  g_object_unref(stream);
}

}  // namespace

int main(int argc, char** argv) {
  gtk_init(&argc, &argv);
  WebKitWebContext* context = webkit_web_context_get_default();
  webkit_web_context_register_uri_scheme(context, "bare", serveEmptyPage, nullptr, nullptr);
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_default_size(GTK_WINDOW(window), 1200, 780);
  GtkWidget* view = webkit_web_view_new_with_context(context);
  gtk_container_add(GTK_CONTAINER(window), view);
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
  voltwise::host::reportFirstPaint(WEBKIT_WEB_VIEW(view));
  webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), "bare://page/index.html");
  gtk_widget_show_all(window);
  gtk_main();
  return 0;
}
