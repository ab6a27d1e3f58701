#include "curve/input/bounded_lines.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "curve/input/curve_error.h"
#include "support/error_message.h"

namespace tunlin::curve {
namespace {

using tunlin::testing::errorMessageOf;

struct Read {
  std::string text;
  int number;
  bool ended;
  bool operator==(const Read&) const = default;
};

std::vector<Read> readAll(ByteSource source, std::optional<SizeLimit> limit = {}) {
  BoundedLines lines(std::move(source), "f.txt", std::move(limit));
  std::vector<Read> read;
  while (const auto line = lines.next()) {
    read.push_back({std::string(line->text), line->number, line->ended});
  }
  return read;
}

// The text served in pieces of random sizes, down to single bytes, as a pipe
// may deliver it.
ByteSource inPieces(std::string text, unsigned seed) {
  return [text = std::move(text), at = std::size_t{0},
          random = std::mt19937(seed)](std::span<char> into) mutable {
    const std::size_t most = std::min({into.size(), text.size() - at, std::size_t{5000}});
    const std::size_t count =
        most == 0 ? 0 : std::uniform_int_distribution<std::size_t>(1, most)(random);
    std::memcpy(into.data(), text.data() + at, count);
    at += count;
    return count;
  };
}

// Endless bytes, counting how many were served.
ByteSource endless(std::string pattern, std::size_t& served) {
  return [pattern = std::move(pattern), &served](std::span<char> into) {
    for (char& byte : into) byte = pattern[served++ % pattern.size()];
    return into.size();
  };
}

TEST(BoundedLines, SplitsAtLineFeedsAndDropsACarriageReturnBeforeThem) {
  const std::string longest(kLongestLine, 'x');
  const std::string text = "a\r\n\nb\rc\n" + longest + "\r\n" + longest + "\nlast\r";
  const std::vector<Read> expected = {{"a", 1, true},     {"", 2, true},      {"b\rc", 3, true},
                                      {longest, 4, true}, {longest, 5, true}, {"last", 6, false}};
  EXPECT_EQ(readAll(bytesOf(text)), expected);
  for (unsigned seed = 1; seed <= 20; ++seed) {
    SCOPED_TRACE(seed);
    EXPECT_EQ(readAll(inPieces(text, seed)), expected);
  }
  EXPECT_TRUE(readAll(bytesOf("")).empty());
}

TEST(BoundedLines, ALineLongerThanTheLongestIsAnErrorNamingIt) {
  const std::string tooLong(kLongestLine + 1, 'x');
  for (const std::string& text :
       {"a\n" + tooLong + "\n", "a\n" + tooLong + "\r\n", "a\n" + tooLong}) {
    EXPECT_EQ(errorMessageOf<CurveError>([&] { readAll(inPieces(text, 7)); }),
              "f.txt:2: a line longer than 4096 bytes: '" + std::string(60, 'x') + "...'");
  }
}

TEST(BoundedLines, AnEndlessSourceEndsAfterAFewBlocksAtMost) {
  struct Case {
    std::string label;
    std::string pattern;
    std::optional<SizeLimit> limit;
    std::string messageStart;
    std::size_t mostServed;
  };
  const std::vector<Case> cases = {
      // One block without a line end is enough to tell.
      {"zero bytes without a line end", std::string(1, '\0'), std::nullopt,
       "f.txt:1: a line longer than 4096 bytes: '\\x00\\x00", 65536},
      {"short lines past a limit", "12,7000\n", SizeLimit{100000, "more than allowed"},
       "f.txt:12501: the file goes on past 100000 bytes, more than allowed", 100001},
  };
  for (const Case& row : cases) {
    SCOPED_TRACE(row.label);
    std::size_t served = 0;
    const std::string message =
        errorMessageOf<CurveError>([&] { readAll(endless(row.pattern, served), row.limit); });
    EXPECT_TRUE(message.starts_with(row.messageStart)) << message;
    EXPECT_LE(served, row.mostServed);
  }
}

}  // namespace
}  // namespace tunlin::curve
