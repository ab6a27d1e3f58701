// The program as `cmake --install` lays it out: the files under any prefix,
// and the installed help text found from wherever the program is started.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "app/help_viewer.h"
#include "e2e/host_commands.h"
#include "e2e/run_binary.h"

namespace tunlin::e2e {
namespace {

namespace fs = std::filesystem;

const std::string kStatusLine = "Push a button for further, Z for exit or Q for quit.";

// Installs the build under `prefix`, below `destdir` when one is given.
int install(const fs::path& prefix, const fs::path& destdir = {}) {
  std::string command;
  if (!destdir.empty()) {
    command = "DESTDIR=";
    command += shellQuoted(destdir.string());
    command += ' ';
  }
  command +=
      commandLine({TUNLIN_CMAKE, "--install", TUNLIN_BUILD_DIR, "--prefix", prefix.string()});
  command += " >/dev/null";
  int status = -1;
  shellOutput(command, &status);
  return status;
}

std::set<std::string> regularFilesBelow(const fs::path& root) {
  std::set<std::string> files;
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(root)) {
    if (entry.is_regular_file()) files.insert(fs::relative(entry.path(), root).string());
  }
  return files;
}

TEST(Install, PutsBothProgramsTheHelpTextManualsAndReadmeBelowDestdirAndPrefix) {
  ScratchDirectory scratch;
  ASSERT_EQ(install("/usr/local", scratch.path()), 0);
  const std::set<std::string> expected = {
      "usr/local/bin/tunlin",
      "usr/local/share/tunlin/varcos.txt",
      "usr/local/share/man/man1/tunlin.1",
      "usr/local/share/doc/tunlin/README.md",
      "usr/local/bin/tunlin-curve",
      "usr/local/share/man/man1/tunlin-curve.1",
  };
  EXPECT_EQ(regularFilesBelow(scratch.path()), expected);
  const fs::path root = scratch.path() / "usr/local";
  EXPECT_TRUE((fs::status(root / "bin/tunlin").permissions() & fs::perms::others_exec) !=
              fs::perms::none);
  EXPECT_EQ(scratch.read("usr/local/share/tunlin/varcos.txt"), shippedHelpText());
}

TEST(Install, TheInstalledProgramFindsTheInstalledHelpTextFromAnyDirectory) {
  enum class Copies { installedOnly, alsoHere, none };
  struct Case {
    std::string name;
    Copies copies;
    bool unprivilegedInUnwritableDirectory;
    bool treeMoved;
    int exitStatus;
    std::string shown;
    bool helpFileLeftHere;
  };
  const std::string local = "local help\r\n";
  const std::vector<Case> cases = {
      {"from an empty directory", Copies::installedOnly, false, false, 0, firstHelpPageAsShown(),
       false},
      {"after the whole tree was moved", Copies::installedOnly, false, true, 0,
       firstHelpPageAsShown(), false},
      {"a varcos.txt here comes first", Copies::alsoHere, false, false, 0, "local help", true},
      {"in a directory it may not write", Copies::installedOnly, true, false, 0,
       firstHelpPageAsShown(), false},
      {"neither copy: created empty by the byte-mode open", Copies::none, false, false, 0,
       kStatusLine, true},
      {"neither copy, in a directory it may not write", Copies::none, true, false, 75,
       "Pfad-/Datei-Zugriffsfehler", false},
  };
  for (const Case& row : cases) {
    SCOPED_TRACE(row.name);
    ScratchDirectory tree;
    fs::permissions(tree.path(), fs::perms::owner_all | fs::perms::group_read |
                                     fs::perms::group_exec | fs::perms::others_read |
                                     fs::perms::others_exec);
    ASSERT_EQ(install(tree.path() / "prefix"), 0);
    fs::path prefix = tree.path() / "prefix";
    if (row.treeMoved) {
      fs::rename(prefix, tree.path() / "moved");
      prefix = tree.path() / "moved";
    }
    if (row.copies == Copies::none) fs::remove(prefix / "share/tunlin/varcos.txt");

    ScratchDirectory here;
    if (row.copies == Copies::alsoHere) here.write(kHelpFileName, local);
    RunOptions options;
    options.program = (prefix / "bin/tunlin").string();
    if (row.unprivilegedInUnwritableDirectory) {
      fs::permissions(here.path(), fs::perms::owner_read | fs::perms::owner_exec |
                                       fs::perms::group_read | fs::perms::group_exec |
                                       fs::perms::others_read | fs::perms::others_exec);
      // Another user without this one's rights where the tests run as root;
      // else the test's own user, whom the missing write bits keep out.
      options.unprivileged = unprivilegedRunsImpossible().empty();
    }
    const RunOutput run = runProgram("h", here, options);
    EXPECT_EQ(run.exitStatus, row.exitStatus);
    EXPECT_NE(run.standardOutput.find(row.shown), std::string::npos) << run.standardOutput;
    EXPECT_EQ(here.exists(kHelpFileName), row.helpFileLeftHere);
    if (row.copies == Copies::alsoHere) {
      EXPECT_EQ(here.read(kHelpFileName), local);
    }
    fs::permissions(here.path(), fs::perms::owner_all, fs::perm_options::add);
  }
}

}  // namespace
}  // namespace tunlin::e2e
