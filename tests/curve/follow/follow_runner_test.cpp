#include "curve/follow/follow_runner.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "curve/follow/linear_curve.h"
#include "support/pipe_ends.h"

namespace tunlin::curve {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

using Pipe = tunlin::testing::PipeEnds;

// Hands out scripted readings; when they run out it stops the run by a
// SIGTERM to its own thread, which the run's StopSignals hold back.
class ScriptedRadio : public FrequencySource {
 public:
  ScriptedRadio(std::deque<FrequencyReading> script, Pipe* steps = nullptr)
      : script_(std::move(script)), steps_(steps) {}

  FrequencyReading read() override {
    readTimes.push_back(Clock::now());
    if (steps_ != nullptr) stepsBeforeRead.push_back(steps_->drain());
    if (script_.empty()) {
      ::pthread_kill(::pthread_self(), SIGTERM);
      return FrequencyReading::failed("script ended");
    }
    FrequencyReading next = script_.front();
    script_.pop_front();
    return next;
  }

  std::vector<Clock::time_point> readTimes;
  // The step output that had arrived at each read.
  std::vector<std::string> stepsBeforeRead;

 private:
  std::deque<FrequencyReading> script_;
  Pipe* steps_;
};

// Does `action` after `delay`, on a thread of its own.
class Later {
 public:
  Later(std::chrono::milliseconds delay, std::function<void()> action)
      : thread_([delay, action = std::move(action)] {
          std::this_thread::sleep_for(delay);
          action();
        }) {}
  ~Later() { thread_.join(); }

 private:
  std::thread thread_;
};

// Does `action` after `delay` unless it is gone first: a rescue that turns a
// wait for ever into a failure without slowing a run that needs none.
class Unless {
 public:
  Unless(std::chrono::milliseconds delay, std::function<void()> action)
      : thread_([this, delay, action = std::move(action)] {
          std::unique_lock lock(mutex_);
          if (!goneNow_.wait_for(lock, delay, [this] { return gone_; })) action();
        }) {}
  ~Unless() {
    {
      const std::lock_guard lock(mutex_);
      gone_ = true;
    }
    goneNow_.notify_one();
    thread_.join();
  }

 private:
  std::mutex mutex_;
  std::condition_variable goneNow_;
  bool gone_ = false;
  std::thread thread_;  // last: it starts at once and uses all the above
};

// A wait that no run here should sit out: one that did took all of it, one
// that did not a small part, however busy the machine.
constexpr std::chrono::milliseconds kLongWait = 60s;
constexpr std::chrono::milliseconds kWellWithinTheLongWait = kLongWait / 10;

// Sends `signal` to the calling thread, which holds it back for its
// StopSignals, after `delay`.
Later signalLater(int signal, std::chrono::milliseconds delay) {
  const pthread_t target = ::pthread_self();
  return Later(delay, [target, signal] { ::pthread_kill(target, signal); });
}

struct FollowRun : ::testing::Test {
  FollowStreams streams() { return {steps.writeEnd, messages.writeEnd, "tunlin-curve: "}; }
  FollowLoop loopWithInterval(std::chrono::milliseconds interval) {
    return FollowLoop(testing::linearCurve(), {interval, 0.5});
  }

