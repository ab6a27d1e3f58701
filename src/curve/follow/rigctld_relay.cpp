/*
 * Passes bytes both ways between Hamlib and rigctld while counting the length of the lines rigctld
 * sends. The constructor opens a loopback port, whose number address() gives; connect() then
 * reaches rigctld and starts the thread that runs relay(). That thread accepts one connection and
 * forwards until a side closes, a line grows too long or a byte arrives in the wake pipe, then
 * shuts both sockets down. The destructor closes the descriptors, after it has joined the thread.
 */
#include "curve/follow/rigctld_relay.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <system_error>

namespace tunlin::curve {
namespace {

[[noreturn]] void throwSystemError(const char* what) {
  throw std::system_error(errno, std::generic_category(), what);
}

// All of `bytes` to a socket that may be full; false where it is gone.
bool sendAll(int socket, const char* bytes, std::size_t size) {
  // A send may take only part of the bytes, so the loop moves on by what went out. MSG_NOSIGNAL
  // turns a closed peer into an error return, where SIGPIPE would by default end the process.
  while (size > 0) {
    const ssize_t sent = ::send(socket, bytes, size, MSG_NOSIGNAL);
    if (sent < 0 && errno == EINTR) continue;
    if (sent <= 0) return false;
    bytes += sent;
    size -= static_cast<std::size_t>(sent);
  }
  return true;
}

// A connection to `address` within `timeout`; -1 and errno set otherwise.
int connectWithin(const addrinfo& address, std::chrono::milliseconds timeout) {
  // Non-blocking for the connect alone, which then returns at once with EINPROGRESS and leaves the
  // waiting to a poll with a time limit.
  const int socket = ::socket(address.ai_family, address.ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK,
                              address.ai_protocol);
  if (socket < 0) return -1;
  if (::connect(socket, address.ai_addr, address.ai_addrlen) != 0) {
    if (errno != EINPROGRESS) {
      const int error = errno;
      ::close(socket);
      errno = error;
      return -1;
    }
    pollfd wait{socket, POLLOUT, 0};
    int ready = 0;
    do {
      ready = ::poll(&wait, 1, static_cast<int>(timeout.count()));
    } while (ready < 0 && errno == EINTR);
    // Stands if poll runs out of time, as the socket is asked for its result only when it is
    // ready. SO_ERROR then replaces it, with 0 for a connection made or the reason it failed.
    int error = ETIMEDOUT;
    socklen_t length = sizeof error;
    if (ready == 1) ::getsockopt(socket, SOL_SOCKET, SO_ERROR, &error, &length);
    if (error != 0) {
      ::close(socket);
      errno = error;
      return -1;
    }
  }
  // The relay waits in poll; its sends may block.
  ::fcntl(socket, F_SETFL, ::fcntl(socket, F_GETFL) & ~O_NONBLOCK);
  return socket;
}

}  // namespace

bool LineLengthWatch::take(std::string_view bytes) {
  for (const char byte : bytes) {
    // Without this stop a later line end would set the length back to 0 and clear the verdict.
    if (overlong_) break;
    // The count carries over between calls: 4000 bytes without a line end, then 97 more, make
    // 4097, one past the limit of 4096.
    lineLength_ = byte == '\n' ? 0 : lineLength_ + 1;
    overlong_ = lineLength_ > kLongestRadioLine;
  }
  return !overlong_;
}

HostPort hostPortOf(std::string_view text, std::string_view defaultPort) {
  const std::string fallback(defaultPort);
  if (text.starts_with('[')) {
    // "[::1]:4532" gives host "::1" and port "4532"; "[::1]" and "[::1]:" both take the default
    // port. A bracket that is never closed falls through to the colon rules below.
    const std::size_t close = text.find(']');
    if (close != std::string_view::npos) {
      const std::string_view rest = text.substr(close + 1);
      return {std::string(text.substr(1, close - 1)),
              rest.starts_with(':') && rest.size() > 1 ? std::string(rest.substr(1)) : fallback};
    }
  }
  const std::size_t colon = text.find(':');
  if (colon == std::string_view::npos) return {std::string(text), fallback};
  // More than one colon: an IPv6 address without a port.
  if (text.find(':', colon + 1) != std::string_view::npos) return {std::string(text), fallback};
  const std::string host = colon == 0 ? "localhost" : std::string(text.substr(0, colon));
  const std::string port =
      colon + 1 == text.size() ? fallback : std::string(text.substr(colon + 1));
  return {host, port};
}

RigctldRelay::RigctldRelay(std::function<void()> overlong) : overlong_(std::move(overlong)) {
  listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (listener_ < 0) throwSystemError("socket");
  // The port stays 0, so bind lets the system pick a free one, and getsockname reads back which it
  // was.
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  if (::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      ::listen(listener_, 1) != 0 ||
      ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0 ||
      ::pipe2(wake_, O_CLOEXEC) != 0) {
    // A constructor that throws gets no destructor call, so the listener is closed here; errno is
    // kept aside because close may change it.
    const int error = errno;
    ::close(listener_);
    errno = error;
    throwSystemError("the relay's port");
  }
  port_ = ntohs(address.sin_port);
}

RigctldRelay::~RigctldRelay() {
  if (thread_.joinable()) {
    // The byte wakes a thread waiting in poll, the shutdowns one blocked in a send. Closing waits
    // until after the join, since a descriptor closed earlier could be reused while the thread
    // still works with its number.
    const char byte = 0;
    [[maybe_unused]] const ssize_t written = ::write(wake_[1], &byte, 1);
    ::shutdown(upstream_, SHUT_RDWR);
    if (const int hamlib = hamlib_.load(); hamlib >= 0) ::shutdown(hamlib, SHUT_RDWR);
    thread_.join();
  }
  for (const int descriptor : {upstream_, hamlib_.load(), wake_[0], wake_[1], listener_}) {
    if (descriptor >= 0) ::close(descriptor);
  }
}

std::string RigctldRelay::address() const {
  return "127.0.0.1:" + std::to_string(port_);
}

std::optional<std::string> RigctldRelay::connect(const HostPort& rigctld,
                                                 std::chrono::milliseconds timeout) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_NUMERICSERV;
  addrinfo* found = nullptr;
  if (const int error = ::getaddrinfo(rigctld.host.c_str(), rigctld.port.c_str(), &hints, &found);
      error != 0) {
    return std::string(::gai_strerror(error));
  }
  int error = 0;
  // Addresses are tried in the resolver's order until one connects; if none does, the error of the
  // last one is reported.
  for (const addrinfo* address = found; address != nullptr && upstream_ < 0;
       address = address->ai_next) {
    upstream_ = connectWithin(*address, timeout);
    if (upstream_ < 0) error = errno;
  }
  ::freeaddrinfo(found);
  if (upstream_ < 0) return std::string(std::strerror(error));
  // Started only once upstream_ is set, so the thread can read it without a lock.
  thread_ = std::thread([this] { relay(); });
  return std::nullopt;
}

