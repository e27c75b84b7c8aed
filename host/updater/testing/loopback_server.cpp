/*
 * A small HTTP server for tests, reachable only on this machine. The constructor listens and
 * starts a thread that accepts connections; each connection is answered once, on a thread of its
 * own, from the answers set by serve(). mutex_ guards the answers and the recorded paths and user
 * agents, which tests may use while the server runs. connections_ and answering_ need no lock:
 * only the accepting thread touches them until the destructor has joined it.
 */
#include "updater/testing/loopback_server.h"

#ifdef _WIN32
#include <winsock2.h>
#include <ws2tcpip.h>
#else
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

#include <stdexcept>

namespace voltwise::host::testing {

namespace {

#ifdef _WIN32
using NativeSocket = SOCKET;
constexpr int kSendFlags = 0;
constexpr int kShutWrite = SD_SEND;
constexpr int kShutBoth = SD_BOTH;
// Winsock is started once per server and stopped with it (the system counts).
void startSockets() {
  WSADATA data;
  if (WSAStartup(MAKEWORD(2, 2), &data) != 0) throw std::runtime_error("no Winsock");
}
void stopSockets() {
  WSACleanup();
}
void closeSocket(NativeSocket socket) {
  closesocket(socket);
}
NativeSocket newSocket() {
  return socket(AF_INET, SOCK_STREAM, 0);
}
#else
using NativeSocket = int;
// Without this flag, sending to a client that has already closed would raise SIGPIPE, which by
// default ends the test process; with it, send just fails.
constexpr int kSendFlags = MSG_NOSIGNAL;
constexpr int kShutWrite = SHUT_WR;
constexpr int kShutBoth = SHUT_RDWR;
void startSockets() {}
void stopSockets() {}
void closeSocket(NativeSocket socket) {
  close(socket);
}
NativeSocket newSocket() {
  // SOCK_CLOEXEC keeps the socket out of programs the tests start.
  return socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
}
#endif

NativeSocket native(std::uintptr_t socket) {
  return static_cast<NativeSocket>(socket);
}

sockaddr_in loopback(int port) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(static_cast<std::uint16_t>(port));
  return address;
}

}  // namespace

LoopbackServer::LoopbackServer() {
  startSockets();
  const NativeSocket listener = newSocket();
  listener_ = static_cast<Socket>(listener);
  // Port 0 lets the system choose a free port; getsockname then writes the chosen one back into
  // `address`.
  sockaddr_in address = loopback(0);
  socklen_t length = sizeof address;
  if (bind(listener, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
      listen(listener, 16) != 0 ||
      getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    throw std::runtime_error("the test server cannot listen");
  }
  port_ = ntohs(address.sin_port);
  // Started last, since loop() reads listener_.
  thread_ = std::thread([this] { loop(); });
}

LoopbackServer::~LoopbackServer() {
  // A connection of its own wakes the server from waiting for the next one.
  stopping_ = true;
  const NativeSocket waker = newSocket();
  sockaddr_in address = loopback(port_);
  connect(waker, reinterpret_cast<sockaddr*>(&address), sizeof address);
  // After this join connections_ and answering_ no longer change, so they can be walked without a
  // lock.
  thread_.join();
  closeSocket(waker);
  // Shutting down wakes threads still blocked in recv or send, so the joins can finish. The
  // sockets close only after those joins: a number closed earlier could be reused while a thread
  // still works with it.
  for (const Socket connection : connections_) shutdown(native(connection), kShutBoth);
  for (std::thread& answering : answering_) answering.join();
  for (const Socket connection : connections_) closeSocket(native(connection));
  closeSocket(native(listener_));
  stopSockets();
}

std::string LoopbackServer::base() const {
  return "http://127.0.0.1:" + std::to_string(port_);
}

// A later call for the same path replaces the answer; requests already being answered keep their
// own copy.
void LoopbackServer::serve(const std::string& path, ServedAnswer answer) {
  std::lock_guard lock(mutex_);
  answers_[path] = std::move(answer);
}

std::vector<std::string> LoopbackServer::userAgents() const {
  std::lock_guard lock(mutex_);
  return userAgents_;
}

std::vector<std::string> LoopbackServer::paths() const {
  std::lock_guard lock(mutex_);
  return paths_;
}

void LoopbackServer::loop() {
  for (;;) {
    const NativeSocket connection = accept(native(listener_), nullptr, nullptr);
    if (stopping_) {
      closeSocket(connection);
      return;
    }
    const Socket accepted = static_cast<Socket>(connection);
    connections_.push_back(accepted);
    answering_.emplace_back([this, accepted] { answer(accepted); });
  }
}

void LoopbackServer::answer(Socket socket) {
  const NativeSocket connection = native(socket);
  std::string request;
  char buffer[4096];
  // Reads up to the blank line that ends the headers, which may arrive in several pieces; a
  // request body is not waited for.
  while (request.find("\r\n\r\n") == std::string::npos) {
    const auto count = recv(connection, buffer, sizeof buffer, 0);
    if (count <= 0) break;
    request.append(buffer, static_cast<std::size_t>(count));
  }
  // For "GET /a HTTP/1.1" the path starts at 4 and the next space is at 6, which gives "/a".
  const std::size_t pathStart = request.find(' ') + 1;
  const std::string path = request.substr(pathStart, request.find(' ', pathStart) - pathStart);
  std::string userAgent;
  if (const std::size_t header = request.find("\r\nUser-Agent: "); header != std::string::npos) {
    // 14 is the length of "\r\nUser-Agent: ". The search is case-sensitive; without a match the
    // recorded agent stays empty.
    const std::size_t start = header + 14;
    userAgent = request.substr(start, request.find("\r\n", start) - start);
  }
  // Stays in force for a path that serve() was never given.
  ServedAnswer served{404, "not found", false};
  {
    std::lock_guard lock(mutex_);
    userAgents_.push_back(userAgent);
    paths_.push_back(path);
    if (const auto found = answers_.find(path); found != answers_.end()) served = found->second;
  }
  // The request is already recorded, but the socket stays open without a reply, so the client
  // waits until it gives up or the server is destroyed.
  if (served.hang) return;
  std::string reply = "HTTP/1.1 " + std::to_string(served.status) +
                      " Answer\r\nContent-Length: " + std::to_string(served.body.size()) +
                      (served.location.empty() ? "" : "\r\nLocation: " + served.location) +
                      "\r\nConnection: close\r\n\r\n" + served.body;
  // send may take only part of the reply, so it goes on from what was sent; a client that has gone
  // ends the loop.
  for (std::size_t sent = 0; sent < reply.size();) {
    const auto count =
        send(connection, reply.data() + sent, static_cast<int>(reply.size() - sent), kSendFlags);
    if (count <= 0) break;
    sent += static_cast<std::size_t>(count);
  }
  shutdown(connection, kShutWrite);  // the answer is complete
}

}  // namespace voltwise::host::testing
