#include "support/controller_simulator.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <pty.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>

namespace tunlin::testing {
namespace {

constexpr const char* kBanner = "Grbl 1.1h ['$' for help]";

std::string axes(double x) {
  char text[64];
  std::snprintf(text, sizeof text, "%.3f,0.000,0.000", x);
  return text;
}

void setNonBlocking(int descriptor) {
  ::fcntl(descriptor, F_SETFL, ::fcntl(descriptor, F_GETFL) | O_NONBLOCK);
}

std::string trimmed(std::string_view text) {
  const std::size_t first = text.find_first_not_of(" \t\r");
  if (first == std::string_view::npos) return {};
  return std::string(text.substr(first, text.find_last_not_of(" \t\r") - first + 1));
}

}  // namespace

ControllerSimulator::ControllerSimulator(SimulatorSettings settings)
    : settings_(settings),
      machine_(settings.machinePosition),
      planned_(settings.machinePosition),
      inches_(settings.inches),
      relative_(settings.relative),
      alarm_(settings.startsInAlarm) {
  int ends[2];
  if (::pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0) throw std::runtime_error("pipe2");
  wakeRead_ = ends[0];
  wakeWrite_ = ends[1];
  if (settings_.network) {
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (listener_ < 0 ||
        ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(listener_, 4) != 0 ||
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
      throw std::runtime_error("the simulator cannot listen");
    }
    port_ = ntohs(address.sin_port);
  } else {
    char pattern[] = "/tmp/tunlin-controller-XXXXXX";
    if (::mkdtemp(pattern) == nullptr) throw std::runtime_error("mkdtemp");
    directory_ = pattern;
    // Open to the unprivileged user of the tests too.
    ::chmod(pattern, 0755);
    link_ = (directory_ / "ttyACM0").string();
    openTerminal();
  }
  thread_ = std::thread([this] { run(); });
}

ControllerSimulator::~ControllerSimulator() {
  {
    const std::lock_guard lock(mutex_);
    quit_ = true;
  }
  wake();
  thread_.join();
  if (settings_.network && connection_ >= 0) ::close(connection_);
  for (const int descriptor : {master_, ownSlave_, listener_, wakeRead_, wakeWrite_}) {
    if (descriptor >= 0) ::close(descriptor);
  }
  if (!directory_.empty()) {
    std::error_code ignored;
    std::filesystem::remove_all(directory_, ignored);
  }
}

void ControllerSimulator::openTerminal() {
  int master = -1;
  int slave = -1;
  char name[128];
  if (::openpty(&master, &slave, name, nullptr, nullptr) != 0) throw std::runtime_error("openpty");
  // Raw, so that nothing it writes comes back as an echo before the program
  // sets the port up itself.
  termios settings{};
  ::tcgetattr(slave, &settings);
  ::cfmakeraw(&settings);
  ::tcsetattr(slave, TCSANOW, &settings);
  ::fcntl(master, F_SETFD, FD_CLOEXEC);
  ::fcntl(slave, F_SETFD, FD_CLOEXEC);
  setNonBlocking(master);
  ::chmod(name, 0666);
  master_ = master;
  ownSlave_ = slave;  // kept open: a master whose slaves all closed reads EIO
  connection_ = master;
  terminal_ = name;
  std::filesystem::remove(link_);
  std::filesystem::create_symlink(terminal_, link_);
}

std::string ControllerSimulator::target() const {
  if (settings_.network) return "127.0.0.1:" + std::to_string(port_);
  return link_;
}

std::string ControllerSimulator::terminalPath() const {
  const std::lock_guard lock(mutex_);
  return terminal_;
}

void ControllerSimulator::wake() const {
  const char byte = 1;
  [[maybe_unused]] const ssize_t written = ::write(wakeWrite_, &byte, 1);
}

void ControllerSimulator::run() {
  std::unique_lock lock(mutex_);
  while (!quit_) {
    int timeout = -1;
    if (!due_.empty()) {
      const auto left =
          std::chrono::ceil<std::chrono::milliseconds>(due_.front().at - Clock::now());
      timeout = static_cast<int>(std::max<std::int64_t>(0, left.count()));
    }
    pollfd waits[3] = {{wakeRead_, POLLIN, 0},
                       {connection_, POLLIN, 0},
                       {connection_ < 0 ? listener_ : -1, POLLIN, 0}};
    lock.unlock();
    ::poll(waits, 3, timeout);
    lock.lock();
    if (quit_) break;
    if (waits[0].revents != 0) {
      char bytes[64];
      while (::read(wakeRead_, bytes, sizeof bytes) > 0) {
      }
    }
    if (waits[2].revents != 0 && connection_ < 0) {
      connection_ = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
      if (connection_ >= 0) ++connections_;
      changed_.notify_all();
    } else if (waits[1].revents != 0 && connection_ >= 0 && waits[1].fd == connection_) {
      char bytes[4096];
      for (;;) {
        const ssize_t got = ::read(connection_, bytes, sizeof bytes);
        if (got > 0) {
          take(std::string_view(bytes, static_cast<std::size_t>(got)));
          continue;
        }
        if (got < 0 && (errno == EAGAIN || errno == EINTR)) break;
        // The program closed the connection.
        if (settings_.network) closeConnection();
        break;
      }
    }
    const auto now = Clock::now();
    while (!due_.empty() && due_.front().at <= now) {
      const Due due = due_.front();
      due_.pop_front();
      if (due.homed) {
        homing_ = false;
        alarm_ = false;
        machine_ = 0;
        planned_ = 0;
        segment_.reset();
        queued_.clear();
      }
      if (!silent_) send(due.text);
    }
  }
}

void ControllerSimulator::closeConnection() {
  if (connection_ < 0) return;
  ::close(connection_);
  connection_ = -1;
  partial_.clear();
}

void ControllerSimulator::record(std::string entry) {
  received_.push_back(std::move(entry));
  changed_.notify_all();
}

void ControllerSimulator::send(const std::string& text) {
  if (connection_ < 0) return;
  const std::string bytes = text + "\r\n";
  std::size_t sent = 0;
  while (sent < bytes.size()) {
    const ssize_t written = ::write(connection_, bytes.data() + sent, bytes.size() - sent);
    if (written > 0) {
      sent += static_cast<std::size_t>(written);
    } else if (written < 0 && errno == EAGAIN) {
      pollfd writable{connection_, POLLOUT, 0};
      ::poll(&writable, 1, 100);
    } else {
      return;
    }
  }
}

void ControllerSimulator::take(std::string_view bytes) {
  const bool grbl = settings_.protocol == SimulatorSettings::Protocol::grbl;
  for (const char c : bytes) {
    if (grbl && firstByte_ && settings_.resetsOnFirstByte) {
      // The boot loader's: the byte is lost, the controller starts afresh.
      firstByte_ = false;
      record(std::string(1, c));
      bootReset();
      continue;
    }
    firstByte_ = false;
    if (grbl && (c == '?' || c == '!' || c == '~' || c == '\x18')) {
      record(std::string(1, c));
      if (!silent_) realtime(c);
      continue;
    }
    if (c != '\n') {
      partial_ += c;
      continue;
    }
    std::string line = std::move(partial_);
    partial_.clear();
    if (!line.empty() && line.back() == '\r') line.pop_back();
    record(line);
    if (silent_) continue;
    if (grbl) {
      grblLine(line);
    } else {
      lineControllerLine(line);
    }
  }
}

double ControllerSimulator::machineNow(Clock::time_point now) const {
  if (!segment_) return machine_;
  const double share =
      std::clamp(std::chrono::duration<double>(now - segment_->start).count() /
                     std::max(1e-9, std::chrono::duration<double>(segment_->length).count()),
                 0.0, 1.0);
  return segment_->from + (segment_->to - segment_->from) * share;
}

void ControllerSimulator::startNext(Clock::time_point at) {
  if (queued_.empty() || held_) return;
  const double to = queued_.front();
  queued_.pop_front();
  const double seconds = std::fabs(to - machine_) / settings_.stepsPerSecond;
  segment_ =
      Segment{machine_, to, at,
              std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds))};
}

