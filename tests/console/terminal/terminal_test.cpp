#include "console/terminal/terminal.h"

#include <gtest/gtest.h>

#include "console/terminal/pseudo_terminal.h"

namespace tunlin {
namespace {

using testing::PseudoTerminal;
using testing::sameSettings;

TEST(Terminal, RawModeForKeysAndItsRestore) {
  PseudoTerminal pty;
  ASSERT_TRUE(pty.ok());
  termios start = pty.settings();
  start.c_cc[VERASE] = 8;
  start.c_oflag |= OPOST | ONLCR;
  ::tcsetattr(pty.slave(), TCSANOW, &start);
  {
    Terminal terminal(pty.slave(), TerminalUse::keysAndDisplay, "reset");
    EXPECT_EQ(terminal.eraseCharacter(), 8) << "the erase key as the terminal has it";
    const termios raw = pty.settings();
    EXPECT_EQ(raw.c_lflag & (ISIG | ICANON | ECHO | IEXTEN), 0u);
    EXPECT_EQ(raw.c_iflag & (IXON | ICRNL | INLCR | IGNCR | ISTRIP), 0u);
    EXPECT_EQ(raw.c_oflag & OPOST, start.c_oflag & OPOST) << "output processing is kept";
    EXPECT_EQ(raw.c_oflag & ONLCR, 0u) << "but a line feed gets no carriage return";
    EXPECT_EQ(raw.c_cc[VMIN], 1);
    EXPECT_EQ(raw.c_cc[VTIME], 0);

    terminal.restore("frame and reset\n");
    EXPECT_TRUE(sameSettings(pty.settings(), start));
    EXPECT_EQ(pty.shown(), "frame and reset\n") << "the bytes as given, before ONLCR is back";
    terminal.restore("again");
    EXPECT_EQ(pty.shown(), "") << "a second restore does nothing";

    terminal.resume();
    EXPECT_EQ(pty.settings().c_lflag & ICANON, 0u);
  }
  EXPECT_TRUE(sameSettings(pty.settings(), start)) << "the destructor restores as well";
  EXPECT_EQ(pty.shown(), "reset") << "with every mode reset, not knowing which were set";
}

TEST(Terminal, ShowingOnlyKeepsTheSignalKeys) {
  PseudoTerminal pty;
  ASSERT_TRUE(pty.ok());
  const termios start = pty.settings();
  {
    const Terminal terminal(pty.slave(), TerminalUse::display);
    const termios run = pty.settings();
    EXPECT_EQ(run.c_lflag & ECHO, 0u) << "typing does not spoil the picture";
    EXPECT_EQ(run.c_lflag & ISIG, start.c_lflag & ISIG) << "Ctrl-C still interrupts";
  }
  EXPECT_TRUE(sameSettings(pty.settings(), start));
}

TEST(Terminal, KeysOnlyWritesNothingToTheTerminal) {
  PseudoTerminal pty;
  ASSERT_TRUE(pty.ok());
  {
    Terminal terminal(pty.slave(), TerminalUse::keys, "reset");
    terminal.restore("bytes");
  }
  EXPECT_EQ(pty.shown(), "");
}

TEST(Terminal, SizeAndSameTerminal) {
  PseudoTerminal pty(132, 43);
  ASSERT_TRUE(pty.ok());
  const Terminal terminal(pty.slave(), TerminalUse::keysAndDisplay);
  EXPECT_EQ(terminal.size(), (TerminalSize{132, 43}));
  const int again = ::dup(pty.slave());
  EXPECT_TRUE(Terminal::sameTerminal(pty.slave(), again));
  PseudoTerminal other;
  EXPECT_FALSE(Terminal::sameTerminal(pty.slave(), other.slave()));
  ::close(again);
}

}  // namespace
}  // namespace tunlin
