#include "updater/testing/loopback_server.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>

namespace voltwise::host::testing {

LoopbackServer::LoopbackServer() {
  listener_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  if (listener_ < 0 || bind(listener_, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
      listen(listener_, 16) != 0 ||
      getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0 ||
      pipe2(stopPipe_, O_CLOEXEC) != 0) {
    throw std::runtime_error("the test server cannot listen");
  }
  port_ = ntohs(address.sin_port);
  thread_ = std::thread([this] { loop(); });
}

LoopbackServer::~LoopbackServer() {
  const char stop = 1;
  (void)!write(stopPipe_[1], &stop, 1);
  thread_.join();
  for (const int connection : held_) close(connection);
  close(listener_);
  close(stopPipe_[0]);
  close(stopPipe_[1]);
}

std::string LoopbackServer::base() const {
  return "http://127.0.0.1:" + std::to_string(port_);
}

void LoopbackServer::serve(const std::string& path, ServedAnswer answer) {
  std::lock_guard lock(mutex_);
  answers_[path] = std::move(answer);
}

std::vector<std::string> LoopbackServer::userAgents() const {
  std::lock_guard lock(mutex_);
  return userAgents_;
}

void LoopbackServer::loop() {
  for (;;) {
    pollfd waiting[] = {{listener_, POLLIN, 0}, {stopPipe_[0], POLLIN, 0}};
    if (poll(waiting, 2, -1) < 0) continue;
    if (waiting[1].revents != 0) return;
    const int connection = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
    if (connection >= 0) answer(connection);
  }
}

void LoopbackServer::answer(int connection) {
  std::string request;
  char buffer[4096];
  while (request.find("\r\n\r\n") == std::string::npos) {
    const ssize_t count = read(connection, buffer, sizeof buffer);
    if (count <= 0) break;
    request.append(buffer, static_cast<std::size_t>(count));
  }
  const std::size_t pathStart = request.find(' ') + 1;
  const std::string path = request.substr(pathStart, request.find(' ', pathStart) - pathStart);
  std::string userAgent;
  if (const std::size_t header = request.find("\r\nUser-Agent: "); header != std::string::npos) {
    const std::size_t start = header + 14;
    userAgent = request.substr(start, request.find("\r\n", start) - start);
  }
  ServedAnswer served{404, "not found", false};
  {
    std::lock_guard lock(mutex_);
    userAgents_.push_back(userAgent);
    if (const auto found = answers_.find(path); found != answers_.end()) served = found->second;
  }
  if (served.hang) {
    held_.push_back(connection);
    return;
  }
  std::string reply = "HTTP/1.1 " + std::to_string(served.status) +
                      " Answer\r\nContent-Length: " + std::to_string(served.body.size()) +
                      "\r\nConnection: close\r\n\r\n" + served.body;
  for (std::size_t sent = 0; sent < reply.size();) {
    const ssize_t count = send(connection, reply.data() + sent, reply.size() - sent, MSG_NOSIGNAL);
    if (count <= 0) break;
    sent += static_cast<std::size_t>(count);
  }
  close(connection);
}

}  // namespace voltwise::host::testing
