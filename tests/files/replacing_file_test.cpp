#include "files/replacing_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <functional>
#include <future>
#include <string>
#include <vector>

#include "files/timed_give_up.h"
#include "support/scratch_directory.h"

namespace tunlin::files {
namespace {

using testing::ScratchDirectory;
using Names = std::vector<std::string>;

constexpr std::string_view kOld = "old curve\r\n";
constexpr std::string_view kNew = "new curve\r\n";

ReplacingFile openOrFail(const std::string& path, GiveUpQuery giveUp = {},
                         Temporary temporary = Temporary::unnamedWherePossible) {
  ReplacingOpen opened = ReplacingFile::open(path, std::move(giveUp), temporary);
  if (opened.error != 0) throw std::runtime_error("open failed: " + std::to_string(opened.error));
  return std::move(*opened.file);
}

// The umask of a test, put back when it goes.
struct Umask {
  explicit Umask(mode_t mask) : previous(::umask(mask)) {}
  ~Umask() { ::umask(previous); }
  mode_t previous;
};

TEST(ReplacingFile, CommitPutsTheWholeNewFileInTheNamesPlaceWithTheModeOfTheOld) {
  const Umask umask(022);
  struct Case {
    const char* name;
    bool hadOld;
    mode_t oldMode;
    mode_t newMode;
  };
  for (const Case& c :
       {Case{"new file: 0666 less the umask", false, 0, 0644},
        Case{"old file 0640", true, 0640, 0640}, Case{"old file 0604", true, 0604, 0604}}) {
    SCOPED_TRACE(c.name);
    const ScratchDirectory dir;
    if (c.hadOld) dir.write("80loop1.txt", kOld, c.oldMode);
    const ino_t oldInode = dir.status("80loop1.txt").st_ino;
    ReplacingFile file = openOrFail(dir.pathOf("80loop1.txt"));
    EXPECT_EQ(file.placement(), Placement::replacement);
    EXPECT_EQ(file.write(kNew).error, 0);
    // Before the commit nothing new has a name: a program killed now leaves
    // the directory as it was.
    EXPECT_EQ(dir.entries(), c.hadOld ? Names{"80loop1.txt"} : Names{});
    if (c.hadOld) {
      EXPECT_EQ(dir.read("80loop1.txt"), kOld);
    }
    EXPECT_EQ(file.commit(), 0);
    EXPECT_EQ(dir.read("80loop1.txt"), kNew);
    EXPECT_EQ(dir.entries(), Names{"80loop1.txt"});
    EXPECT_EQ(dir.status("80loop1.txt").st_mode & 07777, c.newMode);
    if (c.hadOld) {
      EXPECT_NE(dir.status("80loop1.txt").st_ino, oldInode) << "a new file";
    }
    EXPECT_EQ(file.descriptor(), -1);
  }
}

TEST(ReplacingFile, AnythingShortOfTheCommitLeavesTheOldFileAsItWas) {
  const std::vector<std::pair<const char*, std::function<void(ReplacingFile&)>>> ends = {
      {"dropped", [](ReplacingFile& file) { file.discard(); }},
      {"gone out of scope", [](ReplacingFile&) {}},
  };
  for (const auto& [name, end] : ends) {
    SCOPED_TRACE(name);
    for (const bool hadOld : {true, false}) {
      SCOPED_TRACE(hadOld ? "old file" : "no old file");
      const ScratchDirectory dir;
      if (hadOld) dir.write("80loop1.txt", kOld);
      {
        ReplacingFile file = openOrFail(dir.pathOf("80loop1.txt"));
        file.write(std::string(100000, 'x'));
        end(file);
      }
      EXPECT_EQ(dir.entries(), hadOld ? Names{"80loop1.txt"} : Names{});
      if (hadOld) {
        EXPECT_EQ(dir.read("80loop1.txt"), kOld);
      }
    }
  }
}

// Where the file system has no unnamed files, the temporary is hidden next
// to the file from the start; it goes the same two ways.
TEST(ReplacingFile, ANamedTemporaryIsHiddenNextToTheFileAndGoesWithTheEnd) {
  for (const bool commit : {true, false}) {
    SCOPED_TRACE(commit ? "committed" : "dropped");
    const ScratchDirectory dir;
    dir.write("80loop1.txt", kOld, 0640);
    ReplacingFile file = openOrFail(dir.pathOf("80loop1.txt"), {}, Temporary::namedFromTheStart);
    file.write(kNew);
    const Names during = dir.entries();
    ASSERT_EQ(during.size(), 2U);
    EXPECT_TRUE(during[0].starts_with(".80loop1.txt.")) << during[0];
    EXPECT_EQ(dir.status(during[0]).st_mode & 07777, 0640U);
    if (commit) {
      EXPECT_EQ(file.commit(), 0);
    } else {
      file.discard();
    }
    EXPECT_EQ(dir.entries(), Names{"80loop1.txt"});
    EXPECT_EQ(dir.read("80loop1.txt"), commit ? kNew : kOld);
  }
}

TEST(ReplacingFile, GivesUpWhenAskedAndTheOldFileStays) {
  struct Case {
    const char* name;
    int askedBeforeGivingUp;  // the queries answered "go on" first
  };
  // The write asks once; the commit asks before the sync and before the rename.
  for (const Case& c :
       {Case{"at the write", 0}, Case{"at the sync", 1}, Case{"at the rename", 2}}) {
    SCOPED_TRACE(c.name);
    const ScratchDirectory dir;
    dir.write("80loop1.txt", kOld);
    int asked = 0;
    ReplacingFile file =
        openOrFail(dir.pathOf("80loop1.txt"), [&] { return asked++ >= c.askedBeforeGivingUp; });
    const Transferred written = file.write(kNew);
    EXPECT_EQ(written.error, c.askedBeforeGivingUp == 0 ? EINTR : 0);
    EXPECT_EQ(file.commit(), EINTR);
    EXPECT_EQ(dir.read("80loop1.txt"), kOld);
    EXPECT_EQ(dir.entries(), Names{"80loop1.txt"});
  }
}

TEST(ReplacingFile, AFileTooLargeFailsItsWriteAndTheOldFileStays) {
  const ScratchDirectory dir;
  dir.write("80loop1.txt", kOld);
  const auto previousAction = ::signal(SIGXFSZ, SIG_IGN);
  rlimit previous{};
  ::getrlimit(RLIMIT_FSIZE, &previous);
  const rlimit small{4096, previous.rlim_max};
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  Transferred written;
  {
    ReplacingFile file = openOrFail(dir.pathOf("80loop1.txt"));
    written = file.write(std::string(10000, 'x'));
  }
  ::setrlimit(RLIMIT_FSIZE, &previous);
  ::signal(SIGXFSZ, previousAction);
  EXPECT_EQ(written.error, EFBIG);
  EXPECT_EQ(written.bytes, 4096U);
  EXPECT_EQ(dir.read("80loop1.txt"), kOld);
  EXPECT_EQ(dir.entries(), Names{"80loop1.txt"});
}

TEST(ReplacingFile, SymbolicLinksAreFollowedAndTheTargetReplacedInItsOwnDirectory) {
  struct Case {
    const char* name;
    std::vector<std::pair<std::string, std::string>> links;  // link name, its text
    bool targetExists;
  };
  const std::vector<Case> cases = {
      {"absolute link", {{"80loop1.txt", "@/curves/target.txt"}}, true},
      {"relative link", {{"80loop1.txt", "curves/target.txt"}}, true},
      {"two links", {{"80loop1.txt", "hop"}, {"hop", "curves/target.txt"}}, true},
      {"dangling link", {{"80loop1.txt", "curves/target.txt"}}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ScratchDirectory dir;
    std::filesystem::create_directory(dir.path() / "curves");
    if (c.targetExists) dir.write("curves/target.txt", kOld, 0640);
    for (const auto& [link, text] : c.links) {
      const std::string target =
          text.starts_with('@') ? dir.path().string() + text.substr(1) : text;
      std::filesystem::create_symlink(target, dir.path() / link);
    }
    ReplacingFile file = openOrFail(dir.pathOf("80loop1.txt"));
    EXPECT_EQ(file.placement(), Placement::replacement);
    file.write(kNew);
    ASSERT_EQ(file.commit(), 0);
    EXPECT_EQ(dir.read("curves/target.txt"), kNew);
    EXPECT_TRUE(S_ISLNK(dir.status("80loop1.txt").st_mode)) << "the link stays a link";
    EXPECT_EQ(dir.entries("curves"), Names{"target.txt"});
    EXPECT_EQ(dir.entries().size(), c.links.size() + 1);
    if (c.targetExists) {
      EXPECT_EQ(dir.status("curves/target.txt").st_mode & 07777, 0640U);
    }
  }
}

// Another user's link in a sticky directory that everyone may write is not
// followed, as the kernel's protected_symlinks rule has it, for root too;
// the link of the user running or of the directory's owner is. Root alone
// can give a link to another user, so the test needs it.
TEST(ReplacingFile, ALinkInAStickyDirectoryIsFollowedOnlyWhereTheKernelWouldFollowIt) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to give a link to another user";
  constexpr uid_t kOther = 65534;
  struct Case {
    const char* name;
    mode_t directoryMode;
    uid_t directoryOwner;
    uid_t linkOwner;
    bool targetExists;
    bool followed;
  };
  const std::vector<Case> cases = {
      {"another user's link", 01777, 0, kOther, true, false},
      {"another user's dangling link", 01777, 0, kOther, false, false},
      {"the user's own link", 01777, kOther, 0, true, true},
      {"the directory owner's link", 01777, kOther, kOther, true, true},
      {"a sticky directory only its group may write", 01770, 0, kOther, true, true},
      {"a directory that is not sticky", 0777, 0, kOther, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ScratchDirectory dir;
    std::filesystem::create_directory(dir.path() / "shared");
    std::filesystem::create_directory(dir.path() / "curves");
    if (c.targetExists) dir.write("curves/target.txt", kOld, 0644);
    const std::string link = dir.pathOf("shared/80loop1.txt");
    std::filesystem::create_symlink(dir.path() / "curves/target.txt", link);
    ASSERT_EQ(::lchown(link.c_str(), c.linkOwner, c.linkOwner), 0);
    ASSERT_EQ(::chown(dir.pathOf("shared").c_str(), c.directoryOwner, c.directoryOwner), 0);
    ASSERT_EQ(::chmod(dir.pathOf("shared").c_str(), c.directoryMode), 0);

    ReplacingOpen opened = ReplacingFile::open(link, {});
    if (c.followed) {
      ASSERT_TRUE(opened.file) << opened.error;
      opened.file->write(kNew);
      ASSERT_EQ(opened.file->commit(), 0);
      EXPECT_EQ(dir.read("curves/target.txt"), kNew);
    } else {
      EXPECT_FALSE(opened.file);
      EXPECT_EQ(opened.error, EACCES);
      EXPECT_EQ(opened.refusedLink, link);
      EXPECT_EQ(dir.entries("curves"), c.targetExists ? Names{"target.txt"} : Names{});
      if (c.targetExists) {
        EXPECT_EQ(dir.read("curves/target.txt"), kOld);
      }
    }
  }
}

TEST(ReplacingFile, AFileWithMoreThanOneLinkIsWrittenInPlaceAndEmptiedOnlyWhenWritten) {
  const ScratchDirectory dir;
  dir.write("80loop1.txt", kOld);
  ASSERT_EQ(::link(dir.pathOf("80loop1.txt").c_str(), dir.pathOf("copy.txt").c_str()), 0);
  {
    ReplacingFile file = openOrFail(dir.pathOf("80loop1.txt"));
    EXPECT_EQ(file.placement(), Placement::inPlace);
    file.discard();
  }
  EXPECT_EQ(dir.read("copy.txt"), kOld) << "not emptied before its first byte";
  {
    ReplacingFile file = openOrFail(dir.pathOf("80loop1.txt"));
    EXPECT_EQ(file.write(kNew).error, 0);
    EXPECT_EQ(file.commit(), 0);
  }
  EXPECT_EQ(dir.read("copy.txt"), kNew) << "both names see the one file";
  {
    ReplacingFile file = openOrFail(dir.pathOf("80loop1.txt"));
    EXPECT_EQ(file.commit(), 0);
  }
  EXPECT_EQ(dir.read("copy.txt"), "") << "committed with nothing written: emptied";
  EXPECT_EQ(dir.entries(), (Names{"80loop1.txt", "copy.txt"}));
}

TEST(ReplacingFile, ADeviceIsWrittenInPlaceAndKeepsItsPlace) {
  const ScratchDirectory dir;
  std::filesystem::create_symlink("/dev/null", dir.path() / "80loop1.txt");
  ReplacingFile file = openOrFail(dir.pathOf("80loop1.txt"));
  EXPECT_EQ(file.placement(), Placement::inPlace);
  EXPECT_EQ(file.write(kNew).error, 0);
  EXPECT_EQ(file.commit(), 0);
  struct stat device {};
  ASSERT_EQ(::stat("/dev/null", &device), 0);
  EXPECT_TRUE(S_ISCHR(device.st_mode));
  EXPECT_EQ(dir.entries(), Names{"80loop1.txt"});
}

TEST(ReplacingFile, AFifoIsWrittenInPlaceToItsReader) {
  const ScratchDirectory dir;
  ASSERT_EQ(::mkfifo(dir.pathOf("80loop1.txt").c_str(), 0644), 0);
  std::future<std::string> received = std::async(std::launch::async, [&] {
    return dir.read("80loop1.txt");  // opens for reading, reads to the end
  });
  ReplacingFile file = openOrFail(dir.pathOf("80loop1.txt"));
  EXPECT_EQ(file.placement(), Placement::inPlace);
  EXPECT_EQ(file.write(kNew).error, 0);
  EXPECT_EQ(file.commit(), 0);
  EXPECT_EQ(received.get(), kNew);
}

TEST(ReplacingFile, AFifoWithoutAReaderIsWaitedForUntilTheQueryGivesUp) {
  const ScratchDirectory dir;
  ASSERT_EQ(::mkfifo(dir.pathOf("80loop1.txt").c_str(), 0644), 0);
  testing::TimedGiveUp giveUp(std::chrono::milliseconds(250));
  const ReplacingOpen opened = ReplacingFile::open(dir.pathOf("80loop1.txt"), giveUp.query());
  giveUp.callReturned();
  EXPECT_EQ(opened.error, EINTR);
  EXPECT_FALSE(opened.file.has_value());
  giveUp.expectTheCallGaveUpWhenTold();
}

TEST(ReplacingFile, ErrorsOfTheNameAreThoseOfAPlainOpen) {
  const ScratchDirectory dir;
  dir.write("plain.txt", kOld);
  std::filesystem::create_directory(dir.path() / "a-directory");
  std::filesystem::create_symlink("loop", dir.path() / "loop");
  struct Case {
    const char* name;
    std::string path;
    Error error;
  };
  const std::vector<Case> cases = {
      {"missing directory", dir.pathOf("missing/80loop1.txt"), ENOENT},
      {"a directory under the name", dir.pathOf("a-directory"), EISDIR},
      {"a file on the way", dir.pathOf("plain.txt/80loop1.txt"), ENOTDIR},
      {"a link to itself", dir.pathOf("loop"), ELOOP},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ReplacingOpen opened = ReplacingFile::open(c.path, {});
    EXPECT_EQ(opened.error, c.error);
    EXPECT_FALSE(opened.file.has_value());
  }
  EXPECT_EQ(dir.entries(), (Names{"a-directory", "loop", "plain.txt"}));
}

}  // namespace
}  // namespace tunlin::files
