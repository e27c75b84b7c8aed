#include "platform/single_instance.h"

#include <fcntl.h>
#include <glib-unix.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string_view>
#include <thread>
#include <utility>

#include "common/app_run_folder.posix.h"
#include "common/system_error.h"

namespace voltwise::host {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

struct SingleInstance::Claim {
  Claim(FileDescriptor heldLock, FileDescriptor listening, fs::path path)
      : lock(std::move(heldLock)), socket(std::move(listening)), socketPath(std::move(path)) {}
  Claim(const Claim&) = delete;
  Claim& operator=(const Claim&) = delete;
  ~Claim() { stopListening(); }

  static gboolean onAsked(gint socket, GIOCondition, gpointer self);
  void stopListening();

  FileDescriptor lock;
  FileDescriptor socket;
  fs::path socketPath;
  std::function<void()> show;
  guint source = 0;
};

namespace {

// The running copy's answer once its window is in front.
constexpr std::string_view kShown = "shown\n";
// How often a start looks again whether the copy it waits for has ended.
constexpr auto kLookAgain = std::chrono::milliseconds(50);

std::optional<sockaddr_un> socketAddress(const fs::path& path) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  if (path.native().size() >= sizeof address.sun_path) return std::nullopt;
  std::memcpy(address.sun_path, path.c_str(), path.native().size() + 1);
  return address;
}

// Asks the running copy to show its window: true once it answered that it has. False when no
// copy listens (it has ended, or its window is gone) or none answered by the deadline.
bool askToShow(const sockaddr_un& address, Clock::time_point deadline) {
  const FileDescriptor fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (!fd.isOpen() ||
      ::connect(fd.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    return false;
  }
  std::string answer;
  for (;;) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) return false;
    pollfd readable{fd.get(), POLLIN, 0};
    const int ready = ::poll(&readable, 1, static_cast<int>(left));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) return false;
    char buffer[16];
    const ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return answer == kShown;
    answer.append(buffer, static_cast<std::size_t>(n));
  }
}

}  // namespace

Result<SingleInstance::Claimed> SingleInstance::claim(Start start,
                                                      std::chrono::milliseconds patience) {
  const Result<AppRunFolder> folder = openAppRunFolder();
  if (!folder.ok()) return folder.failure();
  const AppRunFolder& run = folder.value();
  FileDescriptor lock(
      ::openat(run.fd.get(), "instance.lock", O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600));
  if (!lock.isOpen())
    return systemFailure(errno, (run.path / "instance.lock").string() + " cannot be opened");
  const fs::path socketPath = run.path / "instance.socket";
  const std::optional<sockaddr_un> address = socketAddress(socketPath);
  if (!address)
    return Failure{Failure::failed, socketPath.string() + " is too long a name for a socket"};

  const Clock::time_point deadline = Clock::now() + patience;
  while (::flock(lock.get(), LOCK_EX | LOCK_NB) != 0) {
    if (errno != EWOULDBLOCK && errno != EINTR)
      return systemFailure(errno, (run.path / "instance.lock").string() + " cannot be locked");
    if (start == Start::ordinary && askToShow(*address, deadline)) return Claimed(ShownElsewhere{});
    if (Clock::now() >= deadline) {
      return Failure{Failure::timedOut, start == Start::ordinary
                                            ? "another copy of the app runs but does not answer"
                                            : "the copy of the app that restarted did not end"};
    }
    std::this_thread::sleep_for(kLookAgain);
  }

  // Left by a copy that ended without removing it: nobody else can be listening now.
  ::unlink(socketPath.c_str());
  FileDescriptor socket(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
  if (!socket.isOpen() ||
      ::bind(socket.get(), reinterpret_cast<const sockaddr*>(&*address), sizeof *address) != 0 ||
      ::listen(socket.get(), 8) != 0) {
    return systemFailure(errno, socketPath.string() + " cannot be made");
  }
  return Claimed(std::unique_ptr<SingleInstance>(
      new SingleInstance(std::make_unique<Claim>(std::move(lock), std::move(socket), socketPath))));
}

SingleInstance::SingleInstance(std::unique_ptr<Claim> claim) : claim_(std::move(claim)) {}
SingleInstance::~SingleInstance() = default;

void SingleInstance::listen(std::function<void()> show) {
  claim_->show = std::move(show);
  claim_->source = g_unix_fd_add(claim_->socket.get(), G_IO_IN, Claim::onAsked, claim_.get());
}

void SingleInstance::stopListening() {
  claim_->stopListening();
}

gboolean SingleInstance::Claim::onAsked(gint socket, GIOCondition, gpointer self) {
  const FileDescriptor asking(::accept4(socket, nullptr, nullptr, SOCK_CLOEXEC));
  if (asking.isOpen()) {
    static_cast<Claim*>(self)->show();
    // A few bytes into a fresh connection never block; one that went away meanwhile is no matter.
    ::send(asking.get(), kShown.data(), kShown.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
  }
  return G_SOURCE_CONTINUE;
}

void SingleInstance::Claim::stopListening() {
  if (!socket.isOpen()) return;
  if (source != 0) g_source_remove(std::exchange(source, 0));
  // A start that asks from now on finds nobody and waits until this process has ended.
  ::unlink(socketPath.c_str());
  socket.reset();
}

}  // namespace voltwise::host
