/*
 * Opens a serial device or a TCP connection as a non-blocking descriptor and owns it until it is
 * closed. openSerial locks the device before changing its settings, while connectTo takes the
 * first address that connects or begins to. Until the descriptor is handed over, Held closes it on
 * every early exit, exceptions included. A TCP connection still under way is settled later by
 * finishConnect, once the descriptor is writable.
 */
#include "curve/controller/controller_port.h"

#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <utility>

namespace tunlin::curve {
namespace {

// Pairs a speed in baud with its termios constant, which need not equal the number.
struct Speed {
  int baud;
  speed_t code;
};

// The size must match the number of entries: spare ones would be zero and make 0 pass as a known
// speed. B0 is left out because termios takes it as a request to hang up.
constexpr std::array<Speed, 30> kSpeeds{{
    {50, B50},           {75, B75},           {110, B110},         {134, B134},
    {150, B150},         {200, B200},         {300, B300},         {600, B600},
    {1200, B1200},       {1800, B1800},       {2400, B2400},       {4800, B4800},
    {9600, B9600},       {19200, B19200},     {38400, B38400},     {57600, B57600},
    {115200, B115200},   {230400, B230400},   {460800, B460800},   {500000, B500000},
    {576000, B576000},   {921600, B921600},   {1000000, B1000000}, {1152000, B1152000},
    {1500000, B1500000}, {2000000, B2000000}, {2500000, B2500000}, {3000000, B3000000},
    {3500000, B3500000}, {4000000, B4000000},
}};

std::optional<speed_t> speedCode(int baud) {
  for (const Speed& speed : kSpeeds) {
    if (speed.baud == baud) return speed.code;
  }
  return std::nullopt;
}

std::string systemText(int error) {
  return std::strerror(error);
}

// Closes a descriptor unless released.
struct Held {
  // A negative value means nothing is held. A Held must not be copied, since both copies would
  // close the same descriptor.
  int descriptor;
  ~Held() {
    if (descriptor >= 0) ::close(descriptor);
  }
  int release() { return std::exchange(descriptor, -1); }
};

int openSerial(const std::string& path, int baud) {
  const std::optional<speed_t> speed = speedCode(baud);
  if (!speed) throw ControllerPortError("no serial port runs at " + std::to_string(baud) + " baud");
  // O_NONBLOCK keeps the open from waiting for a carrier signal, and O_NOCTTY keeps the device
  // from becoming the terminal that controls this process.
  Held port{::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC)};
  if (port.descriptor < 0) {
    const int error = errno;
    // This is the error that another program's TIOCEXCL causes.
    if (error == EBUSY) {
      throw ControllerPortError(path + " is in use: another program holds it exclusively");
    }
    throw ControllerPortError("cannot open " + path + ": " + systemText(error));
  }
  // Taken before any setting is touched, so a second run fails here without changing the speed
  // under the first. LOCK_NB makes it fail at once instead of waiting. The lock binds only
  // programs that also use flock, and it goes when the descriptor is closed.
  if (::flock(port.descriptor, LOCK_EX | LOCK_NB) != 0) {
    if (errno == EWOULDBLOCK) {
      throw ControllerPortError(path +
                                " is in use: another program (another tunlin-curve?) has "
                                "locked it");
    }
    throw ControllerPortError("cannot lock " + path + ": " + systemText(errno));
  }
  termios settings{};
  // Starts from the present settings, so that flags not named below keep their values. ENOTTY
  // means that the path is something other than a terminal device.
  if (::tcgetattr(port.descriptor, &settings) != 0) {
    if (errno == ENOTTY) throw ControllerPortError(path + " is no serial port");
    throw ControllerPortError("cannot read the settings of " + path + ": " + systemText(errno));
  }
  // Bytes as they come, unchanged: no break, parity or stripping of the 8th
  // bit, no CR or LF translated, no XON/XOFF.
  settings.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR |
                                             ICRNL | IXON | IXOFF | IXANY | INPCK);
  // Bytes sent as they are.
  settings.c_oflag &= ~static_cast<tcflag_t>(OPOST);
  // No line editing, echo or signals from the controller's bytes.
  settings.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  // 8 data bits, no parity, one stop bit, no RTS/CTS; HUPCL off, so that
  // DTR stays up when the port closes and an Arduino is not reset by the
  // next open.
  settings.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | CSTOPB | CRTSCTS | HUPCL);
  // Receiving on, the modem lines ignored.
  settings.c_cflag |= CS8 | CREAD | CLOCAL;
  // A read returns what has come (the descriptor does not block anyway).
  settings.c_cc[VMIN] = 1;
  // With VMIN at 1, an empty non-blocking read fails with EAGAIN. With 0 it may return 0 bytes,
  // which ControllerLink takes for a hang-up.
  settings.c_cc[VTIME] = 0;
  ::cfsetispeed(&settings, *speed);
  ::cfsetospeed(&settings, *speed);
  if (::tcsetattr(port.descriptor, TCSANOW, &settings) != 0) {
    throw ControllerPortError("cannot set " + path + " to " + std::to_string(baud) +
                              " baud, raw: " + systemText(errno));
  }
  // Other opens fail with EBUSY while this one is open; root's do not.
  ::ioctl(port.descriptor, TIOCEXCL);
  // What came before this run answers nothing of it.
  ::tcflush(port.descriptor, TCIFLUSH);
  return port.release();
}

