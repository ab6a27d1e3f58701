#include "console/terminal/terminal.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

namespace tunlin {
namespace {

// What the handlers record. Plain flags of sig_atomic_t are all a handler may
// touch; the run reads and clears them in SignalWatch::take.
volatile std::sig_atomic_t gEndSignal = 0;
volatile std::sig_atomic_t gStop = 0;
volatile std::sig_atomic_t gResumed = 0;
volatile std::sig_atomic_t gResized = 0;
volatile std::sig_atomic_t gWakeWrite = -1;

constexpr std::array kRecordedSignals = {SIGTERM, SIGHUP, SIGINT, SIGTSTP, SIGCONT, SIGWINCH};
constexpr std::array kFatalSignals = {SIGSEGV, SIGABRT, SIGBUS, SIGFPE, SIGILL, SIGQUIT};
// A reader that goes away from a redirected standard output must not end the
// run with the keyboard still raw: the write fails instead, and the screen
// text that cannot be written is lost without a report.
constexpr std::array kIgnoredSignals = {SIGPIPE};
constexpr std::size_t kWatchedCount =
    kRecordedSignals.size() + kFatalSignals.size() + kIgnoredSignals.size();

struct PreviousAction {
  int signal = 0;
  struct sigaction action {};
};
std::array<PreviousAction, kWatchedCount> gPrevious{};

// The emergency restore of a terminal: everything it needs is prepared
// before it is armed, so that a fatal signal handler only writes fixed bytes
// and sets fixed settings, both async-signal-safe.
struct EmergencyRestore {
  volatile std::sig_atomic_t armed = 0;
  int fd = -1;
  bool restoreSettings = false;
  termios settings{};
  std::array<char, 64> bytes{};
  std::size_t length = 0;
};
std::array<EmergencyRestore, 2> gEmergency{};

void emergencyRestoreAll() {
  for (EmergencyRestore& slot : gEmergency) {
    if (slot.armed == 0) continue;
    slot.armed = 0;
    if (slot.length > 0) {
      [[maybe_unused]] const ssize_t ignored = ::write(slot.fd, slot.bytes.data(), slot.length);
    }
    if (slot.restoreSettings) ::tcsetattr(slot.fd, TCSANOW, &slot.settings);
  }
}

void recordSignal(int signalNumber) {
  const int savedErrno = errno;
  switch (signalNumber) {
    case SIGTSTP:
      gStop = 1;
      break;
    case SIGCONT:
      gResumed = 1;
      break;
    case SIGWINCH:
      gResized = 1;
      break;
    default:
      if (gEndSignal == 0) gEndSignal = signalNumber;
      break;
  }
  if (gWakeWrite >= 0) {
    const char wake = 's';
    // A full pipe already wakes the wait; the byte is not needed then.
    [[maybe_unused]] const ssize_t ignored = ::write(gWakeWrite, &wake, 1);
  }
  errno = savedErrno;
}

void handleFatalSignal(int signalNumber) {
  emergencyRestoreAll();
  for (const PreviousAction& previous : gPrevious) {
    if (previous.signal == signalNumber) ::sigaction(signalNumber, &previous.action, nullptr);
  }
  // Blocked while this handler runs: it is delivered to the previous action
  // (the default, or a sanitizer's report) as soon as the handler returns.
  ::raise(signalNumber);
}

bool isEndSignal(int signalNumber) {
  return signalNumber == SIGTERM || signalNumber == SIGHUP || signalNumber == SIGINT;
}

void installHandler(std::size_t slot, int signalNumber, void (*handler)(int)) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  // Restarting keeps the file calls of the run free of EINTR; a wait in poll
  // is woken by the pipe either way. An end signal interrupts instead, so
  // that a write blocked on a stalled output gives way to the end.
  action.sa_flags = isEndSignal(signalNumber) ? 0 : SA_RESTART;
  gPrevious[slot].signal = signalNumber;
  ::sigaction(signalNumber, &action, &gPrevious[slot].action);
}

std::string outputResetBytes(bool linuxConsole) {
  std::string bytes;
  bytes += "\x1b[?2026l";  // end a frame cut off halfway
  bytes += "\x1b[r";       // the scroll region over the whole screen
  bytes += "\x1b[0m";      // the terminal's own colours
  // The cursor's shape of the start: the Linux console takes its own form.
  bytes += linuxConsole ? "\x1b[?0c" : "\x1b[0 q";
  bytes += "\x1b[?25h";  // the cursor shown
  return bytes;
}

}  // namespace

