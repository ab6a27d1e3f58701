// A move against the tests' own controller, GRBL and a line controller, on a
// pseudo terminal and over TCP, in process.
#include "curve/controller/move_runner.h"

#include <gtest/gtest.h>
#include <pthread.h>
#include <signal.h>

#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "curve/controller/controller_port.h"
#include "curve/input/message_text.h"
#include "support/controller_simulator.h"
#include "support/error_message.h"
#include "support/pipe_ends.h"

namespace tunlin::curve {
namespace {

using namespace std::chrono_literals;
using tunlin::testing::ControllerSimulator;
using tunlin::testing::SimulatorSettings;
using Protocol = SimulatorSettings::Protocol;

// Does `action` once the simulator has received `line`, on a thread of its
// own, so that it happens while the move is under way; nothing if the line
// has not come when it goes.
class WhenReceived {
 public:
  // Waits in slices of 20 ms, so that the thread sees gone_ soon even if the line never comes. The
  // line and the action are moved into the thread, but the simulator is held by reference and must
  // outlive this object.
  WhenReceived(const ControllerSimulator& simulator, std::string line, std::function<void()> action)
      : thread_([this, &simulator, line = std::move(line), action = std::move(action)] {
          while (!gone_) {
            if (simulator.waitForLine(line, 20ms)) {
              action();
              return;
            }
          }
        }) {}
  // The flag has to be set before the join, or the join would wait forever for a line that does
  // not come. Once this returns, the action has either finished or will never run, so what it
  // captured by reference may go.
  ~WhenReceived() {
    gone_ = true;
    thread_.join();
  }

 private:
  // Written by the test's thread while the other one reads it, hence atomic.
  std::atomic<bool> gone_ = false;
  std::thread thread_;  // last: it starts at once and uses the above
};

// For GRBL the protocol and command stay at the defaults of ProtocolSettings. The range 0 to 3000
// is what the approach test's overshoots are cut to.
ProtocolSettings settingsFor(Protocol protocol) {
  ProtocolSettings settings;
  if (protocol == Protocol::line) {
    settings.protocol = ControllerProtocol::line;
    settings.command = ProtocolSettings::defaultCommand(ControllerProtocol::line);
  }
  settings.range = {0, 3000};
  settings.answerTimeout = 2s;
  settings.moveTimeout = 10s;
  return settings;
}

// Runs moves on the test's own thread and catches the printed step and the messages in two pipes.
// Draining a pipe empties it, so tests that loop drain both in each round to keep one round's text
// out of the next.
struct MoveRun : ::testing::Test {
  // Made before any simulator, whose thread then holds the stop signals back
  // as this one does.
  StopSignals stop;
  BrokenPipeAsError brokenPipe;
  tunlin::testing::PipeEnds output;
  tunlin::testing::PipeEnds messages;

