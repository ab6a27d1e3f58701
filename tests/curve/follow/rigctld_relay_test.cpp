#include "curve/follow/rigctld_relay.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tunlin::curve {
namespace {

TEST(LineLengthWatch, FailsOnceALinePassesItsLengthInWhateverPieces) {
  const std::string longest(kLongestRadioLine, '7');
  struct Case {
    const char* what;
    std::vector<std::string> pieces;
    bool fine;
  };
  const std::vector<Case> cases = {
      {"the longest line", {longest + "\n"}, true},
      {"one byte more", {longest + "7"}, false},
      {"one byte more, in a piece of its own", {longest, "7"}, false},
      {"the longest line, twice", {longest + "\n" + longest + "\n", longest}, true},
      {"a line end resets the count", {longest, "\n", longest}, true},
      {"digits from the first byte", {std::string(3000, '1'), std::string(3000, '1')}, false},
      {"many short lines", {std::string(10000, '\n')}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    LineLengthWatch watch;
    bool fine = true;
    for (const std::string& piece : c.pieces) fine = watch.take(piece);
    EXPECT_EQ(fine, c.fine);
    EXPECT_EQ(watch.take("\n"), c.fine) << "once failed, always failed";
  }
}

TEST(RigctldAddress, ReadsHostAndPortAsHamlibDoes) {
  struct Case {
    const char* text;
    const char* host;
    const char* port;
  };
  const Case cases[] = {
      {"localhost:4532", "localhost", "4532"},
      {"192.168.1.5:4000", "192.168.1.5", "4000"},
      {"shack", "shack", "4532"},
      {":4533", "localhost", "4533"},
      {"[::1]:4534", "::1", "4534"},
      {"[::1]", "::1", "4532"},
      {"fe80::1", "fe80::1", "4532"},  // an IPv6 address without a port
      {"host:", "host", "4532"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const HostPort target = hostPortOf(c.text, "4532");
    EXPECT_EQ(target.host, c.host);
    EXPECT_EQ(target.port, c.port);
  }
}

}  // namespace
}  // namespace tunlin::curve