namespace {

bool writeOut(int fd, std::string_view bytes, bool untilEndSignal) {
  while (!bytes.empty()) {
    // What is left once the run is asked to end is dropped: a stalled reader
    // must not hold the end up.
    if (untilEndSignal && gEndSignal != 0) return true;
    const ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(written));
      continue;
    }
    if (written < 0 && errno == EINTR) continue;
    if (written < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      pollfd writable{fd, POLLOUT, 0};
      ::poll(&writable, 1, 100);
      continue;
    }
    return false;
  }
  return true;
}

}  // namespace

bool writeAll(int fd, std::string_view bytes) { return writeOut(fd, bytes, false); }

bool writeUnlessEnding(int fd, std::string_view bytes) { return writeOut(fd, bytes, true); }

SignalWatch::SignalWatch() {
  int pipeEnds[2];
  if (::pipe(pipeEnds) != 0) throw std::runtime_error("no pipe for the signal watch");
  for (const int end : pipeEnds) {
    ::fcntl(end, F_SETFL, ::fcntl(end, F_GETFL) | O_NONBLOCK);
    ::fcntl(end, F_SETFD, FD_CLOEXEC);
  }
  wakeRead_ = pipeEnds[0];
  gEndSignal = 0;
  gStop = 0;
  gResumed = 0;
  gResized = 0;
  gWakeWrite = pipeEnds[1];
  std::size_t slot = 0;
  for (const int signalNumber : kRecordedSignals) {
    installHandler(slot++, signalNumber, recordSignal);
  }
  for (const int signalNumber : kFatalSignals) {
    installHandler(slot++, signalNumber, handleFatalSignal);
  }
  for (const int signalNumber : kIgnoredSignals) installHandler(slot++, signalNumber, SIG_IGN);
}

SignalWatch::~SignalWatch() {
  for (const PreviousAction& previous : gPrevious) {
    if (previous.signal != 0) ::sigaction(previous.signal, &previous.action, nullptr);
  }
  gPrevious = {};
  const int wakeWrite = gWakeWrite;
  gWakeWrite = -1;
  ::close(wakeWrite);
  ::close(wakeRead_);
}

int SignalWatch::endSignal() const { return gEndSignal; }

bool SignalWatch::pending() const {
  return gEndSignal != 0 || gStop != 0 || gResumed != 0 || gResized != 0;
}

PendingSignals SignalWatch::take() {
  std::array<char, 64> drain{};
  while (::read(wakeRead_, drain.data(), drain.size()) > 0) {
  }
  PendingSignals pending;
  pending.endSignal = gEndSignal;
  pending.stop = gStop != 0;
  pending.resumed = gResumed != 0;
  pending.resized = gResized != 0;
  gStop = 0;
  gResumed = 0;
  gResized = 0;
  // The end signal stays recorded: once asked for, the end is not undone.
  return pending;
}

void reraiseWithDefaultAction(int signalNumber) {
  struct sigaction action {};
  action.sa_handler = SIG_DFL;
  sigemptyset(&action.sa_mask);
  ::sigaction(signalNumber, &action, nullptr);
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, signalNumber);
  ::sigprocmask(SIG_UNBLOCK, &only, nullptr);
  ::raise(signalNumber);
}

Terminal::Terminal(int fd, TerminalUse use) : fd_(fd), use_(use) {
  const char* type = std::getenv("TERM");
  linuxConsole_ = type != nullptr && std::strcmp(type, "linux") == 0;
  if (shows()) resetBytes_ = outputResetBytes(linuxConsole_);
  settingsChanged_ = ::tcgetattr(fd_, &saved_) == 0;
  if (settingsChanged_ && saved_.c_cc[VERASE] != _POSIX_VDISABLE) {
    eraseCharacter_ = static_cast<std::uint8_t>(saved_.c_cc[VERASE]);
  }

  for (std::size_t i = 0; i < gEmergency.size(); ++i) {
    if (gEmergency[i].fd >= 0) continue;
    EmergencyRestore& slot = gEmergency[i];
    slot.fd = fd_;
    slot.restoreSettings = settingsChanged_;
    slot.settings = saved_;
    // Without the model, the prompt goes below the bottom row, the only one
    // sure to be free of the program's output after one more line.
    const std::string bytes = shows() ? resetBytes_ + "\x1b[999H\r\n" : std::string();
    slot.length = std::min(bytes.size(), slot.bytes.size());
    std::copy_n(bytes.data(), slot.length, slot.bytes.data());
    emergencySlot_ = static_cast<int>(i);
    break;
  }
  applyRunSettings();
}

