#include "curve/controller/grbl_answers.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "curve/controller/answer_lines.h"

namespace tunlin::curve {
namespace {

TEST(AnswerLines, EndAtLfDropTheCrBeforeItAndCutALineThatNeverEnds) {
  AnswerLines lines;
  EXPECT_EQ(lines.feed("o"), std::vector<std::string>{});
  EXPECT_TRUE(lines.partial());
  EXPECT_EQ(lines.feed("k\r\n<Idle|MPos:1.000,0,0>\r\nerr"),
            (std::vector<std::string>{"ok", "<Idle|MPos:1.000,0,0>"}));
  EXPECT_EQ(lines.feed("or:9\n\n"), (std::vector<std::string>{"error:9", ""}));
  EXPECT_FALSE(lines.partial());
  // A CR alone ends nothing; a NUL is a byte like any other.
  EXPECT_EQ(lines.feed(std::string("a\rb\0c\n", 6)),
            std::vector<std::string>{std::string("a\rb\0c", 5)});

  const std::string endless(100'000, 'x');
  const std::vector<std::string> cut = lines.feed(endless + "\nok\n");
  ASSERT_EQ(cut.size(), 2u);
  EXPECT_EQ(cut[0], std::string(AnswerLines::kLongestAnswer, 'x'));
  EXPECT_EQ(cut[1], "ok");
}

TEST(GrblAnswer, TellsWhatEachLineIs) {
  using Kind = GrblAnswer::Kind;
  struct Case {
    std::string line;
    Kind kind;
  };
  const std::vector<Case> cases = {
      {"ok", Kind::ok},
      {"", Kind::blank},
      {"  ", Kind::blank},
      {"error:9", Kind::error},
      {"error: Expected command letter", Kind::error},  // GRBL 0.9's
      {"ALARM:1", Kind::alarm},
      {"Grbl 1.1h ['$' for help]", Kind::banner},
      {"GrblHAL 1.1f ['$' or '$HELP' for help]", Kind::banner},
      {"[MSG:'$H'|'$X' to unlock]", Kind::feedback},
      {"[GC:G0 G54 G17 G21 G90 G94 M5 M9 T0 F0 S0]", Kind::feedback},
      {"<Idle|MPos:0.000,0.000,0.000|FS:0,0>", Kind::status},
      {"$100=1.000", Kind::other},
      {">G54G20:ok", Kind::other},
      // Not answers: ok is the whole line.
      {"okay", Kind::other},
      {"OK", Kind::other},
      // A report without a position, or without its state, is none.
      {"<Idle|FS:0,0>", Kind::other},
      {"<|MPos:0,0,0>", Kind::other},
      {"<>", Kind::other},
      {"<", Kind::other},
  };
  for (const Case& row : cases) {
    SCOPED_TRACE(row.line);
    EXPECT_EQ(readGrblAnswer(row.line).kind, row.kind);
  }
}

TEST(GrblAnswer, ReadsTheStateAndTheXOfEachPositionOfAReport) {
  const GrblStatus run =
      readGrblAnswer("<Run|MPos:-12.500,3.000,0.000|FS:500,0|WCO:-2.000,0.000,0.000>").status;
  EXPECT_EQ(run.state, "Run");
  EXPECT_EQ(run.subState, std::nullopt);
  EXPECT_EQ(run.machineX, -12.5);
  EXPECT_EQ(run.offsetX, -2.0);
  EXPECT_EQ(run.workX, std::nullopt);

  const GrblStatus hold = readGrblAnswer("<Hold:1|WPos:76685.000,0.000,0.000|Bf:15,128>").status;
  EXPECT_EQ(hold.state, "Hold");
  EXPECT_EQ(hold.subState, 1);
  EXPECT_EQ(hold.workX, 76685.0);
  EXPECT_EQ(hold.machineX, std::nullopt);

  // A position that is no number is none; with no position left the report
  // is none either.
  const GrblAnswer odd = readGrblAnswer("<Idle|MPos:1e5,0,0|WPos:7,0,0|WCO:nan,0,0>");
  EXPECT_EQ(odd.kind, GrblAnswer::Kind::status);
  EXPECT_EQ(odd.status.machineX, std::nullopt);
  EXPECT_EQ(odd.status.workX, 7.0);
  EXPECT_EQ(odd.status.offsetX, std::nullopt);
  EXPECT_EQ(readGrblAnswer("<Idle|MPos:x,0,0>").kind, GrblAnswer::Kind::other);
}

TEST(GrblAnswer, FindsTheCoordinateSystemAndTheOffsetsThatGiveTheWorkPosition) {
  EXPECT_EQ(activeCoordinateSystem("[GC:G0 G54 G17 G21 G90 G94 M5 M9 T0 F0 S0]"), "G54");
  EXPECT_EQ(activeCoordinateSystem("[GC:G1 G56 G17 G21]"), "G56");
  EXPECT_EQ(activeCoordinateSystem("[GC:G0 G17 G21]"), std::nullopt);
  EXPECT_EQ(activeCoordinateSystem("[G54:1.000,0.000,0.000]"), std::nullopt);
  EXPECT_EQ(offsetX("[G54:12.500,1.000,0.000]", "G54"), 12.5);
  EXPECT_EQ(offsetX("[G92:-3.000,0.000,0.000]", "G92"), -3.0);
  EXPECT_EQ(offsetX("[G92:-3.000,0.000,0.000]", "G54"), std::nullopt);
  EXPECT_EQ(offsetX("[G54:]", "G54"), std::nullopt);
  EXPECT_EQ(offsetX("[G54:1.0", "G54"), std::nullopt);
}

}  // namespace
}  // namespace tunlin::curve
