#include "app/help_file.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "console/file_table/file_table.h"
#include "support/console_fixture.h"
#include "support/fake_host_files.h"

namespace tunlin {
namespace {

using testing::FakeHostFiles;
using testing::faultOf;

constexpr std::string_view kProgramDirectory = "/opt/tunlin/bin";

std::string installedPath() {
  std::string path(kProgramDirectory);
  path += '/';
  path += installedHelpFileName();
  return path;
}

// The file system around one start of the help viewer.
struct Setting {
  std::string name;
  std::optional<std::string> inCurrentDirectory;  // nothing: no varcos.txt there
  std::optional<std::string> installed;
  HostError programDirectoryError = 0;
};

struct HelpFiles {
  explicit HelpFiles(const Setting& setting) {
    host.setProgramDirectory(std::string(kProgramDirectory), setting.programDirectoryError);
    if (setting.inCurrentDirectory) host.addFile(kHelpFileName, *setting.inCurrentDirectory);
    if (setting.installed) host.addReadOnlyFile(installedPath(), *setting.installed);
  }
  std::string readAll(std::int16_t fileNumber) {
    std::string text;
    std::string byte(1, ' ');
    for (;;) {
      files.readBytes(fileNumber, byte);
      if (files.atEndOfFile(fileNumber) != 0) return text;
      text += byte;
    }
  }

  FakeHostFiles host;
  FileTable files{host};
};

TEST(HelpFile, TheCurrentDirectoryFirstThenTheInstalledCopyThenAnEmptyFile) {
  struct Case {
    Setting setting;
    std::string shown;
    bool createdInCurrentDirectory;
  };
  const std::vector<Case> cases = {
      {{"both: the current directory's", "local", "installed"}, "local", false},
      {{"an empty one in the current directory still comes first", "", "installed"}, "", false},
      {{"none here: the installed copy", std::nullopt, "installed"}, "installed", false},
      {{"neither: created empty by the byte-mode open", std::nullopt, std::nullopt}, "", true},
      {{"the program's directory unknown", std::nullopt, "installed", ENOENT}, "", true},
  };
  for (const Case& row : cases) {
    SCOPED_TRACE(row.setting.name);
    HelpFiles help(row.setting);
    openHelpFile(help.files, 1);
    EXPECT_EQ(help.readAll(1), row.shown);
    help.files.closeAllFiles();
    const bool hadOne = row.setting.inCurrentDirectory.has_value();
    EXPECT_EQ(help.host.exists(kHelpFileName), hadOne || row.createdInCurrentDirectory);
    if (hadOne) {
      EXPECT_TRUE(help.host.existingOpens.empty()) << "the installed copy is not looked at";
    }
  }
}

TEST(HelpFile, TheInstalledCopyIsOnlyReadAndNeedsNoNameRules) {
  // Blanks, "+" and ":" are no part of a name the program gives, but any
  // installation prefix may hold them.
  HelpFiles help({"", std::nullopt, std::nullopt});
  const std::string directory = "/home/ham/c++ tools:1/bin";
  help.host.setProgramDirectory(directory);
  std::string path = directory;
  path += '/';
  path += installedHelpFileName();
  help.host.addReadOnlyFile(path, "installed");
  openHelpFile(help.files, 1);
  EXPECT_EQ(help.readAll(1), "installed");
  EXPECT_EQ(help.host.existingOpens, std::vector<std::string>{path});
  EXPECT_TRUE(help.host.opens.empty()) << "nothing opened for writing, nothing created";
}

TEST(HelpFile, WhatStandsInTheCurrentDirectoryFaultsAsAlwaysAndSoDoesAnUnreadableCopy) {
  struct Case {
    std::string name;
    std::function<void(FakeHostFiles&)> arrange;
  };
  const std::vector<Case> cases = {
      {"a directory named varcos.txt here",
       [](FakeHostFiles& host) { host.addDirectory(kHelpFileName); }},
      {"a copy here that refuses every access",
       [](FakeHostFiles& host) {
         host.addFile(kHelpFileName, "local");
         for (int tries = 0; tries < 3; ++tries) host.failNextOpen(EACCES);
       }},
      {"none here, an installed copy that refuses reading",
       [](FakeHostFiles& host) { host.failNextOpen(EACCES); }},
  };
  for (const Case& row : cases) {
    SCOPED_TRACE(row.name);
    HelpFiles help({"", std::nullopt, "installed"});
    row.arrange(help.host);
    EXPECT_EQ(faultOf([&] { openHelpFile(help.files, 1); }),
              static_cast<std::uint16_t>(Fault::pathFileAccessError));
  }
}

}  // namespace
}  // namespace tunlin
