// The built program at a real terminal: a detached tmux session on a private
// server, driven with send-keys and read back with capture-pane.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "app/help_viewer.h"
#include "e2e/run_binary.h"
#include "support/quickest_run.h"
#include "support/shell_commands.h"
#include "support/text_helpers.h"
#include "tuning/curve_file_format.h"

namespace tunlin::e2e {
namespace {

using tunlin::testing::commandFound;
using tunlin::testing::occurrences;
using tunlin::testing::shellOutput;
using tunlin::testing::shellQuoted;

using namespace std::chrono_literals;

constexpr auto kScreenTimeLimit = 5s;

// The last SGR sequence before the text in a coloured capture: the colours
// that text is shown in.
std::string sgrBefore(const std::string& capture, const std::string& text) {
  const std::size_t at = capture.find(text);
  if (at == std::string::npos) return "(text not shown)";
  const std::size_t start = capture.rfind("\x1b[", at);
  if (start == std::string::npos) return "";
  return capture.substr(start, capture.find('m', start) - start + 1);
}

bool processGone(pid_t pid) {
  if (::kill(pid, 0) != 0) return true;
  // A process that has ended but is not yet reaped by tmux counts as gone.
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  std::getline(stat, line);
  const std::size_t close = line.rfind(')');
  return close != std::string::npos && close + 2 < line.size() && line[close + 2] == 'Z';
}

// How the pane that runs the program is set up.
struct PaneSetup {
  int columns = 80;
  int rows = 25;
  // A command the program's standard output is piped into; the terminal
  // then holds only its keyboard.
  std::string outputPipe;
  // Shell lines run before the program: the environment it sees. NO_COLOR
  // is unset unless they set it.
  std::string environment;
  // The bytes the program writes to the pane go to the file "output" too.
  bool recordOutput = false;
};

PaneSetup window(int columns, int rows) {
  PaneSetup setup;
  setup.columns = columns;
  setup.rows = rows;
  return setup;
}

// One tmux server of its own and one session whose pane runs the program
// between two readings of the terminal's settings.
class TmuxRun {
 public:
  explicit TmuxRun(const ScratchDirectory& directory, const PaneSetup& setup = {})
      : directory_(directory) {
    static std::atomic<int> sessions{0};
    socket_ = "tunlin-e2e-" + std::to_string(::getpid()) + "-" + std::to_string(sessions++);
    const std::filesystem::path dir = directory.path();
    // The program runs in the place of a shell that writes its process id,
    // so that signals can be sent to it; its end status is kept like a
    // shell's $? (128 + the signal when a signal ended it). A recorded run
    // waits until the recording has started.
    directory.write("run.sh",
                    "cd " + shellQuoted(dir.string()) +
                        "\n"
                        "ulimit -c 0\n"  // the signals with a core leave none
                        "stty -g > stty-before\n"
                        "unset NO_COLOR\n" +
                        setup.environment + "\n" +
                        (setup.recordOutput ? "while [ ! -e go ]; do sleep 0.02; done\n" : "") +
                        "{ sh -c 'echo $$ > pid; exec \"$0\"' " + shellQuoted(TUNLIN_BINARY) +
                        "; echo $? > status; }" +
                        (setup.outputPipe.empty() ? "" : " | " + setup.outputPipe) +
                        "\n"
                        "stty -g > stty-after\n"
                        "printf 'RUN-OVER\\n'\n"
                        "exec sleep 120\n");
    tmux("new-session -d -s run -x " + std::to_string(setup.columns) + " -y " +
         std::to_string(setup.rows) + " " +
         shellQuoted("sh " + shellQuoted((dir / "run.sh").string())));
    if (setup.recordOutput) {
      tmux("pipe-pane -o -t run " + shellQuoted("cat > " + shellQuoted((dir / "output").string())));
      directory.write("go", "");
    }
  }
  ~TmuxRun() { tmux("kill-server"); }
  TmuxRun(const TmuxRun&) = delete;
  TmuxRun& operator=(const TmuxRun&) = delete;

  std::string tmux(const std::string& arguments) const {
    return shellOutput("env -u TMUX LC_ALL=C.UTF-8 tmux -u -f /dev/null -L " + socket_ + " " +
                       arguments + " 2>/dev/null");
  }

  // The pane's text; with colours, its SGR sequences too.
  std::string pane(bool withColours = false) const {
    return tmux(std::string("capture-pane -p -t run") + (withColours ? " -e" : ""));
  }
  // The pane's rows from the top, 1 first (index 0 is empty).
  std::vector<std::string> rows() const {
    std::vector<std::string> lines{""};
    std::istringstream text(pane());
    for (std::string line; std::getline(text, line);) lines.push_back(line);
    return lines;
  }
  // Everything the pane holds: its history, then its rows.
  std::string history() const { return tmux("capture-pane -p -S - -E - -t run"); }
  // The bytes the program wrote, when recorded.
  std::string output() const { return directory_.read("output"); }

  // Polls the pane until it shows the text, within the time limit.
  bool waitFor(const std::string& text, bool withColours = false) const {
    return waitUntil([&] { return pane(withColours).find(text) != std::string::npos; });
  }

  static bool waitUntil(const std::function<bool()>& condition,
                        std::chrono::milliseconds limit = kScreenTimeLimit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
      if (condition()) return true;
      std::this_thread::sleep_for(20ms);
    }
    return condition();
  }

  void keys(const std::string& keys) const { tmux("send-keys -t run " + keys); }

  // Answers the first question with the defaults.
  bool reachSummary() const {
    if (!waitFor("Use default parameters Y/N or Help ?>")) return false;
    keys("y");
    return waitFor("Push a button to generate file");
  }

  // From the confirmation on: accepts the entered parameters, passes the
  // summary and waits for the end of the run.
  bool acceptAndList() const {
    if (!waitFor("Ok ? Y/N/Q>")) return false;
    keys("y");
    if (!waitFor("Push a button to generate file")) return false;
    keys("x");
    return over();
  }

