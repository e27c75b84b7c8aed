#include "platform/linux/web_context_shutdown.h"

#include <glib-unix.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <vector>

namespace voltwise::host {

namespace {

constexpr const char* kNetworkProcess = "WebKitNetworkProcess";

// Process descriptors (pidfds) of this process's children that run `program`. A descriptor keeps
// naming the same process even after it ends, so its pid can never be mistaken for another's.
std::vector<int> childProcessesRunning(const char* program) {
  std::vector<int> found;
  g_autoptr(GDir) tasks = g_dir_open("/proc/self/task", 0, nullptr);
  if (tasks == nullptr) return found;
  while (const char* task = g_dir_read_name(tasks)) {
    std::ifstream children(std::string("/proc/self/task/") + task + "/children");
    for (pid_t pid = 0; children >> pid;) {
      const int descriptor = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
      if (descriptor < 0) continue;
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

gboolean onProcessEnded(gint descriptor, GIOCondition, gpointer data) {
  close(descriptor);
  --static_cast<Waiting*>(data)->running;
  return G_SOURCE_REMOVE;
}

gboolean onDeadline(gpointer data) {
  static_cast<Waiting*>(data)->overdue = true;
  return G_SOURCE_REMOVE;
}

}  // namespace

void shutDownWebContext(WebKitWebContext* web, guint deadlineMs) {
  Waiting waiting;
  std::vector<guint> sources;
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
      if (GSource* pending = g_main_context_find_source_by_id(nullptr, source))
        g_source_destroy(pending);
    }
  } else {
    g_source_remove(deadline);
  }
}

}  // namespace voltwise::host
