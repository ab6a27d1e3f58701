#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <future>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "e2e/run_binary.h"
#include "support/curve_file_texts.h"
#include "tuning/curve_file_format.h"

namespace tunlin::e2e {
namespace {

// "y" takes the built-in parameters, the blank passes the summary's key wait.
constexpr std::string_view kDefaultRun = "y ";

using testing::defaultCurveFile;

TEST(CurveFile, DefaultRunWritesTheFourteenLinesByteForByte) {
  const ScratchDirectory directory;
  const RunOutput run = runProgram(kDefaultRun, directory);
  EXPECT_EQ(run.exitStatus, 0);
  EXPECT_EQ(directory.read(kCurveFileName), defaultCurveFile());
}

TEST(CurveFile, RewritingALongerFileLeavesExactlyTheNewContent) {
  const ScratchDirectory directory;
  directory.write(kCurveFileName, std::string(5000, 'o'));
  const RunOutput run = runProgram(kDefaultRun, directory);
  EXPECT_EQ(run.exitStatus, 0);
  EXPECT_EQ(directory.read(kCurveFileName), defaultCurveFile());
}

// What stands under the name cannot take the curve: the fault of the call
// that meets it, and no key prompt, since the output is redirected.
TEST(CurveFile, WhatCannotTakeTheCurveIsTheFaultOfItsCall) {
  struct Case {
    const char* name;
    const char* needs;  // a device this machine may lack
    std::function<void(const std::filesystem::path&)> putUnderTheName;
    std::string message;
    std::string location;
    int status;
    std::string reason;
  };
  const std::vector<Case> cases = {
      {"the full device: disk full at the close", "/dev/full",
       [](const std::filesystem::path& name) {
         std::filesystem::create_symlink("/dev/full", name);
       },
       "Diskette/Festplatte voll", "1500:0040", 61, "80loop1.txt: No space left on device"},
      {"a directory: an access fault at the open", nullptr,
       [](const std::filesystem::path& name) { std::filesystem::create_directory(name); },
       "Pfad-/Datei-Zugriffsfehler", "1500:0010", 75, "80loop1.txt: Is a directory"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.needs != nullptr && !std::filesystem::exists(c.needs)) continue;
    const ScratchDirectory directory;
    c.putUnderTheName(directory.path() / kCurveFileName);
    const RunOutput run = runProgram(kDefaultRun, directory);
    EXPECT_TRUE(run.standardOutput.ends_with(reportOnOutput(c.message, c.location)))
        << run.standardOutput;
    EXPECT_EQ(run.standardOutput.find("Beliebige Taste"), std::string::npos);
    EXPECT_EQ(run.exitStatus, c.status);
    EXPECT_EQ(run.standardError, reportOnError(c.message, c.location, c.reason));
  }
}

// The band 3500 to 3800 kHz over the steps 0 to 13990, a row every 10 steps:
// 1401 rows, some 30 KB, written out in about 60 blocks.
constexpr std::string_view kLongRun = "n0\r3500\r13990\r3800\r100\r10\ryy";

std::string curveOf(std::string_view input) {
  const ScratchDirectory directory;
  const RunOutput run = runProgram(input, directory);
  EXPECT_EQ(run.exitStatus, 0);
  return directory.read(kCurveFileName);
}

TEST(CurveFile, AFileTooLargeLeavesTheOldCurveByteForByte) {
  const ScratchDirectory directory;
  const std::string old = defaultCurveFile();
  directory.write(kCurveFileName, old);
  RunOptions options;
  options.limits = {{RLIMIT_FSIZE, 8192}};
  const RunOutput run = runProgram(kLongRun, directory, options);
  EXPECT_EQ(run.signal, 0) << "SIGXFSZ is ignored; the write fails instead";
  EXPECT_EQ(run.exitStatus, 61);
  EXPECT_TRUE(run.standardOutput.ends_with(reportOnOutput("Diskette/Festplatte voll", "1500:0030")))
      << run.standardOutput.substr(run.standardOutput.size() - 200);
  EXPECT_EQ(run.standardError,
            reportOnError("Diskette/Festplatte voll", "1500:0030", "80loop1.txt: File too large"));
  EXPECT_EQ(directory.read(kCurveFileName), old);
  EXPECT_EQ(directory.entries(), std::vector<std::string>{std::string(kCurveFileName)});
}

// A disk that fills while the table is written: a 16 KB tmpfs of its own,
// mounted in a mount namespace of the run's own, so that nothing leaks.
TEST(CurveFile, AFullDiskLeavesTheOldCurveByteForByte) {
  const ScratchDirectory directory;
  const std::string old = defaultCurveFile();
  directory.write("old", old);
  directory.write("keys", kLongRun);
  std::filesystem::create_directory(directory.path() / "disk");
  const std::string script =
      "cd \"$1\" && mount -t tmpfs -o size=16k tmpfs disk 2>/dev/null || exit 100\n"
      "cp old disk/80loop1.txt && cd disk\n"
      "\"$2\" < ../keys > ../listing 2> ../errors; echo $? > ../status\n"
      "ls -A > ../entries; cp 80loop1.txt ../after\n";
  directory.write("full-disk.sh", script);
  const std::string command = "unshare -m --propagation private sh " +
                              (directory.path() / "full-disk.sh").string() + " " +
                              directory.path().string() + " " + TUNLIN_BINARY + " 2>/dev/null";
  const int status = std::system(command.c_str());
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || !directory.exists("status")) {
    GTEST_SKIP() << "no tmpfs of its own here (unshare or mount refused); "
                    "AFileTooLargeLeavesTheOldCurveByteForByte injects the failure instead";
  }
  EXPECT_EQ(directory.read("status"), "61\n");
  EXPECT_TRUE(
      directory.read("listing").ends_with(reportOnOutput("Diskette/Festplatte voll", "1500:0030")));
  EXPECT_EQ(directory.read("errors"), reportOnError("Diskette/Festplatte voll", "1500:0030",
                                                    "80loop1.txt: No space left on device"));
  EXPECT_EQ(directory.read("after"), old);
  EXPECT_EQ(directory.read("entries"), "80loop1.txt\n") << "the temporary is gone";
}

// Runs with different parameters started at once in one directory: whichever
// renames last wins, and the file is always one run's whole curve.
TEST(CurveFile, ConcurrentRunsEachLeaveOneWholeCurve) {
  constexpr int kRuns = 20;
  constexpr int kRounds = 5;
  std::vector<std::string> inputs;
  std::vector<std::string> curves;
  for (int run = 0; run < kRuns; ++run) {
    inputs.push_back("n0\r3500\r" + std::to_string(200 + 60 * run) + "\r3800\r100\r1\ryy");
    curves.push_back(curveOf(inputs.back()));
  }
  const ScratchDirectory directory;
  int wholeRounds = 0;
  for (int round = 0; round < kRounds; ++round) {
    SCOPED_TRACE("round " + std::to_string(round + 1));
    std::vector<std::future<RunOutput>> runs;
    for (const std::string& input : inputs) {
      runs.push_back(
          std::async(std::launch::async, [&, input] { return runProgram(input, directory); }));
    }
    for (std::future<RunOutput>& run : runs) EXPECT_EQ(run.get().exitStatus, 0);
    const std::string file = directory.read(kCurveFileName);
    const bool whole = std::find(curves.begin(), curves.end(), file) != curves.end();
    EXPECT_TRUE(whole) << "a mixed file of " << file.size() << " bytes";
    if (whole) ++wholeRounds;
    EXPECT_EQ(directory.entries(), std::vector<std::string>{std::string(kCurveFileName)});
  }
  EXPECT_EQ(wholeRounds, kRounds);
}

// A signal at any moment of the writing: the old curve or the whole new one.
// An end signal leaves nothing else; SIGKILL can leave only a hidden file
// named after the curve file, between the naming and the rename.
TEST(CurveFile, ASignalAtAnyMomentLeavesTheOldOrTheWholeNewCurve) {
  const std::string newCurve = curveOf(kLongRun);
  const std::string old = defaultCurveFile();
  const auto start = std::chrono::steady_clock::now();
  curveOf(kLongRun);
  const auto runTime = std::chrono::steady_clock::now() - start;
  const ScratchDirectory directory;
  directory.write("keys", kLongRun);
  int oldSeen = 0;
  int newSeen = 0;
  for (int attempt = 0; attempt < 24; ++attempt) {
    const int signal = attempt % 2 == 0 ? SIGTERM : SIGKILL;
    SCOPED_TRACE("attempt " + std::to_string(attempt) +
                 (signal == SIGTERM ? " SIGTERM" : " SIGKILL"));
    directory.write(kCurveFileName, old);
    const pid_t child = startWithKeyFile(directory);
    ASSERT_GE(child, 0);
    // Spread over the run's time and a little beyond.
    std::this_thread::sleep_for(runTime * attempt / 20);
    ::kill(child, signal);
    ASSERT_TRUE(waitForChild(child, std::chrono::milliseconds(5000)).has_value());
    const std::string file = directory.read(kCurveFileName);
    EXPECT_TRUE(file == old || file == newCurve) << "a file of " << file.size() << " bytes";
    oldSeen += file == old ? 1 : 0;
    newSeen += file == newCurve ? 1 : 0;
    for (const std::string& name : directory.entries()) {
      if (name == kCurveFileName || name == "keys") continue;
      EXPECT_EQ(signal, SIGKILL) << "left behind: " << name;
      EXPECT_TRUE(name.starts_with(".80loop1.txt")) << "left behind: " << name;
      std::filesystem::remove(directory.path() / name);
    }
  }
  RecordProperty("old", oldSeen);
  RecordProperty("new", newSeen);
}

TEST(CurveFile, TheNewFileTakesTheOldModeAndALinkIsFollowed) {
  const std::string curve = defaultCurveFile();
  {
    SCOPED_TRACE("mode 0600");
    const ScratchDirectory directory;
    directory.write(kCurveFileName, "old");
    std::filesystem::permissions(
        directory.path() / kCurveFileName,
        std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    EXPECT_EQ(runProgram(kDefaultRun, directory).exitStatus, 0);
    EXPECT_EQ(directory.read(kCurveFileName), curve);
    struct stat status {};
    ::stat((directory.path() / kCurveFileName).c_str(), &status);
    EXPECT_EQ(status.st_mode & 07777, 0600U);
  }
  {
    SCOPED_TRACE("a link into another directory");
    const ScratchDirectory directory;
    std::filesystem::create_directory(directory.path() / "curves");
    directory.write("curves/loop.txt", "old");
    std::filesystem::create_symlink("curves/loop.txt", directory.path() / kCurveFileName);
    EXPECT_EQ(runProgram(kDefaultRun, directory).exitStatus, 0);
    EXPECT_EQ(directory.read("curves/loop.txt"), curve);
    EXPECT_TRUE(std::filesystem::is_symlink(directory.path() / kCurveFileName));
    EXPECT_EQ(directory.entries(),
              (std::vector<std::string>{std::string(kCurveFileName), "curves"}));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(directory.path() / "curves"),
                            std::filesystem::directory_iterator{}),
              1);
  }
}