  pid_t pid() const {
    std::string text;
    waitUntil([&] {
      text = directory_.read("pid");
      return !text.empty() && text.back() == '\n';
    });
    return static_cast<pid_t>(std::stol(text.empty() ? "0" : text));
  }

  bool over() const { return waitFor("RUN-OVER"); }
  std::string status() const { return directory_.read("status"); }
  bool settingsRestored() const {
    const std::string before = directory_.read("stty-before");
    return !before.empty() && before == directory_.read("stty-after");
  }
  bool cursorVisible() const { return tmux("display -p -t run '#{cursor_flag}'") == "1\n"; }
  // The cursor's row, from 1.
  int cursorRow() const { return std::stoi(tmux("display -p -t run '#{cursor_y}'")) + 1; }

 private:
  const ScratchDirectory& directory_;
  std::string socket_;
};

class TerminalRun : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!commandFound("tmux")) GTEST_SKIP() << "tmux is not installed";
  }
  ScratchDirectory directory;
};

TEST_F(TerminalRun, DefaultRunShowsItsScreensAndHandsTheTerminalBack) {
  TmuxRun run(directory);
  ASSERT_TRUE(run.reachSummary()) << run.pane();
  const std::string summary = run.pane();
  std::string rule;
  for (int i = 0; i < 80; ++i) rule += "\u2500";
  EXPECT_NE(summary.find(rule), std::string::npos) << "the rule line as U+2500\n" << summary;
  EXPECT_NE(summary.find("L= 19.3 uH"), std::string::npos) << summary;
  // The accepted parameters in light red, the derived values in light grey.
  const std::string coloured = run.pane(true);
  EXPECT_NE(sgrBefore(coloured, "Input Steps low").find("91"), std::string::npos) << coloured;
  EXPECT_NE(sgrBefore(coloured, "Steps between calculations").find("91"), std::string::npos);
  EXPECT_EQ(sgrBefore(coloured, "Cmin=").find("91"), std::string::npos);

  run.keys("x");
  ASSERT_TRUE(run.waitFor("Steps= 545")) << run.pane();
  EXPECT_NE(run.pane().find("6083"), std::string::npos);
  ASSERT_TRUE(run.over()) << run.pane();
  EXPECT_EQ(run.status(), "0\n");
  EXPECT_TRUE(run.settingsRestored());
  EXPECT_TRUE(run.cursorVisible());
  // The shell's output starts on the row right below the program's last
  // output (the table's end, or a rule under it), not over it nor a row later.
  const std::string text = run.pane();
  const std::size_t over = text.find("\nRUN-OVER");
  ASSERT_NE(over, std::string::npos) << text;
  const std::size_t lastStart = text.rfind('\n', over - 1);
  ASSERT_NE(lastStart, std::string::npos) << text;
  const std::string lastLine = text.substr(lastStart + 1, over - lastStart - 1);
  const std::string twoLines = text.substr(text.rfind('\n', lastStart - 1) + 1, over);
  EXPECT_FALSE(lastLine.empty()) << text;
  EXPECT_NE(twoLines.find("Steps= 545"), std::string::npos) << text;
  EXPECT_TRUE(directory.exists(kCurveFileName));
}

TEST_F(TerminalRun, FaultReportWaitsForAKeyWithItsPromptInUtf8) {
  std::filesystem::create_directory(directory.path() / kCurveFileName);
  TmuxRun run(directory);
  ASSERT_TRUE(run.reachSummary()) << run.pane();
  run.keys("x");
  ASSERT_TRUE(run.waitFor("Beliebige Taste zum Fortsetzen dr\u00FCcken")) << run.pane();
  EXPECT_NE(run.pane().find("Pfad-/Datei-Zugriffsfehler in Modul TUNLIN   an Adresse "),
            std::string::npos)
      << run.pane();
  // It waits for the key.
  std::this_thread::sleep_for(200ms);
  EXPECT_EQ(run.pane().find("RUN-OVER"), std::string::npos);
  run.keys("Space");
  ASSERT_TRUE(run.over()) << run.pane();
  EXPECT_EQ(run.status(), "75\n");
  EXPECT_TRUE(run.settingsRestored());
  EXPECT_TRUE(run.cursorVisible());
}

TEST_F(TerminalRun, EntryPassWithEditingKeys) {
  TmuxRun run(directory);
  ASSERT_TRUE(run.waitFor("Use default parameters Y/N or Help ?>")) << run.pane();
  run.keys("n");
  ASSERT_TRUE(run.waitFor("Steps min Was: 0?")) << run.pane();
  // Overwrite first, then Ins inserts before the 1: 312.
  run.keys("1 2 Left Left IC 3");
  ASSERT_TRUE(run.waitFor("Steps min Was: 0? 312")) << run.pane();
  EXPECT_TRUE(run.cursorVisible()) << "the cursor shows while the line is edited";
  // Escape erases "999"; Backspace takes the x of "35x". A key hard on the
  // heels of Escape would be Alt with that key, so Escape goes on its own.
  run.keys("Enter 9 9 9");
  ASSERT_TRUE(run.waitFor("Freq Low Was: 3304 KHz? 999")) << run.pane();
  run.keys("Escape");
  ASSERT_TRUE(run.waitUntil([&] { return run.pane().find("999") == std::string::npos; }))
      << run.pane();
  run.keys("3 5 x BSpace 0 0 Enter");
  ASSERT_TRUE(run.waitFor("Freq Low Was: 3304 KHz? 3500")) << run.pane();
  run.keys("3 0 0 Home 1 Enter 3 8 0 0 Enter 1 0 0 Enter 5 0 Enter");
  ASSERT_TRUE(run.waitFor("Ok ? Y/N/Q>")) << run.pane();
  EXPECT_NE(run.pane().find("Steps high Was: 545? 100"), std::string::npos) << run.pane();
  EXPECT_FALSE(run.cursorVisible()) << "hidden outside a line entry";
  run.keys("y");
  ASSERT_TRUE(run.waitFor("Push a button to generate file")) << run.pane();
  EXPECT_NE(run.pane().find("Input Steps low 312"), std::string::npos) << run.pane();
  EXPECT_NE(run.pane().find("Low Freq= 3500 kHz"), std::string::npos) << run.pane();
  run.keys("x");
  ASSERT_TRUE(run.over()) << run.pane();
  EXPECT_EQ(run.status(), "0\n");
  EXPECT_TRUE(run.settingsRestored());
  EXPECT_TRUE(run.cursorVisible());
}

