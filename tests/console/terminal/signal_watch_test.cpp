#include "console/terminal/signal_watch.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>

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

TEST(SignalWatch, AnEndSignalStaysAskedFor) {
  struct Case {
    const char* name;
    int signal;
  };
  for (const Case& c : {Case{"SIGTERM", SIGTERM}, Case{"SIGHUP", SIGHUP}, Case{"SIGINT", SIGINT}}) {
    SCOPED_TRACE(c.name);
    SignalWatch watch;
    ::raise(c.signal);
    ::raise(SIGTERM);  // a second end signal does not replace the first
    EXPECT_EQ(watch.take().endSignal, c.signal);
    EXPECT_EQ(watch.take().endSignal, c.signal);
  }
}

void countingHandler(int) {}

TEST(SignalWatch, PutsThePreviousHandlersBack) {
  struct sigaction own {};
  own.sa_handler = countingHandler;
  sigemptyset(&own.sa_mask);
  struct sigaction before {};
  ::sigaction(SIGTERM, &own, &before);
  struct sigaction fatalBefore {};
  ::sigaction(SIGSEGV, nullptr, &fatalBefore);
  {
    const SignalWatch watch;
    struct sigaction during {};
    ::sigaction(SIGTERM, nullptr, &during);
    EXPECT_NE(during.sa_handler, &countingHandler);
  }
  struct sigaction after {};
  ::sigaction(SIGTERM, &before, &after);
  EXPECT_EQ(after.sa_handler, &countingHandler);
  struct sigaction fatalAfter {};
  ::sigaction(SIGSEGV, nullptr, &fatalAfter);
  EXPECT_EQ(fatalAfter.sa_handler, fatalBefore.sa_handler);
}

}  // namespace
}  // namespace tunlin
