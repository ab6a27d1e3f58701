/*
 * Carries bytes and time between a port and its session, blocking only in flush. The session
 * starts once the port is connected, in the constructor or later in service. From then on service
 * reads, passes the time and writes, in that order, so that what an answer triggers leaves in the
 * same call. The first failure lands in broken_, which ends polling, deadlines and service.
 */
#include "curve/controller/controller_link.h"

#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>

#include "curve/input/message_text.h"

namespace tunlin::curve {

ControllerLink::ControllerLink(ControllerPort port, std::unique_ptr<ControllerSession> session,
                               std::chrono::milliseconds connectTimeout, ControllerTime now)
    : port_(std::move(port)),
      session_(std::move(session)),
      connectDeadline_(now + connectTimeout),
      connectTimeout_(connectTimeout) {
  if (!port_.connecting()) {
    session_->start(now);
    writeWhatWaits();
  }
}

pollfd ControllerLink::pollEntry() const {
  if (broken_) return {-1, 0, 0};
  // POLLOUT is asked for only with something to send or a connection to finish: an idle port is
  // nearly always writable and would wake poll at once, over and over.
  const bool sending = port_.connecting() || !output_.empty();
  return {port_.descriptor(), static_cast<short>(POLLIN | (sending ? POLLOUT : 0)), 0};
}

std::optional<ControllerTime> ControllerLink::deadline() const {
  if (broken_) return std::nullopt;
  if (port_.connecting()) return connectDeadline_;
  return session_->deadline();
}

void ControllerLink::breakWith(std::string reason) {
  if (!broken_) broken_ = std::move(reason);
}

void ControllerLink::service(short events, ControllerTime now) {
  if (broken_) return;
  if (port_.connecting()) {
    // An error or hang-up also settles the attempt, and finishConnect then gives its reason.
    if ((events & (POLLOUT | POLLERR | POLLHUP)) == 0) {
      if (now >= connectDeadline_) {
        breakWith("does not take the connection within " + secondsText(connectTimeout_));
      }
      return;
    }
    if (std::optional<std::string> failure = port_.finishConnect()) {
      breakWith(std::move(*failure));
      return;
    }
    session_->start(now);
  } else if ((events & (POLLIN | POLLHUP | POLLERR)) != 0) {
    readWhatCame(now);
    if (broken_) return;
  }
  session_->timePassed(now);
  writeWhatWaits();
}

void ControllerLink::readWhatCame(ControllerTime now) {
  std::array<char, 4096> bytes{};
  // Reads until nothing is left, so bytes that came before a hang-up reach the session before the
  // link breaks.
  for (;;) {
    const ssize_t got = ::read(port_.descriptor(), bytes.data(), bytes.size());
    if (got > 0) {
      session_->received(std::string_view(bytes.data(), static_cast<std::size_t>(got)), now);
      continue;
    }
    if (got == 0) {
      breakWith(port_.isSocket() ? "closed the connection" : "hung up");
      return;
    }
    if (errno == EINTR) continue;
    if (errno == EAGAIN || errno == EWOULDBLOCK) return;
    // A serial port whose device went (a USB cable pulled) reads EIO.
    breakWith(std::string("cannot be read: ") + std::strerror(errno));
    return;
  }
}

void ControllerLink::writeWhatWaits() {
  // Added behind what is still unsent, which keeps the order of the bytes.
  output_ += session_->takeOutput();
  while (!output_.empty() && !broken_) {
    // MSG_NOSIGNAL turns a closed peer into an EPIPE error instead of a fatal SIGPIPE; it exists
    // for sockets only, hence write for a serial port.
    const ssize_t sent =
        port_.isSocket() ? ::send(port_.descriptor(), output_.data(), output_.size(), MSG_NOSIGNAL)
                         : ::write(port_.descriptor(), output_.data(), output_.size());
    if (sent >= 0) {
      // A port may take part: of 10 bytes with 4 taken, 6 stay for the next round.
      output_.erase(0, static_cast<std::size_t>(sent));
      continue;
    }
    if (errno == EINTR) continue;
    if (errno == EAGAIN || errno == EWOULDBLOCK) return;
    breakWith(std::string("cannot be written to: ") + std::strerror(errno));
  }
}

void ControllerLink::flush(std::chrono::milliseconds limit) {
  const ControllerTime end = ControllerClock::now() + limit;
  writeWhatWaits();
  while (!output_.empty() && !broken_ && !port_.connecting()) {
    // Rounded up, so 0.4 ms left still waits 1 ms rather than counting as none.
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(end - ControllerClock::now());
    if (left.count() <= 0) return;
    pollfd writable{port_.descriptor(), POLLOUT, 0};
    if (::poll(&writable, 1, static_cast<int>(left.count())) < 0 && errno != EINTR) return;
    writeWhatWaits();
  }
}

}  // namespace tunlin::curve
