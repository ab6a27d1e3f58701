// The Debian package that `cpack -G DEB` makes of the build, unpacked and
// run as a user would meet it.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "app/help_viewer.h"
#include "e2e/host_commands.h"
#include "e2e/run_binary.h"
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

TEST(Package, IsNamedTheDebianWayNamesItsLibrariesAndRunsUnpackedFromAnEmptyDirectory) {
  ScratchDirectory scratch;
  int status = -1;
  shellOutput(commandLine({TUNLIN_CPACK, "--config", TUNLIN_BUILD_DIR "/CPackConfig.cmake", "-G",
                           "DEB", "-B", scratch.path().string()}) +
                  " >/dev/null",
              &status);
  ASSERT_EQ(status, 0);
  const std::string architecture = withoutLineEnd(shellOutput("dpkg --print-architecture"));
  std::string name = "tunlin_";
  name += kVersionNumber;
  name += '_';
  name += architecture;
  name += ".deb";
  const fs::path package = scratch.path() / name;
  ASSERT_TRUE(fs::exists(package)) << name;

  EXPECT_EQ(field(package, "Package"), "tunlin");
  EXPECT_EQ(field(package, "Version"), kVersionNumber);
  EXPECT_EQ(field(package, "Architecture"), architecture);
  EXPECT_EQ(field(package, "Section"), "hamradio");
  EXPECT_TRUE(field(package, "Description").starts_with("frequency curve of a stepper-tuned loop"))
      << "each package has its own summary line";
  const std::string depends = field(package, "Depends");
  for (const std::string_view library : {"libc6", "libstdc++6"}) {
    SCOPED_TRACE(std::string(library));
    EXPECT_NE(depends.find(library), std::string::npos) << "found by shlibdeps: " << depends;
  }
  EXPECT_EQ(depends.find("hamlib"), std::string::npos)
      << "the radio library is no need of tunlin's";

  const fs::path root = scratch.path() / "root";
  ASSERT_EQ(std::system(commandLine({"dpkg-deb", "-x", package.string(), root.string()}).c_str()),
            0);
  for (const std::string_view file :
       {"usr/bin/tunlin", "usr/share/tunlin/varcos.txt", "usr/share/man/man1/tunlin.1",
        "usr/share/doc/tunlin/README.md"}) {
    SCOPED_TRACE(std::string(file));
    EXPECT_TRUE(fs::is_regular_file(root / file));
  }

  ScratchDirectory empty;
  RunOptions options;
  options.program = (root / "usr/bin/tunlin").string();
  const RunOutput run = runTunlin("h", empty, options);
  EXPECT_EQ(run.exitStatus, 0);
  EXPECT_NE(run.standardOutput.find(firstHelpPageAsShown()), std::string::npos)
      << run.standardOutput;
  EXPECT_FALSE(empty.exists(kHelpFileName));
}

}  // namespace
}  // namespace tunlin::e2e