void ControllerSimulator::advance(Clock::time_point now) {
  while (segment_ && now >= segment_->start + segment_->length) {
    const Clock::time_point end = segment_->start + segment_->length;
    machine_ = segment_->to;
    segment_.reset();
    startNext(end);
  }
}

bool ControllerSimulator::moving() const {
  return segment_.has_value() || (!queued_.empty() && !held_);
}

std::string ControllerSimulator::statusReport() {
  const auto now = Clock::now();
  advance(now);
  const std::string state = alarm_     ? "Alarm"
                            : homing_  ? "Home"
                            : held_    ? "Hold:0"
                            : moving() ? "Run"
                                       : "Idle";
  const double offset = settings_.systemOffset + temporaryOffset_;
  const double machine = machineNow(now);
  std::string report = "<" + state + "|";
  if (settings_.reportsWorkPosition) {
    report += "WPos:" + axes(machine - offset) + "|FS:0,0";
  } else {
    report += "MPos:" + axes(machine) + "|FS:0,0";
    if (offsetChanged_ || reports_ % settings_.offsetEvery == 0) {
      report += "|WCO:" + axes(offset);
      offsetChanged_ = false;
    }
  }
  ++reports_;
  return report + ">";
}

void ControllerSimulator::realtime(char byte) {
  const auto now = Clock::now();
  switch (byte) {
    case '?':
      send(statusReport());
      return;
    case '!':
      advance(now);
      if (segment_) {
        // Held where it is; the rest waits for a resume.
        machine_ = machineNow(now);
        queued_.push_front(segment_->to);
        segment_.reset();
        held_ = true;
      }
      return;
    case '~':
      if (held_) {
        held_ = false;
        startNext(now);
      }
      return;
    default:
      reset();
      return;
  }
}

