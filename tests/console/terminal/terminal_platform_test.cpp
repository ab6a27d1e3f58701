#include "console/terminal/terminal_platform.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>

#include <chrono>
#include <thread>

#include "console/terminal/pseudo_terminal.h"
#include "faults/run_end.h"
#include "support/quickest_run.h"

namespace tunlin {
namespace {

using namespace std::chrono_literals;
using testing::PseudoTerminal;

class TerminalPlatformTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(pty.ok()); }
  PseudoTerminal pty;
  TextScreen screen;
  // A terminal emulator in a UTF-8 locale, whatever the test's environment.
  const TerminalProfile emulator{};
};

TEST_F(TerminalPlatformTest, KeysFromTheTerminalAreDecoded) {
  TerminalPlatform platform(pty.slave(), pty.slave(), emulator);
  platform.display().attach(screen);
  EXPECT_TRUE(platform.keyPromptAfterFault()) << "both streams are the console";
  pty.type("y\x1b[A\r");
  screen.clearScreen();
  platform.waitForInput();
  EXPECT_EQ(platform.takeKey(), KeyText::character('y'));
  EXPECT_EQ(platform.takeKey(), KeyText::extended(extended_key::kUp));
  EXPECT_EQ(platform.takeKey(), KeyText::character(13)) << "Enter stays 13";
  EXPECT_EQ(platform.takeKey(), std::nullopt);
  platform.handBack();
}

TEST_F(TerminalPlatformTest, TakeKeyNeverWaits) {
  TerminalPlatform platform(pty.slave(), pty.slave(), emulator);
  platform.display().attach(screen);
  const auto takeKeys = [&] {
    for (int i = 0; i < 100; ++i) EXPECT_EQ(platform.takeKey(), std::nullopt);
  };
  // As quick as asking the terminal whether a byte is there, give or take
  // the decoder's work: a wait even of a millisecond each would be far slower.
  const auto askTheTerminal = [&] {
    for (int i = 0; i < 100; ++i) {
      pollfd readable{pty.slave(), POLLIN, 0};
      EXPECT_EQ(::poll(&readable, 1, 0), 0);
    }
  };
  const testing::Duration taken = testing::quickestRun(5, takeKeys);
  const testing::Duration asked = testing::quickestRun(5, askTheTerminal);
  EXPECT_LT(taken, asked * 50) << testing::milliseconds(taken) << " ms against "
                               << testing::milliseconds(asked) << " ms";
  EXPECT_FALSE(platform.keyWaiting());
  EXPECT_FALSE(platform.inputEnded());
}

TEST_F(TerminalPlatformTest, TheWaitDrawsOneFrameAndBlocksUntilAKey) {
  TerminalPlatform platform(pty.slave(), pty.slave(), emulator);
  platform.display().attach(screen);
  pty.shown();
  screen.clearScreen();
  screen.putText("Push a button");
  std::thread typist([&] {
    std::this_thread::sleep_for(100ms);
    pty.type("k");
  });
  const auto start = std::chrono::steady_clock::now();
  platform.waitForInput();
  const auto waited = std::chrono::steady_clock::now() - start;
  typist.join();
  EXPECT_GE(waited, 90ms) << "it waited for the key";
  EXPECT_EQ(platform.takeKey(), KeyText::character('k'));
  const std::string frame = pty.shown();
  EXPECT_NE(frame.find("Push a button"), std::string::npos);
  // Nothing changed: the next wait writes nothing.
  pty.type("x");
  platform.waitForInput();
  EXPECT_EQ(pty.shown(), "");
  platform.handBack();
}

TEST_F(TerminalPlatformTest, ATerminalThatGoesAwayEndsTheInput) {
  TerminalPlatform platform(pty.slave(), pty.slave(), emulator);
  platform.display().attach(screen);
  pty.closeMaster();
  screen.clearScreen();
  platform.waitForInput();  // returns instead of waiting for ever
  EXPECT_EQ(platform.takeKey(), std::nullopt);
  EXPECT_TRUE(platform.inputEnded());
  platform.handBack();
}

TEST_F(TerminalPlatformTest, AnEndSignalEndsTheWaitOnce) {
  TerminalPlatform platform(pty.slave(), pty.slave(), emulator);
  platform.display().attach(screen);
  ::raise(SIGTERM);
  try {
    platform.waitForInput();
    ADD_FAILURE() << "the wait went on";
  } catch (const RunEnded& end) {
    EXPECT_EQ(end.kind, EndKind::signal);
    EXPECT_EQ(end.signalNumber, SIGTERM);
  }
  // The ending steps may still ask for a key; the signal does not end them.
  pty.type("q");
  EXPECT_EQ(platform.takeKey(), KeyText::character('q'));
  platform.handBack();
}

