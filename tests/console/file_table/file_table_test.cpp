#include "console/file_table/file_table.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <climits>
#include <csignal>
#include <functional>
#include <string>
#include <vector>

#include "app/help_viewer.h"
#include "faults/run_end.h"
#include "numbers/print_items.h"
#include "support/console_fixture.h"
#include "support/fake_host_files.h"
#include "tuning/curve_file_format.h"

namespace tunlin {
namespace {

using testing::FakeHostFiles;

using testing::faultOf;

constexpr std::uint16_t number(Fault fault) {
  return static_cast<std::uint16_t>(fault);
}

class FileTableTest : public ::testing::Test {
 protected:
  void print(std::int16_t fileNumber, std::string_view text) {
    files.outputChannel(fileNumber).writeText(text);
  }
  std::string read(std::int16_t fileNumber, std::size_t length) {
    std::string text(length, 'x');
    files.readBytes(fileNumber, text);
    return text;
  }

  FakeHostFiles host;
  FileTable files{host};
};

// Byte mode

TEST_F(FileTableTest, ByteModeReadsEachByteThenByteZeroWithTheEndSet) {
  host.addFile("abc.txt", "ABC");
  files.openFile("abc.txt", 1, FileMode::byteMode);
  struct Step {
    std::string byte;
    std::int16_t atEnd;
  };
  const std::vector<Step> steps = {
      {"A", 0},
      {"B", 0},
      {"C", 0},                    // the end test stays false after the last real byte
      {std::string(1, '\0'), -1},  // the read that comes up short sets it
      {std::string(1, '\0'), -1},  // and every read after it gives byte 0 again
  };
  for (std::size_t i = 0; i < steps.size(); ++i) {
    SCOPED_TRACE("read " + std::to_string(i + 1));
    EXPECT_EQ(read(1, 1), steps[i].byte);
    EXPECT_EQ(files.atEndOfFile(1), steps[i].atEnd);
  }
}

TEST_F(FileTableTest, ShortReadFillsTheRestWithZeroAndMovesOnByTheBytesRead) {
  host.addFile("five.txt", std::string("AB") + '\x1a' + "DE");  // byte 26 is no end mark
  files.openFile("five.txt", 1, FileMode::byteMode);
  EXPECT_EQ(read(1, 3), "AB\x1a");
  EXPECT_EQ(files.atEndOfFile(1), 0);
  EXPECT_EQ(read(1, 3), std::string("DE\0", 3));
  EXPECT_EQ(files.atEndOfFile(1), -1);
  EXPECT_EQ(read(1, 2), std::string(2, '\0'));
}

TEST_F(FileTableTest, ReadOfExactlyTheRestLeavesTheEndTestFalseUntilTheNextRead) {
  host.addFile("two.txt", "AB");
  files.openFile("two.txt", 1, FileMode::byteMode);
  EXPECT_EQ(read(1, 2), "AB");
  EXPECT_EQ(files.atEndOfFile(1), 0);
  EXPECT_EQ(read(1, 1), std::string(1, '\0'));
  EXPECT_EQ(files.atEndOfFile(1), -1);
}

TEST_F(FileTableTest, MissingFileInByteModeIsCreatedEmpty) {
  files.openFile(kHelpFileName, 1, FileMode::byteMode);
  EXPECT_TRUE(host.exists(kHelpFileName));
  EXPECT_EQ(host.contents(kHelpFileName), "");
  EXPECT_EQ(files.atEndOfFile(1), 0);
  EXPECT_EQ(read(1, 1), std::string(1, '\0'));
  EXPECT_EQ(files.atEndOfFile(1), -1);
}

TEST_F(FileTableTest, ReadIntoAnEmptyTextDoesNothing) {
  host.addFile("ab.txt", "AB");
  files.openFile("ab.txt", 1, FileMode::byteMode);
  EXPECT_EQ(read(1, 1), "A");
  std::string empty;
  files.readBytes(1, empty);
  EXPECT_EQ(host.reads, 1);
  EXPECT_EQ(files.atEndOfFile(1), 0);
  EXPECT_EQ(read(1, 1), "B");  // the position did not move

  EXPECT_EQ(read(1, 1), std::string(1, '\0'));
  files.readBytes(1, empty);
  EXPECT_EQ(files.atEndOfFile(1), -1);  // nor is a set end cleared
}

TEST_F(FileTableTest, ReadOnlyFileOpensInByteModeAfterTheWiderTriesAreRefused) {
  host.addReadOnlyFile(kHelpFileName, "Hi");
  files.openFile(kHelpFileName, 1, FileMode::byteMode);
  EXPECT_EQ(host.opens,
            (std::vector{OpenAccess::readWrite, OpenAccess::writeOnly, OpenAccess::readOnly}));
  EXPECT_EQ(read(1, 2), "Hi");
  EXPECT_EQ(files.atEndOfFile(1), 0);
}

TEST_F(FileTableTest, ByteModeTakesTheFirstAccessThatIsGranted) {
  host.failNextOpen(EACCES);
  files.openFile("new.txt", 1, FileMode::byteMode);
  EXPECT_EQ(host.opens, (std::vector{OpenAccess::readWrite, OpenAccess::writeOnly}));
}

TEST_F(FileTableTest, ReadingAFileGrantedForWritingOnlyIsRefusedAccess) {
  host.addFile(kHelpFileName, "text");
  host.failNextOpen(EACCES);
  files.openFile(kHelpFileName, 1, FileMode::byteMode);
  EXPECT_EQ(faultOf([&] { read(1, 1); }), number(Fault::pathFileAccessError));
  EXPECT_EQ(host.reads, 0);
  EXPECT_TRUE(files.isOpen(1));
}

TEST_F(FileTableTest, ByteModeReadsAheadInBlocksAndDeliversTheSameBytes) {
  std::string text;
  for (int i = 0; i < 9245; ++i) text += static_cast<char>('!' + i % 90);
  host.addFile(kHelpFileName, text);
  files.openFile(kHelpFileName, 1, FileMode::byteMode);
  std::string seen;
  while (files.atEndOfFile(1) == 0) seen += read(1, 1);
  EXPECT_EQ(seen, text + '\0');
  EXPECT_EQ(host.reads, 4) << "three blocks and the read that finds the end";
  // A read past the end asks the host again, so bytes added meanwhile show.
  host.addFile(kHelpFileName, text + "more");
  EXPECT_EQ(read(1, 5), std::string("more\0", 5));
  EXPECT_EQ(files.atEndOfFile(1), -1);
}

// Output

TEST_F(FileTableTest, OutputFileClosedWithNothingPrintedIsLeftEmpty) {
  for (const bool hadContents : {false, true}) {
    SCOPED_TRACE(hadContents ? "existing file" : "new file");
    if (hadContents) host.addFile(kCurveFileName, "old contents");
    files.openFile(kCurveFileName, 1, FileMode::output);
    files.closeFiles({1});
    EXPECT_TRUE(host.exists(kCurveFileName));
    EXPECT_EQ(host.contents(kCurveFileName), "");
  }
}

TEST_F(FileTableTest, ExistingFileKeepsItsContentsUntilTheCloseReplacesIt) {
  host.addFile(kCurveFileName, std::string(2000, 'o'));
  files.openFile(kCurveFileName, 1, FileMode::output);
  print(1, std::string(600, 'n'));
  EXPECT_EQ(host.writeSizes, (std::vector<std::size_t>{512})) << "one block written out";
  EXPECT_EQ(host.contents(kCurveFileName), std::string(2000, 'o'));
  files.closeAllFiles();
  EXPECT_EQ(host.contents(kCurveFileName), std::string(600, 'n'));
  EXPECT_EQ(host.commits, 1);
}

TEST_F(FileTableTest, AllPrintedBytesAreInTheFileAfterClosingAll) {
  files.openFile(kCurveFileName, 1, FileMode::output);
  std::string printed;
  for (int i = 0; i < 600; ++i) printed += static_cast<char>('a' + i % 26);
  print(1, printed);
  files.closeAllFiles();
  EXPECT_EQ(host.contents(kCurveFileName), printed);
  EXPECT_EQ(host.writeSizes, (std::vector<std::size_t>{512, 88}));
  EXPECT_FALSE(files.isOpen(1));
  EXPECT_EQ(host.openHandles(), 0U);
}

TEST_F(FileTableTest, TheByteThatFindsTheBufferFullWritesItOut) {
  files.openFile(kCurveFileName, 1, FileMode::output);
  print(1, std::string(512, 'a'));
  EXPECT_TRUE(host.writeSizes.empty());
  print(1, "b");
  EXPECT_EQ(host.writeSizes, (std::vector<std::size_t>{512}));
  files.closeAllFiles();
  EXPECT_EQ(host.writeSizes, (std::vector<std::size_t>{512, 1}));
  EXPECT_EQ(host.contents(kCurveFileName), std::string(512, 'a') + "b");
}

// Whatever fails before the close, the file under the name stays as it was:
// the old curve, or no file at all.
TEST_F(FileTableTest, FailedSecondWriteOutDropsTheReplacementAndTheOldFileStays) {
  for (const bool hadOldFile : {true, false}) {
    SCOPED_TRACE(hadOldFile ? "old file" : "no old file");
    FakeHostFiles fresh;
    FileTable table(fresh);
    if (hadOldFile) fresh.addFile(kCurveFileName, "old curve\r\n");
    table.openFile(kCurveFileName, 1, FileMode::output);
    table.outputChannel(1).writeText(std::string(512, 'a') + std::string(512, 'b'));
    fresh.failNextWrite(ENOSPC);
    EXPECT_EQ(faultOf([&] { table.outputChannel(1).writeText("c"); }), number(Fault::diskFull));
    EXPECT_EQ(fresh.exists(kCurveFileName), hadOldFile);
    EXPECT_EQ(fresh.contents(kCurveFileName), hadOldFile ? "old curve\r\n" : "");
    EXPECT_FALSE(table.isOpen(1));
    EXPECT_EQ(fresh.openHandles(), 0U);
    EXPECT_EQ(fresh.discards, 1);
    EXPECT_EQ(faultOf([&] { table.closeAllFiles(); }), 0);  // nothing left to meet
    EXPECT_EQ(fresh.commits, 0);
    EXPECT_EQ(table.nextFreeFileNumber(), 1);
  }
}

TEST_F(FileTableTest, ShortWriteAtTheCloseIsDiskFullAndTheOldFileStays) {
  host.addFile(kCurveFileName, "old curve\r\n");
  files.openFile(kCurveFileName, 1, FileMode::output);
  print(1, std::string(600, 'a'));
  host.shortNextWrite(10);
  EXPECT_EQ(faultOf([&] { files.closeFiles({1}); }), number(Fault::diskFull));
  EXPECT_EQ(host.contents(kCurveFileName), "old curve\r\n");
  EXPECT_FALSE(files.isOpen(1));
  EXPECT_EQ(host.openHandles(), 0U);
  EXPECT_EQ(host.commits, 0);
}

TEST_F(FileTableTest, DeviceUnderTheNameIsWrittenInPlace) {
  host.addFullDevice(kCurveFileName);
  files.openFile(kCurveFileName, 1, FileMode::output);
  print(1, "x\r\n");
  EXPECT_EQ(faultOf([&] { files.closeFiles({1}); }), number(Fault::diskFull));
  EXPECT_EQ(host.writeSizes, (std::vector<std::size_t>{3}));
}

TEST_F(FileTableTest, DiscardingAllWritesNothingOutAndLeavesEveryOldFile) {
  host.addFile(kCurveFileName, "old curve\r\n");
  host.addFile(kHelpFileName, "help");
  files.openFile(kCurveFileName, 1, FileMode::output);
  files.openFile("new.txt", 2, FileMode::output);
  files.openFile(kHelpFileName, 3, FileMode::byteMode);
  print(1, std::string(700, 'a'));  // one block written out, 188 bytes held
  print(2, "held");
  files.discardAllFiles();
  EXPECT_EQ(host.writeSizes, (std::vector<std::size_t>{512}));
  EXPECT_EQ(host.contents(kCurveFileName), "old curve\r\n");
  EXPECT_FALSE(host.exists("new.txt"));
  EXPECT_EQ(host.contents(kHelpFileName), "help");
  EXPECT_EQ(host.openHandles(), 0U);
  EXPECT_EQ(files.nextFreeFileNumber(), 1);
  EXPECT_EQ(host.commits, 0);
}

TEST_F(FileTableTest, ATableThatGoesDropsWhatIsStillOpen) {
  host.addFile(kCurveFileName, "old curve\r\n");
  {
    FileTable table(host);
    table.openFile(kCurveFileName, 1, FileMode::output);
    table.outputChannel(1).writeText("new");
  }
  EXPECT_EQ(host.contents(kCurveFileName), "old curve\r\n");
  EXPECT_EQ(host.openHandles(), 0U);
}

TEST_F(FileTableTest, ColumnCountsPrintableBytesSinceTheLastCarriageReturn) {
  struct Row {
    std::string printed;
    int column;
  };
  const std::vector<Row> rows = {
      {"", 0},
      {"AB", 2},
      {"AB\r", 0},
      {"AB\r\n", 0},      // the 10 of a line end does not move it
      {"AB\nC", 3},       // nor does a lone 10
      {"\t\x1b\x01", 0},  // nor other control bytes
      {"\x84\xff", 2},    // bytes above 127 are printable
      {"AB\rC", 1},
      {std::string(255, 'x'), 255},
      {std::string(256, 'x'), 0},  // an 8-bit count wraps
      {std::string(257, 'x'), 1},
  };
  std::int16_t fileNumber = 1;
  for (const Row& row : rows) {
    SCOPED_TRACE("printed \"" + row.printed.substr(0, 8) + "\" (" +
                 std::to_string(row.printed.size()) + " bytes)");
    files.openFile("col" + std::to_string(fileNumber) + ".txt", fileNumber, FileMode::output);
    OutputChannel& channel = files.outputChannel(fileNumber);
    channel.writeText(row.printed);
    EXPECT_EQ(channel.currentColumn(), row.column);
    EXPECT_EQ(channel.lineWidth(), kUnlimitedWidth);
    ++fileNumber;
  }
}

TEST_F(FileTableTest, LineEndWritesCarriageReturnAndLineFeed) {
  files.openFile(kCurveFileName, 1, FileMode::output);
  OutputChannel& channel = files.outputChannel(1);
  channel.writeText("abc");
  channel.writeLineEnd();
  EXPECT_EQ(channel.currentColumn(), 0);
  files.closeAllFiles();
  EXPECT_EQ(host.contents(kCurveFileName), "abc\r\n");
}

TEST_F(FileTableTest, ZoneSeparatorAlwaysPadsToTheNextZoneAndNeverEndsTheLine) {
  files.openFile(kCurveFileName, 1, FileMode::output);
  OutputChannel& channel = files.outputChannel(1);
  printItem(channel, " 0 ", ItemSeparator::zone);
  EXPECT_EQ(channel.currentColumn(), 14);
  printItem(channel, " 545 ", ItemSeparator::lineEnd);
  printItem(channel, std::string(70, 'x'), ItemSeparator::zone);
  EXPECT_EQ(channel.currentColumn(), 84);
  printItem(channel, std::string(14, 'y'), ItemSeparator::zone);  // at a zone start: a whole zone
  EXPECT_EQ(channel.currentColumn(), 112);
  printItem(channel, "", ItemSeparator::lineEnd);
  files.closeAllFiles();
  EXPECT_EQ(host.contents(kCurveFileName),
            " 0 " + std::string(11, ' ') + " 545 \r\n" + std::string(70, 'x') +
                std::string(14, ' ') + std::string(14, 'y') + std::string(14, ' ') + "\r\n");
}

// File numbers, modes and names

TEST_F(FileTableTest, NextFreeFileNumberIsTheLowestUnused) {
  EXPECT_EQ(files.nextFreeFileNumber(), 1);
  files.openFile("one.txt", 1, FileMode::output);
  files.openFile("two.txt", 2, FileMode::byteMode);
  EXPECT_EQ(files.nextFreeFileNumber(), 3);
  files.closeFiles({1});
  EXPECT_EQ(files.nextFreeFileNumber(), 1);
}

TEST_F(FileTableTest, NextFreeFileNumberIs256WhenAllAreOpenAndThatNumberFailsTheOpen) {
  for (std::int16_t n = 1; n <= 255; ++n) {
    files.openFile(std::to_string(n) + ".txt", n, FileMode::byteMode);
  }
  EXPECT_EQ(files.nextFreeFileNumber(), 256);
  EXPECT_EQ(faultOf([&] { files.openFile("g", 256, FileMode::byteMode); }),
            number(Fault::badFileNameOrNumber));
  files.closeAllFiles();
  EXPECT_EQ(files.nextFreeFileNumber(), 1);
  EXPECT_EQ(host.openHandles(), 0U);
}

TEST_F(FileTableTest, WrongModeIsFault54) {
  files.openFile("out.txt", 1, FileMode::output);
  files.openFile("in.txt", 2, FileMode::byteMode);
  std::string text(1, 'x');
  const std::vector<std::pair<const char*, std::function<void()>>> cases = {
      {"readBytes on an output file", [&] { files.readBytes(1, text); }},
      {"atEndOfFile on an output file", [&] { files.atEndOfFile(1); }},
      {"print items to a byte-mode file", [&] { files.outputChannel(2); }},
  };
  for (const auto& [name, action] : cases) {
    SCOPED_TRACE(name);
    EXPECT_EQ(faultOf(action), number(Fault::badFileMode));
  }
}

TEST_F(FileTableTest, NumbersOutsideTheRangeOrNotOpenAreFault52) {
  files.openFile("in.txt", 2, FileMode::byteMode);
  std::string text(1, 'x');
  for (const std::int16_t n : {0, -1, -32768, 256, 32767, 1, 255}) {
    SCOPED_TRACE("file number " + std::to_string(n));
    EXPECT_EQ(faultOf([&] { files.readBytes(n, text); }), number(Fault::badFileNameOrNumber));
    EXPECT_EQ(faultOf([&] { files.atEndOfFile(n); }), number(Fault::badFileNameOrNumber));
    EXPECT_EQ(faultOf([&] { files.outputChannel(n); }), number(Fault::badFileNameOrNumber));
    EXPECT_FALSE(files.isOpen(n));
    if (n < 1 || n > 255) {
      EXPECT_EQ(faultOf([&] { files.openFile("x.txt", n, FileMode::output); }),
                number(Fault::badFileNameOrNumber));
    }
  }
  EXPECT_EQ(host.opens.size(), 1U);  // only the open of file 2 reached the host
}

TEST_F(FileTableTest, DoubleOpenIsFault55) {
  files.openFile(kCurveFileName, 1, FileMode::output);
  files.openFile(kHelpFileName, 2, FileMode::byteMode);
  struct Case {
    std::string_view name;
    std::int16_t fileNumber;
    FileMode mode;
    std::uint16_t fault;
  };
  const std::vector<Case> cases = {
      {"other.txt", 1, FileMode::byteMode, number(Fault::fileAlreadyOpen)},  // same number
      {"other.txt", 2, FileMode::output, number(Fault::fileAlreadyOpen)},
      {kCurveFileName, 3, FileMode::output, number(Fault::fileAlreadyOpen)},
      {"80LOOP1.TXT", 3, FileMode::output, number(Fault::fileAlreadyOpen)},  // case ignored
      {"./80loop1.txt", 3, FileMode::output, number(Fault::fileAlreadyOpen)},
      {"/HAM//80Loop1.txt", 3, FileMode::output, number(Fault::fileAlreadyOpen)},
      {"VARCOS.TXT", 3, FileMode::output, number(Fault::fileAlreadyOpen)},  // open in byte mode
      {kCurveFileName, 3, FileMode::byteMode, 0},  // a byte-mode open makes no name test
      {kHelpFileName, 4, FileMode::byteMode, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " as " + std::to_string(c.fileNumber));
    EXPECT_EQ(faultOf([&] { files.openFile(c.name, c.fileNumber, c.mode); }), c.fault);
  }
}

TEST_F(FileTableTest, NameChecksComeFirstAndInTheirOrder) {
  struct Case {
    std::string name;
    std::int16_t fileNumber;
    std::uint16_t fault;
  };
  std::vector<Case> cases = {
      {"", 1, number(Fault::badFileNameOrNumber)},
      {"", 0, number(Fault::badFileNameOrNumber)},
      {"a*.txt", 0, number(Fault::badFileName)},  // the name is checked before the number
      {"a?.txt", 1, number(Fault::badFileName)},
      {"tab\t.txt", 1, number(Fault::badFileName)},
      {std::string("nul\0.txt", 8), 1, number(Fault::badFileName)},
      {"\x1f", 1, number(Fault::badFileName)},
      {"good.txt", 0, number(Fault::badFileNameOrNumber)},
      {"dir/sub.txt", 1, number(Fault::pathNotFound)},  // the name passes; the host has no dir
      {"\x84rger~! #$%&'()-.@^_`{}", 1, 0},             // everything else is allowed
  };
  for (const char forbidden : std::string_view("\"+,:;<=>[]|")) {
    cases.push_back({std::string("a") + forbidden + "b", 1, number(Fault::badFileName)});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE("name \"" + c.name + "\" as " + std::to_string(c.fileNumber));
    FakeHostFiles freshHost;
    FileTable freshFiles(freshHost);
    EXPECT_EQ(faultOf([&] { freshFiles.openFile(c.name, c.fileNumber, FileMode::output); }),
              c.fault);
  }
}

TEST_F(FileTableTest, FullNameMustFitThePathLimitWithItsTerminatingZero) {
  // The current directory is "/ham", so a name of n bytes has a full name of
  // n + 5.
  const std::size_t longest = PATH_MAX - 1 - 5;
  EXPECT_EQ(faultOf([&] { files.openFile(std::string(longest, 'n'), 1, FileMode::output); }), 0);
  EXPECT_EQ(faultOf([&] { files.openFile(std::string(longest + 1, 'n'), 2, FileMode::output); }),
            number(Fault::badFileName));
  // Empty and "." parts do not count.
  EXPECT_EQ(
      faultOf([&] { files.openFile("./" + std::string(longest - 1, 'm'), 3, FileMode::output); }),
      0);
}

TEST_F(FileTableTest, ClosingNumbersThatAreNotOpenPassesThemOver) {
  files.openFile("one.txt", 1, FileMode::output);
  files.openFile("two.txt", 2, FileMode::output);
  EXPECT_EQ(faultOf([&] { files.closeFiles({3, 0, -5, 300, 2, 2}); }), 0);
  EXPECT_TRUE(files.isOpen(1));
  EXPECT_FALSE(files.isOpen(2));
}

TEST_F(FileTableTest, ClosingWithNoNumberAtAllClosesEveryFile) {
  files.openFile("one.txt", 1, FileMode::output);
  files.openFile("two.txt", 7, FileMode::byteMode);
  print(1, "kept");
  files.closeFiles({});
  EXPECT_FALSE(files.isOpen(1));
  EXPECT_FALSE(files.isOpen(7));
  EXPECT_EQ(host.contents("one.txt"), "kept");
}

TEST_F(FileTableTest, ClosedNumberCanBeOpenedAgain) {
  files.openFile("one.txt", 1, FileMode::output);
  print(1, "first");
  files.closeFiles({1});
  files.openFile("one.txt", 1, FileMode::byteMode);
  EXPECT_EQ(read(1, 5), "first");
}

// Host errors

struct HostErrorRow {
  const char* name;
  HostError error;
  Fault forOutput;
  Fault forByteMode;
};

const std::vector<HostErrorRow> kHostErrorRows = {
    {"ENOENT", ENOENT, Fault::pathNotFound, Fault::pathNotFound},
    {"EACCES", EACCES, Fault::pathFileAccessError, Fault::pathFileAccessError},
    {"EPERM", EPERM, Fault::pathFileAccessError, Fault::pathFileAccessError},
    {"EISDIR", EISDIR, Fault::pathFileAccessError, Fault::pathFileAccessError},
    {"EROFS", EROFS, Fault::permissionDenied, Fault::permissionDenied},
    {"ETXTBSY", ETXTBSY, Fault::permissionDenied, Fault::permissionDenied},
    {"EMFILE", EMFILE, Fault::tooManyFiles, Fault::pathFileAccessError},
    {"ENFILE", ENFILE, Fault::tooManyFiles, Fault::pathFileAccessError},
    {"ENOSPC", ENOSPC, Fault::diskFull, Fault::diskFull},
    {"EDQUOT", EDQUOT, Fault::diskFull, Fault::diskFull},
    {"EFBIG", EFBIG, Fault::diskFull, Fault::diskFull},
    {"ENOMEM", ENOMEM, Fault::outOfMemory, Fault::outOfMemory},
    {"EIO", EIO, Fault::deviceIoError, Fault::deviceIoError},
    {"ENOTDIR", ENOTDIR, Fault::deviceIoError, Fault::deviceIoError},  // any other error
    {"ENAMETOOLONG", ENAMETOOLONG, Fault::deviceIoError, Fault::deviceIoError},
};

// The byte-mode open moves on to a narrower access after these.
bool isRefusal(HostError error) {
  return error == EACCES || error == EPERM || error == EROFS || error == ETXTBSY;
}

TEST(FileTableHostErrors, OpenErrorsMapToTheirFaults) {
  for (const HostErrorRow& row : kHostErrorRows) {
    SCOPED_TRACE(row.name);
    {
      FakeHostFiles host;
      FileTable files(host);
      host.failNextOpen(row.error);
      EXPECT_EQ(faultOf([&] { files.openFile(kCurveFileName, 1, FileMode::output); }),
                number(row.forOutput));
      EXPECT_FALSE(files.isOpen(1));
    }
    {
      FakeHostFiles host;
      FileTable files(host);
      for (int i = 0; i < 3; ++i) host.failNextOpen(row.error);
      EXPECT_EQ(faultOf([&] { files.openFile(kHelpFileName, 1, FileMode::byteMode); }),
                number(row.forByteMode));
      EXPECT_EQ(host.opens.size(), isRefusal(row.error) ? 3U : 1U);
      EXPECT_FALSE(files.isOpen(1));
    }
  }
}

TEST(FileTableHostErrors, ErrorsOfTheOtherCallsMapThroughTheSameTable) {
  for (const HostErrorRow& row : kHostErrorRows) {
    SCOPED_TRACE(row.name);
    FakeHostFiles host;
    FileTable files(host);
    host.addFile(kHelpFileName, "text");
    files.openFile(kHelpFileName, 2, FileMode::byteMode);
    std::string text(1, 'x');
    host.failNextRead(row.error);
    EXPECT_EQ(faultOf([&] { files.readBytes(2, text); }), number(row.forByteMode));
    EXPECT_TRUE(files.isOpen(2));  // a failed read keeps the file

    const std::vector<std::pair<const char*, std::function<void()>>> failures = {
        {"write", [&] { host.failNextWrite(row.error); }},
        {"close", [&] { host.failNextClose(row.error); }},
    };
    for (const auto& [call, plan] : failures) {
      SCOPED_TRACE(call);
      files.openFile(kCurveFileName, 1, FileMode::output);
      files.outputChannel(1).writeText("x");
      plan();
      EXPECT_EQ(faultOf([&] { files.closeFiles({1}); }), number(row.forOutput));
      EXPECT_FALSE(files.isOpen(1));
    }
    host.failNextCurrentDirectory(row.error);
    EXPECT_EQ(faultOf([&] { files.openFile(kCurveFileName, 1, FileMode::output); }),
              number(row.forOutput));
  }
}

// EINTR: the host call gave up because the program is asked to end.
TEST(FileTableHostErrors, ACallThatGaveUpEndsTheRunThroughItsHandler) {
  const std::vector<std::pair<const char*, std::function<void(FakeHostFiles&, FileTable&)>>> calls =
      {
          {"open",
           [](FakeHostFiles& host, FileTable& files) {
             host.failNextOpen(EINTR);
             files.openFile(kCurveFileName, 1, FileMode::output);
           }},
          {"write-out",
           [](FakeHostFiles& host, FileTable& files) {
             files.openFile(kCurveFileName, 1, FileMode::output);
             host.failNextWrite(EINTR);
             files.outputChannel(1).writeText(std::string(513, 'x'));
           }},
          {"close",
           [](FakeHostFiles& host, FileTable& files) {
             files.openFile(kCurveFileName, 1, FileMode::output);
             host.failNextClose(EINTR);
             files.closeAllFiles();
           }},
          {"read",
           [](FakeHostFiles& host, FileTable& files) {
             files.openFile(kHelpFileName, 1, FileMode::byteMode);
             host.failNextRead(EINTR);
             std::string text(1, 'x');
             files.readBytes(1, text);
           }},
      };
  for (const auto& entry : calls) {
    SCOPED_TRACE(entry.first);
    const auto& call = entry.second;
    FakeHostFiles host;
    host.addFile(kCurveFileName, "old curve\r\n");
    FileTable files(host, [] { endRunBySignal(SIGTERM); });
    const testing::Outcome outcome = testing::runUntilEnd([&] { call(host, files); });
    ASSERT_TRUE(outcome.ended);
    EXPECT_EQ(outcome.end.kind, EndKind::signal);
    EXPECT_EQ(outcome.end.signalNumber, SIGTERM);
    EXPECT_EQ(host.contents(kCurveFileName), "old curve\r\n");
    FileTable withoutHandler(host);
    EXPECT_EQ(faultOf([&] { call(host, withoutHandler); }), number(Fault::deviceIoError))
        << "a give-up nobody handles is a fault like any other";
  }
}

TEST(FileTableHostErrors, ACurrentDirectoryBeyondTheHostsLimitIsABadName) {
  for (const FileMode mode : {FileMode::output, FileMode::byteMode}) {
    FakeHostFiles host;
    FileTable files(host);
    host.failNextCurrentDirectory(ERANGE);
    EXPECT_EQ(faultOf([&] { files.openFile(kCurveFileName, 1, mode); }),
              number(Fault::badFileName));
  }
}

TEST(FileTableHostErrors, AbsoluteNameNeedsNoCurrentDirectory) {
  FakeHostFiles host;
  FileTable files(host);
  host.failNextCurrentDirectory(ENOENT);
  files.openFile("/ham/80loop1.txt", 1, FileMode::output);
  EXPECT_TRUE(files.isOpen(1));
}

TEST(FileTableHostErrors, RefusedReadWriteAndWriteOnlyAreTriedOnlyInByteMode) {
  FakeHostFiles host;
  FileTable files(host);
  host.addReadOnlyFile(kCurveFileName, "old");
  EXPECT_EQ(faultOf([&] { files.openFile(kCurveFileName, 1, FileMode::output); }),
            number(Fault::pathFileAccessError));
  EXPECT_EQ(host.opens, std::vector{OpenAccess::replacement});
  EXPECT_EQ(host.contents(kCurveFileName), "old");
}

}  // namespace
}  // namespace tunlin
