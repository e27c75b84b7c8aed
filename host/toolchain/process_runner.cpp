#include "toolchain/process_runner.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <optional>

#include "toolchain/system_error.h"

extern char** environ;

namespace voltwise::host {

namespace {

using Clock = std::chrono::steady_clock;

constexpr std::size_t kPipeBytes = std::size_t{1} << 20;

class FileDescriptor {
 public:
  FileDescriptor() = default;
  explicit FileDescriptor(int fd) : fd_(fd) {}
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  ~FileDescriptor() { reset(); }

  int get() const { return fd_; }
  bool isOpen() const { return fd_ >= 0; }
  void reset(int fd = -1) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = fd;
  }

 private:
  int fd_ = -1;
};

// Owns a started child: whatever way the run ends (an exception included), the child's process
// group is killed and the child reaped unless it was already reaped.
class Child {
 public:
  explicit Child(pid_t pid) : pid_(pid) {}
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;
  ~Child() {
    if (!reaped_) {
      killGroup();
      waitBlocking();
    }
  }

  // True once the child has ended; a failing wait returns its errno through `error`.
  bool checkEnded(int& error) {
    if (reaped_) return true;
    for (;;) {
      const pid_t r = ::waitpid(pid_, &status_, WNOHANG);
      if (r == pid_) return reaped_ = true;
      if (r == 0) return false;
      if (errno != EINTR) {
        error = errno;
        return false;
      }
    }
  }

  void killGroup() const { ::killpg(pid_, SIGKILL); }

  void waitBlocking() {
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

RunFailure startFailed(int error) {
  return {RunFailure::Kind::StartFailed,
          error == ENOENT ? std::string("program not found") : systemErrorText(error)};
}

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
void drain(FileDescriptor& fd, std::string& into) {
  char buffer[65536];
  for (std::size_t taken = 0; taken < kPipeBytes;) {
    const ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
    if (n > 0) {
      into.append(buffer, static_cast<std::size_t>(n));
      taken += static_cast<std::size_t>(n);
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else {
      if (n == 0 || errno != EAGAIN) fd.reset();
      return;
    }
  }
}

RunResult run(const std::string& program, const std::vector<std::string>& args,
              std::optional<std::chrono::seconds> limit) {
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

  ProcessOutput output;
  bool mayHaveEnded = true;
  for (;;) {
    int waitError = 0;
    const bool ended = mayHaveEnded && child.checkEnded(waitError);
    if (waitError != 0) return startFailed(waitError);
    if (ended && !outRead.isOpen() && !errRead.isOpen()) break;
    if (limit && Clock::now() - start > *limit) {
      child.killGroup();
      child.waitBlocking();
      return RunFailure{RunFailure::Kind::TimedOut, "timed out"};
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
    const bool watchExit = !ended && exitSignal.isOpen();
    if (watchExit) fds[count++] = {exitSignal.get(), POLLIN, 0};
    if (::poll(fds, count, WAIT_POLL_MS) < 0 && errno != EINTR) return startFailed(errno);
    for (nfds_t i = 0; i < streamCount; ++i) {
      if (fds[i].revents == 0) continue;
      drain(*streams[i], streams[i] == &outRead ? output.standardOutput : output.standardError);
    }
    // Without the exit signal, look for the end on every pass.
    mayHaveEnded = ended || !watchExit || fds[streamCount].revents != 0;
  }
  output.exitCode = child.exitCode();
  return output;
}

}  // namespace

RunResult run_captured(const std::string& program, const std::vector<std::string>& args) {
  return run(program, args, std::nullopt);
}

RunResult run_with_time_limit(const std::string& program, const std::vector<std::string>& args,
                              std::uint32_t limitSecs) {
  return run(program, args, std::chrono::seconds(limitSecs));
}

}  // namespace voltwise::host
