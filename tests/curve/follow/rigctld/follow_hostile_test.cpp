// A radio whose answer never ends, in place of rigctld or in front of a real
// one: the read is abandoned (a line past 4096 bytes at once, any other call
// at its deadline), and `tunlin-curve follow` ends at SIGINT or SIGTERM with
// status 0 whatever the radio does. Short timeouts keep the waits small.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <chrono>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "curve/follow/hamlib_library.h"
#include "curve/follow/rig_connection.h"
#include "curve/follow/rigctld/hostile_rigctld.h"
#include "curve/follow/rigctld/rigctld_process.h"
#include "support/curve_file_texts.h"
#include "support/quickest_run.h"
#include "support/scratch_directory.h"

namespace tunlin::curve::testing {
namespace {

using namespace std::chrono_literals;
using Answer = HostileRigctld::Answer;
using tunlin::testing::Duration;
using tunlin::testing::milliseconds;
using tunlin::testing::timeOf;

// Each try of the port waits 400 ms where the deadline is waited out (the
// trickling server's gap twenty times over, as a busy machine may hold it
// back): a call's deadline is then 1.4 s, an open's 1.8 s with the
// connection to rigctld. A line too long needs no short wait, and the
// answers before it (rigctld's, through the hostile server) may take longer
// on a busy machine.
const ConfSetting kShortTimeout{"timeout", "400"};

RigSettings settingsFor(const std::string& address, bool shortTimeout) {
  RigSettings settings{kNetRigctlModel, address, std::nullopt, {}};
  if (shortTimeout) settings.conf.push_back(kShortTimeout);
  return settings;
}

TEST(RigConnectionHostile, ALineOfTheRadiosPastItsLengthIsAFailureAtOnce) {
  Rigctld rigctld;
  for (const Answer answer : {Answer::digitsFromTheFirstByte, Answer::endlessFrequencyLine}) {
    SCOPED_TRACE(static_cast<int>(answer));
    HostileRigctld hostile(answer, rigctld.address());
    RigConnection rig(loadHamlib(), settingsFor(hostile.address(), false));
    for (int attempt = 1; attempt <= 2; ++attempt) {
      FrequencyReading reading;
      const Duration took = timeOf([&] { reading = rig.read(); });
      EXPECT_FALSE(reading.hz);
      EXPECT_EQ(reading.failure,
                "cannot open " + hostile.address() + ": a line of its answer passed 4096 bytes");
      // Told by the relay, not waited out.
      EXPECT_LT(took, rig.callDeadline()) << milliseconds(took) << " ms";
      // Each read after a failure starts anew.
      EXPECT_EQ(hostile.connections(), attempt);
    }
  }
}

TEST(RigConnectionHostile, ACallPastItsDeadlineIsAbandoned) {
  Rigctld rigctld;
  HostileRigctld hostile(Answer::tricklingFrequencyLine, rigctld.address());
  RigConnection rig(loadHamlib(), settingsFor(hostile.address(), true));
  EXPECT_EQ(rig.callDeadline(), 1400ms) << "400 ms a try, one try, and a second";
  FrequencyReading reading;
  const Duration took = timeOf([&] { reading = rig.read(); });
  EXPECT_EQ(reading.failure, "cannot open " + hostile.address() + ": no answer within 1.8 s");
  EXPECT_GE(took, rig.callDeadline());
  // The deadline and the moment the abandoned process takes to go.
  EXPECT_LT(took, rig.callDeadline() + 1s) << milliseconds(took) << " ms";
}

// The built command against the hostile server: what it says, and how long
// SIGTERM or SIGINT takes to end it while the radio keeps it busy.
struct FollowRun {
  explicit FollowRun(const std::string& address, const std::string& timeoutMs = "200") {
    directory.write("80loop1.txt", tunlin::testing::linearCurveFile());
    pid = spawn({TUNLIN_CURVE_BINARY, "follow", "-r", address, "-C", "timeout=" + timeoutMs,
                 directory.pathOf("80loop1.txt")},
                steps.writeEnd, messages.writeEnd);
    steps.closeWriteEnd();
    messages.closeWriteEnd();
  }
  ~FollowRun() {
    if (!waitForChild(pid, 0ms)) killChild(pid);
  }
  // From the signal to the end, and how it ended; nothing while it runs on.
  struct Stop {
    Duration took{};
    std::optional<int> status;
  };
  Stop stop(int signal) const {
    Stop stopped;
    ::kill(pid, signal);
    stopped.took = timeOf([&] { stopped.status = waitForChild(pid, 5s); });
    return stopped;
  }

  tunlin::testing::ScratchDirectory directory;
  PipeEnds steps;
  PipeEnds messages;
  pid_t pid;
  LineReader messageLines{messages.readEnd};
};

TEST(FollowHostile, SaysWhyTheRadioDoesNotAnswer) {
  Rigctld rigctld;
  struct Case {
    Answer answer;
    std::string timeoutMs;
    std::string reason;
  };
  const Case cases[] = {
      {Answer::digitsFromTheFirstByte, "1000", "a line of its answer passed 4096 bytes"},
      {Answer::endlessFrequencyLine, "1000", "a line of its answer passed 4096 bytes"},
      {Answer::tricklingFrequencyLine, "400", "no answer within 1.8 s"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reason);
    HostileRigctld hostile(c.answer, rigctld.address());
    FollowRun run(hostile.address(), c.timeoutMs);
    EXPECT_EQ(run.messageLines.nextMessage(5s),
              "tunlin-curve: the radio does not answer (cannot open " + hostile.address() + ": " +
                  c.reason + "); trying again");
  }
}

TEST(FollowHostile, AStopSignalEndsItWithinASecondWhateverTheRadioDoes) {
  Rigctld rigctld;
  rigctld.setFrequency(7100000);
  // The same stop while following a rigctld that answers: the baseline.
  Duration baseline = Duration::max();
  {
    FollowRun healthy(rigctld.address());
    LineReader steps(healthy.steps.readEnd);
    ASSERT_EQ(steps.next(5s), "1000");
    const FollowRun::Stop stopped = healthy.stop(SIGTERM);
    ASSERT_TRUE(stopped.status && WIFEXITED(*stopped.status));
    baseline = stopped.took;
  }
  const Duration bound = std::max<Duration>(1s, baseline * 5);
  for (const Answer answer : {Answer::digitsFromTheFirstByte, Answer::endlessFrequencyLine,
                              Answer::tricklingFrequencyLine}) {
    for (const int signal : {SIGTERM, SIGINT}) {
      SCOPED_TRACE(std::to_string(static_cast<int>(answer)) + " " + ::strsignal(signal));
      HostileRigctld hostile(answer, rigctld.address());
      FollowRun run(hostile.address());
      // Well inside the first open, which the radio keeps busy.
      while (hostile.connections() == 0) std::this_thread::sleep_for(10ms);
      std::this_thread::sleep_for(100ms);
      const FollowRun::Stop stopped = run.stop(signal);
      ASSERT_TRUE(stopped.status) << "still running";
      ASSERT_TRUE(WIFEXITED(*stopped.status)) << "ended by signal " << WTERMSIG(*stopped.status);
      EXPECT_EQ(WEXITSTATUS(*stopped.status), 0);
      EXPECT_LT(stopped.took, bound) << milliseconds(stopped.took) << " ms, against "
                                     << milliseconds(baseline) << " ms from a rigctld";
    }
  }
}

}  // namespace
}  // namespace tunlin::curve::testing