int connectTo(const ControllerTarget& target, bool& connecting) {
  addrinfo hints{};
  // Both IPv4 and IPv6 addresses are accepted.
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_NUMERICSERV;
  addrinfo* found = nullptr;
  // The lookup blocks until it is answered, unlike the connection after it. Its errors are codes
  // of its own, which gai_strerror puts into words, not errno values.
  if (const int error = ::getaddrinfo(target.host.c_str(), target.port.c_str(), &hints, &found);
      error != 0) {
    throw ControllerPortError("cannot find " + target.host + ": " + ::gai_strerror(error));
  }
  // Overwritten by each address that fails, so the message gives the reason of the last one tried.
  std::string failure = "no address";
  int descriptor = -1;
  for (const addrinfo* address = found; address != nullptr; address = address->ai_next) {
    Held socket{::socket(address->ai_family, address->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC,
                         address->ai_protocol)};
    if (socket.descriptor < 0) {
      failure = systemText(errno);
      continue;
    }
    // Each line leaves at once: they are few and short.
    const int on = 1;
    ::setsockopt(socket.descriptor, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    if (::connect(socket.descriptor, address->ai_addr, address->ai_addrlen) == 0) {
      connecting = false;
    } else if (errno == EINPROGRESS) {
      // The usual outcome for a non-blocking socket. This address is then kept and the ones after
      // it are not tried.
      connecting = true;
    } else {
      failure = systemText(errno);
      continue;
    }
    // Released before the break, because Held closes what it still holds when the loop body is
    // left.
    descriptor = socket.release();
    break;
  }
  ::freeaddrinfo(found);
  if (descriptor < 0)
    throw ControllerPortError("cannot connect to " + target.text + ": " + failure);
  return descriptor;
}

}  // namespace

bool isSerialSpeed(int baud) {
  return speedCode(baud).has_value();
}

ControllerPort ControllerPort::open(const ControllerTarget& target, int baud) {
  if (target.kind == ControllerTarget::Kind::serial) {
    return ControllerPort(openSerial(target.path, baud), false, false);
  }
  bool connecting = false;
  const int descriptor = connectTo(target, connecting);
  // The connection may still be under way, in which case the caller polls for writability and then
  // asks finishConnect.
  return ControllerPort(descriptor, true, connecting);
}

ControllerPort::ControllerPort(int descriptor, bool socket, bool connecting)
    : descriptor_(descriptor), socket_(socket), connecting_(connecting) {}

// The source is left with -1, so its destructor closes nothing and the descriptor keeps a single
// owner.
ControllerPort::ControllerPort(ControllerPort&& other) noexcept
    : descriptor_(std::exchange(other.descriptor_, -1)),
      socket_(other.socket_),
      connecting_(other.connecting_) {}

ControllerPort& ControllerPort::operator=(ControllerPort&& other) noexcept {
  // Without this test, assigning a port to itself would close the descriptor it is meant to keep.
  if (this != &other) {
    if (descriptor_ >= 0) ::close(descriptor_);
    descriptor_ = std::exchange(other.descriptor_, -1);
    socket_ = other.socket_;
    connecting_ = other.connecting_;
  }
  return *this;
}

ControllerPort::~ControllerPort() {
  if (descriptor_ >= 0) ::close(descriptor_);
}

std::optional<std::string> ControllerPort::finishConnect() {
  // Cleared whatever the outcome, so a failed connection no longer counts as connecting either.
  connecting_ = false;
  int error = 0;
  socklen_t size = sizeof error;
  // SO_ERROR holds the result of the connect that ran in the background, 0 if it succeeded. If the
  // query itself fails, its errno is reported in the same way.
  if (::getsockopt(descriptor_, SOL_SOCKET, SO_ERROR, &error, &size) != 0) error = errno;
  if (error == 0) return std::nullopt;
  return "cannot be connected to: " + systemText(error);
}

}  // namespace tunlin::curve