TEST_F(TerminalRun, HelpViewerShowsItsStatusRowInYellowUnderTheText) {
  std::filesystem::copy_file(std::filesystem::path(TUNLIN_SOURCE_DIR) / kHelpFileName,
                             directory.path() / kHelpFileName);
  TmuxRun run(directory);
  ASSERT_TRUE(run.waitFor("Use default parameters Y/N or Help ?>")) << run.pane();
  run.keys("h");
  const std::string status = "Push a button for further, Z for exit or Q for quit.";
  ASSERT_TRUE(run.waitFor(status)) << run.pane();
  // The page may reach the terminal in more than one read.
  ASSERT_TRUE(run.waitFor("page 1 of")) << run.pane();
  const std::string text = run.pane();
  EXPECT_EQ(text.substr(text.rfind(status)), status + "\n") << "the status stands on row 25";
  EXPECT_NE(text.find("page 1 of"), std::string::npos) << text;
  const std::string coloured = run.pane(true);
  EXPECT_NE(sgrBefore(coloured, status).find("93"), std::string::npos) << coloured;
  EXPECT_NE(sgrBefore(coloured, "page 1 of").find("97"), std::string::npos) << coloured;
  run.keys("Space");
  ASSERT_TRUE(run.waitFor("page 2 of")) << run.pane();
  EXPECT_NE(run.pane().find(status), std::string::npos)
      << "the status row stays while the text scrolls";
  run.keys("z");
  ASSERT_TRUE(run.waitUntil([&] {
    const std::string shown = run.pane();
    return shown.find("Use default parameters") != std::string::npos &&
           shown.find(status) == std::string::npos;
  })) << run.pane();
  run.keys("h");
  ASSERT_TRUE(run.waitFor(status)) << run.pane();
  run.keys("q");
  ASSERT_TRUE(run.over()) << run.pane();
  EXPECT_EQ(run.status(), "0\n");
  EXPECT_FALSE(directory.exists(kCurveFileName));
  EXPECT_TRUE(run.settingsRestored());
}

TEST_F(TerminalRun, CtrlCInAnEntryBreaksOffWithTheKeyPrompt) {
  TmuxRun run(directory);
  ASSERT_TRUE(run.waitFor("Use default parameters Y/N or Help ?>")) << run.pane();
  run.keys("n 1 2 C-c");
  ASSERT_TRUE(run.waitFor("Steps min Was: 0? 12*Unterbrochen*")) << run.pane();
  ASSERT_TRUE(run.waitFor("Beliebige Taste zum Fortsetzen dr\u00FCcken")) << run.pane();
  // Keys typed ahead of the prompt's short pause are dropped; a person's key
  // comes later.
  std::this_thread::sleep_for(200ms);
  run.keys("Space");
  ASSERT_TRUE(run.over()) << run.pane();
  EXPECT_EQ(run.status(), "130\n");
  EXPECT_TRUE(run.settingsRestored());
  EXPECT_TRUE(run.cursorVisible());
}

TEST_F(TerminalRun, AReaderLeavingTheRedirectedOutputLeavesTheKeyboardRestored) {
  // The reader takes one byte and goes; later screen text is lost unreported.
  PaneSetup setup;
  setup.outputPipe = "head -c 1 > /dev/null";
  TmuxRun run(directory, setup);
  ASSERT_TRUE(TmuxRun::waitUntil([&] { return !directory.read("pid").empty(); }));
  std::this_thread::sleep_for(200ms);
  run.keys("y");
  std::this_thread::sleep_for(100ms);
  run.keys("k");
  ASSERT_TRUE(run.over()) << run.pane();
  EXPECT_EQ(run.status(), "0\n");
  EXPECT_TRUE(run.settingsRestored());
  EXPECT_TRUE(directory.exists(kCurveFileName));
}

TEST_F(TerminalRun, TooSmallWindowShowsItsSizeUntilItIsLargeEnough) {
  TmuxRun run(directory, window(60, 20));
  ASSERT_TRUE(run.waitFor("Window 60x20")) << run.pane();
  EXPECT_NE(run.pane().find("needs 80x24"), std::string::npos);
  run.tmux("resize-window -t run -x 80 -y 25");
  ASSERT_TRUE(run.reachSummary()) << run.pane();
  EXPECT_EQ(run.pane().find("Window"), std::string::npos);
  run.tmux("resize-window -t run -x 70 -y 25");
  ASSERT_TRUE(run.waitFor("Window 70x25")) << run.pane();
  run.tmux("resize-window -t run -x 100 -y 30");
  ASSERT_TRUE(run.waitFor("Push a button to generate file")) << run.pane();
  // The model keeps the top-left 80 by 25 cells of a larger terminal.
  EXPECT_EQ(run.tmux("display -p -t run '#{pane_width}x#{pane_height}'"), "100x30\n");
  run.tmux("kill-session -t run");
}

