// `tunlin-curve follow` as the user runs it, against a real rigctld and
// Hamlib's dummy radio: the radio's options, and how signals and a vanished
// reader end it.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "curve/follow/rigctld/rigctld_process.h"
#include "support/curve_file_texts.h"
#include "support/follow_build.h"
#include "support/scratch_directory.h"

namespace tunlin::curve::testing {
namespace {

using namespace std::chrono_literals;

const std::string kDummyNote =
    "tunlin-curve: rig model 1 is Hamlib's dummy radio: it sits at 145 MHz, and its frequency "
    "cannot be changed from outside";
const std::string kDummyTry =
    "tunlin-curve: to try follow, start a dummy rigctld with 'rigctld -m 1', follow it with -m "
    "2 (the default) and tune it with 'rigctl -m 2 F 7074000'";
const std::string kDummyOutside =
    "tunlin-curve: 145000 kHz is outside the curve (7000 to 7300 kHz)";

// A curve file as tunlin writes it, 7000 to 7300 kHz over the steps 0 to
// 3000, so that a step names its frequency (step 1005 is 7100.5 kHz).
class LinearCurveFile {
 public:
  LinearCurveFile() { directory_.write("80loop1.txt", tunlin::testing::linearCurveFile()); }
  std::string path() const { return directory_.pathOf("80loop1.txt"); }

