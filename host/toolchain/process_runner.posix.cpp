#include "toolchain/process_runner.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <optional>

#include "common/file_descriptor.posix.h"
#include "common/system_error.h"
#include "toolchain/capped_output.h"

extern char** environ;

namespace voltwise::host {

namespace {

using Clock = std::chrono::steady_clock;

Failure startFailed(int error) {
  return error == ENOENT ? Failure{Failure::system, "program not found"} : systemFailure(error);
}

constexpr std::size_t kPipeBytes = std::size_t{1} << 20;
constexpr std::chrono::milliseconds kExitGrace(EXIT_GRACE_MS);

// Owns a started child. The ended child stays a zombie until reaped, so its id, which is also
// its process group's, cannot be handed to another process while the group is being ended.
// Whatever way the run ends (an exception included), the group is killed and the child reaped.
class Child {
 public:
  explicit Child(pid_t pid) : pid_(pid) {}
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;
  ~Child() { endGroupAndReap(); }

  // Whether the child has ended; fails when it cannot be waited for.
  Result<bool> checkEnded() const {
    for (;;) {
      siginfo_t info{};
      if (::waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOHANG | WNOWAIT) == 0) {
        return info.si_pid != 0;
      }
      if (errno != EINTR) return startFailed(errno);
    }
  }

  // Kills what is left of the process group (the child, or helpers it left behind) and reaps
  // the child.
  void endGroupAndReap() {
    if (reaped_) return;
    ::killpg(pid_, SIGKILL);
    while (!reaped_) {
      if (::waitpid(pid_, &status_, 0) == pid_ || errno != EINTR) reaped_ = true;
    }
  }

  std::uint32_t exitCode() const {
    if (WIFEXITED(status_)) return static_cast<std::uint32_t>(WEXITSTATUS(status_));
    if (WIFSIGNALED(status_)) return 128U + static_cast<std::uint32_t>(WTERMSIG(status_));
    return 1;
  }

  pid_t pid() const { return pid_; }

 private:
  pid_t pid_;
  int status_ = 0;
  bool reaped_ = false;
};

// Starts `program` with stdin from /dev/null and stdout/stderr into the given pipes' write ends,
// in a new process group, with default signal handling. Returns 0 or the spawn's errno.
int spawn(const std::string& program, const std::vector<std::string>& args, int stdoutWrite,
          int stderrWrite, pid_t& pid) {
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, stdoutWrite, STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, stderrWrite, STDERR_FILENO);