TEST_F(TerminalRun, StoppedFromOutsideItHandsTheTerminalBackAndRedrawsOnContinue) {
  TmuxRun run(directory);
  ASSERT_TRUE(run.reachSummary()) << run.pane();
  const std::string tty = run.tmux("display -p -t run '#{pane_tty}'");
  ASSERT_FALSE(tty.empty());
  const std::string ttyPath = tty.substr(0, tty.size() - 1);
  const std::string before = directory.read("stty-before");
  ::kill(run.pid(), SIGTSTP);
  EXPECT_TRUE(TmuxRun::waitUntil([&] {
    return shellOutput("stty -g < " + shellQuoted(ttyPath)) == before;
  })) << "the stopped program's terminal is the shell's again";
  run.tmux("send-keys -t run -R");  // clears the pane so that only a redraw shows the screen
  run.tmux("clear-history -t run");
  ::kill(run.pid(), SIGCONT);
  ASSERT_TRUE(run.waitFor("Push a button to generate file")) << run.pane();
  EXPECT_NE(shellOutput("stty -g < " + shellQuoted(ttyPath)), before) << "raw again";
  run.keys("x");
  ASSERT_TRUE(run.over()) << run.pane();
  EXPECT_EQ(run.status(), "0\n");
  EXPECT_TRUE(run.settingsRestored());
}

// Every signal whose default action ends a process, sent at the summary's
// wait: SIGTERM and SIGHUP, and those without a core that end the run as
// they do; those with a core get the emergency restore; either way the
// process ends by the signal.
TEST_F(TerminalRun, EverySignalThatEndsTheProcessHandsTheTerminalBack) {
  struct Case {
    const char* name;
    int signal;
  };
  const std::vector<Case> cases = {
      {"SIGTERM", SIGTERM},
      {"SIGHUP", SIGHUP},
      {"SIGUSR1", SIGUSR1},
      {"SIGUSR2", SIGUSR2},
      {"SIGALRM", SIGALRM},
      {"SIGVTALRM", SIGVTALRM},
      {"SIGPROF", SIGPROF},
      {"SIGPWR", SIGPWR},
      {"SIGIO", SIGIO},
      {"SIGSTKFLT", SIGSTKFLT},
      {"SIGRTMIN", SIGRTMIN},
      {"SIGRTMAX", SIGRTMAX},
      {"SIGXCPU", SIGXCPU},
      {"SIGTRAP", SIGTRAP},
      {"SIGSYS", SIGSYS},
      // Stands for the faults of the program itself (SIGSEGV, SIGBUS, SIGFPE,
      // SIGILL), which a sanitizer build reports and exits on itself instead
      // of dying by them.
      {"SIGABRT", SIGABRT},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ScratchDirectory each;
    TmuxRun run(each);
    ASSERT_TRUE(run.reachSummary()) << run.pane();
    ::kill(run.pid(), c.signal);
    ASSERT_TRUE(run.over()) << run.pane();
    EXPECT_EQ(run.status(), std::to_string(128 + c.signal) + "\n") << "ended by the signal";
    EXPECT_TRUE(run.settingsRestored());
    EXPECT_TRUE(run.cursorVisible());
  }
}

