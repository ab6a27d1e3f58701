#include "console/terminal/signal_watch.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>

#include <vector>

namespace tunlin {
namespace {

bool readable(int fd) {
  pollfd check{fd, POLLIN, 0};
  return ::poll(&check, 1, 0) == 1;
}

TEST(SignalWatch, RecordsSignalsAndWakesTheWait) {
  const SignalWatch watch;
  EXPECT_FALSE(watch.pending());
  EXPECT_FALSE(readable(watch.wakeFd()));

  ::raise(SIGWINCH);
  EXPECT_TRUE(watch.pending());
  EXPECT_TRUE(readable(watch.wakeFd())) << "a wait in poll wakes at once";
  PendingSignals pending = const_cast<SignalWatch&>(watch).take();
  EXPECT_TRUE(pending.resized);
  EXPECT_FALSE(pending.stop);
  EXPECT_EQ(pending.endSignal, 0);
  EXPECT_FALSE(readable(watch.wakeFd()));
  EXPECT_FALSE(const_cast<SignalWatch&>(watch).take().any()) << "taken once";
}

// Every signal whose default action ends the process without a core.
TEST(SignalWatch, AnEndSignalStaysAskedFor) {
  struct Case {
    const char* name;
    int signal;
  };
  const std::vector<Case> cases = {
      {"SIGTERM", SIGTERM},         {"SIGHUP", SIGHUP},
      {"SIGINT", SIGINT},           {"SIGUSR1", SIGUSR1},
      {"SIGUSR2", SIGUSR2},         {"SIGALRM", SIGALRM},
      {"SIGVTALRM", SIGVTALRM},     {"SIGPROF", SIGPROF},
      {"SIGPWR", SIGPWR},           {"SIGIO", SIGIO},
      {"SIGSTKFLT", SIGSTKFLT},     {"SIGRTMIN", SIGRTMIN},
      {"SIGRTMIN+5", SIGRTMIN + 5}, {"SIGRTMAX", SIGRTMAX},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SignalWatch watch;
    struct sigaction installed {};
    ::sigaction(c.signal, nullptr, &installed);
    EXPECT_EQ(installed.sa_flags & SA_RESTART, 0) << "a blocking call gives way to it";
    ::raise(c.signal);
    ::raise(SIGTERM);  // a second end signal does not replace the first
    EXPECT_EQ(watch.take().endSignal, c.signal);
    EXPECT_EQ(watch.take().endSignal, c.signal);
    EXPECT_TRUE(endSignalRecorded());
  }
}

// Raising these would end the test; their handlers are checked instead.
TEST(SignalWatch, SignalsWithACoreGetTheEmergencyRestoreAndTheSizeLimitIsIgnored) {
  struct sigaction ownFatal {};
  {
    const SignalWatch watch;
    ::sigaction(SIGSEGV, nullptr, &ownFatal);
    for (const int signal : {SIGABRT, SIGQUIT, SIGXCPU, SIGTRAP, SIGSYS}) {
      SCOPED_TRACE(signal);
      struct sigaction installed {};
      ::sigaction(signal, nullptr, &installed);
      EXPECT_EQ(installed.sa_handler, ownFatal.sa_handler);
    }
    for (const int signal : {SIGPIPE, SIGXFSZ}) {
      SCOPED_TRACE(signal);
      struct sigaction installed {};
      ::sigaction(signal, nullptr, &installed);
      EXPECT_EQ(installed.sa_handler, SIG_IGN);
    }
  }
  EXPECT_NE(ownFatal.sa_handler, SIG_DFL);
  struct sigaction after {};
  ::sigaction(SIGXFSZ, nullptr, &after);
  EXPECT_EQ(after.sa_handler, SIG_DFL) << "the action of before is back";
}

void ownHandler(int) {}

TEST(SignalWatch, PutsThePreviousHandlersBack) {
  struct sigaction own {};
  own.sa_handler = ownHandler;
  sigemptyset(&own.sa_mask);
  struct sigaction before {};
  ::sigaction(SIGTERM, &own, &before);
  struct sigaction fatalBefore {};
  ::sigaction(SIGSEGV, nullptr, &fatalBefore);
  {
    const SignalWatch watch;
    struct sigaction during {};
    ::sigaction(SIGTERM, nullptr, &during);
    EXPECT_NE(during.sa_handler, &ownHandler);
  }
  struct sigaction after {};
  ::sigaction(SIGTERM, &before, &after);
  EXPECT_EQ(after.sa_handler, &ownHandler);
  struct sigaction fatalAfter {};
  ::sigaction(SIGSEGV, nullptr, &fatalAfter);
  EXPECT_EQ(fatalAfter.sa_handler, fatalBefore.sa_handler);
}

}  // namespace
}  // namespace tunlin
