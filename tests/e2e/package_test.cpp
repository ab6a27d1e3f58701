// The Debian package that `cpack -G DEB` makes of the build, unpacked and
// run as a user would meet it.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/help_viewer.h"
#include "e2e/host_commands.h"
#include "e2e/run_binary.h"
#include "support/follow_build.h"
#include "tuning/version.h"

namespace tunlin::e2e {
namespace {

namespace fs = std::filesystem;

std::string withoutLineEnd(std::string text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  return text;
}

std::string field(const fs::path& package, std::string_view name) {
  return withoutLineEnd(shellOutput(commandLine({"dpkg-deb", "-f", package.string(), name})));
}

// The packages cpack makes of the build, in a scratch directory of their own.
class Packages : public ::testing::Test {
 protected:
  // Those of all components, or of the ones named ("tunlin;tunlin-curve").
  int make(std::string_view components = {}) {
    std::string command = commandLine({TUNLIN_CPACK});
    if (!components.empty()) {
      std::string only = "CPACK_COMPONENTS_ALL=";
      only += components;
      command += ' ';
      command += commandLine({"-D", only});
    }
    command += ' ';
    command += commandLine({"--config", TUNLIN_BUILD_DIR "/CPackConfig.cmake", "-G", "DEB", "-B",
                            scratch.path().string()});
    command += " >/dev/null";
    int status = -1;
    shellOutput(command, &status);
    return status;
  }
  // Debian's own file name: <package>_<version>_<architecture>.deb.
  fs::path fileOf(std::string_view package) const {
    std::string name(package);
    name += '_';
    name += kVersionNumber;
    name += '_';
    name += architecture;
    name += ".deb";
    return scratch.path() / name;
  }
  // The package's files below a fresh root, as dpkg would lay them out.
  fs::path unpacked(std::string_view package) const {
    const fs::path root = scratch.path() / "root" / package;
    fs::create_directories(root);
    const std::string command =
        commandLine({"dpkg-deb", "-x", fileOf(package).string(), root.string()});
    return std::system(command.c_str()) == 0 ? root : fs::path();
  }

  ScratchDirectory scratch;
  const std::string architecture = withoutLineEnd(shellOutput("dpkg --print-architecture"));
};

TEST_F(Packages, OneForEachProgramNamedTheDebianWayWithTheLibrariesItNeeds) {
  ASSERT_EQ(make(), 0);
  struct Case {
    std::string package;
    std::string summaryStart;
    bool needsTheRadioLibrary;
    // Found by shlibdeps.
    std::vector<std::string> libraries;
    std::vector<std::string> files;
  };
  const std::vector<Case> cases = {
      {"tunlin",
       "frequency curve of a stepper-tuned loop",
       false,
       {"libc6", "libstdc++6"},
       {"usr/bin/tunlin", "usr/share/tunlin/varcos.txt", "usr/share/man/man1/tunlin.1",
        "usr/share/doc/tunlin/README.md"}},
      {"tunlin-curve",
       "loop antenna curve from measured points",
       testing::kFollowBuilt,
       // The C++ runtime is linked in, for a quick start.
       {"libc6"},
       {"usr/bin/tunlin-curve", "usr/share/man/man1/tunlin-curve.1"}},
  };
  for (const Case& row : cases) {
    SCOPED_TRACE(row.package);
    const fs::path package = fileOf(row.package);
    ASSERT_TRUE(fs::exists(package)) << package;
    EXPECT_EQ(field(package, "Package"), row.package);
    EXPECT_EQ(field(package, "Version"), kVersionNumber);
    EXPECT_EQ(field(package, "Architecture"), architecture);
    EXPECT_EQ(field(package, "Section"), "hamradio");
    EXPECT_TRUE(field(package, "Description").starts_with(row.summaryStart))
        << "each package has its own summary line";
    const std::string depends = field(package, "Depends");
    for (const std::string& library : row.libraries) {
      EXPECT_NE(depends.find(library), std::string::npos) << "found by shlibdeps: " << depends;
    }
    // follow loads Hamlib at run time: the package names it, as no binary
    // of it links the library.
    EXPECT_EQ(depends.find("libhamlib4 (>= 4.") != std::string::npos, row.needsTheRadioLibrary)
        << depends;
    const fs::path root = unpacked(row.package);
    ASSERT_FALSE(root.empty());
    for (const std::string& file : row.files) {
      EXPECT_TRUE(fs::is_regular_file(root / file)) << file;
    }
    const std::string dynamic =
        shellOutput(commandLine({"readelf", "-d", (root / row.files.front()).string()}));
    EXPECT_NE(dynamic.find("(NEEDED)"), std::string::npos) << dynamic;
    EXPECT_EQ(dynamic.find("hamlib"), std::string::npos) << dynamic;
  }
}

TEST_F(Packages, TunlinUnpackedShowsTheShippedHelpTextFromAnEmptyDirectory) {
  ASSERT_EQ(make("tunlin"), 0);
  const fs::path root = unpacked("tunlin");
  ASSERT_FALSE(root.empty());
  ScratchDirectory empty;
  RunOptions options;
  options.program = (root / "usr/bin/tunlin").string();
  const RunOutput run = runProgram("h", empty, options);
  EXPECT_EQ(run.exitStatus, 0);
  EXPECT_NE(run.standardOutput.find(firstHelpPageAsShown()), std::string::npos)
      << run.standardOutput;
  EXPECT_FALSE(empty.exists(kHelpFileName)) << "nothing is left behind";
}

}  // namespace
}  // namespace tunlin::e2e