// SIGTERM at each kind of wait, the open of a FIFO without a reader among them.
TEST_F(TerminalRun, AnEndSignalAtEveryWaitHandsTheTerminalBack) {
  struct Case {
    const char* name;
    std::function<void(const ScratchDirectory&)> prepare;
    std::string keys;       // typed once the first question shows
    std::string waitsWith;  // shown while it waits
  };
  const auto nothing = [](const ScratchDirectory&) {};
  const std::vector<Case> cases = {
      {"the first question", nothing, "", "Use default parameters Y/N or Help ?>"},
      {"a line entry", nothing, "n 1 2", "Steps min Was: 0? 12"},
      {"a page of the help",
       [](const ScratchDirectory& dir) {
         std::filesystem::copy_file(std::filesystem::path(TUNLIN_SOURCE_DIR) / kHelpFileName,
                                    dir.path() / kHelpFileName);
       },
       "h", "page 1 of"},
      {"the key prompt after a fault",
       [](const ScratchDirectory& dir) {
         std::filesystem::create_directory(dir.path() / kCurveFileName);
       },
       "y x", "Beliebige Taste zum Fortsetzen dr\u00FCcken"},
      {"a curve file that is a FIFO without a reader",
       [](const ScratchDirectory& dir) { ::mkfifo((dir.path() / kCurveFileName).c_str(), 0644); },
       // Drawn at the last wait: the table's start shows.
       "y x", "Frequency= 3304 kHz"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ScratchDirectory each;
    c.prepare(each);
    TmuxRun run(each);
    ASSERT_TRUE(run.waitFor("Use default parameters Y/N or Help ?>")) << run.pane();
    if (!c.keys.empty()) run.keys(c.keys);
    ASSERT_TRUE(run.waitFor(c.waitsWith)) << run.pane();
    std::this_thread::sleep_for(200ms);
    EXPECT_EQ(run.pane().find("RUN-OVER"), std::string::npos) << "it waits";
    ::kill(run.pid(), SIGTERM);
    ASSERT_TRUE(run.over()) << run.pane();
    EXPECT_EQ(run.status(), std::to_string(128 + SIGTERM) + "\n");
    EXPECT_TRUE(run.settingsRestored());
    EXPECT_TRUE(run.cursorVisible());
  }
}

TEST_F(TerminalRun, AnEndlessHelpFilePagesAndQuitsAtQ) {
  std::filesystem::create_symlink("/dev/zero", directory.path() / kHelpFileName);
  TmuxRun run(directory);
  ASSERT_TRUE(run.waitFor("Use default parameters Y/N or Help ?>")) << run.pane();
  run.keys("h");
  ASSERT_TRUE(run.waitFor("Push a button for further, Z for exit or Q for quit.")) << run.pane();
  run.keys("Space");
  std::this_thread::sleep_for(100ms);
  run.keys("q");
  ASSERT_TRUE(run.over()) << run.pane();
  EXPECT_EQ(run.status(), "0\n");
  EXPECT_TRUE(run.settingsRestored());
  EXPECT_TRUE(run.cursorVisible());
}

// The time from `kill` to the end of the process `pid`, watched closely; the
// screen's time limit and more if it outlives that.
testing::Duration timeToEnd(pid_t pid, const std::function<void()>& kill) {
  return testing::timeOf([&] {
    kill();
    const auto end = std::chrono::steady_clock::now() + kScreenTimeLimit;
    while (!processGone(pid) && std::chrono::steady_clock::now() < end) {
      std::this_thread::sleep_for(1ms);
    }
  });
}

// A killed pane hangs up its terminal: the program ends about as soon as a
// `sleep` does whose window is killed the same way.
TEST_F(TerminalRun, KillingThePaneEndsTheProgramAsSoonAsASleep) {
  TmuxRun run(directory);
  ASSERT_TRUE(run.reachSummary()) << run.pane();
  const pid_t program = run.pid();
  ASSERT_GT(program, 0);
  testing::Duration sleepEnded = testing::Duration::max();
  for (int round = 0; round < 3; ++round) {
    std::istringstream pane(
        run.tmux("new-window -d -t run -P -F '#{pane_id} #{pane_pid}' 'exec sleep 120'"));
    std::string id;
    pid_t sleep = 0;
    ASSERT_TRUE(pane >> id >> sleep);
    sleepEnded = std::min(sleepEnded, timeToEnd(sleep, [&] { run.tmux("kill-pane -t " + id); }));
  }
  const testing::Duration ended = timeToEnd(program, [&] { run.tmux("kill-pane -t run"); });
  EXPECT_TRUE(processGone(program));
  EXPECT_LT(ended, sleepEnded * 10) << testing::milliseconds(ended) << " ms against "
                                    << testing::milliseconds(sleepEnded) << " ms";
}

// The 1499-row run: steps 0 to 1497, one apart, and the end row.
const std::vector<std::string> kLongTableEntries = {"0", "3304", "1497", "6083", "120", "1"};

std::string batchKeys(const std::vector<std::string>& entries) {
  std::string keys = "n";
  for (const std::string& entry : entries) keys += entry + "\r";
  return keys + "yk";
}

// The rows of the listing in a pane's text, "Steps= N" for N in order.
std::vector<int> listedSteps(const std::string& text) {
  std::vector<int> steps;
  for (std::size_t at = text.find("Steps= "); at != std::string::npos;
       at = text.find("Steps= ", at + 1)) {
    steps.push_back(std::atoi(text.c_str() + at + 7));
  }
  return steps;
}

TEST_F(TerminalRun, AltEnterIsNoKeyAtAQuestionNorInAnEntry) {
  TmuxRun run(directory);
  ASSERT_TRUE(run.waitFor("Use default parameters Y/N or Help ?>")) << run.pane();
  run.keys("M-Enter");
  std::this_thread::sleep_for(200ms);
  EXPECT_EQ(run.pane().find("Steps min"), std::string::npos) << "the question still waits";
  run.keys("n 1 2 M-Enter");
  std::this_thread::sleep_for(200ms);
  EXPECT_NE(run.pane().find("Steps min Was: 0? 12"), std::string::npos)
      << "the typed line stays, unaccepted\n"
      << run.pane();
  EXPECT_EQ(run.pane().find("Freq Low"), std::string::npos);
  // Escape, then Enter after a pause: both keys, the line erased and accepted empty.
  run.keys("Escape");
  std::this_thread::sleep_for(200ms);
  run.keys("Enter");
  ASSERT_TRUE(run.waitFor("Freq Low Was: 3304 KHz?")) << run.pane();
  EXPECT_NE(run.pane().find("Steps min Was: 0?\n"), std::string::npos) << run.pane();
  run.keys("C-c");
  ASSERT_TRUE(run.waitFor("Beliebige Taste")) << run.pane();
  std::this_thread::sleep_for(200ms);
  run.keys("Space");
  ASSERT_TRUE(run.over()) << run.pane();
  EXPECT_EQ(run.status(), "130\n");
}

TEST_F(TerminalRun, AWindowOf24RowsRunsTheWholeDialogAndTheListing) {
  TmuxRun run(directory, window(80, 24));
  ASSERT_TRUE(run.waitFor("Use default parameters Y/N or Help ?>")) << run.pane();
  EXPECT_EQ(run.pane().find("Window"), std::string::npos) << "no size notice";
  EXPECT_EQ(run.rows()[1].rfind("Step-to-frequency curve", 0), 0u) << "the title on the top row";
  run.keys("n");
  ASSERT_TRUE(run.waitFor("Steps min Was: 0?")) << run.pane();
  // Lines too long for a row, rejected, until the screen has scrolled.
  const std::string longLine(170, '9');
  for (std::size_t rejected = 1; rejected <= 6; ++rejected) {
    SCOPED_TRACE(rejected);
    run.tmux("send-keys -t run -l " + longLine);
    ASSERT_TRUE(run.waitUntil([&] { return occurrences(run.history(), "9") >= 170 * rejected; }))
        << run.pane();
    EXPECT_TRUE(run.cursorVisible());
    run.keys("Enter");
    ASSERT_TRUE(run.waitUntil([&] {
      return occurrences(run.history(), "Korrigieren Sie die Eingabe") == rejected;
    })) << run.pane();
  }
  ASSERT_TRUE(run.waitUntil([&] { return run.rows().back() == "?"; })) << run.pane();
  EXPECT_EQ(run.rows().size(), 25u);
  EXPECT_EQ(run.cursorRow(), 24) << "the cursor, on the last row, is seen";
  EXPECT_TRUE(run.cursorVisible());
  EXPECT_EQ(run.rows()[1].find("Step-to-frequency"), std::string::npos) << "it scrolled";
  for (const std::string& entry : kLongTableEntries) run.keys(entry + " Enter");
  ASSERT_TRUE(run.waitFor("Ok ? Y/N/Q>")) << run.pane();
  run.keys("y");
  ASSERT_TRUE(run.waitFor("Push a button to generate file")) << run.pane();
  EXPECT_NE(run.pane().find("L= 19.3 uH"), std::string::npos) << run.pane();
  EXPECT_EQ(run.rows()[1].rfind("Step-to-frequency curve", 0), 0u) << run.pane();
  run.keys("x");
  ASSERT_TRUE(run.over()) << run.pane();
  EXPECT_EQ(run.status(), "0\n");
  // Every row of the listing went by: in the pane's history, once, in order.
  const std::vector<int> steps = listedSteps(run.history());
  ASSERT_EQ(steps.size(), 1499u);
  for (int row = 0; row < 1498; ++row) ASSERT_EQ(steps[static_cast<std::size_t>(row)], row);
  EXPECT_EQ(steps.back(), 1497) << "the end row";
  EXPECT_TRUE(run.settingsRestored());
  EXPECT_TRUE(run.cursorVisible());
  const ScratchDirectory batch;
  runProgram(batchKeys(kLongTableEntries), batch);
  EXPECT_EQ(directory.read(kCurveFileName), batch.read(kCurveFileName));
}

// A table cut at its capacity says so under its end row; the curve file
// holds the rows alone, as a batch run writes them.
TEST_F(TerminalRun, ACutTableSaysWhereAndWhichJumpListsAll) {
  const std::vector<std::string> entries = {"0", "3304", "32767", "6083", "120", "1"};
  TmuxRun run(directory);
  ASSERT_TRUE(run.waitFor("Use default parameters Y/N or Help ?>")) << run.pane();
  run.keys("n");
  for (const std::string& entry : entries) run.keys(entry + " Enter");
  ASSERT_TRUE(run.acceptAndList()) << run.pane();
  EXPECT_EQ(run.status(), "0\n");
  const std::vector<std::string> rows = run.rows();
  const auto line =
      std::find(rows.begin(), rows.end(),
                "Table full: no rows between steps 1497 and 32767; jump 22 lists all.");
  ASSERT_NE(line, rows.end()) << run.pane();
  EXPECT_EQ(*(line - 1), "Frequency= 6083 kHz         Steps= 32767");
  EXPECT_EQ((line + 1)->rfind("\u2500\u2500", 0), 0u) << "the rule line below";
  const ScratchDirectory batch;
  const RunOutput listing = runProgram(batchKeys(entries), batch);
  EXPECT_NE(listing.standardOutput.find("Steps= 32767 \r\nTable full: no rows between steps 1497 "
                                        "and 32767; jump 22 lists all.\r\n\xC4"),
            std::string::npos);
  const std::string curve = directory.read(kCurveFileName);
  EXPECT_EQ(curve, batch.read(kCurveFileName));
  EXPECT_EQ(curve.find("Table"), std::string::npos);
  EXPECT_TRUE(curve.ends_with(" 1497 \r\n 6083          32767 \r\n"));
}

TEST_F(TerminalRun, At24RowsTheHelpViewersStatusLineIsOnTheBottomRowOfEveryPage) {
  std::filesystem::copy_file(std::filesystem::path(TUNLIN_SOURCE_DIR) / kHelpFileName,
                             directory.path() / kHelpFileName);
  TmuxRun run(directory, window(80, 24));
  ASSERT_TRUE(run.waitFor("Use default parameters Y/N or Help ?>")) << run.pane();
  run.keys("h");
  const std::string status = "Push a button for further, Z for exit or Q for quit.";
  for (int page = 1; page <= 7; ++page) {
    SCOPED_TRACE(page);
    const std::string heading = "page " + std::to_string(page) + " of 7";
    ASSERT_TRUE(run.waitFor(heading)) << run.pane();
    const std::vector<std::string> rows = run.rows();
    ASSERT_EQ(rows.size(), 25u) << run.pane();
    EXPECT_EQ(rows[24], status);
    EXPECT_NE(rows[1].find(heading), std::string::npos) << "the page's heading on top\n"
                                                        << run.pane();
    run.keys("Space");
  }
  run.keys("q");
  ASSERT_TRUE(run.over()) << run.pane();
  EXPECT_EQ(run.status(), "0\n");
}

TEST_F(TerminalRun, At24RowsAFaultReportWaitsForAKey) {
  std::filesystem::create_directory(directory.path() / kCurveFileName);
  TmuxRun run(directory, window(80, 24));
  ASSERT_TRUE(run.reachSummary()) << run.pane();
  run.keys("x");
  ASSERT_TRUE(run.waitFor("Beliebige Taste zum Fortsetzen dr\u00FCcken")) << run.pane();
  EXPECT_NE(run.pane().find("Pfad-/Datei-Zugriffsfehler in Modul TUNLIN"), std::string::npos);
  std::this_thread::sleep_for(200ms);
  EXPECT_EQ(run.pane().find("RUN-OVER"), std::string::npos) << "it waits";
  run.keys("Space");
  ASSERT_TRUE(run.over()) << run.pane();
  EXPECT_EQ(run.status(), "75\n");
  EXPECT_TRUE(run.settingsRestored());
}

// What a terminal without cursor control understands.
::testing::AssertionResult onlyPlainBytes(const std::string& bytes) {
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const auto byte = static_cast<unsigned char>(bytes[i]);
    const bool plain = (byte >= 0x20 && byte != 0x7F) || byte == '\r' || byte == '\n' ||
                       byte == '\b' || byte == '\a';
    if (!plain) return ::testing::AssertionFailure() << "byte " << int{byte} << " at " << i;
  }
  return ::testing::AssertionSuccess();
}

