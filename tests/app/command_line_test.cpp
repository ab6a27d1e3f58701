#include "app/command_line.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "support/text_helpers.h"
#include "tuning/version.h"

namespace tunlin {
namespace {

using tunlin::testing::contains;

std::optional<CommandLineReply> replyTo(std::vector<std::string_view> arguments) {
  return replyToArguments(arguments);
}

TEST(TunlinCommandLine, WithoutArgumentsTheRunGoesAhead) {
  EXPECT_FALSE(replyTo({}).has_value());
}

TEST(TunlinCommandLine, VersionIsTheProgramsNameAndNumber) {
  const std::optional<CommandLineReply> reply = replyTo({"--version"});
  ASSERT_TRUE(reply.has_value());
  EXPECT_EQ(reply->text, "tunlin " + std::string(kVersionNumber) + "\n");
  EXPECT_FALSE(reply->toStandardError);
  EXPECT_EQ(reply->exitStatus, 0);
}

TEST(TunlinCommandLine, HelpNamesTheKeysTheFilesTheExitStatusesAndTheManual) {
  ASSERT_TRUE(replyTo({"-h"}).has_value());
  EXPECT_EQ(replyTo({"-h"})->text, replyTo({"--help"})->text) << "-h is --help";
  const std::optional<CommandLineReply> reply = replyTo({"--help"});
  ASSERT_TRUE(reply.has_value());
  EXPECT_FALSE(reply->toStandardError);
  EXPECT_EQ(reply->exitStatus, 0);
  const std::string& text = reply->text;
  EXPECT_TRUE(text.starts_with("Usage: tunlin [-h | --help | --version]\n"));
  for (const std::string_view part :
       {"Keys:", "Ctrl-C", "Files:", "80loop1.txt", "varcos.txt", "/usr/share/tunlin/varcos.txt",
        "Exit status:", "130", "man tunlin"}) {
    SCOPED_TRACE(std::string(part));
    EXPECT_TRUE(contains(text, part));
  }
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    EXPECT_LE(line.size(), 80U) << "too wide for a terminal: " << line;
  }
}

TEST(TunlinCommandLine, AnythingElseIsAUsageErrorNamingTheArgument) {
  struct Case {
    std::vector<std::string_view> arguments;
    std::string_view named;
  };
  const std::vector<Case> cases = {
      {{"-H"}, "'-H'"},
      {{"-h", "x"}, "'x'"},
      {{"--HELP"}, "'--HELP'"},
      {{"--versio"}, "'--versio'"},
      {{""}, "''"},
      {{"x", "--help"}, "'x'"},
      {{"--help", "--version"}, "'--version'"},
      {{"--version", "x"}, "'x'"},
  };
  for (const Case& row : cases) {
    SCOPED_TRACE(std::string(row.named));
    const std::optional<CommandLineReply> reply = replyTo(row.arguments);
    ASSERT_TRUE(reply.has_value());
    EXPECT_TRUE(reply->toStandardError);
    EXPECT_EQ(reply->exitStatus, 2);
    std::string message = "unexpected argument ";
    message += row.named;
    EXPECT_TRUE(contains(reply->text, message)) << reply->text;
    EXPECT_TRUE(reply->text.ends_with("Usage: tunlin [-h | --help | --version]\n"));
  }
}

}  // namespace
}  // namespace tunlin
