#include "console/terminal/terminal.h"

#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "console/terminal/descriptor_writes.h"
#include "console/terminal/escape_sequences.h"

namespace tunlin {

Terminal::Terminal(int fd, TerminalUse use, std::string resetBytes)
    : fd_(fd), use_(use), resetBytes_(std::move(resetBytes)) {
  settingsSaved_ = ::tcgetattr(fd_, &saved_) == 0;
  if (settingsSaved_ && saved_.c_cc[VERASE] != _POSIX_VDISABLE) {
    eraseCharacter_ = static_cast<std::uint8_t>(saved_.c_cc[VERASE]);
  }
  // Without the model, the prompt goes below the bottom row, the only one
  // sure to be free of the program's output after one more line.
  const std::string emergencyBytes = resetBytes_.empty()
                                         ? std::string()
                                         : resetBytes_ + std::string(escape::kFreshLineBelowBottom);
  emergency_.emplace(fd_, emergencyBytes, settingsSaved_ ? &saved_ : nullptr);
  applyRunSettings();
}

Terminal::~Terminal() {
  restore(resetBytes_);
}

void Terminal::applyRunSettings() {
  if (settingsSaved_) {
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
    if (shows()) {
      // A line feed only feeds: the frames and the screen text send their
      // carriage returns themselves, and a scroll costs one byte. (OPOST
      // stays; a message on the error stream gets no carriage return
      // meanwhile.)
      run.c_oflag &= ~static_cast<tcflag_t>(ONLCR);
    }
    run.c_cc[VMIN] = 1;   // a read returns once one byte is there; 0 means the
    run.c_cc[VTIME] = 0;  // terminal went away. Reads follow poll, so never block.
    ::tcsetattr(fd_, TCSANOW, &run);
  }
  emergency_->arm();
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

void Terminal::restore(std::string_view bytes) {
  if (restored_) return;
  restored_ = true;
  emergency_->disarm();
  if (shows() && !bytes.empty()) writeAll(fd_, bytes);
  if (settingsSaved_) ::tcsetattr(fd_, TCSANOW, &saved_);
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
