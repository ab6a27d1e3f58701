// Hamlib, and the libraries it pulls in, only where a radio is talked to:
// follow loads it at run time, no other command loads it, and the companion
// names no Hamlib library among those it needs.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "e2e/host_commands.h"
#include "e2e/run_binary.h"
#include "support/curve_file_texts.h"
#include "support/fixture_files.h"
#include "support/follow_build.h"
#include "support/joined_messages.h"

namespace tunlin::e2e {
namespace {

// readelf shows the libraries the binary names itself, while ldd also resolves those that they
// need in turn. Both are asked, so a library that comes in through another one is caught as well.
TEST(CurveHamlib, TheCompanionNeedsNoHamlibLibrary) {
  const std::string binary = shellQuoted(TUNLIN_CURVE_BINARY);
  int status = -1;
  const std::string dynamic = shellOutput("readelf -d " + binary, &status);
  ASSERT_EQ(status, 0);
  // Finding at least one entry proves that the listing was really produced; an empty text would
  // pass the search for hamlib below without showing anything. The search for libc.so does the
  // same for ldd.
  EXPECT_NE(dynamic.find("(NEEDED)"), std::string::npos) << dynamic;
  EXPECT_EQ(dynamic.find("hamlib"), std::string::npos) << dynamic;
  const std::string libraries = shellOutput("ldd " + binary, &status);
  ASSERT_EQ(status, 0);
  EXPECT_NE(libraries.find("libc.so"), std::string::npos) << libraries;
  for (const char* pulledIn : {"hamlib", "libusb", "libindiclient", "libnova", "libudev"}) {
    EXPECT_EQ(libraries.find(pulledIn), std::string::npos) << pulledIn << " in\n" << libraries;
  }
}

using testing::kFollowBuilt;
using testing::kNoFollowBuilt;

// What the dynamic loader reports loading (LD_DEBUG=files), command by
// command.
TEST(CurveHamlib, OnlyFollowLoadsIt) {
  if (!kFollowBuilt) GTEST_SKIP() << kNoFollowBuilt;
  ScratchDirectory directory;
  directory.write("80loop1.txt", testing::linearCurveFile());
  const std::string points = testing::dataFilePath("hb9iiu_40m_detailed.csv");
  struct Case {
    std::vector<std::string> arguments;
    bool loadsHamlib;
  };
  // The cases share one directory and run in this order. fit and plot write to names of their own,
  // so the linear curve in 80loop1.txt stays in place for the commands that read it.
  const std::vector<Case> cases = {
      {{"step", "7100"}, false},
      {{"freq", "1000"}, false},
      {{"fit", points, "-o", "fitted.txt"}, false},
      {{"compare", points}, false},
      {{"plot", "-o", "curve.svg"}, false},
      {{"--help"}, false},
      {{"follow", "--list-rigs"}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments.front());
    const RunOutput run =
        runCurve(directory, c.arguments, "", {.environment = {{"LD_DEBUG", "files"}}});
    EXPECT_EQ(run.exitStatus, 0);
    // The loader writes its trace to standard error, next to the program's own messages. Comparing
    // the search result with the flag checks both directions: follow must load the library, and
    // the other commands must not.
    EXPECT_EQ(run.standardError.find("file=libhamlib.so.4") != std::string::npos, c.loadsHamlib);
  }
}

TEST(CurveHamlib, FollowWithoutHamlibSaysWhatItNeedsAndTheRestWorks) {
  if (!kFollowBuilt) GTEST_SKIP() << kNoFollowBuilt;
  ScratchDirectory directory;
  directory.write("80loop1.txt", testing::linearCurveFile());
  // Found first on the library path, and no library: as if none were there.
  directory.write("libhamlib.so.4", "");
  const Environment noHamlib = {{"LD_LIBRARY_PATH", directory.path().c_str()}};
  for (const std::vector<std::string>& arguments :
       std::vector<std::vector<std::string>>{{"follow"}, {"follow", "--list-rigs"}}) {
    // The number of arguments tells the two cases apart in a failure: 1 is plain follow, 2 is
    // follow --list-rigs.
    SCOPED_TRACE(arguments.size());
    const RunOutput follow = runCurve(directory, arguments, "", {.environment = noHamlib});
    EXPECT_EQ(follow.exitStatus, 1);
    EXPECT_EQ(follow.standardError, "tunlin-curve: follow needs Hamlib (libhamlib4)\n");
    EXPECT_EQ(follow.standardOutput, "");
  }
  // The unusable library is still first on the path here, so success shows that step does not
  // touch it. The curve has 10 steps to the kHz from 7000 kHz, so 7100 kHz is step 1000.
  const RunOutput step = runCurve(directory, {"step", "7100"}, "", {.environment = noHamlib});
  EXPECT_EQ(step.exitStatus, 0) << step.standardError;
  EXPECT_EQ(step.standardOutput, "1000\n");
}

// Built without Hamlib's header, the companion has every command but
// follow, which says so; none loads Hamlib.
TEST(CurveHamlib, ABuildWithoutHamlibsHeaderSaysFollowIsNotThere) {
  // The reverse of the condition in the two tests above: a given build runs either those or this
  // one.
  if (kFollowBuilt) GTEST_SKIP() << "built with Hamlib's header";
  ScratchDirectory directory;
  directory.write("80loop1.txt", testing::linearCurveFile());
  const Environment loads = {{"LD_DEBUG", "files"}};
  for (const std::vector<std::string>& arguments :
       std::vector<std::vector<std::string>>{{"follow"}, {"follow", "--list-rigs"}}) {
    SCOPED_TRACE(arguments.size());
    const RunOutput follow = runCurve(directory, arguments);
    EXPECT_EQ(follow.exitStatus, 1);
    EXPECT_EQ(testing::joinedMessages(follow.standardError),
              "tunlin-curve: follow is not in this build: tunlin-curve was built without "
              "Hamlib's header (libhamlib-dev)\n");
    EXPECT_EQ(follow.standardOutput, "");
    // A second run is needed for the trace, because the loader's lines share standard error with
    // the message that is compared exactly above.
    EXPECT_EQ(runCurve(directory, arguments, "", {.environment = loads})
                  .standardError.find("file=libhamlib.so.4"),
              std::string::npos);
  }
  const RunOutput step = runCurve(directory, {"step", "7100"});
  EXPECT_EQ(step.exitStatus, 0) << step.standardError;
  EXPECT_EQ(step.standardOutput, "1000\n");
}

}  // namespace
}  // namespace tunlin::e2e
