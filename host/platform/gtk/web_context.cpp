/*
 * Builds the WebKit context that serves the app's page from a custom scheme, and takes it down
 * without cutting off WebKit's network process. Requests for the scheme go through serveAppFile,
 * which gets each file from the settings' serveFile and adds the content security policy. At the
 * end, shutDownWebContext finds the network process among this process's children, releases the
 * context and runs the main loop until that process exits or the deadline passes. The loop and its
 * callbacks share one Waiting on its stack, so no callback may outlive that call.
 */
#include "platform/gtk/web_context.h"

#include <glib-unix.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <fstream>
#include <optional>
#include <string>
#include <vector>

namespace voltwise::host {

namespace {

void serveAppFile(WebKitURISchemeRequest* request, gpointer data) {
  const WindowSettings& settings = *static_cast<const WindowSettings*>(data);
  const char* path = webkit_uri_scheme_request_get_path(request);
  // Undecodable escapes give null, which is looked up as the empty path.
  g_autofree char* decoded = g_uri_unescape_string(path != nullptr ? path : "", nullptr);
  std::optional<ServedFile> response = settings.serveFile(decoded != nullptr ? decoded : "");
  if (!response) {
    GError* error =
        g_error_new(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "The page file %s cannot be read.", path);
    webkit_uri_scheme_request_finish_error(request, error);
    g_error_free(error);
    return;
  }
  // The body moves to the heap because WebKit may read the stream after this function returns; the
  // GBytes deletes the string when its last reference goes.
  auto* body = new std::string(std::move(response->body));
  GBytes* bytes = g_bytes_new_with_free_func(
      body->data(), body->size(), [](gpointer text) { delete static_cast<std::string*>(text); },
      body);
  GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
  WebKitURISchemeResponse* reply =
      webkit_uri_scheme_response_new(stream, static_cast<gint64>(g_bytes_get_size(bytes)));
  // The content type is set without parameters: "text/html; charset=utf-8" becomes "text/html".
  // Without a semicolon, find gives npos and substr keeps the whole text. The header below carries
  // the full value.
  const std::string mimeType(response->contentType.substr(0, response->contentType.find(';')));
  webkit_uri_scheme_response_set_content_type(reply, mimeType.c_str());
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_append(headers, "Content-Type", response->contentType.c_str());
  soup_message_headers_append(headers, "Content-Security-Policy",
                              settings.contentSecurityPolicy.c_str());
  // The reply takes ownership of the headers, so they are not released below.
  webkit_uri_scheme_response_set_http_headers(reply, headers);
  webkit_uri_scheme_request_finish_with_response(request, reply);
  g_object_unref(reply);
  g_object_unref(stream);
  g_bytes_unref(bytes);
}

constexpr const char* kNetworkProcess = "WebKitNetworkProcess";

// Process descriptors (pidfds) of this process's children that run `program`. A descriptor keeps
// naming the same process even after it ends, so its pid can never be mistaken for another's.
std::vector<int> childProcessesRunning(const char* program) {
  // The caller owns the descriptors returned here and has to close them; onProcessEnded does so
  // for each process that ends.
  std::vector<int> found;
  g_autoptr(GDir) tasks = g_dir_open("/proc/self/task", 0, nullptr);
  if (tasks == nullptr) return found;
  while (const char* task = g_dir_read_name(tasks)) {
    // Linux lists children per thread, so every thread's list is read: WebKit may have started the
    // process from a thread other than the main one.
    std::ifstream children(std::string("/proc/self/task/") + task + "/children");
    for (pid_t pid = 0; children >> pid;) {
      const int descriptor = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
      // The child may have ended since it was listed; then there is nothing to wait for.
      if (descriptor < 0) continue;
      // The link gives the program's full file name, whereas the kernel's short process name is
      // cut to 15 characters. It cannot be read once the process has ended, so name stays null and
      // the descriptor is closed.
      g_autofree char* exe =
          g_file_read_link(("/proc/" + std::to_string(pid) + "/exe").c_str(), nullptr);
      g_autofree char* name = exe != nullptr ? g_path_get_basename(exe) : nullptr;
      if (name != nullptr && g_strcmp0(name, program) == 0) {
        found.push_back(descriptor);
      } else {
        close(descriptor);
      }
    }
  }
  return found;
}

struct Waiting {
  int running = 0;
  bool overdue = false;
};

// A process descriptor becomes readable when its process exits. Returning G_SOURCE_REMOVE drops
// the source, so its id is no longer valid afterwards.
gboolean onProcessEnded(gint descriptor, GIOCondition, gpointer data) {
  close(descriptor);
  --static_cast<Waiting*>(data)->running;
  return G_SOURCE_REMOVE;
}

// Besides setting the flag, the timer wakes the blocking loop iteration, which could otherwise
// sleep past the deadline.
gboolean onDeadline(gpointer data) {
  static_cast<Waiting*>(data)->overdue = true;
  return G_SOURCE_REMOVE;
}

}  // namespace

WebKitWebContext* createWebContext(const WindowSettings& settings) {
  const char* identifier = settings.appIdentifier.c_str();
  g_autofree char* dataDir = g_build_filename(g_get_user_data_dir(), identifier, nullptr);
  g_autofree char* cacheDir = g_build_filename(g_get_user_cache_dir(), identifier, nullptr);
  WebKitWebsiteDataManager* data = webkit_website_data_manager_new(
      "base-data-directory", dataDir, "base-cache-directory", cacheDir, nullptr);
  WebKitWebContext* web = webkit_web_context_new_with_website_data_manager(data);
  g_object_unref(data);
  const char* scheme = settings.pageScheme.c_str();
  // WebKit keeps this bare pointer and passes it to serveAppFile on each request, which reads it
  // as const again; no copy is made.
  webkit_web_context_register_uri_scheme(web, scheme, serveAppFile,
                                         const_cast<WindowSettings*>(&settings), nullptr);
  // A secure, CORS-enabled scheme: module scripts load from it and the page is a secure context.
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(web);
  webkit_security_manager_register_uri_scheme_as_secure(security, scheme);
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme);
  webkit_web_context_set_automation_allowed(web, settings.automation);
  // The page's process runs confined (bubblewrap): it sees only what WebKit lets into it.
  webkit_web_context_set_sandbox_enabled(web, TRUE);
  // The caller receives the reference and gives it up through shutDownWebContext.
  return web;
}

