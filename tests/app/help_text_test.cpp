// The help text varcos.txt is shown byte by byte by the help viewer, so its
// layout rules are checked here rather than trusted to an editor's settings.

#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "support/fixture_files.h"
#include "tuning/curve_file_format.h"

namespace tunlin {
namespace {

constexpr std::size_t kPageLines = 23;   // the viewer waits after every 23rd line
constexpr std::size_t kMaxColumns = 79;  // 80 would leave an empty row below the line

// The lines without their CR LF; assumes the line ends were checked.
std::vector<std::string> splitLines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t end = text.find("\r\n"); end != std::string::npos;
       end = text.find("\r\n", start)) {
    lines.push_back(text.substr(start, end - start));
    start = end + 2;
  }
  return lines;
}

unsigned char byteAt(const std::string& text, std::size_t index) {
  return static_cast<unsigned char>(text[index]);
}

// Length of a well-formed UTF-8 multi-byte sequence starting at index, or 0.
std::size_t utf8SequenceAt(const std::string& text, std::size_t index) {
  const unsigned char lead = byteAt(text, index);
  std::size_t length = 0;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
  } else {
    return 0;
  }
  if (index + length > text.size()) return 0;
  for (std::size_t k = 1; k < length; ++k) {
    const unsigned char next = byteAt(text, index + k);
    if (next < 0x80 || next > 0xBF) return 0;
  }
  return length;
}

class HelpTextTest : public ::testing::Test {
 protected:
  const std::string text = testing::shippedHelpText();
};

TEST_F(HelpTextTest, EveryLineEndsInCrLfAndNothingElseEndsALine) {
  ASSERT_FALSE(text.empty()) << "varcos.txt is missing or empty";
  ASSERT_GE(text.size(), 2U);
  EXPECT_EQ(text.substr(text.size() - 2), "\r\n") << "the last line lacks its CR LF";
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r') {
      EXPECT_TRUE(i + 1 < text.size() && text[i + 1] == '\n') << "lone CR at byte " << i;
    } else if (text[i] == '\n') {
      EXPECT_TRUE(i > 0 && text[i - 1] == '\r') << "LF without CR at byte " << i;
    }
  }
}

TEST_F(HelpTextTest, HoldsNoOtherControlBytes) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    const unsigned char byte = byteAt(text, i);
    if (byte == '\r' || byte == '\n') continue;
    // TAB, form feed, byte 0 and the rest act on the screen instead of showing.
    EXPECT_TRUE(byte >= 32 && byte != 127) << "control byte " << int{byte} << " at byte " << i;
  }
}

TEST_F(HelpTextTest, LinesFitTheScreenWithoutAnEmptyRowAfterThem) {
  const std::vector<std::string> lines = splitLines(text);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    EXPECT_LE(lines[i].size(), kMaxColumns) << "line " << i + 1 << ": " << lines[i];
  }
}

TEST_F(HelpTextTest, IsCodePage437NotUtf8) {
  // A genuine code page 437 pair could look like UTF-8 (a box corner before
  // an umlaut); the text avoids such pairs so that this check stays strict.
  for (std::size_t i = 0; i < text.size(); ++i) {
    EXPECT_EQ(utf8SequenceAt(text, i), 0U) << "UTF-8 sequence at byte " << i;
  }
}

TEST_F(HelpTextTest, RunsOverSeveralPages) {
  EXPECT_GT(splitLines(text).size(), kPageLines * 3);
}

TEST_F(HelpTextTest, EveryPageBeginsWithItsHeading) {
  const std::vector<std::string> lines = splitLines(text);
  ASSERT_FALSE(lines.empty());
  // A text of whole pages would wait at its last page end and again at its end.
  EXPECT_NE(lines.size() % kPageLines, 0U);
  const std::size_t pages = (lines.size() + kPageLines - 1) / kPageLines;
  for (std::size_t page = 1; page <= pages; ++page) {
    SCOPED_TRACE("page " + std::to_string(page));
    const std::string& first = lines[(page - 1) * kPageLines];
    const std::string mark = "page " + std::to_string(page) + " of " + std::to_string(pages);
    EXPECT_TRUE(first.ends_with(mark)) << first;
  }
}

TEST_F(HelpTextTest, QuotesTheProgramsTextsByteForByte) {
  // The German messages in code page 437 bytes: \x84, \x81 and \x9A are the umlauts.
  const std::vector<std::string_view> quoted = {
      "Korrigieren Sie die Eingabe",
      "\x9A"
      "berlauf",
      "Unvertr\x84gliche Datentypen",
      "Division durch Null",
      "Unzul\x84ssiger Funktionsaufruf",
      "Pfad-/Datei-Zugriffsfehler",
      "Diskette/Festplatte voll",
      "Eingabe nach Dateiende",
      "*Unterbrochen*",
      "Beliebige Taste zum Fortsetzen dr\x81"
      "cken",
      "Use default parameters Y/N or Help ?>",
      "Ok ? Y/N/Q>",
      "Steps min Was: 0? ",
      "Freq Low Was: 3304 KHz? ",
      "80loop1.txt",
  };
  for (const std::string_view quote : quoted) {
    SCOPED_TRACE(std::string(quote));
    EXPECT_NE(text.find(quote), std::string::npos);
  }
  // The curve file's first line as an example: a release's own version is
  // welcome there, but any version's line is what the file may hold.
  const std::size_t example = text.find("  Version ");
  ASSERT_NE(example, std::string::npos);
  const std::size_t end = text.find("  ", example + 2);
  EXPECT_TRUE(isCurveFileFirstLine(text.substr(example + 2, end - example - 2)))
      << text.substr(example, end - example);
}

}  // namespace
}  // namespace tunlin
