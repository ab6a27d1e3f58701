// The manual pages tunlin(1) and tunlin-curve(1) as man shows them: rendered
// by groff, warning-free, and holding what a reader looks them up for.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "curve/command/command_line.h"
#include "faults/fault.h"
#include "support/printed_text.h"
#include "support/shell_commands.h"
#include "text/cp437.h"
#include "tuning/curve_file_format.h"
#include "tuning/version.h"

namespace tunlin {
namespace {

using testing::columnsOf;
using testing::optionsNamedIn;

constexpr const char* kManPage = TUNLIN_BUILD_DIR "/docs/tunlin.1";
constexpr const char* kCurveManPage = TUNLIN_BUILD_DIR "/docs/tunlin-curve.1";

struct Rendered {
  std::string text;
  int status = -1;
};

// groff's output of the page with its warnings, standard error included.
Rendered render(const std::string& options, const char* page = kManPage) {
  std::string command = "groff -man -Tutf8 ";
  command += options;
  command += " '";
  command += page;
  command += "' 2>&1";
  Rendered rendered;
  rendered.text = testing::shellOutput(command, &rendered.status);
  return rendered;
}

// Runs of blanks and line ends as one blank, so that a text the formatter
// broke over two lines or spread with blanks is found as one.
std::string singleSpaced(const std::string& text) {
  std::string spaced;
  for (const char c : text) {
    const bool blank = c == ' ' || c == '\n';
    if (blank && (spaced.empty() || spaced.back() == ' ')) continue;
    spaced += blank ? ' ' : c;
  }
  return spaced;
}

std::string utf8Of(std::string_view cp437Text) {
  std::string text;
  for (const char byte : cp437Text) {
    cp437::appendUtf8(text, cp437::toUnicode(static_cast<std::uint8_t>(byte)));
  }
  return text;
}

TEST(ManPage, BothRenderWithoutAWarning) {
  for (const char* page : {kManPage, kCurveManPage}) {
    SCOPED_TRACE(page);
    const Rendered rendered = render("-ww -z", page);
    EXPECT_EQ(rendered.status, 0);
    EXPECT_EQ(rendered.text, "");
  }
}

TEST(ManPage, HoldsItsSectionsTheVersionTheExampleAndEveryGermanMessage) {
  // Plain text: no bold or underline by overstriking or escape sequences.
  const Rendered rendered = render("-P-cbou");
  ASSERT_EQ(rendered.status, 0);
  const std::string text = singleSpaced(rendered.text);
  std::vector<std::string> expected = {
      "NAME tunlin - step-to-frequency curve",
      "SYNOPSIS tunlin tunlin [-h | --help | --version]",
      "DESCRIPTION",
      "THE DIALOG",
      "THE LINE EDITOR",
      "BATCH MODE",
      "printf 'n0\\r3500\\r100\\r3800\\r100\\r50\\ryy' | tunlin > listing.txt",
      "FILES 80loop1.txt",
      "../share/tunlin/varcos.txt",
      "EXIT STATUS",
      "DIAGNOSTICS",
      "\xC3\x9C"
      "berlauf",
      "Beliebige Taste zum Fortsetzen dr\xC3\xBC"
      "cken",
      "Korrigieren Sie die Eingabe",
      "*Unterbrochen*",
  };
  std::string version = "tunlin ";
  version += kVersionNumber;
  expected.push_back(version);
  expected.push_back(curveFileFirstLine());
  const std::string_view unprintable = faultMessage(0);
  for (int number = 1; number < 256; ++number) {
    const std::string_view message = faultMessage(static_cast<std::uint16_t>(number));
    if (message != unprintable) expected.push_back(utf8Of(message));
  }
  for (const std::string& part : expected) {
    SCOPED_TRACE(part);
    EXPECT_NE(text.find(part), std::string::npos);
  }
}

TEST(ManPage, TheCompanionsPageHoldsEveryCommandItsFilesAndItsExitStatuses) {
  const Rendered rendered = render("-P-cbou", kCurveManPage);
  ASSERT_EQ(rendered.status, 0);
  const std::string text = singleSpaced(rendered.text);
  std::vector<std::string> expected = {
      "NAME tunlin-curve - step-to-frequency curve of a loop antenna from measured points",
      "SYNOPSIS tunlin-curve fit POINTS",
      "tunlin-curve follow -l",
      "COMMANDS fit",
      "compare",
      "step",
      "freq",
      "plot",
      "follow",
      "move",
      "sweep Reads each FILE.s1p",
      "step,freq_khz,swr,bandwidth_khz,low_khz,high_khz,q,file",
      "OPTIONS --model auto|linear|linear-1/f2|pchip|spline|lc",
      "--swr S",
      "FILE.s1p A one-port Touchstone file",
      "1/f\xC2\xB2",
      "FILES POINTS",
      "EXIT STATUS 0",
      "EXAMPLE",
      "tunlin-curve step 7074",
      "SEE ALSO tunlin(1)",
  };
  std::string version = "tunlin-curve ";
  version += kVersionNumber;
  expected.push_back(version);
  expected.push_back(curveFileFirstLine());
  for (const std::string& part : expected) {
    SCOPED_TRACE(part);
    EXPECT_NE(text.find(part), std::string::npos);
  }
}

TEST(ManPage, BothFitATerminalOf80Columns) {
  for (const char* page : {kManPage, kCurveManPage}) {
    SCOPED_TRACE(page);
    const Rendered rendered = render("-rLL=80n -P-cbou", page);
    ASSERT_EQ(rendered.status, 0);
    std::size_t start = 0;
    while (start < rendered.text.size()) {
      const std::size_t end = std::min(rendered.text.find('\n', start), rendered.text.size());
      const std::string_view line = std::string_view(rendered.text).substr(start, end - start);
      EXPECT_LE(columnsOf(line), 80u) << line;
      start = end + 1;
    }
  }
}

// Each command's lines of the SYNOPSIS name every option the command line
// takes for it, in one of its spellings, and no other.
TEST(ManPage, TheCompanionsSynopsisNamesTheOptionsOfEachCommand) {
  // Wide enough that each form stays one line.
  const Rendered rendered = render("-rLL=1000n -P-cbou", kCurveManPage);
  ASSERT_EQ(rendered.status, 0);
  const std::size_t from = rendered.text.find("SYNOPSIS\n");
  const std::size_t to = rendered.text.find("DESCRIPTION\n");
  ASSERT_LT(from, to);
  const std::string synopsis = rendered.text.substr(from, to - from);
  using enum curve::Command;
  const std::vector<std::pair<std::string, curve::Command>> commands = {
      {"fit", fit},   {"compare", compare}, {"step", step}, {"freq", freq},
      {"plot", plot}, {"follow", follow},   {"move", move}, {"sweep", sweep},
  };
  for (const auto& [name, command] : commands) {
    SCOPED_TRACE(name);
    std::string forms;
    const std::regex form("^ *tunlin-curve " + name + " (.*)$", std::regex::multiline);
    for (auto it = std::sregex_iterator(synopsis.begin(), synopsis.end(), form);
         it != std::sregex_iterator(); ++it) {
      forms += (*it)[1].str() + "\n";
    }
    ASSERT_FALSE(forms.empty());
    const std::set<std::string> named = optionsNamedIn(forms);
    std::set<std::string> taken;
    for (const std::vector<std::string_view>& spellings : curve::optionSpellings(command)) {
      taken.insert(spellings.begin(), spellings.end());
      EXPECT_TRUE(std::any_of(spellings.begin(), spellings.end(),
                              [&](std::string_view s) { return named.contains(std::string(s)); }))
          << spellings.front() << " is missing";
    }
    for (const std::string& option : named) {
      EXPECT_TRUE(taken.contains(option)) << option << " is no option of " << name;
    }
  }
}

}  // namespace
}  // namespace tunlin
