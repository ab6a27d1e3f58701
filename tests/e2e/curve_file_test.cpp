#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "e2e/run_binary.h"
#include "tuning/curve_file_text.h"

namespace tunlin::e2e {
namespace {

// "y" takes the built-in parameters, the blank passes the summary's key wait.
constexpr std::string_view kDefaultRun = "y ";

// One line of two numbers: the first item padded to column 14 by the zone
// separator, the second with its trailing blank, then the line end.
std::string numberLine(int first, int second) {
  std::string line = " " + std::to_string(first) + " ";
  line.resize(14, ' ');
  return line + " " + std::to_string(second) + " \r\n";
}

std::string defaultCurveFile() {
  const std::vector<std::pair<int, int>> rows = {
      {3304, 0},   {3416, 50},  {3541, 100}, {3680, 150}, {3837, 200}, {4017, 250},
      {4224, 300}, {4466, 350}, {4756, 400}, {5111, 450}, {5559, 500}, {6083, 545},
  };
  std::string file = "Version 1.07g 1\r\n" + numberLine(0, 545);
  for (const auto& [frequency, step] : rows) file += numberLine(frequency, step);
  return file;
}

TEST(CurveFile, DefaultRunWritesTheFourteenLinesByteForByte) {
  const ScratchDirectory directory;
  const RunOutput run = runTunlin(kDefaultRun, directory);
  EXPECT_EQ(run.exitStatus, 0);
  const std::string file = directory.read(kCurveFileName);
  EXPECT_EQ(file, defaultCurveFile());
  // The layout spelled out once, apart from the helper that builds it.
  const std::string header = "Version 1.07g 1\r\n";
  const std::string stepRange = " 0" + std::string(13, ' ') + "545 \r\n";
  const std::string firstRow = " 3304" + std::string(10, ' ') + "0 \r\n";
  EXPECT_TRUE(file.starts_with(header + stepRange + firstRow));
  EXPECT_TRUE(file.ends_with(" 6083" + std::string(10, ' ') + "545 \r\n"));
}

TEST(CurveFile, RewritingALongerFileLeavesExactlyTheNewContent) {
  const ScratchDirectory directory;
  directory.write(kCurveFileName, std::string(5000, 'o'));
  const RunOutput run = runTunlin(kDefaultRun, directory);
  EXPECT_EQ(run.exitStatus, 0);
  EXPECT_EQ(directory.read(kCurveFileName), defaultCurveFile());
}

TEST(CurveFile, FullDeviceUnderTheNameIsDiskFullAtTheClose) {
  if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  const ScratchDirectory directory;
  std::filesystem::create_symlink("/dev/full", directory.path() / kCurveFileName);
  const RunOutput run = runTunlin(kDefaultRun, directory);
  EXPECT_TRUE(run.standardOutput.ends_with(
      "\r\nDiskette/Festplatte voll in Modul TUNLIN   an Adresse 1500:0040\r\n"))
      << run.standardOutput;
  EXPECT_EQ(run.standardOutput.find("Beliebige Taste"), std::string::npos);
  EXPECT_EQ(run.exitStatus, 61);
}

TEST(CurveFile, DirectoryUnderTheNameIsAnAccessFaultAtTheOpen) {
  const ScratchDirectory directory;
  std::filesystem::create_directory(directory.path() / kCurveFileName);
  const RunOutput run = runTunlin(kDefaultRun, directory);
  EXPECT_TRUE(run.standardOutput.ends_with(
      "\r\nPfad-/Datei-Zugriffsfehler in Modul TUNLIN   an Adresse 1500:0010\r\n"))
      << run.standardOutput;
  EXPECT_EQ(run.standardOutput.find("Beliebige Taste"), std::string::npos);
  EXPECT_EQ(run.exitStatus, 75);
}

}  // namespace
}  // namespace tunlin::e2e