Terminal::~Terminal() {
  restore({}, {});
  if (emergencySlot_ >= 0) gEmergency[static_cast<std::size_t>(emergencySlot_)] = {};
}

void Terminal::applyRunSettings() {
  if (settingsChanged_) {
    termios run = saved_;
    // Showing: what is typed is not echoed into the picture.
    run.c_lflag &= ~static_cast<tcflag_t>(ECHO);    // no echo of typed characters
    run.c_lflag &= ~static_cast<tcflag_t>(ECHONL);  // nor of line feeds
    run.c_lflag &= ~static_cast<tcflag_t>(ICANON);  // no line editing by the terminal
    if (use_ != TerminalUse::display) {
      // Typing: every key reaches the program as its bytes.
      run.c_lflag &= ~static_cast<tcflag_t>(ISIG);    // Ctrl-C, Ctrl-Z, Ctrl-\ are keys
      run.c_lflag &= ~static_cast<tcflag_t>(IEXTEN);  // Ctrl-V, Ctrl-O are keys
      run.c_iflag &= ~static_cast<tcflag_t>(IXON);    // Ctrl-S, Ctrl-Q are keys, no flow stop
      run.c_iflag &= ~static_cast<tcflag_t>(ICRNL);   // Enter stays 13
      run.c_iflag &= ~static_cast<tcflag_t>(INLCR);   // and 10 stays 10
      run.c_iflag &= ~static_cast<tcflag_t>(IGNCR);   // 13 is not dropped
      run.c_iflag &= ~static_cast<tcflag_t>(ISTRIP);  // all eight bits of a byte
      run.c_iflag &= ~static_cast<tcflag_t>(BRKINT);  // a break is no interrupt
    }
    // OPOST stays on: the frames place the cursor absolutely, and a message
    // on the error stream (a sanitizer's) still gets its carriage returns.
    run.c_cc[VMIN] = 1;   // a read returns once one byte is there; 0 means the
    run.c_cc[VTIME] = 0;  // terminal went away. Reads follow poll, so never block.
    ::tcsetattr(fd_, TCSANOW, &run);
  }
  if (emergencySlot_ >= 0) gEmergency[static_cast<std::size_t>(emergencySlot_)].armed = 1;
  restored_ = false;
}

TerminalSize Terminal::size() const {
  winsize window{};
  if (::ioctl(fd_, TIOCGWINSZ, &window) != 0) return {};
  return {window.ws_col, window.ws_row};
}

bool Terminal::write(std::string_view bytes) {
  return writeUnlessEnding(fd_, bytes);
}

void Terminal::discardInput() {
  ::tcflush(fd_, TCIFLUSH);
}

void Terminal::restore(std::string_view finalFrame, std::string_view placement) {
  if (restored_) return;
  restored_ = true;
  if (emergencySlot_ >= 0) gEmergency[static_cast<std::size_t>(emergencySlot_)].armed = 0;
  if (shows()) {
    std::string bytes(finalFrame);
    bytes += resetBytes_;
    bytes += placement;
    writeAll(fd_, bytes);
  }
  if (settingsChanged_) ::tcsetattr(fd_, TCSANOW, &saved_);
}

void Terminal::resume() {
  applyRunSettings();
}

bool Terminal::sameTerminal(int fdA, int fdB) {
  struct stat a {};
  struct stat b {};
  if (::fstat(fdA, &a) != 0 || ::fstat(fdB, &b) != 0) return false;
  return S_ISCHR(a.st_mode) && S_ISCHR(b.st_mode) && a.st_rdev == b.st_rdev;
}

}  // namespace tunlin
