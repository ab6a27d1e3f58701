// The platform of a run whose standard output is no terminal: the screen text
// goes to it as bytes, and a standard output that cannot take them ends the
// run.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

#include "console/terminal/terminal_platform.h"
#include "support/console_fixture.h"

namespace tunlin {
namespace {

// A descriptor the test owns, closed when it goes.
struct Descriptor {
  explicit Descriptor(int value) : fd(value) {}
  ~Descriptor() {
    if (fd >= 0) ::close(fd);
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int fd;
};

TEST(RedirectedOutput, AnOutputThatTakesNoMoreEndsTheRunOnceButAReaderThatLeftDoesNot) {
  struct Case {
    const char* name;
    std::function<int()> openOutput;
    std::uint16_t fault;  // 0: the run goes on
  };
  int pipeEnds[2] = {-1, -1};
  const std::vector<Case> cases = {
      {"/dev/full", [] { return ::open("/dev/full", O_WRONLY | O_CLOEXEC); }, 61},
      // What a standard output closed at the start becomes.
      {"/dev/null for reading", [] { return ::open("/dev/null", O_RDONLY | O_CLOEXEC); }, 57},
      {"a pipe whose reader left",
       [&] {
         if (::pipe(pipeEnds) != 0) return -1;
         ::close(pipeEnds[0]);
         return pipeEnds[1];
       },
       0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Descriptor input(::open("/dev/null", O_RDONLY | O_CLOEXEC));
    const Descriptor output(c.openOutput());
    ASSERT_GE(output.fd, 0);
    TerminalPlatform platform(input.fd, output.fd);
    Display& display = platform.display();
    display.putText("screen text\r");
    EXPECT_EQ(testing::faultOf([&] { display.writeOut(); }), c.fault);
    EXPECT_EQ(display.failed(), c.fault != 0);
    // Once failed, the output takes nothing more and reports nothing more.
    display.putText(std::string(10000, 'x'));
    EXPECT_EQ(testing::faultOf([&] { display.writeOut(); }), 0);
    platform.handBack();
  }
}

}  // namespace
}  // namespace tunlin