// Where no new file can take the name's place, the file is written in place.
TEST(CurveFile, AFileThatCannotBeReplacedIsWrittenInPlace) {
  const std::string curve = defaultCurveFile();
  {
    SCOPED_TRACE("two hard links");
    const ScratchDirectory directory;
    directory.write(kCurveFileName, std::string(5000, 'o'));
    std::filesystem::create_hard_link(directory.path() / kCurveFileName,
                                      directory.path() / "other-name.txt");
    EXPECT_EQ(runProgram(kDefaultRun, directory).exitStatus, 0);
    EXPECT_EQ(directory.read("other-name.txt"), curve);
  }
  {
    SCOPED_TRACE("/dev/null");
    const ScratchDirectory directory;
    std::filesystem::create_symlink("/dev/null", directory.path() / kCurveFileName);
    EXPECT_EQ(runProgram(kDefaultRun, directory).exitStatus, 0);
    EXPECT_TRUE(std::filesystem::is_character_file("/dev/null"));
  }
  {
    SCOPED_TRACE("a FIFO with a reader");
    const ScratchDirectory directory;
    ASSERT_EQ(::mkfifo((directory.path() / kCurveFileName).c_str(), 0644), 0);
    std::future<std::string> received =
        std::async(std::launch::async, [&] { return directory.read(kCurveFileName); });
    EXPECT_EQ(runProgram(kDefaultRun, directory).exitStatus, 0);
    EXPECT_EQ(received.get(), curve);
  }
}

}  // namespace
}  // namespace tunlin::e2e