 private:
  tunlin::testing::ScratchDirectory directory_;
};

std::vector<std::string> followCommand(const std::vector<std::string>& options,
                                       const std::string& curve) {
  std::vector<std::string> command = {TUNLIN_CURVE_BINARY, "follow"};
  command.insert(command.end(), options.begin(), options.end());
  command.push_back(curve);
  return command;
}

// The command with its step lines and its messages on pipes of their own.
struct Driver {
  explicit Driver(const Rigctld& rigctld) : Driver({"--rig-file", rigctld.address()}) {}
  explicit Driver(const std::vector<std::string>& radioOptions)
      : pid(spawn(followCommand(radioOptions, curve.path()), stepPipe.writeEnd,
                  messagePipe.writeEnd)) {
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

// Each test runs the built follow.
class FollowCommand : public tunlin::testing::BuiltFollow {};

TEST_F(FollowCommand, TakesTheRadioOptionsAsRigctlSpellsThem) {
  Rigctld rigctld;
  rigctld.setFrequency(7100000);
  const std::string address = rigctld.address();
  struct Case {
    std::vector<std::string> options;
    std::optional<std::string> step;
    std::vector<std::string> messages;
  };
  const std::vector<Case> cases = {
      // rigctld: its step, 1000 for 7100 kHz.
      {{"-m", "2", "-r", address}, "1000", {}},
      {{"-m2", "-r" + address}, "1000", {}},
      {{"--rig-model=2", "--rig-file=" + address}, "1000", {}},
      {{"-r", address, "-C", "timeout=500", "--set-conf=retry=1"}, "1000", {}},
      // Hamlib's dummy, which needs no device, at 145 MHz: said to be of no
      // use for following, and how to try it instead.
      {{"-m", "1"}, std::nullopt, {kDummyNote, kDummyTry, kDummyOutside}},
      {{"--rig-model", "1"}, std::nullopt, {kDummyNote, kDummyTry, kDummyOutside}},
      // A serial radio with a speed: the port is tried (and is no radio).
      {{"-m", "3073", "-r", "/dev/null", "-s", "19200"},
       std::nullopt,
       {"tunlin-curve: the radio does not answer (cannot open /dev/null: Invalid "
        "configuration); trying again"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.options[0] + " " + c.options[1]);
    Driver driver(c.options);
    if (c.step) {
      EXPECT_EQ(driver.steps.next(3s), c.step);
    }
    for (const std::string& message : c.messages) {
      EXPECT_EQ(driver.messages.nextMessage(3s), message);
    }
    ::kill(driver.pid, SIGTERM);
    const std::optional<int> status = waitForChild(driver.pid, 3s);
    ASSERT_TRUE(status && WIFEXITED(*status));
    EXPECT_EQ(WEXITSTATUS(*status), 0);
  }
}

// What the command says and its status, when it ends by itself.
struct Finished {
  std::vector<std::string> lines;
  std::vector<std::string> messages;
  int status = -1;
};

Finished runToTheEnd(const std::vector<std::string>& options) {
  LinearCurveFile curve;
  PipeEnds output;
  PipeEnds errors;
  const pid_t pid = spawn(followCommand(options, curve.path()), output.writeEnd, errors.writeEnd);
  output.closeWriteEnd();
  errors.closeWriteEnd();
  Finished finished;
  LineReader lines(output.readEnd);
  LineReader messages(errors.readEnd);
  while (std::optional<std::string> line = lines.next(3s)) finished.lines.push_back(*line);
  while (std::optional<std::string> line = messages.nextMessage(3s))
    finished.messages.push_back(*line);
  const std::optional<int> status = waitForChild(pid, 3s);
  if (status && WIFEXITED(*status)) finished.status = WEXITSTATUS(*status);
  return finished;
}

TEST_F(FollowCommand, ListsTheModelsAsRigctlDoes) {
  for (const std::string list : {"-l", "--list", "--list-rigs"}) {
    SCOPED_TRACE(list);
    const Finished run = runToTheEnd({list});
    EXPECT_EQ(run.status, 0);
    ASSERT_GT(run.lines.size(), 2u);
    EXPECT_TRUE(run.lines[0].starts_with("     1  Hamlib ")) << run.lines[0];
    EXPECT_TRUE(run.lines[0].ends_with(" Dummy")) << run.lines[0];
    EXPECT_TRUE(run.messages.empty());
  }
}

// rigctl's -L: the keys -C takes, one a line; and -v: Hamlib's own debug
// output on standard error, for reporting what a radio sends.
TEST_F(FollowCommand, ListsAModelsConfigurationKeysAndShowsHamlibsDebugOutput) {
  const Finished keys = runToTheEnd({"-L", "-m", "2"});
  EXPECT_EQ(keys.status, 0);
  for (const std::string key : {"rig_pathname", "timeout", "retry"}) {
    EXPECT_NE(std::find(keys.lines.begin(), keys.lines.end(), key), keys.lines.end()) << key;
  }
  EXPECT_TRUE(keys.messages.empty());
  const Finished icom = runToTheEnd({"--show-conf", "-m", "3073"});
  EXPECT_NE(std::find(icom.lines.begin(), icom.lines.end(), "civaddr"), icom.lines.end());
  EXPECT_NE(std::find(icom.lines.begin(), icom.lines.end(), "serial_speed"), icom.lines.end());
  const Finished unknown = runToTheEnd({"-L", "-m", "9999"});
  EXPECT_EQ(unknown.status, 1);
  EXPECT_EQ(unknown.messages,
            std::vector<std::string>{"tunlin-curve: Hamlib has no rig model 9999"});

  for (const std::string verbosity : {"", "-vvvvv"}) {
    SCOPED_TRACE(verbosity);
    std::vector<std::string> options = {"-m", "1"};
    if (!verbosity.empty()) options.push_back(verbosity);
    Driver driver(options);
    std::vector<std::string> messages;
    while (std::optional<std::string> line = driver.messages.next(1s)) {
      messages.push_back(*line);
      if (line->find("outside the curve") != std::string::npos) break;
    }
    ::kill(driver.pid, SIGTERM);
    const bool traced = std::any_of(messages.begin(), messages.end(), [](const std::string& line) {
      return line.starts_with("rig_init: ");
    });
    EXPECT_EQ(traced, !verbosity.empty());
  }
}

TEST_F(FollowCommand, RefusesRadioSettingsThatCannotWorkBeforeFollowing) {
  struct Case {
    std::vector<std::string> options;
    int status;
    std::string message;
  };
  const std::vector<Case> cases = {
      // An unknown model first, with a device or without.
      {{"-m", "9999"}, 1, "tunlin-curve: Hamlib has no rig model 9999"},
      {{"-m", "9999", "-r", "/dev/ttyUSB0"}, 1, "tunlin-curve: Hamlib has no rig model 9999"},
      {{"-m", "3073"},
       2,
       "tunlin-curve: rig model 3073 (Icom IC-7300) is on a serial port: -r/--rig-file names its "
       "device, e.g. /dev/ttyUSB0"},
      {{"-m", "1", "-s", "9600"},
       1,
       "tunlin-curve: rig model 1 has no serial port to set a speed for"},
      {{"-C", "nonsense=1"},
       1,
       "tunlin-curve: rig model 2 has no configuration parameter \"nonsense\""},
      {{"--model", "3073"},
       2,
       "tunlin-curve: --model is the curve's model (auto, linear, linear-1/f2, pchip, spline or "
       "lc); the rig model is -m 3073 (--rig-model)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    const Finished run = runToTheEnd(c.options);
    EXPECT_EQ(run.status, c.status);
    EXPECT_TRUE(run.lines.empty());
    ASSERT_FALSE(run.messages.empty());
    EXPECT_EQ(run.messages[0], c.message);
  }
}

TEST_F(FollowCommand, SigintAndSigtermEndItWithStatusZero) {
  Rigctld rigctld;
  for (const int signal : {SIGTERM, SIGINT}) {
    SCOPED_TRACE(::strsignal(signal));
    rigctld.setFrequency(145000000);
    Driver driver(rigctld);
    EXPECT_EQ(driver.messages.nextMessage(3s), kDummyOutside);
    rigctld.setFrequency(7100000);
    EXPECT_EQ(driver.steps.next(3s), "1000");
    EXPECT_EQ(driver.messages.nextMessage(1s), "tunlin-curve: 7100 kHz is inside the curve");
    ::kill(driver.pid, signal);
    const std::optional<int> status = waitForChild(driver.pid, 1s);
    ASSERT_TRUE(status) << "still running";
    ASSERT_TRUE(WIFEXITED(*status)) << "ended by signal " << WTERMSIG(*status);
    EXPECT_EQ(WEXITSTATUS(*status), 0);
    EXPECT_EQ(driver.messages.nextMessage(0ms), std::nullopt) << "nothing said about the stop";
  }
}

TEST_F(FollowCommand, AReaderOfTheStepsGoneEndsItWithStatusOneAtOnce) {
  Rigctld rigctld;
  Driver driver(rigctld);
  EXPECT_EQ(driver.messages.nextMessage(3s), kDummyOutside);
  rigctld.setFrequency(7100000);
  EXPECT_EQ(driver.steps.next(3s), "1000");
  // The frequency stands still: no step to write, and it ends all the same.
  driver.closeSteps();
  const std::optional<int> status = waitForChild(driver.pid, 1s);
  ASSERT_TRUE(status) << "still running";
  ASSERT_TRUE(WIFEXITED(*status)) << "ended by signal " << WTERMSIG(*status);
  EXPECT_EQ(WEXITSTATUS(*status), 1);
  EXPECT_EQ(driver.messages.nextMessage(1s), "tunlin-curve: 7100 kHz is inside the curve");
  EXPECT_EQ(driver.messages.nextMessage(1s), "tunlin-curve: the reader of standard output is gone");
}

// Each step line as a controller's command, the reading's kHz in it; the
// step in it is the one a plain line gives.
TEST_F(FollowCommand, AFormatMakesEachStepLineACommandWithTheReading) {
  Rigctld rigctld;
  rigctld.setFrequency(7100000);
  Driver driver({"-r", rigctld.address(), "--format", "G0 X{step} F{khz} {{ok}}"});
  EXPECT_EQ(driver.steps.next(3s), "G0 X1000 F7100.000 {ok}");
  rigctld.setFrequency(7150501);
  EXPECT_EQ(driver.steps.next(3s), "G0 X1505 F7150.501 {ok}");
  ::kill(driver.pid, SIGTERM);
  const std::optional<int> status = waitForChild(driver.pid, 3s);
  ASSERT_TRUE(status && WIFEXITED(*status));
  EXPECT_EQ(WEXITSTATUS(*status), 0);

  const Finished refused = runToTheEnd({"--format", "G0 X{stp}"});
  EXPECT_EQ(refused.status, 2);
  EXPECT_TRUE(refused.lines.empty());
  ASSERT_FALSE(refused.messages.empty());
  EXPECT_EQ(refused.messages[0],
            "tunlin-curve: --format has '{stp}': the fields are {step}, {khz} and {error}");
}

}  // namespace
}  // namespace tunlin::curve::testing
