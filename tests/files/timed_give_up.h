#pragma once

#include <gtest/gtest.h>
#include <poll.h>

#include <algorithm>
#include <chrono>

#include "files/blocking_calls.h"
#include "support/quickest_run.h"

namespace tunlin::testing {

// The calls' pause of 100 ms between two tries as this machine keeps it: the
// time of a poll that long.
inline Duration measuredPause() {
  return timeOf([] { ::poll(nullptr, 0, 100); });
}

// A give-up query that says yes once `after` has passed since it was made,
// and notes when it is asked: how long the call waits between its tries and
// how soon it gives up once told, both as it ran on this machine.
class TimedGiveUp {
 public:
  using Clock = std::chrono::steady_clock;

  explicit TimedGiveUp(Clock::duration after) : start_(Clock::now()), after_(after) {}

  files::GiveUpQuery query() {
    return [this] { return ask(); };
  }
  int asks() const { return asks_; }
  // To be called as soon as the call is back.
  void callReturned() { returned_ = Clock::now(); }

  // The call waited until told, tried again at every pause (not three times
  // as long as a pause measured now), and gave up at the first yes, within
  // less than half a pause.
  void expectTheCallGaveUpWhenTold() const {
    EXPECT_GE(returned_ - start_, after_) << "it waited until told";
    EXPECT_LT(longestPause_, measuredPause() * 3);
    EXPECT_EQ(yeses_, 1);
    EXPECT_LT(returned_ - firstYes_, longestPause_ / 2);
  }

 private:
  bool ask() {
    const Clock::time_point now = Clock::now();
    if (asks_++ > 0) longestPause_ = std::max(longestPause_, now - lastAsk_);
    lastAsk_ = now;
    if (now - start_ <= after_) return false;
    if (yeses_++ == 0) firstYes_ = now;
    return true;
  }

  Clock::time_point start_;
  Clock::duration after_;
  Clock::time_point lastAsk_{};
  Clock::time_point firstYes_{};
  Clock::time_point returned_{};
  Clock::duration longestPause_{};
  int asks_ = 0;
  int yeses_ = 0;
};

}  // namespace tunlin::testing
