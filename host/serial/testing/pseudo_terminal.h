// A pseudo-terminal standing in for a board in the tests: the monitor opens its far end as it
// would a board's port, and the test writes what the board sends into the near one.
#pragma once

#include <string>
#include <string_view>

#include "common/file_descriptor.posix.h"

namespace voltwise::host::testing {

class PseudoTerminal {
 public:
  // Fails the test (and gives an unusable terminal) when none can be made.
  PseudoTerminal();

  // The far end's path ("/dev/pts/7"), which the monitor opens.
  const std::string& port() const { return port_; }
  // Sends `bytes` as the board would; false when they could not all be written.
  bool send(std::string_view bytes);
  // Whether anybody holds the far end open.
  bool listenedTo() const;
  // The board goes away: the far end's readers see the port end, and its path is gone.
  void close() { near_.reset(); }

 private:
  FileDescriptor near_;
  std::string port_;
};

// The process's open file descriptors and threads, counted from /proc.
int openDescriptors();
int runningThreads();

}  // namespace voltwise::host::testing
