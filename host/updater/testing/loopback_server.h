// A small HTTP server on 127.0.0.1 for the updater's tests: serves fixed answers by path, can
// leave a request unanswered (a server that hangs), and records what it was asked. Each
// connection is answered on a thread of its own; when the server stops, every connection still
// open is shut down, so neither a client that stopped reading nor one that never asks keeps it.
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace voltwise::host::testing {

struct ServedAnswer {
  int status = 200;
  std::string body;
  bool hang = false;          // read the request, never answer
  std::string location = {};  // a Location header: with a 3xx status, a redirect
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
  // The path of each request, in order.
  std::vector<std::string> paths() const;

 private:
  // A socket: the system's SOCKET on Windows, a descriptor elsewhere.
  using Socket = std::uintptr_t;

  void loop();
  void answer(Socket connection);

  Socket listener_;
  int port_ = 0;
  std::atomic<bool> stopping_ = false;
  mutable std::mutex mutex_;
  std::map<std::string, ServedAnswer> answers_;
  std::vector<std::string> userAgents_;
  std::vector<std::string> paths_;
  std::vector<Socket> connections_;  // all of them, closed when the server stops
  std::vector<std::thread> answering_;
  std::thread thread_;
};

}  // namespace voltwise::host::testing