  MoveEnd run(const ControllerSimulator& simulator, const ProtocolSettings& settings,
              std::int64_t step) {
    return runWith(stop, simulator, settings, step);
  }
  MoveEnd runWith(StopSignals& signals, const ControllerSimulator& simulator,
                  const ProtocolSettings& settings, std::int64_t step) {
    // The frequency is the same in each run and only the step varies.
    const MoveJob job{controllerTargetOf(simulator.target()), 115200, settings, {step, 7150}};
    return runMove(job, signals,
                   {output.writeEnd, messages.writeEnd, "tunlin-curve: ", false, "..."});
  }
};

TEST_F(MoveRun, SetsGrblUpMovesAndPrintsTheStepOnceItIsThere) {
  for (const bool network : {false, true}) {
    SCOPED_TRACE(network ? "TCP" : "pseudo terminal");
    SimulatorSettings settings;
    settings.network = network;
    // Left in inches and relative positions: without G21 G90 the move would
    // end elsewhere.
    settings.inches = true;
    settings.relative = true;
    settings.machinePosition = 250;
    settings.stepsPerSecond = 10'000;
    ControllerSimulator grbl(settings);
    const MoveEnd end = run(grbl, settingsFor(Protocol::grbl), 1500);
    // The streamed drain is evaluated only if the check fails, so in a good run the messages are
    // still there for the check below.
    EXPECT_EQ(end.status, 0) << messages.drain();
    EXPECT_EQ(output.drain(), "1500\n");
    EXPECT_EQ(messages.drain(), "");
    EXPECT_EQ(grbl.workPosition(), 1500);
    EXPECT_EQ(grbl.lines(), (std::vector<std::string>{"G21 G90", "G0 X1500"}));
    // Unlike lines(), received() holds the status queries too. How many are sent during the move
    // depends on timing, so only the first five entries and the last are compared.
    const std::vector<std::string> received = grbl.received();
    // Has to end the test when it fails, since begin() + 5 would otherwise run past the end.
    ASSERT_GE(received.size(), 5u);
    EXPECT_EQ(std::vector<std::string>(received.begin(), received.begin() + 5),
              (std::vector<std::string>{"?", "G21 G90", "?", "?", "G0 X1500"}))
        << "wake, set up, locate, where the move starts, move";
    EXPECT_EQ(received.back(), "?") << "the arrival polled";
  }
}

TEST_F(MoveRun, SendsALineControllerTheStepAndTakesItsOk) {
  for (const bool network : {false, true}) {
    SCOPED_TRACE(network ? "TCP" : "pseudo terminal");
    SimulatorSettings settings;
    settings.protocol = Protocol::line;
    settings.network = network;
    ControllerSimulator controller(settings);
    ProtocolSettings protocol = settingsFor(Protocol::line);
    protocol.command = StepFormat::parse("M{step} {khz}", "--command");
    EXPECT_EQ(run(controller, protocol, 1500).status, 0) << messages.drain();
    EXPECT_EQ(output.drain(), "1500\n");
    // A single entry: this protocol gets no set-up line and no status queries. The 7150 kHz of the
    // job fills {khz} with three decimals.
    EXPECT_EQ(controller.received(), std::vector<std::string>{"M1500 7150.000"});
  }
}

// Each row breaks the exchange at one point: `before` prepares the simulator ahead of the run,
// `during` acts from a second thread once the move's line has come. Whatever breaks, the run must
// end with status 1, print no step and give one message that names the target.
TEST_F(MoveRun, ErrorsAlarmsResetsSilenceAndHangUpsEndItNamingWhatWasSent) {
  struct Case {
    const char* name;
    SimulatorSettings settings;
    std::function<void(ControllerSimulator&)> during;  // once the move's line came
    std::function<void(ControllerSimulator&)> before;
    std::string message;  // after "the controller at TARGET "
  };
  SimulatorSettings slow;
  // 1500 steps at 500 a second take 3 s, which leaves time to notice the line and act while the
  // move is still under way.
  slow.stepsPerSecond = 500;
  SimulatorSettings slowLine = slow;
  slowLine.protocol = Protocol::line;
  SimulatorSettings booting;
  // The first byte is the waking query, so the reset shows before a move is sent and this row
  // needs no `during`.
  booting.resetsOnFirstByte = true;
  // Rows with a refused line set the answer in `before`, because by the time `during` acts the
  // ordinary ok may already be out. A null function means that nothing is done at that point.
  const std::vector<Case> cases = {
      {"error",
       {},
       nullptr,
       [](ControllerSimulator& c) { c.answerLineWith("G0 X1500", "error:20"); },
       "answered 'error:20' to 'G0 X1500'"},
      {"alarm", slow, [](ControllerSimulator& c) { c.raiseAlarm(1); }, nullptr,
       "raised an alarm ('ALARM:1'): its position is unknown, so nothing more is sent; --home "
       "homes it first"},
      {"reset while moving", slow, [](ControllerSimulator& c) { c.reset(); }, nullptr,
       "raised an alarm ('ALARM:3'): its position is unknown, so nothing more is sent; --home "
       "homes it first"},
      {"reset as the port opened", booting, nullptr, nullptr,
       "was reset ('Grbl 1.1h ['$' for help]'): its position is unknown, so nothing is sent; "
       "--home homes it first, --at-step N says where it stands"},
      {"silence",
       {},
       nullptr,
       [](ControllerSimulator& c) { c.fallSilent(); },
       "does not answer: no status report came within 0.3 s of the query '?'"},
      {"silence mid-move", slow, [](ControllerSimulator& c) { c.fallSilent(); }, nullptr,
       "does not answer: no status report came within 0.3 s of the query '?'"},
      {"hang-up mid-move", slow, [](ControllerSimulator& c) { c.hangUp(); }, nullptr,
       "hung up; it was last sent 'G0 X1500'"},
      {"line controller's error", slowLine, nullptr,
       [](ControllerSimulator& c) { c.answerLineWith("1500", "err: jammed"); },
       "answered 'err: jammed' to '1500'"},
      {"line controller hangs up", slowLine, [](ControllerSimulator& c) { c.hangUp(); }, nullptr,
       "hung up; it was last sent '1500'"},
  };
  for (const Case& row : cases) {
    SCOPED_TRACE(row.name);
    ControllerSimulator controller(row.settings);
    if (row.before) row.before(controller);
    ProtocolSettings settings = settingsFor(row.settings.protocol);
    // Kept short because the silent rows wait it out; the "0.3 s" in their messages is this value.
    settings.answerTimeout = 300ms;
    const std::string line = row.settings.protocol == Protocol::line ? "1500" : "G0 X1500";
    MoveEnd end;
    {
      // The inner scope joins the watching thread before the checks, so nothing acts on the
      // controller while its results are read. In rows where the line never arrives, leaving the
      // scope is also what ends the thread.
      const WhenReceived during(controller, line, [&] {
        if (row.during) row.during(controller);
      });
      end = run(controller, settings, 1500);
    }
    EXPECT_EQ(end.status, 1);
    EXPECT_EQ(output.drain(), "") << "no step printed";
    // The target's name is part of the text and may differ in length from run to run, so the
    // expected message is wrapped by the same function instead of holding fixed line breaks.
    EXPECT_EQ(messages.drain(), withinLineWidth("tunlin-curve: the controller at " +
                                                controller.target() + " " + row.message));
  }
}

// The first leg aims 500 steps short of the target going up, or 500 beyond it going down, and is
// cut to the range. For 200 going up, 200 - 500 = -300 becomes 0, which is 300 steps short; for
// 2800 going down, 3300 becomes 3000. A start already on the right side needs no such leg: from
// 100 up to 200 goes straight there, without a message.
TEST_F(MoveRun, ApproachesFromOneSideAndCutsTheOvershootAtEitherEnd) {
  struct Case {
    const char* name;
    Travel travel;
    double from;
    std::int64_t target;
    std::vector<std::string> lines;
    std::string message;
  };
  const std::vector<Case> cases = {
      {"up, from above, near the lowest step",
       Travel::up,
       2000,
       200,
       {"G21 G90", "G0 X0", "G0 X200"},
       "tunlin-curve: the overshoot stops at step 0, the curve's end, 300 steps short\n"},
      {"down, from below, near the highest step",
       Travel::down,
       1000,
       2800,
       {"G21 G90", "G0 X3000", "G0 X2800"},
       "tunlin-curve: the overshoot stops at step 3000, the curve's end, 300 steps short\n"},
      {"up, from below", Travel::up, 100, 200, {"G21 G90", "G0 X200"}, ""},
      {"down, from below, within the range",
       Travel::down,
       100,
       1200,
       {"G21 G90", "G0 X1700", "G0 X1200"},
       ""},
  };
  for (const Case& row : cases) {
    SCOPED_TRACE(row.name);
    SimulatorSettings simulator;
    simulator.machinePosition = row.from;
    ControllerSimulator grbl(simulator);
    ProtocolSettings settings = settingsFor(Protocol::grbl);
    settings.approach = {row.travel, 500};
    EXPECT_EQ(run(grbl, settings, row.target).status, 0);
    EXPECT_EQ(grbl.lines(), row.lines);
    EXPECT_EQ(messages.drain(), row.message);
    EXPECT_EQ(output.drain(), std::to_string(row.target) + "\n");
  }
}

TEST_F(MoveRun, AStopSignalHoldsTheMoveAndEndsItAtOnceNamingTheTarget) {
  for (const Protocol protocol : {Protocol::grbl, Protocol::line}) {
    SimulatorSettings simulator;
    simulator.protocol = protocol;
    simulator.stepsPerSecond = 100;  // 15 s to go
    ControllerSimulator controller(simulator);
    // Taken here and not inside the action, where it would name the watching thread instead of the
    // one that runs the move.
    const pthread_t self = ::pthread_self();
    const auto start = std::chrono::steady_clock::now();
    StopSignals ownStop;  // a fresh one each time: a stop once seen stays seen
    MoveEnd end;
    {
      const WhenReceived during(controller, protocol == Protocol::grbl ? "G0 X1500" : "1500",
                                [self] { ::pthread_kill(self, SIGTERM); });
      end = runWith(ownStop, controller, settingsFor(protocol), 1500);
    }
    // The move would take 15 s: the stop did not wait for it.
    EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);
    EXPECT_EQ(end.status, 1);
    EXPECT_EQ(end.signal, SIGTERM);
    EXPECT_EQ(output.drain(), "");
    if (protocol == Protocol::grbl) {
      // The run can return before the simulator's thread has read the hold, so wait for it before
      // looking at the last entry and the state.
      ASSERT_TRUE(controller.waitForLine("!", 1s));
      EXPECT_EQ(controller.received().back(), "!") << "nothing after the hold";
      EXPECT_EQ(controller.state(), "Hold");
      EXPECT_EQ(messages.drain(),
                "tunlin-curve: stopped while moving to 1500; feed hold (!) sent\n");
    } else {
      // The line protocol has no hold to send, so the message ends with the target.
      EXPECT_EQ(messages.drain(), "tunlin-curve: stopped while moving to 1500\n");
    }
  }
}

TEST(ControllerPortLock, ASecondOpenOfTheSamePortIsRefusedNamingIt) {
  ControllerSimulator grbl;
  const ControllerTarget target = controllerTargetOf(grbl.target());
  // Must stay alive to the end of the test: its hold on the port is what the second open runs
  // into.
  const ControllerPort first = ControllerPort::open(target, 115200);
  const std::string refusal = tunlin::testing::errorMessageOf<ControllerPortError>(
      [&] { ControllerPort::open(target, 115200); });
  // TIOCEXCL keeps out everyone but root; the lock root too.
  EXPECT_TRUE(refusal == target.path +
                             " is in use: another program (another tunlin-curve?) has "
                             "locked it" ||
              refusal == target.path + " is in use: another program holds it exclusively")
      << refusal;
}

TEST(ControllerPortLock, ASpeedOrAPathThatIsNoSerialPortIsRefused) {
  // This path can be opened but is no terminal, whereas the next one already fails to open, so
  // each gets its own text.
  EXPECT_EQ(tunlin::testing::errorMessageOf<ControllerPortError>(
                [] { ControllerPort::open(controllerTargetOf("/dev/null"), 115200); }),
            "/dev/null is no serial port");
  EXPECT_EQ(tunlin::testing::errorMessageOf<ControllerPortError>(
                [] { ControllerPort::open(controllerTargetOf("/nonexistent/tty"), 115200); }),
            "cannot open /nonexistent/tty: No such file or directory");
  EXPECT_TRUE(isSerialSpeed(115200));
  EXPECT_TRUE(isSerialSpeed(4'000'000));
  EXPECT_FALSE(isSerialSpeed(0));
  // Being close to a valid speed is not enough: 115201 is refused although 115200 is accepted.
  EXPECT_FALSE(isSerialSpeed(115201));
}

}  // namespace
}  // namespace tunlin::curve