TEST_F(TerminalRun, ADumbTerminalGetsLinesAndSeesTheLineAsItIsTyped) {
  PaneSetup setup;
  setup.environment = "export TERM=dumb";
  setup.recordOutput = true;
  TmuxRun run(directory, setup);
  ASSERT_TRUE(run.waitFor("Use default parameters Y/N or Help ?>")) << run.pane();
  run.keys("n 1 2");
  ASSERT_TRUE(run.waitFor("Steps min Was: 0? 12")) << run.pane();
  run.keys("BSpace 5");
  ASSERT_TRUE(run.waitFor("Steps min Was: 0? 15")) << run.pane();
  // Home, then 3 over the 1; End, then 0.
  run.keys("Home 3 End 0 Enter");
  ASSERT_TRUE(run.waitFor("Steps min Was: 0? 350")) << run.pane();
  ASSERT_TRUE(run.waitFor("Freq Low Was: 3304 KHz?")) << run.pane();
  run.keys("3304 Enter 5450 Enter 6083 Enter 120 Enter 50 Enter");
  ASSERT_TRUE(run.acceptAndList()) << run.pane();
  EXPECT_EQ(run.status(), "0\n");
  EXPECT_TRUE(run.settingsRestored());
  const std::string output = run.output();
  EXPECT_NE(output.find("Steps min Was: 0? 12"), std::string::npos);
  EXPECT_TRUE(onlyPlainBytes(output));
  EXPECT_NE(output.find("\u2500\u2500"), std::string::npos) << "the glyphs in UTF-8";
  const ScratchDirectory batch;
  runProgram("n350\r3304\r5450\r6083\r120\r50\ryk", batch);
  EXPECT_EQ(directory.read(kCurveFileName), batch.read(kCurveFileName));
}

