// `tunlin-curve follow` as the user runs it, against a real rigctld: how
// signals and a vanished reader end it.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "curve/follow/rigctld/rigctld_process.h"
#include "support/curve_file_texts.h"
#include "support/scratch_directory.h"

namespace tunlin::curve::testing {
namespace {

using namespace std::chrono_literals;

const std::string kDummyOutside =
    "tunlin-curve: 145000.000 kHz is outside the curve (7000.000 to 7300.000 kHz)";

// A curve file as tunlin writes it, 7000 to 7300 kHz over the steps 0 to
// 3000, so that a step names its frequency (step 1005 is 7100.5 kHz).
class LinearCurveFile {
 public:
  LinearCurveFile() {
    directory_.write("80loop1.txt", tunlin::testing::curveFileHeaderLine() +
                                        " 0             3000 \r\n"
                                        " 7000          0 \r\n"
                                        " 7300          3000 \r\n");
  }
  std::string path() const { return directory_.pathOf("80loop1.txt"); }

 private:
  tunlin::testing::ScratchDirectory directory_;
};

// The command with its step lines and its messages on pipes of their own.
struct Driver {
  explicit Driver(const Rigctld& rigctld)
      : pid(spawn({TUNLIN_CURVE_BINARY, "follow", "--rig-file", rigctld.address(), curve.path()},
                  stepPipe.writeEnd, messagePipe.writeEnd)) {
    stepPipe.closeWriteEnd();
    messagePipe.closeWriteEnd();
  }
  ~Driver() {
    if (!waitForChild(pid, 0ms)) killChild(pid);
  }
  void closeSteps() { stepPipe.closeReadEnd(); }

  LinearCurveFile curve;
  PipeEnds stepPipe;
  PipeEnds messagePipe;
  pid_t pid;
  LineReader steps{stepPipe.readEnd};
  LineReader messages{messagePipe.readEnd};
};

TEST(FollowCommand, SigintAndSigtermEndItWithStatusZero) {
  Rigctld rigctld;
  for (const int signal : {SIGTERM, SIGINT}) {
    SCOPED_TRACE(::strsignal(signal));
    rigctld.setFrequency(145000000);
    Driver driver(rigctld);
    EXPECT_EQ(driver.messages.next(3s), kDummyOutside);
    rigctld.setFrequency(7100000);
    EXPECT_EQ(driver.steps.next(3s), "1000");
    EXPECT_EQ(driver.messages.next(1s), "tunlin-curve: 7100.000 kHz is inside the curve");
    ::kill(driver.pid, signal);
    const std::optional<int> status = waitForChild(driver.pid, 1s);
    ASSERT_TRUE(status) << "still running";
    ASSERT_TRUE(WIFEXITED(*status)) << "ended by signal " << WTERMSIG(*status);
    EXPECT_EQ(WEXITSTATUS(*status), 0);
    EXPECT_EQ(driver.messages.next(0ms), std::nullopt) << "nothing said about the stop";
  }
}

TEST(FollowCommand, AReaderOfTheStepsGoneEndsItWithStatusOneAtOnce) {
  Rigctld rigctld;
  Driver driver(rigctld);
  EXPECT_EQ(driver.messages.next(3s), kDummyOutside);
  rigctld.setFrequency(7100000);
  EXPECT_EQ(driver.steps.next(3s), "1000");
  // The frequency stands still: no step to write, and it ends all the same.
  driver.closeSteps();
  const std::optional<int> status = waitForChild(driver.pid, 1s);
  ASSERT_TRUE(status) << "still running";
  ASSERT_TRUE(WIFEXITED(*status)) << "ended by signal " << WTERMSIG(*status);
  EXPECT_EQ(WEXITSTATUS(*status), 1);
  EXPECT_EQ(driver.messages.next(1s), "tunlin-curve: 7100.000 kHz is inside the curve");
  EXPECT_EQ(driver.messages.next(1s), "tunlin-curve: the reader of standard output is gone");
}

}  // namespace
}  // namespace tunlin::curve::testing
