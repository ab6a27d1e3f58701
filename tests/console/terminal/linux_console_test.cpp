#include "console/terminal/linux_console.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <thread>

#include "console/terminal/pseudo_terminal.h"
#include "faults/run_end.h"

namespace tunlin {
namespace {

using namespace std::chrono_literals;
using testing::PseudoTerminal;

class LinuxConsoleTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(pty.ok()); }
  PseudoTerminal pty;
  TextScreen screen;
};

TEST_F(LinuxConsoleTest, KeysFromTheTerminalAreDecoded) {
  LinuxConsole console(pty.slave(), pty.slave());
  EXPECT_TRUE(console.inputIsConsole());
  EXPECT_TRUE(console.outputIsConsole());
  pty.type("y\x1b[A\r");
  screen.clearScreen();
  console.waitForInput(screen);
  EXPECT_EQ(console.takeKey(), KeyText::character('y'));
  EXPECT_EQ(console.takeKey(), KeyText::extended(extended_key::kUp));
  EXPECT_EQ(console.takeKey(), KeyText::character(13)) << "Enter stays 13";
  EXPECT_EQ(console.takeKey(), std::nullopt);
  console.handBack(screen);
}

TEST_F(LinuxConsoleTest, TakeKeyNeverWaits) {
  LinuxConsole console(pty.slave(), pty.slave());
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < 100; ++i) EXPECT_EQ(console.takeKey(), std::nullopt);
  EXPECT_FALSE(console.keyWaiting());
  EXPECT_LT(std::chrono::steady_clock::now() - start, 500ms);
  EXPECT_FALSE(console.inputEnded());
}

TEST_F(LinuxConsoleTest, TheWaitDrawsOneFrameAndBlocksUntilAKey) {
  LinuxConsole console(pty.slave(), pty.slave());
  pty.shown();
  screen.clearScreen();
  screen.putText("Push a button");
  std::thread typist([&] {
    std::this_thread::sleep_for(100ms);
    pty.type("k");
  });
  const auto start = std::chrono::steady_clock::now();
  console.waitForInput(screen);
  const auto waited = std::chrono::steady_clock::now() - start;
  typist.join();
  EXPECT_GE(waited, 90ms) << "it waited for the key";
  EXPECT_EQ(console.takeKey(), KeyText::character('k'));
  const std::string frame = pty.shown();
  EXPECT_NE(frame.find("Push a button"), std::string::npos);
  // Nothing changed: the next wait writes nothing.
  pty.type("x");
  console.waitForInput(screen);
  EXPECT_EQ(pty.shown(), "");
  console.handBack(screen);
}

TEST_F(LinuxConsoleTest, ATerminalThatGoesAwayEndsTheInput) {
  LinuxConsole console(pty.slave(), pty.slave());
  pty.closeMaster();
  screen.clearScreen();
  console.waitForInput(screen);  // returns instead of waiting for ever
  EXPECT_EQ(console.takeKey(), std::nullopt);
  EXPECT_TRUE(console.inputEnded());
  console.handBack(screen);
}

TEST_F(LinuxConsoleTest, AnEndSignalEndsTheWaitOnce) {
  LinuxConsole console(pty.slave(), pty.slave());
  ::raise(SIGTERM);
  try {
    console.waitForInput(screen);
    ADD_FAILURE() << "the wait went on";
  } catch (const RunEnded& end) {
    EXPECT_EQ(end.kind, EndKind::signal);
    EXPECT_EQ(end.signalNumber, SIGTERM);
  }
  // The ending steps may still ask for a key; the signal does not end them.
  pty.type("q");
  EXPECT_EQ(console.takeKey(), KeyText::character('q'));
  console.handBack(screen);
}

TEST_F(LinuxConsoleTest, ATooSmallWindowShowsItsSizeUntilItGrows) {
  pty.resize(60, 20);
  LinuxConsole console(pty.slave(), pty.slave());
  const std::string notice = pty.shown();
  EXPECT_NE(notice.find("Window 60x20"), std::string::npos) << notice;
  EXPECT_NE(notice.find("needs 80x25"), std::string::npos);
  screen.clearScreen();
  screen.putText("The program's screen");
  pty.type("a");
  console.waitForInput(screen);
  EXPECT_EQ(pty.shown().find("The program's screen"), std::string::npos);

  pty.resize(80, 25);
  ::raise(SIGWINCH);
  pty.type("b");
  console.takeKey();
  console.waitForInput(screen);
  EXPECT_NE(pty.shown().find("The program's screen"), std::string::npos);
  console.handBack(screen);
}

TEST_F(LinuxConsoleTest, HandBackRestoresTheTerminalOnce) {
  const termios start = pty.settings();
  LinuxConsole console(pty.slave(), pty.slave());
  screen.clearScreen();
  screen.putText("last line");
  screen.lineEnd();
  screen.setEvents(&console);
  screen.putChar(7);
  console.handBack(screen);
  EXPECT_TRUE(testing::sameSettings(pty.settings(), start));
  const std::string last = pty.shown();
  EXPECT_NE(last.find("last line"), std::string::npos) << "the final screen is drawn";
  EXPECT_NE(last.find('\x07'), std::string::npos) << "the bell rings";
  EXPECT_NE(last.find("\x1b[?25h"), std::string::npos) << "the cursor is shown";
  EXPECT_EQ(last.substr(last.size() - 4), "\x1b[2H") << "the prompt goes below the last line";
  console.handBack(screen);
  EXPECT_EQ(pty.shown(), "");
}

TEST_F(LinuxConsoleTest, RedirectedInputGivesItsBytesAsKeys) {
  int ends[2];
  ASSERT_EQ(::pipe(ends), 0);
  const std::string script = "\x1b[Ay";
  ASSERT_EQ(::write(ends[1], script.data(), script.size()), 4);
  ::close(ends[1]);
  {
    LinuxConsole console(ends[0], pty.slave());
    EXPECT_FALSE(console.inputIsConsole());
    EXPECT_TRUE(console.outputIsConsole());
    for (const char byte : script) {
      EXPECT_EQ(console.takeKey(), KeyText::character(static_cast<std::uint8_t>(byte)));
    }
    EXPECT_EQ(console.takeKey(), std::nullopt);
    EXPECT_TRUE(console.inputEnded());
    console.handBack(screen);
  }
  ::close(ends[0]);
}

}  // namespace
}  // namespace tunlin