  // The host may ignore SIGPIPE or block signals; the tool should start with the defaults.
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  posix_spawnattr_setflags(&attributes,
                           POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  posix_spawnattr_setpgroup(&attributes, 0);
  sigset_t signals;
  sigemptyset(&signals);
  posix_spawnattr_setsigmask(&attributes, &signals);
  sigaddset(&signals, SIGPIPE);
  posix_spawnattr_setsigdefault(&attributes, &signals);

  const bool searchPath = program.find('/') == std::string::npos;
  const int error =
      searchPath ? posix_spawnp(&pid, program.c_str(), &actions, &attributes, argv.data(), environ)
                 : posix_spawn(&pid, program.c_str(), &actions, &attributes, argv.data(), environ);
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  return error;
}

// Reads what `fd` holds now, at most a pipe-full so that a tool printing without pause still
// lets the loop look at the clock; closes `fd` at end of stream (or on a read error, which ends
// the stream just the same).
void drain(FileDescriptor& fd, CappedOutput& into) {
  char buffer[65536];
  for (std::size_t taken = 0; taken < kPipeBytes;) {
    const ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
    if (n > 0) {
      into.append({buffer, static_cast<std::size_t>(n)});
      taken += static_cast<std::size_t>(n);
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else {
      if (n == 0 || errno != EAGAIN) fd.reset();
      return;
    }
  }
}

int pollTimeoutMs(std::optional<Clock::time_point> endedAt) {
  if (!endedAt) return WAIT_POLL_MS;
  const auto left =
      std::chrono::ceil<std::chrono::milliseconds>(*endedAt + kExitGrace - Clock::now());
  return static_cast<int>(
      std::clamp<std::chrono::milliseconds::rep>(left.count(), 0, WAIT_POLL_MS));
}

}  // namespace

Result<ProcessOutput> run_with_time_limit(const std::string& program,
                                          const std::vector<std::string>& args,
                                          std::uint32_t limitSecs) {
  const std::chrono::seconds limit(limitSecs);
  int outFds[2];
  int errFds[2];
  if (::pipe2(outFds, O_CLOEXEC) != 0) return startFailed(errno);
  FileDescriptor outRead(outFds[0]);
  FileDescriptor outWrite(outFds[1]);
  if (::pipe2(errFds, O_CLOEXEC) != 0) return startFailed(errno);
  FileDescriptor errRead(errFds[0]);
  FileDescriptor errWrite(errFds[1]);

  const Clock::time_point start = Clock::now();
  pid_t pid = 0;
  if (const int error = spawn(program, args, outWrite.get(), errWrite.get(), pid)) {
    return startFailed(error);
  }
  Child child(pid);
  outWrite.reset();
  errWrite.reset();
  for (const FileDescriptor* fd : {&outRead, &errRead}) {
    ::fcntl(fd->get(), F_SETFL, O_NONBLOCK);
    // A roomier pipe lets a chatty tool run ahead of us instead of waiting for every read.
    ::fcntl(fd->get(), F_SETPIPE_SZ, static_cast<int>(kPipeBytes));
  }
  // Wakes the loop as soon as the child ends; without it (old kernels) the loop falls back to
  // looking every WAIT_POLL_MS.
  // (Called through syscall(): this glibc's <sys/pidfd.h> lacks C++ linkage.)
  FileDescriptor exitSignal(static_cast<int>(::syscall(SYS_pidfd_open, child.pid(), 0)));

  CappedOutput standardOutput(OUTPUT_CAP_BYTES);
  CappedOutput standardError(OUTPUT_CAP_BYTES);
  std::optional<Clock::time_point> endedAt;
  bool mayHaveEnded = true;
  for (;;) {
    if (!endedAt && mayHaveEnded) {
      const Result<bool> ended = child.checkEnded();
      if (!ended.ok()) return ended.failure();
      if (ended.value()) endedAt = Clock::now();
    }
    if (endedAt) {
      const bool streamsOpen = outRead.isOpen() || errRead.isOpen();
      if (!streamsOpen || Clock::now() - *endedAt >= kExitGrace) break;
    } else if (Clock::now() - start > limit) {
      child.endGroupAndReap();
      return Failure{Failure::timedOut, "timed out"};
    }

    pollfd fds[3];
    nfds_t count = 0;
    FileDescriptor* streams[2] = {nullptr, nullptr};
    for (FileDescriptor* fd : {&outRead, &errRead}) {
      if (!fd->isOpen()) continue;
      streams[count] = fd;
      fds[count++] = {fd->get(), POLLIN, 0};
    }
    const nfds_t streamCount = count;
    const bool watchExit = !endedAt && exitSignal.isOpen();
    if (watchExit) fds[count++] = {exitSignal.get(), POLLIN, 0};
    if (::poll(fds, count, pollTimeoutMs(endedAt)) < 0 && errno != EINTR) {
      return startFailed(errno);
    }
    for (nfds_t i = 0; i < streamCount; ++i) {
      if (fds[i].revents == 0) continue;
      drain(*streams[i], streams[i] == &outRead ? standardOutput : standardError);
    }
    // Without the exit signal, look for the end on every pass.
    mayHaveEnded = !watchExit || fds[streamCount].revents != 0;
  }
  child.endGroupAndReap();
  return ProcessOutput{child.exitCode(), standardOutput.text(), standardError.text()};
}

}  // namespace voltwise::host
