#include "console/terminal/descriptor_writes.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

namespace tunlin {
namespace {

TEST(WriteAll, ReportsADescriptorThatTakesNoMore) {
  int ends[2];
  ASSERT_EQ(::pipe(ends), 0);
  EXPECT_TRUE(writeAll(ends[1], "bytes"));
  ::close(ends[0]);
  const auto previous = ::signal(SIGPIPE, SIG_IGN);
  EXPECT_FALSE(writeAll(ends[1], "lost"));
  ::signal(SIGPIPE, previous);
  ::close(ends[1]);
}

}  // namespace
}  // namespace tunlin
