#include "files/blocking_calls.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <string>

#include "files/timed_give_up.h"

namespace tunlin::files {
namespace {

// A reader that has stopped reading: the pipe fills, and the write waits in
// short steps, asking each time whether to give up.
TEST(BlockingCalls, AWriteToAStalledReaderGivesUpWhenAsked) {
  int ends[2];
  ASSERT_EQ(::pipe2(ends, O_NONBLOCK | O_CLOEXEC), 0);
  testing::TimedGiveUp giveUp(std::chrono::milliseconds(200));
  const Transferred written = writeGivingUp(ends[1], std::string(1 << 20, 'x'), giveUp.query());
  giveUp.callReturned();
  ::close(ends[0]);
  ::close(ends[1]);
  EXPECT_EQ(written.error, EINTR);
  EXPECT_GT(written.bytes, 0U) << "what the pipe took is counted";
  EXPECT_LT(written.bytes, std::size_t{1} << 20);
  EXPECT_LT(giveUp.asks(), 20) << "it waits between tries instead of spinning";
  giveUp.expectTheCallGaveUpWhenTold();
}

TEST(BlockingCalls, EveryCallGivesUpBeforeItStartsOnceAsked) {
  const auto always = [] { return true; };
  const int fd = ::open("/dev/zero", O_RDWR | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  char byte = 'x';
  EXPECT_EQ(openGivingUp(AT_FDCWD, "/dev/null", O_WRONLY, 0, always).error, EINTR);
  EXPECT_EQ(writeGivingUp(fd, "x", always).error, EINTR);
  EXPECT_EQ(readAtGivingUp(fd, 0, std::span<char>(&byte, 1), always).error, EINTR);
  EXPECT_EQ(byte, 'x');
  EXPECT_EQ(syncGivingUp(fd, always), EINTR);
  EXPECT_EQ(readAtGivingUp(fd, 0, std::span<char>(&byte, 1), {}).bytes, 1U)
      << "an empty query never gives up";
  EXPECT_EQ(byte, '\0');
  ::close(fd);
}

}  // namespace
}  // namespace tunlin::files