// Without a status row in view, the help's keys come before every wait, on
// a line of their own, and the next page follows on a new line; the waits
// at the end of the text get them once.
TEST_F(TerminalRun, ADumbTerminalShowsTheHelpsKeysAtEveryPageEnd) {
  std::filesystem::copy_file(std::filesystem::path(TUNLIN_SOURCE_DIR) / kHelpFileName,
                             directory.path() / kHelpFileName);
  PaneSetup setup;
  setup.environment = "export TERM=dumb";
  setup.recordOutput = true;
  TmuxRun run(directory, setup);
  const std::string keyLine = "Push a button for further, Z for exit or Q for quit.";
  const auto keyLines = [&] { return occurrences(run.output(), keyLine); };
  ASSERT_TRUE(run.waitFor("Use default parameters Y/N or Help ?>")) << run.pane();
  run.keys("h");
  // Once above the first page, as the status row, then at each of the 7 ends.
  for (std::size_t page = 1; page <= 7; ++page) {
    SCOPED_TRACE(page);
    ASSERT_TRUE(run.waitUntil([&] { return keyLines() == page + 1; })) << run.output();
    EXPECT_EQ(run.rows().back(), keyLine) << "the cursor waits on the key line\n" << run.pane();
    run.keys("Space");
  }
  // Two more keys at the end of the text, each answered by a byte 0.
  run.keys("Space");
  std::this_thread::sleep_for(200ms);
  EXPECT_EQ(keyLines(), 8u);
  const std::string question = "Use default parameters Y/N or Help ?>";
  const std::size_t questions = occurrences(run.output(), question);
  run.keys("Enter");
  ASSERT_TRUE(run.waitUntil([&] { return occurrences(run.output(), question) == questions + 1; }))
      << run.pane();
  run.keys("y");
  ASSERT_TRUE(run.waitFor("Push a button to generate file")) << run.pane();
  run.keys("x");
  ASSERT_TRUE(run.over()) << run.pane();
  const std::string output = run.output();
  for (int page = 2; page <= 7; ++page) {
    SCOPED_TRACE(page);
    const std::string heading = "page " + std::to_string(page) + " of 7";
    const std::size_t at = output.find(heading);
    ASSERT_NE(at, std::string::npos);
    const std::size_t lineStart = output.rfind("\r\n", at) + 2;
    EXPECT_EQ(output.substr(lineStart - 2 - keyLine.size() - 2, keyLine.size() + 4),
              "\r\n" + keyLine + "\r\n")
        << "the page starts on the line after the keys";
  }
  const ScratchDirectory batch;
  std::filesystem::copy_file(std::filesystem::path(TUNLIN_SOURCE_DIR) / kHelpFileName,
                             batch.path() / kHelpFileName);
  EXPECT_EQ(occurrences(runProgram("h        \ryk", batch).standardOutput, keyLine), 1u)
      << "a redirected output takes the status row alone";
}

TEST_F(TerminalRun, WithoutCursorControlAFaultAsksForNoKey) {
  for (const char* environment : {"export TERM=dumb", "unset TERM"}) {
    SCOPED_TRACE(environment);
    const ScratchDirectory each;
    std::filesystem::create_directory(each.path() / kCurveFileName);
    PaneSetup setup;
    setup.environment = environment;
    TmuxRun run(each, setup);
    ASSERT_TRUE(run.reachSummary()) << run.pane();
    run.keys("x");
    ASSERT_TRUE(run.over()) << run.pane();
    EXPECT_NE(run.pane().find("Pfad-/Datei-Zugriffsfehler in Modul TUNLIN"), std::string::npos);
    EXPECT_EQ(run.pane().find("Beliebige Taste"), std::string::npos) << run.pane();
    EXPECT_EQ(run.status(), "75\n");
    EXPECT_TRUE(run.settingsRestored());
  }
}

TEST_F(TerminalRun, TheCLocaleGetsAsciiStandInsAndDropsOtherCharacters) {
  PaneSetup setup;
  setup.environment = "export LC_ALL=C";
  setup.recordOutput = true;
  TmuxRun run(directory, setup);
  ASSERT_TRUE(run.waitFor("Use default parameters Y/N or Help ?>")) << run.pane();
  EXPECT_EQ(run.rows()[2], std::string(80, '-')) << "the rule line";
  run.keys("n 1");
  run.tmux("send-keys -t run -l \u00E4");  // a-umlaut in UTF-8: not in this set
  run.keys("2");
  ASSERT_TRUE(run.waitFor("Steps min Was: 0? 12")) << run.pane();
  run.keys("C-c");
  ASSERT_TRUE(run.waitFor("*Unterbrochen*")) << run.pane();
  ASSERT_TRUE(run.waitFor("Beliebige Taste zum Fortsetzen drucken")) << run.pane();
  std::this_thread::sleep_for(200ms);
  run.keys("Space");
  ASSERT_TRUE(run.over()) << run.pane();
  EXPECT_EQ(run.status(), "130\n");
  const std::string output = run.output();
  EXPECT_TRUE(std::all_of(output.begin(), output.end(), [](char byte) {
    return static_cast<unsigned char>(byte) < 0x80;
  })) << "one ASCII byte a cell";
}