void shutDownWebContext(WebKitWebContext* web, guint deadlineMs) {
  Waiting waiting;
  std::vector<guint> sources;
  // The lookup comes before the context is released, while the process can still be found. With
  // one match, running goes to 1 and back to 0 when it exits; with none, the loop below is skipped
  // at once.
  for (const int descriptor : childProcessesRunning(kNetworkProcess)) {
    sources.push_back(g_unix_fd_add(descriptor, G_IO_IN, onProcessEnded, &waiting));
    ++waiting.running;
  }
  g_object_unref(web);
  // WebKit finishes tearing the context down on the main loop, so the loop keeps running.
  const guint deadline = g_timeout_add(deadlineMs, onDeadline, &waiting);
  while (waiting.running > 0 && !waiting.overdue) g_main_context_iteration(nullptr, TRUE);
  if (waiting.overdue) {
    g_printerr("voltwise: WebKit's network process did not end within %u ms\n", deadlineMs);
    // Sources still waiting point at `waiting`; their descriptors close when the app ends.
    for (const guint source : sources) {
      // Sources whose process has ended are already gone, so each id is looked up first and a
      // missing one is passed over.
      if (GSource* pending = g_main_context_find_source_by_id(nullptr, source))
        g_source_destroy(pending);
    }
  } else {
    // The timer has not fired yet and points at the local `waiting`, so it must go before this
    // function returns.
    g_source_remove(deadline);
  }
}

}  // namespace voltwise::host