void ControllerSimulator::bootReset() {
  machine_ = 0;
  planned_ = 0;
  segment_.reset();
  queued_.clear();
  due_.clear();
  temporaryOffset_ = 0;
  inches_ = false;
  relative_ = false;
  held_ = false;
  homing_ = false;
  offsetChanged_ = true;
  reports_ = 0;
  send("");
  send(kBanner);
  if (alarm_) send("[MSG:'$H'|'$X' to unlock]");
}

void ControllerSimulator::grblLine(std::string line) {
  const auto now = Clock::now();
  if (const auto answer = answers_.find(line); answer != answers_.end()) {
    send(answer->second);
    return;
  }
  std::string text;
  for (const char c : line) {
    if (c != ' ') text += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  }
  if (text.empty()) {
    send("ok");
    return;
  }
  if (text == "$H") {
    homing_ = true;
    due_.push_back({now + settings_.homingTime, "ok", true});
    return;
  }
  if (text == "$X") {
    alarm_ = false;
    send("[MSG:Caution: Unlocked]");
    send("ok");
    return;
  }
  if (text == "$G") {
    send(std::string("[GC:G0 G54 G17 ") + (inches_ ? "G20" : "G21") + " " +
         (relative_ ? "G91" : "G90") + " G94 M5 M9 T0 F0 S0]");
    send("ok");
    return;
  }
  if (text == "$#") {
    send("[G54:" + axes(settings_.systemOffset) + "]");
    for (const char* system : {"G55", "G56", "G57", "G58", "G59", "G28", "G30"}) {
      send(std::string("[") + system + ":" + axes(0) + "]");
    }
    send("[G92:" + axes(temporaryOffset_) + "]");
    send("[TLO:0.000]");
    send("ok");
    return;
  }
  if (text.starts_with('$')) {
    send("error:3");
    return;
  }
  if (alarm_ || homing_) {
    send("error:9");
    return;
  }
  // Words: a letter and a number each.
  bool setOffset = false;
  std::optional<double> x;
  std::vector<int> codes;
  for (std::size_t i = 0; i < text.size();) {
    const char letter = text[i++];
    double value = 0;
    const auto [end, error] = std::from_chars(text.data() + i, text.data() + text.size(), value);
    if (error != std::errc() || !std::isalpha(static_cast<unsigned char>(letter))) {
      send("error:2");
      return;
    }
    i = static_cast<std::size_t>(end - text.data());
    if (letter == 'G') {
      codes.push_back(static_cast<int>(std::lround(value)));
    } else if (letter == 'X') {
      x = value;
    } else if (letter != 'F') {
      send("error:20");
      return;
    }
  }
  for (const int code : codes) {
    if (code == 20 || code == 21) {
      inches_ = code == 20;
    } else if (code == 90 || code == 91) {
      relative_ = code == 91;
    } else if (code == 92) {
      setOffset = true;
    } else if (code != 0 && code != 1) {
      send("error:20");
      return;
    }
  }
  const double unit = inches_ ? 25.4 : 1.0;
  const double offset = settings_.systemOffset + temporaryOffset_;
  if (setOffset && x) {
    temporaryOffset_ = planned_ - settings_.systemOffset - *x * unit;
    offsetChanged_ = true;
  } else if (x) {
    const double work = relative_ ? planned_ - offset + *x * unit : *x * unit;
    planned_ = work + offset;
    queued_.push_back(planned_);
    advance(now);
    if (!segment_) startNext(now);
  }
  send("ok");
}

