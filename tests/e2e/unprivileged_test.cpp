// What a user may not write stays refused, and what the user may write is
// written, as an unprivileged user finds it; the tests run as root, so the
// program runs as the user 65534 through setpriv.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "app/help_viewer.h"
#include "e2e/run_binary.h"
#include "support/controller_simulator.h"
#include "support/curve_file_texts.h"
#include "support/joined_messages.h"
#include "support/text_helpers.h"
#include "tuning/curve_file_format.h"

namespace tunlin::e2e {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kSmallRun = "n0\r3500\r100\r3800\r100\r50\ryy";
const std::string kOldCurve = "old curve\r\n";

class Unprivileged : public ::testing::Test {
 protected:
  void SetUp() override {
    if (const std::string reason = unprivilegedRunsImpossible(); !reason.empty()) {
      GTEST_SKIP() << "cannot run as an unprivileged user: " << reason;
    }
    // The scratch directory belongs to root with mode 0700.
    fs::permissions(directory.path(), fs::perms::all);
  }
  void setMode(const fs::path& path, mode_t mode) const { ::chmod(path.c_str(), mode); }
  RunOutput run(std::string_view input) const {
    RunOptions options;
    options.unprivileged = true;
    return runProgram(input, directory, options);
  }

  ScratchDirectory directory;
};

TEST_F(Unprivileged, AFileTheUserMayNotWriteIsRefusedAndStaysAsItWas) {
  directory.write(kCurveFileName, kOldCurve);
  setMode(directory.path() / kCurveFileName, 0444);
  const RunOutput result = run(kSmallRun);
  EXPECT_EQ(result.exitStatus, 75);
  EXPECT_TRUE(
      result.standardOutput.ends_with(reportOnOutput("Pfad-/Datei-Zugriffsfehler", "1500:0010")))
      << result.standardOutput;
  EXPECT_EQ(result.standardError, reportOnError("Pfad-/Datei-Zugriffsfehler", "1500:0010",
                                                "80loop1.txt: Permission denied"));
  EXPECT_EQ(directory.read(kCurveFileName), kOldCurve);
  EXPECT_EQ(directory.entries(), std::vector<std::string>{std::string(kCurveFileName)});
}

// The kernel's guard against opening another user's file in a sticky
// directory for creating refuses the plain open as well.
bool stickyDirectoriesGuarded() {
  std::ifstream setting("/proc/sys/fs/protected_regular");
  int value = 0;
  return setting >> value && value != 0;
}

// No new file can take the name's place there: the file itself is written,
// as before.
void expectWrittenInPlace(mode_t directoryMode) {
  const ScratchDirectory each;
  each.write(kCurveFileName, std::string(5000, 'o'));
  ::chmod((each.path() / kCurveFileName).c_str(), 0666);
  ::chmod(each.path().c_str(), directoryMode);
  RunOptions options;
  options.unprivileged = true;
  const RunOutput result = runProgram(kSmallRun, each, options);
  EXPECT_EQ(result.exitStatus, 0);
  const std::string curve = each.read(kCurveFileName);
  const std::string header = testing::curveFileHeaderLine();
  EXPECT_TRUE(curve.starts_with(header + " 0             100 \r\n")) << curve;
  EXPECT_EQ(curve.size(), header.size() + 102U) << "emptied before it was written";
  EXPECT_EQ(each.entries(), std::vector<std::string>{std::string(kCurveFileName)});
}

TEST_F(Unprivileged, AWritableFileInAReadOnlyDirectoryIsWrittenInPlace) {
  expectWrittenInPlace(0555);
}

TEST_F(Unprivileged, AWritableFileOfAnotherUserInAStickyDirectoryIsWrittenInPlace) {
  if (stickyDirectoriesGuarded()) {
    GTEST_SKIP() << "fs.protected_regular refuses the open of another user's file here";
  }
  expectWrittenInPlace(01777);
}

// A symbolic link as another unprivileged user plants it.
void plantLink(uid_t user, const fs::path& target, const fs::path& link) {
  const std::string id = std::to_string(user);
  const std::string command = "/usr/bin/setpriv --reuid=" + id + " --regid=" + id +
                              " --clear-groups ln -s '" + target.string() + "' '" + link.string() +
                              "'";
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
}

// In a sticky directory that everyone may write, as a shared /tmp, a link
// the user 65533 planted is not followed by a run of the user 65534 (who
// may write its target), whatever fs.protected_symlinks says; the user's own
// link is.
TEST_F(Unprivileged, AnotherUsersLinkInAStickyDirectoryIsNotFollowed) {
  setMode(directory.path(), 01777);
  const ScratchDirectory targets;
  fs::permissions(targets.path(), fs::perms::all);
  targets.write("target.txt", kOldCurve);
  setMode(targets.path() / "target.txt", 0666);
  const fs::path link = directory.path() / kCurveFileName;
  plantLink(65533, targets.path() / "target.txt", link);

  const RunOutput tunlin = run(kSmallRun);
  EXPECT_EQ(tunlin.exitStatus, 75);
  EXPECT_TRUE(
      tunlin.standardOutput.ends_with(reportOnOutput("Pfad-/Datei-Zugriffsfehler", "1500:0010")))
      << tunlin.standardOutput;
  EXPECT_EQ(tunlin.standardError, reportOnError("Pfad-/Datei-Zugriffsfehler", "1500:0010",
                                                "80loop1.txt: Permission denied"));
  RunOptions options;
  options.unprivileged = true;
  options.program = TUNLIN_CURVE_BINARY;
  options.arguments = {"fit", "-", "-o", std::string(kCurveFileName)};
  const RunOutput curve = runProgram("0,3304\n545,6083\n", directory, options);
  EXPECT_EQ(curve.exitStatus, 1);
  EXPECT_EQ(testing::joinedMessages(curve.standardError),
            "tunlin-curve: cannot write 80loop1.txt: the symbolic link 80loop1.txt is not "
            "followed: it lies in a sticky directory that everyone may write and belongs to "
            "neither you nor the directory's owner\n");
  EXPECT_EQ(targets.read("target.txt"), kOldCurve);
  EXPECT_EQ(targets.entries(), std::vector<std::string>{"target.txt"});

  fs::remove(link);
  plantLink(65534, targets.path() / "target.txt", link);
  EXPECT_EQ(run(kSmallRun).exitStatus, 0);
  EXPECT_TRUE(targets.read("target.txt").starts_with(testing::curveFileHeaderLine()));
  EXPECT_TRUE(fs::is_symlink(link)) << "the link stays a link";
}

TEST_F(Unprivileged, AHelpFileTheUserMayOnlyWriteIsRefusedAccessAtTheFirstRead) {
  fs::copy_file(fs::path(TUNLIN_SOURCE_DIR) / kHelpFileName, directory.path() / kHelpFileName);
  ::chown((directory.path() / kHelpFileName).c_str(), 65534, 65534);
  setMode(directory.path() / kHelpFileName, 0200);
  const RunOutput result = run("h");
  EXPECT_EQ(result.exitStatus, 75);
  EXPECT_TRUE(
      result.standardOutput.ends_with(reportOnOutput("Pfad-/Datei-Zugriffsfehler", "1600:0030")))
      << result.standardOutput;
  EXPECT_EQ(result.standardError, reportOnError("Pfad-/Datei-Zugriffsfehler", "1600:0030",
                                                "varcos.txt: Permission denied"));
}

// A user at the limit of processes and threads (RLIMIT_NPROC, which root is
// not held to) still gets the leave-one-out figures that auto spreads over
// threads, worked out in one thread. A user of its own keeps the other
// tests' runs out of its count.
TEST_F(Unprivileged, AProcessThatMayStartNoThreadStillFits) {
  const std::string points =
      testing::fileText(TUNLIN_SOURCE_DIR "/tests/curve/data/sh123_calpoints.csv");
  RunOptions options;
  options.program = "/usr/bin/setpriv";
  options.arguments = {"--reuid=65532",
                       "--regid=65532",
                       "--clear-groups",
                       TUNLIN_CURVE_BINARY,
                       "fit",
                       "-",
                       "-o",
                       "-"};
  const RunOutput free = runProgram(points, directory, options);
  ASSERT_EQ(free.exitStatus, 0) << free.standardError;
  options.limits = {{RLIMIT_NPROC, 1}};
  // The leak check of a sanitizer build needs a thread of its own at the end.
  options.environment = {{"ASAN_OPTIONS", "detect_leaks=0"}};
  const RunOutput limited = runProgram(points, directory, options);
  EXPECT_EQ(limited.exitStatus, 0) << limited.standardError;
  EXPECT_EQ(limited.standardOutput, free.standardOutput);
  EXPECT_EQ(limited.standardError, free.standardError);
}

// The controller's port is held exclusively (TIOCEXCL), which keeps out
// every other open but root's: a second move, as a user, is refused naming
// the port while the first one moves.
TEST_F(Unprivileged, ASecondMoveCannotOpenThePortTheFirstHolds) {
  using namespace std::chrono_literals;
  directory.write(kCurveFileName, testing::curveFileHeaderLine() +
                                      " 0             3000 \r\n 7000          0 \r\n"
                                      " 7300          3000 \r\n");
  testing::SimulatorSettings slow;
  slow.stepsPerSecond = 100;  // 15 s to go
  testing::ControllerSimulator grbl(slow);
  RunOutput first;
  std::thread moving([&] {
    first = runCurve(directory, {"move", "7150", "--controller", grbl.target()});
  });
  ASSERT_TRUE(grbl.waitForLine("G0 X1500", 5s));
  RunOptions options;
  options.unprivileged = true;
  const RunOutput second =
      runCurve(directory, {"move", "7100", "--controller", grbl.target()}, "", options);
  grbl.hangUp();  // ends the first
  moving.join();
  EXPECT_EQ(second.exitStatus, 1);
  EXPECT_EQ(second.standardOutput, "");
  EXPECT_EQ(
      testing::joinedMessages(second.standardError),
      "tunlin-curve: " + grbl.target() + " is in use: another program holds it exclusively\n");
  EXPECT_EQ(first.exitStatus, 1);
  EXPECT_EQ(grbl.lines(), (std::vector<std::string>{"G21 G90", "G0 X1500"}))
      << "none of the second";
}

}  // namespace
}  // namespace tunlin::e2e
