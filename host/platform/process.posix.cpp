// Start-up pieces that need only POSIX: the large-stack thread, the program's path and the fatal
// exit.
#include "platform/process.h"

#include <pthread.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

namespace voltwise::host {

namespace {

void* runWork(void* work) {
  (*static_cast<const std::function<void()>*>(work))();
  return nullptr;
}

}  // namespace

bool runOnThreadWithStack(std::size_t stackBytes, const std::function<void()>& work) {
  // The stack size can only be chosen through attributes before the thread starts. A size the
  // system refuses ends the && chain, so `work` never runs and the result is false.
  pthread_attr_t attributes;
  if (pthread_attr_init(&attributes) != 0) return false;
  pthread_t thread;
  const bool started =
      pthread_attr_setstacksize(&attributes, stackBytes) == 0 &&
      pthread_create(&thread, &attributes, runWork, const_cast<std::function<void()>*>(&work)) == 0;
  pthread_attr_destroy(&attributes);
  // `work` is passed by address, so the join also keeps the caller's function alive until the
  // thread has finished with it.
  return started && pthread_join(thread, nullptr) == 0;
}

std::string runningExecutable() {
  std::string path(4096, '\0');
  const ssize_t length = readlink("/proc/self/exe", path.data(), path.size());
  // readlink writes no terminating zero and returns the length, or -1 on failure, which gives an
  // empty path.
  path.resize(length > 0 ? static_cast<std::size_t>(length) : 0);
  return path;
}

void fatalError(std::string_view message) {
  std::fprintf(stderr, "voltwise: fatal error: %.*s\n", static_cast<int>(message.size()),
               message.data());
  std::fflush(stderr);
  // _Exit runs no destructors or exit handlers and need not flush streams, hence the flush before
  // it.
  std::_Exit(EXIT_FAILURE);
}

}  // namespace voltwise::host
