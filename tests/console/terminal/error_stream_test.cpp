#include "console/terminal/error_stream.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

namespace tunlin {
namespace {

TEST(ErrorStream, TakesCodePage437InTheCharacterSetWithLfLineEnds) {
  struct Case {
    const char* set;
    std::string shown;
  };
  // "Gerätefehler" between line ends, with a tab and a lone carriage return.
  const std::string report = "\r\nGer\x84tefehler\t\r \r\n";
  for (const Case& c : {Case{"UTF-8", "\nGer\xC3\xA4tefehler\t\r \n"},
                        Case{"ISO-8859-1", "\nGer\xE4tefehler\t\r \n"},
                        Case{"ANSI_X3.4-1968", "\nGeratefehler\t\r \n"}}) {
    SCOPED_TRACE(c.set);
    EXPECT_EQ(errorStreamText(report, CharacterSet::named(c.set)), c.shown);
  }
}

TEST(ErrorStream, TellsOneFileOrPipeFromAnother) {
  int ends[2] = {-1, -1};
  ASSERT_EQ(::pipe(ends), 0);
  const int copy = ::dup(ends[1]);
  const int null = ::open("/dev/null", O_WRONLY);
  const int otherNull = ::open("/dev/null", O_WRONLY);
  EXPECT_TRUE(sameFileOrPipe(ends[1], copy));
  EXPECT_TRUE(sameFileOrPipe(ends[0], ends[1])) << "both ends are the one pipe";
  EXPECT_FALSE(sameFileOrPipe(ends[1], null));
  EXPECT_TRUE(sameFileOrPipe(null, otherNull)) << "one device, opened twice";
  EXPECT_FALSE(sameFileOrPipe(ends[1], -1));
  for (const int fd : {ends[0], ends[1], copy, null, otherNull}) ::close(fd);
}

}  // namespace
}  // namespace tunlin