// A private ISO-8859-1 locale, made with localedef for the run; empty when
// it cannot be made.
std::string makeLatin1Locale(const ScratchDirectory& directory) {
  if (!commandFound("localedef")) return "";
  const std::filesystem::path locales = directory.path() / "locales";
  std::filesystem::create_directory(locales);
  shellOutput("localedef -i de_DE -f ISO-8859-1 " +
              shellQuoted((locales / "de_DE.ISO-8859-1").string()) + " 2>&1");
  if (!std::filesystem::exists(locales / "de_DE.ISO-8859-1" / "LC_CTYPE")) return "";
  return locales.string();
}

TEST_F(TerminalRun, AnIso88591LocaleGetsItsOwnCharacters) {
  const std::string locales = makeLatin1Locale(directory);
  if (locales.empty()) GTEST_SKIP() << "no ISO-8859-1 locale (Debian's locales package)";
  PaneSetup setup;
  setup.environment = "export LOCPATH=" + shellQuoted(locales) + " LC_ALL=de_DE.ISO-8859-1";
  setup.recordOutput = true;
  TmuxRun run(directory, setup);
  ASSERT_TRUE(run.waitFor("Use default parameters Y/N or Help ?>")) << run.pane();
  run.keys("n");
  ASSERT_TRUE(run.waitFor("Steps min Was: 0?")) << run.pane();
  run.tmux("send-keys -t run -H e4 31");  // a-umlaut and 1 in ISO-8859-1
  // The a-umlaut is shown as the byte it was typed as.
  const std::string typed =
      "\xE4"
      "1";
  ASSERT_TRUE(TmuxRun::waitUntil([&] { return run.output().find(typed) != std::string::npos; }));
  run.keys("C-c");
  ASSERT_TRUE(TmuxRun::waitUntil([&] {
    return run.output().find(
               "Fortsetzen dr\xFC"
               "cken") != std::string::npos;
  }));
  std::this_thread::sleep_for(200ms);
  run.keys("Space");
  ASSERT_TRUE(run.over()) << run.pane();
  EXPECT_EQ(run.status(), "130\n");
  const std::string output = run.output();
  EXPECT_NE(output.find(std::string(80, '-')), std::string::npos) << "the rule line's stand-ins";
  EXPECT_EQ(output.find("\xE2\x94"), std::string::npos) << "no UTF-8 box glyph";
}

TEST_F(TerminalRun, NoColorShowsTheSameScreensWithoutColourCodes) {
  PaneSetup setup;
  setup.environment = "export NO_COLOR=1";
  setup.recordOutput = true;
  TmuxRun run(directory, setup);
  ASSERT_TRUE(run.reachSummary()) << run.pane();
  const std::string coloured = run.pane(true);
  EXPECT_EQ(sgrBefore(coloured, "Input Steps low").find("91"), std::string::npos) << coloured;
  run.keys("x");
  ASSERT_TRUE(run.over()) << run.pane();
  const std::string output = run.output();
  EXPECT_NE(output.find("Input Steps low 0"), std::string::npos);
  for (std::size_t at = output.find("\x1b["); at != std::string::npos;
       at = output.find("\x1b[", at + 1)) {
    const std::size_t end = output.find_first_of(
        "@ABCDEFGHIJKLMNOPQRSTUVWXYZ[\\]^_`abcdefghijklmnopqrstuvwxyz{|}~", at + 2);
    ASSERT_NE(end, std::string::npos);
    if (output[end] != 'm') continue;
    const std::string parameters = output.substr(at + 2, end - at - 2);
    EXPECT_TRUE(parameters.empty() || parameters == "0" || parameters == "5" || parameters == "25")
        << "SGR " << parameters;
  }
}

// The terminal's settings reach the terminal only: a redirected run writes
// the same bytes and the same curve file under every one of them.
TEST(TerminalSettings, LeaveTheRedirectedOutputAndTheCurveFileAlone) {
  const std::string keys = "n0\r3500\r99999\r100\r3800\r100\r50\ryk";
  const ScratchDirectory plain;
  const RunOutput expected = runProgram(
      keys, plain,
      {.environment = {{"TERM", "xterm"}, {"LC_ALL", "C.UTF-8"}, {"NO_COLOR", nullptr}}});
  ASSERT_EQ(expected.exitStatus, 0);
  ASSERT_NE(expected.standardOutput.find("\x9A"
                                         "berlauf"),
            std::string::npos);
  const ScratchDirectory locales;
  const std::string latin1 = makeLatin1Locale(locales);
  const std::vector<Environment> settings = {
      {{"TERM", "dumb"}},
      {{"TERM", nullptr}},
      {{"LC_ALL", "C"}},
      {{"NO_COLOR", "1"}},
      {{"LOCPATH", latin1.c_str()}, {"LC_ALL", "de_DE.ISO-8859-1"}},
  };
  for (const Environment& environment : settings) {
    SCOPED_TRACE(environment.front().first + std::string("=") +
                 (environment.front().second ? environment.front().second : "(unset)"));
    const ScratchDirectory each;
    const RunOutput run = runProgram(keys, each, {.environment = environment});
    EXPECT_EQ(run.exitStatus, 0);
    EXPECT_EQ(run.standardOutput, expected.standardOutput);
    EXPECT_EQ(each.read(kCurveFileName), plain.read(kCurveFileName));
  }
}

}  // namespace
}  // namespace tunlin::e2e