void RigctldRelay::relay() {
  // Hamlib connects at once in its open; nothing else is waited for.
  pollfd accepting[2] = {{listener_, POLLIN, 0}, {wake_[0], POLLIN, 0}};
  int hamlib = -1;
  while (hamlib < 0) {
    if (::poll(accepting, 2, -1) < 0 && errno != EINTR) break;
    if (accepting[1].revents != 0) break;
    if (accepting[0].revents != 0) hamlib = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
  }
  // Published for the destructor, which may run in another thread and has to shut this socket
  // down.
  hamlib_ = hamlib;
  LineLengthWatch lines;
  std::array<char, 4096> buffer{};
  bool relaying = hamlib >= 0;
  while (relaying) {
    pollfd waits[3] = {{hamlib, POLLIN, 0}, {upstream_, POLLIN, 0}, {wake_[0], POLLIN, 0}};
    if (::poll(waits, 3, -1) < 0) {
      relaying = errno == EINTR;
      continue;
    }
    if (waits[2].revents != 0) break;
    for (int side = 0; side < 2 && relaying; ++side) {
      if (waits[side].revents == 0) continue;
      const int from = side == 0 ? hamlib : upstream_;
      const int to = side == 0 ? upstream_ : hamlib;
      const ssize_t got = ::recv(from, buffer.data(), buffer.size(), 0);
      if (got < 0 && errno == EINTR) continue;
      const std::string_view bytes(buffer.data(), got > 0 ? static_cast<std::size_t>(got) : 0);
      // Only rigctld's side is measured. The piece in which a line passes the limit is not
      // forwarded, and leaving the loop here keeps the callback to a single call. A recv of 0 or
      // an error ends the relay without it.
      if (got <= 0 || (side == 1 && !lines.take(bytes))) {
        if (got > 0) overlong_();
        relaying = false;
        break;
      }
      relaying = sendAll(to, bytes.data(), bytes.size());
    }
  }
  // Either side gone: the other learns it at once.
  ::shutdown(upstream_, SHUT_RDWR);
  if (hamlib >= 0) ::shutdown(hamlib, SHUT_RDWR);
}

}  // namespace tunlin::curve