TEST_F(TerminalPlatformTest, ATooSmallWindowShowsItsSizeUntilItGrows) {
  pty.resize(60, 20);
  TerminalPlatform platform(pty.slave(), pty.slave(), emulator);
  platform.display().attach(screen);
  const std::string notice = pty.shown();
  EXPECT_NE(notice.find("Window 60x20"), std::string::npos) << notice;
  EXPECT_NE(notice.find("needs 80x24"), std::string::npos);
  screen.clearScreen();
  screen.putText("The program's screen");
  pty.type("a");
  platform.waitForInput();
  EXPECT_EQ(pty.shown().find("The program's screen"), std::string::npos);

  pty.resize(80, 25);
  ::raise(SIGWINCH);
  pty.type("b");
  platform.takeKey();
  platform.waitForInput();
  EXPECT_NE(pty.shown().find("The program's screen"), std::string::npos);
  platform.handBack();
}

TEST_F(TerminalPlatformTest, HandBackRestoresTheTerminalOnce) {
  const termios start = pty.settings();
  TerminalPlatform platform(pty.slave(), pty.slave(), emulator);
  platform.display().attach(screen);
  screen.clearScreen();
  screen.putText("last line");
  screen.lineEnd();
  screen.putChar(7);
  platform.handBack();
  EXPECT_TRUE(testing::sameSettings(pty.settings(), start));
  const std::string last = pty.shown();
  EXPECT_NE(last.find("last line"), std::string::npos) << "the final screen is drawn";
  EXPECT_NE(last.find('\x07'), std::string::npos) << "the bell rings";
  EXPECT_NE(last.find("\x1b[?25h"), std::string::npos) << "the cursor is shown";
  EXPECT_EQ(last.substr(last.size() - 2), "\r\n") << "the prompt goes below the last line";
  platform.handBack();
  EXPECT_EQ(pty.shown(), "");
}

TEST_F(TerminalPlatformTest, RedirectedInputGivesItsBytesAsKeys) {
  int ends[2];
  ASSERT_EQ(::pipe(ends), 0);
  const std::string script = "\x1b[Ay";
  ASSERT_EQ(::write(ends[1], script.data(), script.size()), 4);
  ::close(ends[1]);
  {
    TerminalPlatform platform(ends[0], pty.slave(), emulator);
    platform.display().attach(screen);
    EXPECT_FALSE(platform.keyPromptAfterFault()) << "the keys come from a script";
    platform.display().putText("shown");
    EXPECT_EQ(screen.trimmedRowText(1), "shown") << "the screen text goes into the model";
    for (const char byte : script) {
      EXPECT_EQ(platform.takeKey(), KeyText::character(static_cast<std::uint8_t>(byte)));
    }
    EXPECT_EQ(platform.takeKey(), std::nullopt);
    EXPECT_TRUE(platform.inputEnded());
    platform.handBack();
  }
  ::close(ends[0]);
}

TEST_F(TerminalPlatformTest, ADumbTerminalShowsLinesAndTheLineAsItIsTyped) {
  const termios start = pty.settings();
  TerminalProfile dumb;
  dumb.type = TerminalType::dumb;
  std::string all;
  {
    TerminalPlatform platform(pty.slave(), pty.slave(), dumb);
    platform.display().attach(screen);
    EXPECT_FALSE(platform.keyPromptAfterFault()) << "the text goes as to a redirected output";
    Display& display = platform.display();
    display.putText("\xC4\xC4\rSteps min Was: 0? ");
    display.showTypedLine("", 0);
    pty.type("1");
    platform.waitForInput();
    EXPECT_EQ(platform.takeKey(), KeyText::character('1'));
    const std::string prompt = pty.shown();
    EXPECT_EQ(prompt, "\u2500\u2500\r\nSteps min Was: 0? ") << "one write at the wait";
    display.showTypedLine("1", 1);
    pty.type("2");
    platform.waitForInput();
    EXPECT_EQ(pty.shown(), "1") << "a character at the end goes alone";
    platform.takeKey();
    display.showTypedLine("", 0);
    display.bell();
    pty.type("\r");
    platform.waitForInput();
    EXPECT_EQ(pty.shown(), "\b \b\a");
    platform.takeKey();
    // Enter: the editor writes the line, which is shown already.
    display.finishTypedLine("");
    display.putChar('\r');
    platform.handBack();
    all = prompt + pty.shown();
  }
  EXPECT_TRUE(testing::sameSettings(pty.settings(), start));
  EXPECT_EQ(all.find('\x1b'), std::string::npos) << "no escape sequence at all";
  EXPECT_EQ(all.substr(all.size() - 2), "\r\n");
}

}  // namespace
}  // namespace tunlin
