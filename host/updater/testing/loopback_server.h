// A small HTTP server on 127.0.0.1 for the updater's tests: serves fixed answers by path, can
// leave a request unanswered (a server that hangs), and records what it was asked.
#pragma once

#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace voltwise::host::testing {

struct ServedAnswer {
  int status = 200;
  std::string body;
  bool hang = false;  // read the request, never answer
};

class LoopbackServer {
 public:
  LoopbackServer();
  ~LoopbackServer();
  LoopbackServer(const LoopbackServer&) = delete;
  LoopbackServer& operator=(const LoopbackServer&) = delete;

  // "http://127.0.0.1:<port>"
  std::string base() const;
  void serve(const std::string& path, ServedAnswer answer);
  // The User-Agent of each request, in order.
  std::vector<std::string> userAgents() const;

 private:
  void loop();
  void answer(int connection);

  int listener_ = -1;
  int stopPipe_[2] = {-1, -1};
  int port_ = 0;
  mutable std::mutex mutex_;
  std::map<std::string, ServedAnswer> answers_;
  std::vector<std::string> userAgents_;
  std::vector<int> held_;  // connections left hanging, closed when the server stops
  std::thread thread_;
};

}  // namespace voltwise::host::testing
