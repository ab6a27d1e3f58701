/*
 * Checks that the text pointsField writes comes back unchanged through pointsRecords, which cuts a
 * file into records, and splitFields, which cuts a record into fields. A record spans several
 * lines when a quoted field holds a line end, so the tests also follow the line number that goes
 * with it. Faults arrive as CurveError messages naming the file and the line.
 */
#include "curve/input/points_fields.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "curve/input/curve_error.h"
#include "support/error_message.h"

namespace tunlin::curve {
namespace {

using tunlin::testing::errorMessageOf;

// The first record decides the separator for the whole text. Text without records gives an empty
// result, since front() is read only inside the loop.
std::vector<std::vector<std::string>> fieldsOf(std::string_view text) {
  std::vector<std::vector<std::string>> fields;
  const std::vector<PointsRecord> records = pointsRecords(text, "points.csv");
  for (const PointsRecord& record : records) {
    fields.push_back(splitFields(record.text, separatorOf(records.front().text)));
  }
  return fields;
}

TEST(PointsFields, EveryValueTheWriterQuotesReadsBack) {
  const std::vector<std::string> values = {
      "loop-1250.s1p", "a,b.s1p",    "say \"hi\".s1p", "two\nlines", "crlf\r\nend",
      "#3.s1p",        " lead",      "trail\t",        "",           "\"",
      "5\" loop",      "semi;colon",
  };
  std::string text = "step,freq_khz,file\n";
  std::vector<int> lines;
  int line = 2;
  for (const std::string& value : values) {
    text += "1000,7074.5," + pointsField(value) + "\n";
    lines.push_back(line);
    for (const char c : value) line += c == '\n' ? 1 : 0;
    ++line;
  }
  const std::vector<PointsRecord> records = pointsRecords(text, "points.csv");
  // The header is a record too, hence one more here and i + 1 below.
  ASSERT_EQ(records.size(), values.size() + 1);
  for (std::size_t i = 0; i < values.size(); ++i) {
    SCOPED_TRACE(values[i]);
    const std::vector<std::string> fields = splitFields(records[i + 1].text, Separator::comma);
    EXPECT_EQ(fields, (std::vector<std::string>{"1000", "7074.5", values[i]}));
    EXPECT_EQ(records[i + 1].line, lines[i]);
  }
  EXPECT_EQ(pointsField("loop-1250.s1p"), "loop-1250.s1p") << "quoted only where it must be";
  EXPECT_EQ(pointsField("say \"hi\""), "\"say \"\"hi\"\"\"");
}

TEST(PointsFields, ReadsQuotesAsSpreadsheetsWriteThem) {
  struct Case {
    std::string text;
    std::vector<std::vector<std::string>> fields;
  };
  const std::vector<Case> cases = {
      {"\"1000\";\"7074,5\"\n", {{"1000", "7074,5"}}},
      {"1000, \" in quotes \" ,x\n", {{"1000", " in quotes ", "x"}}},
      // A quote inside a word is a character, not the start of a field.
      {"1000,5\" loop,x\n", {{"1000", "5\" loop", "x"}}},
      {"\"a \"\"b\"\"\" \"c d\"\t7\n", {{"a \"b\"", "c d", "7"}}},
      // The separator is found outside the quotes.
      {"\"a;b\",1\n", {{"a;b", "1"}}},
      {"1,\"# no comment\" # a comment\n", {{"1", "# no comment"}}},
      {"\"\",\"\"\n", {{"", ""}}},
  };
  for (const Case& row : cases) {
    SCOPED_TRACE(row.text);
    EXPECT_EQ(fieldsOf(row.text), row.fields);
  }
}

TEST(PointsFields, AQuoteNeverClosedNamesItsLine) {
  EXPECT_EQ(errorMessageOf<CurveError>(
                [&] { pointsRecords("step,freq\n1000,7074,\"a\nb\n", "points.csv"); }),
            "points.csv:2: a quote is never closed: '\"a\\x0ab\\x0a'");
}

TEST(PointsFields, AQuotedFieldMayNotCarryItsRecordPastTheLongestLine) {
  // Lines of 100 bytes within one quote, as an endless stream would send them.
  std::string text = "step,freq,file\n1000,7074,\"";
  // 50 lines of 100 bytes make 5000, past the limit of 4096, though no single line comes near it.
  // The quote is closed afterwards, so the length is the only fault.
  for (int line = 0; line < 50; ++line) text += std::string(99, 'x') + "\n";
  text += "\"\n";
  EXPECT_TRUE(errorMessageOf<CurveError>([&] {
                pointsRecords(text, "points.csv");
              }).starts_with("points.csv:2: a quoted field carries its line past 4096 bytes: "));
}

}  // namespace
}  // namespace tunlin::curve
