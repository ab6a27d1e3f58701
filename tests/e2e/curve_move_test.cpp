// `tunlin-curve move` as the user runs it, against the tests' own controller
// on a pseudo terminal: what it prints, its status, and the lines the
// controller received.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "e2e/run_binary.h"
#include "support/controller_simulator.h"
#include "support/curve_file_texts.h"
#include "support/joined_messages.h"
#include "support/pipe_ends.h"
#include "support/text_helpers.h"

// POSIX leaves this declaration to the program. startCurve hands it on, so the child gets the
// environment of the test.
extern char** environ;

namespace tunlin::e2e {
namespace {

using namespace std::chrono_literals;
using testing::ControllerSimulator;
using testing::SimulatorSettings;

// 7000 to 7300 kHz over the steps 0 to 3000: 7150 kHz is step 1500.
void writeCurve(const ScratchDirectory& directory) {
  directory.write("80loop1.txt", testing::linearCurveFile());
}

TEST(CurveMove, SendsTheStepWaitsForItAndPrintsIt) {
  ScratchDirectory directory;
  writeCurve(directory);
  ControllerSimulator grbl;
  const RunOutput run = runCurve(directory, {"move", "7150", "--controller", grbl.target()});
  EXPECT_EQ(run.exitStatus, 0) << run.standardError;
  EXPECT_EQ(run.standardOutput, "1500\n");
  EXPECT_EQ(run.standardError, "");
  // G90 makes the positions absolute, so X1500 is the step itself and not a distance. The
  // simulator keeps its list over several runs, which is why the second list below begins with
  // these two lines.
  EXPECT_EQ(grbl.lines(), (std::vector<std::string>{"G21 G90", "G0 X1500"}));
  EXPECT_EQ(grbl.workPosition(), 1500);

  // Again, from there: down to 1000, approached from below.
  const RunOutput back = runCurve(directory, {"move", "7100", "--controller", grbl.target(),
                                              "--approach", "up", "--overshoot", "200"});
  // Approaching upwards with an overshoot of 200 goes to 1000 - 200 = 800 first, so the last
  // stretch runs up to the target. The turning point is sent but not printed.
  EXPECT_EQ(back.exitStatus, 0) << back.standardError;
  EXPECT_EQ(back.standardOutput, "1000\n");
  // Its first report gives MPos without the offset, this time: $G and $#
  // give it.
  EXPECT_EQ(grbl.lines(), (std::vector<std::string>{"G21 G90", "G0 X1500", "G21 G90", "$G", "$#",
                                                    "G0 X800", "G0 X1000"}));
}

// The controller named here does not exist, so status 0 is possible only if the dry run never
// tries to open it.
TEST(CurveMove, ADryRunOpensNothingAndShowsTheLines) {
  ScratchDirectory directory;
  writeCurve(directory);
  const RunOutput run =
      runCurve(directory, {"move", "7150", "--dry-run", "--controller", "/nonexistent/tty",
                           "--home", "--at-step", "2900", "--approach", "down"});
  EXPECT_EQ(run.exitStatus, 0) << run.standardError;
  // The order matters: homing first, then G92 declares the place reached to be step 2900, and only
  // then does X1500 mean a step of the curve. With an overshoot of 0 the approach from above needs
  // no extra move.
  EXPECT_EQ(run.standardOutput, "$H\nG21 G90\nG92 X2900\nG0 X1500\n");
  EXPECT_EQ(testing::joinedMessages(run.standardError),
            "tunlin-curve: a curve file measures no backlash: the overshoot is 0; --overshoot N "
            "sets it\n");

  // A point measured now shifts the curve as step's --anchor does: 7150 kHz
  // is where 7140 kHz was.
  const RunOutput anchored =
      runCurve(directory, {"move", "7150", "--dry-run", "--anchor", "1500=7160"});
  EXPECT_EQ(anchored.exitStatus, 0) << anchored.standardError;
  // The curve has 7150 kHz at step 1500, and the anchor says 7160 there, so everything shifts by
  // 10 kHz. 7150 kHz now lies where 7140 did: (7140 - 7000) * 10 = 1400.
  EXPECT_EQ(anchored.standardOutput, "G21 G90\nG0 X1400\n");

  const RunOutput line = runCurve(directory, {"move", "7299", "--dry-run", "--protocol", "line",
                                              "--approach", "down", "--overshoot", "50"});
  EXPECT_EQ(line.exitStatus, 0);
  // 7299 kHz is step 2990, and 50 steps above it would be 3040. The curve ends at 3000, so the
  // turning point is held there and the message gives the 40 steps that are lacking. The line
  // protocol sends bare numbers, without the G21 G90 setup.
  EXPECT_EQ(line.standardOutput, "3000\n2990\n");
  EXPECT_EQ(line.standardError,
            "tunlin-curve: the overshoot stops at step 3000, the curve's end, 40 steps short\n");
}

TEST(CurveMove, NothingOutsideTheCurveIsSent) {
  ScratchDirectory directory;
  writeCurve(directory);
  ControllerSimulator grbl;
  // One request lies outside in frequency, 7400 kHz against an end at 7300, and the other in its
  // starting position, step 3001 against a last step of 3000. The second has a valid target, so
  // its start alone must be enough for the refusal.
  for (const std::vector<std::string>& arguments :
       {std::vector<std::string>{"move", "7400", "--controller", grbl.target()},
        std::vector<std::string>{"move", "7100", "--controller", grbl.target(), "--at-step",
                                 "3001"}}) {
    const RunOutput run = runCurve(directory, arguments);
    EXPECT_EQ(run.exitStatus, 1);
    EXPECT_EQ(run.standardOutput, "");
    EXPECT_FALSE(run.standardError.empty());
  }
  EXPECT_EQ(grbl.received(), std::vector<std::string>{}) << "not even opened";
}

TEST(CurveMove, AControllerThatFailsEndsItWithStatusOne) {
  ScratchDirectory directory;
  writeCurve(directory);
  SimulatorSettings settings;
  settings.startsInAlarm = true;
  ControllerSimulator grbl(settings);
  const RunOutput run = runCurve(directory, {"move", "7150", "--controller", grbl.target()});
  EXPECT_EQ(run.exitStatus, 1);
  EXPECT_EQ(run.standardOutput, "");
  EXPECT_EQ(testing::joinedMessages(run.standardError),
            "tunlin-curve: the controller at " + grbl.target() +
                " is in alarm: its position is unknown, so nothing is sent; --home homes it "
                "(tunlin-curve never unlocks it with $X)\n");
  // The refused run sent no line, so the list after the second run belongs to that run alone.
  EXPECT_EQ(grbl.lines(), std::vector<std::string>{});

  const RunOutput homed =
      runCurve(directory, {"move", "7150", "--controller", grbl.target(), "--home"});
  EXPECT_EQ(homed.exitStatus, 0) << homed.standardError;
  // Homing has to come before anything else, since the controller is in alarm until then. The
  // offsets are asked for afterwards and the move is sent last.
  EXPECT_EQ(grbl.lines(), (std::vector<std::string>{"$H", "G21 G90", "$G", "$#", "G0 X1500"}));
}

// Started with its output and its messages on pipes, for a test that ends
// it from outside.
pid_t startCurve(const std::vector<std::string>& arguments, int output, int error) {
  // Returns the child's pid, or -1 if it could not be started. The caller keeps its own copies of
  // both descriptors and has to close them itself, and it must also wait for the child.
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, output, STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, error, STDERR_FILENO);
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  // A child inherits the signal mask of its parent. With an empty mask set explicitly, a SIGINT
  // blocked in the test process cannot stay pending in the child instead of ending it.
  sigset_t none;
  sigemptyset(&none);
  posix_spawnattr_setsigmask(&attributes, &none);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK);
  std::vector<std::string> argv = {TUNLIN_CURVE_BINARY};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  std::vector<char*> pointers;
  // The pointers are taken only once argv is complete, because a growing vector could move its
  // strings. argv must then live until the spawn returns, and the null pointer marks the end of
  // the list.
  for (std::string& argument : argv) pointers.push_back(argument.data());
  pointers.push_back(nullptr);
  pid_t child = -1;
  // posix_spawn returns the error number itself instead of setting errno, so 0 means that the
  // child was started.
  const int failed =
      ::posix_spawn(&child, TUNLIN_CURVE_BINARY, &actions, &attributes, pointers.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  return failed == 0 ? child : -1;
}

TEST(CurveMove, SigintDuringAMoveHoldsItAndEndsTheProgramByTheSignal) {
  ScratchDirectory directory;
  writeCurve(directory);
  SimulatorSettings settings;
  settings.stepsPerSecond = 100;  // 15 s to go
  ControllerSimulator grbl(settings);
  testing::PipeEnds output;
  testing::PipeEnds errors;
  // The curve file is given by its full path because startCurve sets no working directory, and the
  // child runs in that of the test.
  const pid_t pid =
      startCurve({"move", "7150", "--controller", grbl.target(), directory.pathOf("80loop1.txt")},
                 output.writeEnd, errors.writeEnd);
  ASSERT_GT(pid, 0);
  // The child has its own copies by now. While the test still held a write end, reading to the end
  // of the pipe would never finish.
  output.closeWriteEnd();
  errors.closeWriteEnd();
  // The signal may come only after the move was sent; an earlier one would find nothing to hold,
  // and the expected message names a move under way.
  ASSERT_TRUE(grbl.waitForLine("G0 X1500", 5s));
  // The move would take 15 s: ending within the two that endAfterSignal
  // gives shows that it did not wait for it.
  EXPECT_EQ(endAfterSignal(pid, SIGINT), deathBy(SIGINT));
  EXPECT_TRUE(grbl.waitForLast("!", 2s)) << "the hold, and nothing after it";
  EXPECT_EQ(grbl.state(), "Hold");
  // The step is printed only on arrival, so an interrupted move leaves standard output empty.
  EXPECT_EQ(output.drain(), "");
  EXPECT_EQ(errors.drain(), "tunlin-curve: stopped while moving to 1500; feed hold (!) sent\n");
}

TEST(CurveMove, OnATerminalOneStatusLineShowsTheMoveAndGoes) {
  ScratchDirectory directory;
  writeCurve(directory);
  SimulatorSettings settings;
  settings.stepsPerSecond = 3000;  // half a second, polled a few times
  ControllerSimulator grbl(settings);
  int master = -1;
  int slave = -1;
  char name[128];
  // Both ends stay open in the test. The program opens the slave end itself, through the path that
  // openpty puts into name.
  ASSERT_EQ(::openpty(&master, &slave, name, nullptr, nullptr), 0);
  RunOptions options;
  options.outputFile = name;
  // Status line and result have to reach the same terminal, or the screen would not show that one
  // replaces the other.
  options.errorToOutput = true;
  options.environment = utf8Locale();
  const RunOutput run =
      runCurve(directory, {"move", "7150", "--controller", grbl.target()}, "", options);
  EXPECT_EQ(run.exitStatus, 0);
  ::fcntl(master, F_SETFL, O_NONBLOCK);
  std::string screen;
  char bytes[4096];
  // With the slave end still open there is no end of file, and a blocking read would wait for ever
  // once the screen is read. As the master does not block, read returns -1 then and the loop ends.
  for (ssize_t got; (got = ::read(master, bytes, sizeof bytes)) > 0;) {
    screen.append(bytes, static_cast<std::size_t>(got));
  }
  ::close(slave);
  ::close(master);
  // The terminal turns the LF into CR LF.
  EXPECT_TRUE(testing::contains(screen, "\rmoving to 1500 \u2026 at ")) << screen;
  // The carriage return goes back to the first column and ESC [ K clears from there to the end of
  // the line, so nothing of the longer status text remains behind the result.
  EXPECT_TRUE(screen.ends_with("\r\x1b[K1500\r\n")) << screen;
  // The only line feed is the one after the result; the status updates return with a carriage
  // return alone.
  EXPECT_EQ(testing::occurrences(screen, "\n"), 1u) << "one line, written over";
}

}  // namespace
}  // namespace tunlin::e2e