void ControllerSimulator::lineControllerLine(const std::string& line) {
  const std::string text = trimmed(line);
  if (text.empty()) return;
  if (const auto answer = answers_.find(text); answer != answers_.end()) {
    send(answer->second);
    return;
  }
  // The last number of the line is the step.
  const std::size_t end = text.find_last_of("0123456789");
  if (end == std::string::npos) {
    send("err: no step");
    return;
  }
  std::size_t start = text.find_last_not_of("0123456789", end);
  start = start == std::string::npos ? 0 : start + 1;
  if (start > 0 && text[start - 1] == '-') --start;
  const double step = std::strtod(text.substr(start, end - start + 1).c_str(), nullptr);
  const double seconds = std::fabs(step - machine_) / settings_.stepsPerSecond;
  machine_ = step;
  due_.push_back({Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                     std::chrono::duration<double>(seconds)),
                  "ok", false});
}

std::vector<std::string> ControllerSimulator::received() const {
  const std::lock_guard lock(mutex_);
  return received_;
}

std::vector<std::string> ControllerSimulator::lines() const {
  const std::lock_guard lock(mutex_);
  std::vector<std::string> lines;
  const bool grbl = settings_.protocol == SimulatorSettings::Protocol::grbl;
  for (const std::string& entry : received_) {
    const bool realtimeByte = grbl && entry.size() == 1 &&
                              (entry == "?" || entry == "!" || entry == "~" || entry == "\x18");
    if (!realtimeByte) lines.push_back(entry);
  }
  return lines;
}

bool ControllerSimulator::waitUntil(
    const std::function<bool(const std::vector<std::string>&)>& enough,
    std::chrono::milliseconds limit) const {
  std::unique_lock lock(mutex_);
  return changed_.wait_for(lock, limit, [&] { return enough(received_); });
}

bool ControllerSimulator::waitForLine(const std::string& line,
                                      std::chrono::milliseconds limit) const {
  return waitUntil(
      [&](const std::vector<std::string>& received) {
        return std::find(received.begin(), received.end(), line) != received.end();
      },
      limit);
}

bool ControllerSimulator::waitForLast(const std::string& entry,
                                      std::chrono::milliseconds limit) const {
  return waitUntil(
      [&](const std::vector<std::string>& received) {
        return !received.empty() && received.back() == entry;
      },
      limit);
}

bool ControllerSimulator::waitUntilQuiet(std::chrono::milliseconds quiet,
                                         std::chrono::milliseconds limit) const {
  const auto end = Clock::now() + limit;
  std::unique_lock lock(mutex_);
  for (;;) {
    const std::size_t count = received_.size();
    if (!changed_.wait_for(lock, quiet, [&] { return received_.size() != count; })) return true;
    if (Clock::now() >= end) return false;
  }
}

double ControllerSimulator::workPosition() const {
  const std::lock_guard lock(mutex_);
  return machineNow(Clock::now()) - settings_.systemOffset - temporaryOffset_;
}

std::string ControllerSimulator::state() const {
  const std::lock_guard lock(mutex_);
  auto* self = const_cast<ControllerSimulator*>(this);
  self->advance(Clock::now());
  return alarm_ ? "Alarm" : homing_ ? "Home" : held_ ? "Hold" : moving() ? "Run" : "Idle";
}

int ControllerSimulator::connections() const {
  const std::lock_guard lock(mutex_);
  return connections_;
}

void ControllerSimulator::reset() {
  const std::lock_guard lock(mutex_);
  advance(Clock::now());
  if (moving()) {
    send("ALARM:3");
    alarm_ = true;
  }
  bootReset();
}

void ControllerSimulator::raiseAlarm(int code) {
  const std::lock_guard lock(mutex_);
  const auto now = Clock::now();
  advance(now);
  machine_ = machineNow(now);
  segment_.reset();
  queued_.clear();
  planned_ = machine_;
  alarm_ = true;
  send("ALARM:" + std::to_string(code));
}

void ControllerSimulator::fallSilent(bool silent) {
  const std::lock_guard lock(mutex_);
  silent_ = silent;
}

void ControllerSimulator::hangUp() {
  {
    const std::lock_guard lock(mutex_);
    if (settings_.network) {
      closeConnection();
    } else {
      // Both ends gone: the program's reads fail, as when the device goes.
      ::close(master_);
      ::close(ownSlave_);
      connection_ = -1;
      openTerminal();
    }
  }
  wake();
}

void ControllerSimulator::answerLineWith(const std::string& line, const std::string& answer) {
  const std::lock_guard lock(mutex_);
  answers_[line] = answer;
}

void ControllerSimulator::setStepsPerSecond(double stepsPerSecond) {
  const std::lock_guard lock(mutex_);
  const auto now = Clock::now();
  advance(now);
  settings_.stepsPerSecond = stepsPerSecond;
  if (segment_) {
    // The rest of the move under way at the new speed.
    machine_ = machineNow(now);
    queued_.push_front(segment_->to);
    segment_.reset();
    startNext(now);
  }
}

}  // namespace tunlin::testing