  StopSignals stop;
  BrokenPipeAsError brokenPipe;
  Pipe steps;
  Pipe messages;
};

TEST_F(FollowRun, WritesEachStepLineAtOnceAndTheMessagesOnTheirOwnStream) {
  ScriptedRadio radio({FrequencyReading::of(145e6), FrequencyReading::of(7100000),
                       FrequencyReading::failed("cannot read"), FrequencyReading::of(7100100),
                       FrequencyReading::of(7150000)},
                      &steps);
  FollowLoop loop = loopWithInterval(1ms);
  EXPECT_EQ(runFollow(radio, loop, stop, streams()), 0);

  // Each step line was in the pipe by the next read, not held in a buffer.
  ASSERT_EQ(radio.stepsBeforeRead.size(), 6u);
  EXPECT_EQ(radio.stepsBeforeRead[2], "1000\n");
  EXPECT_EQ(radio.stepsBeforeRead[5], "1500\n");
  EXPECT_EQ(messages.drain(),
            "tunlin-curve: 145000 kHz is outside the curve (7000 to 7300 kHz)\n"
            "tunlin-curve: 7100 kHz is inside the curve\n"
            "tunlin-curve: the radio does not answer (cannot read); trying again\n"
            "tunlin-curve: the radio answers again\n");
}

TEST_F(FollowRun, WritesEachStepLineAsTheFormatMakesIt) {
  ScriptedRadio radio({FrequencyReading::of(7100000), FrequencyReading::of(7150500)});
  FollowLoop loop = loopWithInterval(1ms);
  EXPECT_EQ(runFollow(radio, loop, stop, streams(), StepFormat::parse("M{step} {khz}")), 0);
  EXPECT_EQ(steps.drain(), "M1000 7100.000\nM1505 7150.500\n");
}

TEST_F(FollowRun, SleepsThePauseTheLoopAsksFor) {
  ScriptedRadio radio({FrequencyReading::failed("down"), FrequencyReading::failed("down"),
                       FrequencyReading::of(7100000), FrequencyReading::of(7100000)});
  FollowLoop loop = loopWithInterval(20ms);
  EXPECT_EQ(runFollow(radio, loop, stop, streams()), 0);

  ASSERT_EQ(radio.readTimes.size(), 5u);
  const std::vector<std::chrono::milliseconds> least = {40ms, 80ms, 20ms, 20ms};
  for (std::size_t i = 0; i < least.size(); ++i) {
    SCOPED_TRACE("pause " + std::to_string(i));
    EXPECT_GE(radio.readTimes[i + 1] - radio.readTimes[i], least[i]);
  }
}

TEST_F(FollowRun, AStopSignalEndsTheSleepAtOnce) {
  for (const int signal : {SIGTERM, SIGINT}) {
    SCOPED_TRACE(::strsignal(signal));
    StopSignals ownStop;  // a fresh one: the first keeps the signal it saw
    ScriptedRadio radio({FrequencyReading::of(7100000)});
    FollowLoop loop = loopWithInterval(kLongWait);
    const auto start = Clock::now();
    {
      const Later sender = signalLater(signal, 50ms);
      EXPECT_EQ(runFollow(radio, loop, ownStop, streams()), 0);
    }
    EXPECT_LT(Clock::now() - start, kWellWithinTheLongWait);
    EXPECT_EQ(radio.readTimes.size(), 1u);
    EXPECT_EQ(ownStop.received(), signal);
  }
  EXPECT_EQ(steps.drain(), "1000\n1000\n");
}

TEST_F(FollowRun, AStopSignalEndsAWriteThatWaitsForAStalledReader) {
  steps.fill();
  ScriptedRadio radio({FrequencyReading::of(7100000), FrequencyReading::of(7200000)});
  FollowLoop loop = loopWithInterval(1ms);
  const auto start = Clock::now();
  const Later sender = signalLater(SIGTERM, 100ms);
  // A write the signal does not end goes on when the reader comes back.
  const Unless readerBack(kLongWait, [this] { steps.drain(); });
  EXPECT_EQ(runFollow(radio, loop, stop, streams()), 0);
  EXPECT_LT(Clock::now() - start, kWellWithinTheLongWait);
  EXPECT_EQ(radio.readTimes.size(), 1u) << "it should still be waiting to write the first step";
}

TEST_F(FollowRun, AStepThatCannotBeWrittenEndsTheRunWithStatusOne) {
  const int full = ::open("/dev/full", O_WRONLY | O_CLOEXEC);
  ASSERT_GE(full, 0);
  ScriptedRadio radio(
      {FrequencyReading::of(145e6), FrequencyReading::of(7100000), FrequencyReading::of(7200000)});
  FollowLoop loop = loopWithInterval(1ms);
  EXPECT_EQ(runFollow(radio, loop, stop, {full, messages.writeEnd, "tunlin-curve: "}), 1);
  ::close(full);
  EXPECT_EQ(radio.readTimes.size(), 2u);
  const std::string said = messages.drain();
  EXPECT_TRUE(
      said.ends_with("tunlin-curve: cannot write to standard output: No space left on device\n"))
      << said;
}

TEST_F(FollowRun, AReaderGoneEndsTheRunWithStatusOneWithoutWaitingForTheNextStep) {
  for (const bool beforeTheStep : {true, false}) {
    SCOPED_TRACE(beforeTheStep ? "gone before the step" : "gone during the pause after it");
    Pipe output;
    if (beforeTheStep) output.closeReadEnd();
    ScriptedRadio radio({FrequencyReading::of(7100000), FrequencyReading::of(7200000)});
    FollowLoop loop = loopWithInterval(kLongWait);
    const auto start = Clock::now();
    {
      const Later reader(50ms, [&output] { output.closeReadEnd(); });
      EXPECT_EQ(runFollow(radio, loop, stop, {output.writeEnd, messages.writeEnd, ""}), 1);
    }
    EXPECT_LT(Clock::now() - start, kWellWithinTheLongWait);
    EXPECT_EQ(radio.readTimes.size(), 1u);
    EXPECT_EQ(messages.drain(), "the reader of standard output is gone\n");
  }
}

TEST(StopSignals, GiveBackTheSignalStateTheyFound) {
  sigset_t before;
  ::pthread_sigmask(SIG_SETMASK, nullptr, &before);
  struct sigaction pipeBefore {};
  ::sigaction(SIGPIPE, nullptr, &pipeBefore);
  {
    StopSignals stop;
    BrokenPipeAsError brokenPipe;
    sigset_t during;
    ::pthread_sigmask(SIG_SETMASK, nullptr, &during);
    EXPECT_TRUE(sigismember(&during, SIGTERM));
    EXPECT_TRUE(sigismember(&during, SIGINT));
    EXPECT_EQ(stop.received(), 0);
    ::pthread_kill(::pthread_self(), SIGINT);
    EXPECT_EQ(stop.received(), SIGINT);
    EXPECT_EQ(stop.received(), SIGINT) << "a stop once seen stays seen";
  }
  sigset_t after;
  ::pthread_sigmask(SIG_SETMASK, nullptr, &after);
  EXPECT_EQ(sigismember(&after, SIGTERM), sigismember(&before, SIGTERM));
  EXPECT_EQ(sigismember(&after, SIGINT), sigismember(&before, SIGINT));
  struct sigaction pipeAfter {};
  ::sigaction(SIGPIPE, nullptr, &pipeAfter);
  EXPECT_EQ(pipeAfter.sa_handler, pipeBefore.sa_handler);
}

}  // namespace
}  // namespace tunlin::curve
