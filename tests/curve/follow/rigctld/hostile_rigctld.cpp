#include "curve/follow/rigctld/hostile_rigctld.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <stdexcept>
#include <string_view>
#include <thread>

namespace tunlin::curve::testing {
namespace {

sockaddr_in loopback(int port) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(static_cast<std::uint16_t>(port));
  return address;
}

// A connection to rigctld on the loopback that has answered a question; -1
// where three tries had none.
int answeringRigctld(int port) {
  constexpr std::string_view kQuestion = "\\chk_vfo\n";
  for (int attempt = 0; attempt < 3; ++attempt) {
    const int socket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const sockaddr_in address = loopback(port);
    if (::connect(socket, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 &&
        ::send(socket, kQuestion.data(), kQuestion.size(), MSG_NOSIGNAL) ==
            static_cast<ssize_t>(kQuestion.size())) {
      pollfd answer{socket, POLLIN, 0};
      char bytes[64];
      if (::poll(&answer, 1, 1000) == 1 && ::recv(socket, bytes, sizeof bytes, 0) > 0) {
        return socket;
      }
    }
    ::close(socket);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return -1;
}

}  // namespace

HostileRigctld::HostileRigctld(Answer answer, std::optional<std::string> rigctldAddress)
    : answer_(answer) {
  if (rigctldAddress && answer != Answer::digitsFromTheFirstByte) {
    rigctld_ = answeringRigctld(std::stoi(rigctldAddress->substr(rigctldAddress->rfind(':') + 1)));
    if (rigctld_ < 0) throw std::runtime_error("rigctld does not answer the hostile server");
  }
  listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address = loopback(0);
  socklen_t length = sizeof address;
  if (listener_ < 0 ||
      ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      ::listen(listener_, 4) != 0 ||
      ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0 ||
      ::pipe2(wake_, O_CLOEXEC) != 0) {
    throw std::runtime_error("the hostile server cannot listen");
  }
  port_ = ntohs(address.sin_port);
  thread_ = std::thread([this] { serve(); });
}

HostileRigctld::~HostileRigctld() {
  const char byte = 0;
  [[maybe_unused]] const ssize_t written = ::write(wake_[1], &byte, 1);
  thread_.join();
  for (const int descriptor : {listener_, wake_[0], wake_[1], rigctld_}) {
    if (descriptor >= 0) ::close(descriptor);
  }
}

std::string HostileRigctld::address() const {
  return "127.0.0.1:" + std::to_string(port_);
}

void HostileRigctld::serve() {
  for (;;) {
    pollfd waits[2] = {{listener_, POLLIN, 0}, {wake_[0], POLLIN, 0}};
    if (::poll(waits, 2, -1) < 0) continue;
    if (waits[1].revents != 0) return;
    const int client = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
    if (client < 0) continue;
    ++connections_;
    serveOne(client);
    ::close(client);
  }
}

void HostileRigctld::serveOne(int client) {
  using Clock = std::chrono::steady_clock;
  const bool trickle = answer_ == Answer::tricklingFrequencyLine;
  bool streaming = answer_ == Answer::digitsFromTheFirstByte;
  const std::string digits(4096, '7');
  std::string request;  // the client's line being received
  auto nextTrickle = Clock::now();
  for (;;) {
    pollfd waits[3] = {
        {client, static_cast<short>(POLLIN | (streaming && !trickle ? POLLOUT : 0)), 0},
        {wake_[0], POLLIN, 0},
        {rigctld_, POLLIN, 0}};
    const int timeout = streaming && trickle ? static_cast<int>(kTrickleGap.count()) : -1;
    if (::poll(waits, rigctld_ >= 0 ? 3 : 2, timeout) < 0) continue;
    if (waits[1].revents != 0) break;
    char bytes[4096];
    if ((waits[0].revents & POLLIN) != 0) {
      const ssize_t got = ::recv(client, bytes, sizeof bytes, 0);
      if (got <= 0) break;
      for (const char c : std::string_view(bytes, static_cast<std::size_t>(got))) {
        request += c;
        if (c != '\n') continue;
        // The frequency asked for: the endless answer starts.
        if (!streaming && (request.starts_with("f\n") || request.starts_with("f "))) {
          streaming = true;
        } else if (!streaming && rigctld_ >= 0) {
          ::send(rigctld_, request.data(), request.size(), MSG_NOSIGNAL);
        }
        request.clear();
      }
    }
    if ((waits[0].revents & (POLLERR | POLLHUP)) != 0) break;
    if (rigctld_ >= 0 && (waits[2].revents & POLLIN) != 0 && !streaming) {
      const ssize_t got = ::recv(rigctld_, bytes, sizeof bytes, 0);
      if (got <= 0) break;
      ::send(client, bytes, static_cast<std::size_t>(got), MSG_NOSIGNAL);
    }
    if (streaming && !trickle && (waits[0].revents & POLLOUT) != 0) {
      if (::send(client, digits.data(), digits.size(), MSG_NOSIGNAL) < 0 && errno != EAGAIN) break;
    }
    if (streaming && trickle && Clock::now() >= nextTrickle) {
      if (::send(client, "7", 1, MSG_NOSIGNAL) < 0 && errno != EAGAIN) break;
      nextTrickle = Clock::now() + kTrickleGap;
    }
  }
}

}  // namespace tunlin::curve::testing
