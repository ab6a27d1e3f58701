#include "console/entry/number_entry.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <ostream>
#include <string>
#include <variant>
#include <vector>

#include "console/entry/edit_loop.h"
#include "support/console_fixture.h"
#include "support/text_helpers.h"

namespace tunlin {
namespace {

using testing::blanks;
using testing::ConsoleFixture;
using testing::FakePlatform;
using testing::Outcome;
using testing::runUntilEnd;

namespace k = extended_key;

const std::string kCorrectIt = "Korrigieren Sie die Eingabe";
const std::string kOverflowMessage =
    "\x9A"
    "berlauf";
const std::string kTypeMismatch = "Unvertr\x84gliche Datentypen";

KeyText ext(std::uint8_t code) {
  return KeyText::extended(code);
}
KeyText ctrl(std::uint8_t byte) {
  return KeyText::character(byte);
}

// Keys as written in a test: runs of one-byte keys and single keys.
using Key = std::variant<std::string_view, KeyText>;

void typeKeys(FakePlatform& platform, std::initializer_list<Key> keys) {
  for (const Key& key : keys) {
    if (const auto* bytes = std::get_if<std::string_view>(&key)) {
      platform.type(*bytes);
    } else {
      platform.press(std::get<KeyText>(key));
    }
  }
}

struct Position {
  int row = 0;
  int column = 0;
  friend bool operator==(const Position&, const Position&) = default;
};

void PrintTo(const Position& position, std::ostream* out) {
  *out << "(row " << position.row << ", column " << position.column << ")";
}

Position positionOf(const TextScreen& screen) {
  return {screen.row(), screen.column()};
}

// A console with a label written on row 3, as the dialog leaves it before an
// entry, and one variable of each width.
struct EntryBench : ConsoleFixture {
  explicit EntryBench(bool inputIsConsole = true, bool outputIsConsole = true)
      : ConsoleFixture(inputIsConsole, outputIsConsole) {
    console.screen().setPosition(3, 1);
    console.writeText("Label:");
  }

  TextScreen& screen() { return console.screen(); }

  Outcome enter(std::vector<NumberTarget> targets) {
    return runUntilEnd([&] {
      enterNumbers(console, EntryRequest{"", true, false, std::move(targets)});
    });
  }
  Outcome enterOne16() { return enter({&value16}); }

  // Runs the line editor alone from the start of row 10.
  std::string editFromRow10() {
    console.screen().setPosition(10, 1);
    return editLine(console);
  }

  std::int16_t value16 = 11;
  std::int32_t value32 = 22;
  double valueDouble = 33.5;
};

std::string keyLine() {
  std::string row;
  for (int key = 1; key <= 10; ++key) {
    row.resize(static_cast<std::size_t>((key - 1) * 8), ' ');
    row += std::to_string(key);
  }
  return row;
}

// --- The entry: prompt, reading, rejected lines ---------------------------

TEST(LineEntry, EnterAloneOrBlanksGiveZeroWithoutAMessage) {
  for (const std::string_view line : {"\r", "   \r"}) {
    SCOPED_TRACE(std::string(line));
    EntryBench bench;
    bench.platform.type(line);
    EXPECT_FALSE(bench.enterOne16().ended);
    EXPECT_EQ(bench.value16, 0);
    EXPECT_EQ(bench.screen().trimmedRowText(3), "Label:?");
    EXPECT_EQ(bench.screen().trimmedRowText(4), "");
    EXPECT_EQ(bench.screen().row(), 3) << "no line end after the entry";
  }
}

TEST(LineEntry, PromptWithoutQuestionMarkAndALineEndAfter) {
  EntryBench bench;
  bench.platform.type("\r");
  enterNumbers(bench.console, EntryRequest{"Wert ", false, true, {&bench.value16}});
  EXPECT_EQ(bench.screen().trimmedRowText(3), "Label:Wert");
  EXPECT_EQ(positionOf(bench.screen()), (Position{4, 1}));
}

TEST(LineEntry, ARejectedLineIsAskedForAgainOnANewRow) {
  EntryBench bench;
  bench.platform.type("3304 KHz\r3304\r");
  ASSERT_FALSE(bench.enterOne16().ended);
  EXPECT_EQ(bench.value16, 3304);
  EXPECT_EQ(bench.screen().trimmedRowText(3), "Label:? 3304 KHz") << "the rejected text stays";
  EXPECT_EQ(bench.screen().trimmedRowText(4), kCorrectIt);
  EXPECT_EQ(bench.screen().trimmedRowText(5), "? 3304");
  EXPECT_EQ(positionOf(bench.screen()), (Position{5, 7}));
}

TEST(LineEntry, AValueFaultStandsOnARowOfItsOwnBeforeTheCorrection) {
  struct Case {
    std::string typed;
    std::string message;
  };
  const Case cases[] = {{"32768", kOverflowMessage}, {"1.5%", kTypeMismatch}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    EntryBench bench;
    bench.platform.type(c.typed + "\r7\r");
    ASSERT_FALSE(bench.enterOne16().ended);
    EXPECT_EQ(bench.value16, 7);
    EXPECT_EQ(bench.screen().trimmedRowText(3), "Label:? " + c.typed);
    EXPECT_EQ(bench.screen().trimmedRowText(4), c.message);
    EXPECT_EQ(bench.screen().trimmedRowText(5), kCorrectIt);
    EXPECT_EQ(bench.screen().trimmedRowText(6), "? 7");
  }
}

TEST(LineEntry, SeveralTargetsTakeTheirValuesInOrderAfterCommas) {
  EntryBench bench;
  bench.platform.type("-5 , 70000,2.25\r");
  ASSERT_FALSE(bench.enter({&bench.value16, &bench.value32, &bench.valueDouble}).ended);
  EXPECT_EQ(bench.value16, -5);
  EXPECT_EQ(bench.value32, 70000);
  EXPECT_EQ(bench.valueDouble, 2.25);
}

TEST(LineEntry, ALineThatDoesNotReadChangesNoTarget) {
  struct Case {
    std::string_view line;
    int correctionRow;  // one lower after a value fault
  };
  const Case cases[] = {
      {"1,2\r", 4},    {"1,2,3,4\r", 4},        {"1;2,3\r", 4},
      {"1,2,3,\r", 4}, {"1,3000000000,2\r", 5},  // the 32-bit target overflows
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.line));
    EntryBench bench;
    bench.platform.type(c.line);
    // The line is rejected; the input then ends inside the repeated entry.
    const Outcome outcome = bench.enter({&bench.value16, &bench.value32, &bench.valueDouble});
    ASSERT_TRUE(outcome.ended);
    EXPECT_EQ(outcome.end.faultNumber, 62);
    EXPECT_EQ(bench.screen().trimmedRowText(c.correctionRow), kCorrectIt);
    EXPECT_EQ(bench.value16, 11) << "the values are held aside until the whole line reads";
    EXPECT_EQ(bench.value32, 22);
    EXPECT_EQ(bench.valueDouble, 33.5);
  }
}

TEST(LineEntry, TheEndOfTheInputInsideAnEntryIsFault62) {
  for (const bool inputIsConsole : {true, false}) {
    SCOPED_TRACE(inputIsConsole ? "the keys ran out" : "redirected input");
    EntryBench bench(inputIsConsole, true);
    bench.platform.type("12");
    const Outcome outcome = bench.enterOne16();
    ASSERT_TRUE(outcome.ended);
    EXPECT_EQ(outcome.end.kind, EndKind::fault);
    EXPECT_EQ(outcome.end.faultNumber, 62);
    EXPECT_EQ(bench.value16, 11);
    EXPECT_EQ(bench.screen().cursorShape(), CursorShape::hidden);
    EXPECT_FALSE(bench.screen().echoMode());
  }
}

TEST(LineEntry, ARedirectedTranscriptShowsEachLineOnceAfterItsQuestionMark) {
  EntryBench bench(false, false);
  bench.platform.type("x\r3500\r");
  ASSERT_FALSE(bench.enterOne16().ended);
  EXPECT_EQ(bench.value16, 3500);
  EXPECT_EQ(bench.platform.output, "Label:? x\r\n" + kCorrectIt + "\r\n? 3500");
}

// --- The break -------------------------------------------------------------

TEST(LineEntry, TheBreakWritesItsTextFromTheCursorAndEndsTheRun) {
  struct Case {
    const char* name;
    std::initializer_list<Key> keys;
    std::string row;
  };
  const Case cases[] = {
      {"after the typed text", {"12", ctrl(3)}, "Label:? 12*Unterbrochen*"},
      {"over the text right of the cursor",
       {"1234567890123456", ext(k::kHome), ext(k::kRight), ctrl(3)},
       "Label:? 1*Unterbrochen*6"},
      {"typed ahead, with keys behind it", {"12", ctrl(3), "34\r"}, "Label:? 12*Unterbrochen*"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EntryBench bench;
    typeKeys(bench.platform, c.keys);
    const Outcome outcome = bench.enterOne16();
    ASSERT_TRUE(outcome.ended);
    EXPECT_EQ(outcome.end.kind, EndKind::interrupted);
    EXPECT_EQ(bench.screen().trimmedRowText(3), c.row);
    EXPECT_EQ(bench.platform.keysLeft(), 0u) << "the type-ahead is discarded";
    EXPECT_FALSE(bench.screen().echoMode());
    EXPECT_EQ(bench.value16, 11);
  }
}

TEST(LineEntry, OnARedirectedOutputTheBreakTextFollowsTheTypedLine) {
  EntryBench bench(false, false);
  bench.platform.type("12\x03");
  const Outcome outcome = bench.enterOne16();
  ASSERT_TRUE(outcome.ended);
  EXPECT_EQ(outcome.end.kind, EndKind::interrupted);
  EXPECT_EQ(bench.platform.output, "Label:? 12*Unterbrochen*");
}

// --- The line editor's keys ------------------------------------------------

// Each key reaches its edit, with the insert mode it leaves; what the edits
// do is edit_buffer_test's.
TEST(LineEditor, EditingKeys) {
  struct Case {
    const char* name;
    std::initializer_list<Key> keys;  // then Enter
    std::string line;
    int cursor;  // where Enter found the cursor, counted from 0
  };
  const Case cases[] = {
      // Overwrite and insert.
      {"overwrite in the middle", {"abcd", ext(k::kHome), ext(k::kRight), "XY"}, "aXYd", 3},
      {"Ins inserts", {"abcd", ext(k::kHome), ext(k::kRight), ext(k::kInsert), "XY"}, "aXYbcd", 3},
      {"Ctrl-R twice", {"abcd", ext(k::kHome), ctrl(18), ctrl(18), "X"}, "Xbcd", 1},
      {"Home leaves insert mode", {"abcd", ext(k::kInsert), ext(k::kHome), "X"}, "Xbcd", 1},
      {"Ctrl-J leaves insert mode", {"ab", ext(k::kHome), ext(k::kInsert), ctrl(10), "X"}, "Xb", 1},
      {"F1 keeps insert mode", {"ab", ext(k::kHome), ext(k::kInsert), ext(k::kF1), "X"}, "Xab", 1},
      // Deleting.
      {"Backspace", {"abc", ctrl(8)}, "ab", 2},
      {"Del", {"abc", ext(k::kHome), ext(k::kDelete)}, "bc", 0},
      {"Escape erases the line", {"abc", ctrl(27), "x"}, "x", 1},
      {"Ctrl-U erases the line", {"abc", ext(k::kLeft), ctrl(21)}, "", 0},
      {"Ctrl+End", {"abcdef", ext(k::kLeft), ext(k::kLeft), ext(k::kCtrlEnd)}, "abcd", 4},
      {"Ctrl-E", {"abcdef", ext(k::kHome), ctrl(5)}, "", 0},
      // Moving.
      {"Ctrl-K and Ctrl-N", {"abc", ctrl(11), "X", ctrl(14), "Y"}, "XbcY", 4},
      {"Ctrl-] and Ctrl-backslash", {"abc", ctrl(29), ctrl(29), "X", ctrl(28), "Y"}, "aXcY", 4},
      {"Tab at 0", {ctrl(9)}, blanks(8), 8},
      // Words: runs of 0-9, A-Z, a-z.
      {"Ctrl+Left", {"12 ab,cd", ext(k::kCtrlLeft), "X"}, "12 ab,Xd", 7},
      {"Ctrl-B stops at 0", {"12 ab", ctrl(2), ctrl(2), ctrl(2), "X"}, "X2 ab", 1},
      {"Ctrl+Right", {"12 ab,cd", ext(k::kHome), ext(k::kCtrlRight), "X"}, "12 Xb,cd", 4},
      {"Ctrl-F over separators",
       {"12 ab,.cd", ext(k::kHome), ctrl(6), ctrl(6), "X"},
       "12 ab,.Xd",
       8},
      // Control characters of the table and the bytes 224, 240, 253 are text.
      {"control characters and high bytes",
       {"\x01\x04\x0f\x10\x11\x13\x16\x1a\x7f\xe0\xf0\xfd\xff"},
       "\x01\x04\x0f\x10\x11\x13\x16\x1a\x7f\xe0\xf0\xfd\xff",
       13},
      // Keys that do nothing.
      {"F1 to F12 and keys outside the table",
       {"ab", ext(k::kF1), ext(68), ext(k::kF11), ext(k::kF12), ext(1), ext(255), ctrl(0)},
       "ab",
       2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EntryBench bench;
    typeKeys(bench.platform, c.keys);
    bench.platform.type("\r");
    EXPECT_EQ(bench.editFromRow10(), c.line);
    EXPECT_EQ(positionOf(bench.screen()), (Position{10, c.cursor + 1}));
    EXPECT_EQ(bench.screen().rowText(10).substr(0, c.line.size()), c.line)
        << "the echo shows the line, control bytes as their symbols";
    EXPECT_EQ(bench.platform.bells, 0);
  }
}

TEST(LineEditor, BellKeysSoundTheBellAndChangeNothing) {
  const KeyText keys[] = {ext(k::kUp),
                          ext(k::kDown),
                          ext(k::kPageUp),
                          ext(k::kPageDown),
                          ext(k::kCtrlHome),
                          ext(k::kCtrlPageUp),
                          ext(k::kCtrlPageDown),
                          ext(k::kShiftTab),
                          ext(k::kCtrlPrintScreen),
                          ext(k::kCtrl2),
                          ext(16) /* Alt+Q */,
                          ext(50) /* Alt+M */,
                          ext(k::kAlt1),
                          ext(k::kAltEquals),
                          ext(k::kShiftF1),
                          ext(113) /* Alt+F10 */,
                          ext(k::kAltF12),
                          ctrl(7),
                          ctrl(12),
                          ctrl(30),
                          ctrl(31)};
  for (const KeyText& key : keys) {
    SCOPED_TRACE(::testing::PrintToString(key.bytes()));
    EntryBench bench;
    typeKeys(bench.platform, {"ab", ext(k::kLeft), ext(k::kInsert), key, "X\r"});
    EXPECT_EQ(bench.editFromRow10(), "aXb") << "insert mode is kept";
    EXPECT_EQ(bench.platform.bells, 1);
    EXPECT_EQ(bench.screen().trimmedRowText(10), "aXb");
  }
}

TEST(LineEditor, EveryEntryStartsInOverwriteModeWithAnEmptyLine) {
  EntryBench bench;
  typeKeys(bench.platform, {ext(k::kInsert), "ab\r", "cd", ext(k::kHome), "X\r"});
  EXPECT_EQ(bench.editFromRow10(), "ab");
  EXPECT_EQ(bench.editFromRow10(), "Xd");
}

TEST(LineEditor, TheCursorShapeFollowsTheModeAndIsHiddenOutsideTheWait) {
  EntryBench bench;
  bench.platform.typeOneAtATime();
  typeKeys(bench.platform, {"a", ext(k::kInsert), ctrl(18), "\r"});
  std::vector<CursorShape> shapes;
  bench.platform.onWait = [&](const TextScreen& shown) { shapes.push_back(shown.cursorShape()); };
  bench.editFromRow10();
  const std::vector<CursorShape> expected = {CursorShape::underline, CursorShape::underline,
                                             CursorShape::lowerHalf, CursorShape::underline};
  EXPECT_EQ(shapes, expected);
  EXPECT_EQ(bench.screen().cursorShape(), CursorShape::hidden);
  EXPECT_FALSE(bench.screen().echoMode());
}

// --- The 255-byte line and the type-ahead group -----------------------------

TEST(LineEditor, The256thCharacterSoundsTheBellAndOverwriteStillWorks) {
  EntryBench bench;
  bench.platform.typeOneAtATime();
  bench.platform.type(std::string(255, 'a'));
  typeKeys(bench.platform, {"b", ext(k::kInsert), "c", ext(k::kRight), ext(k::kHome), "Z\r"});
  std::string expected(255, 'a');
  expected[0] = 'Z';
  EXPECT_EQ(bench.editFromRow10(), expected);
  EXPECT_EQ(bench.platform.bells, 3) << "the typed b, the inserted c and the blank of Right";
}

TEST(LineEditor, TypedAheadCharactersGoInAsOneGroupOfUpTo16) {
  // 256 characters waiting: fifteen groups of 16 fit, the sixteenth would make
  // the line 256 long and is dropped whole, with one bell.
  EntryBench bench;
  bench.platform.type(std::string(256, 'a') + "\r");
  EXPECT_EQ(bench.editFromRow10(), std::string(240, 'a'));
  EXPECT_EQ(bench.platform.bells, 1);
}

TEST(LineEditor, TheGroupIsPutAndShownBeforeTheEditorWaits) {
  EntryBench bench;
  bench.platform.type("abcde");
  bench.platform.typeOneAtATime();
  bench.platform.type("\r");
  std::string shownAtWait;
  Position positionAtWait;
  bench.platform.onWait = [&](const TextScreen& shown) {
    shownAtWait = shown.trimmedRowText(10);
    positionAtWait = positionOf(shown);
  };
  EXPECT_EQ(bench.editFromRow10(), "abcde");
  EXPECT_EQ(bench.platform.waits, 1);
  EXPECT_EQ(shownAtWait, "abcde");
  EXPECT_EQ(positionAtWait, (Position{10, 6}));
}

TEST(LineEditor, TypingOneKeyAtATimeWaitsOncePerKey) {
  EntryBench bench;
  bench.platform.typeOneAtATime();
  typeKeys(bench.platform, {"12", ext(k::kLeft), ext(k::kF1), "3\r"});
  std::vector<std::string> rows;
  bench.platform.onWait = [&](const TextScreen& shown) {
    EXPECT_NE(shown.cursorShape(), CursorShape::hidden);
    rows.push_back(shown.trimmedRowText(10));
  };
  EXPECT_EQ(bench.editFromRow10(), "13");
  EXPECT_EQ(bench.platform.waits, 6) << "one wait per key, never a poll loop";
  const std::vector<std::string> expected = {"", "1", "12", "12", "12", "13"};
  EXPECT_EQ(rows, expected);
}

// --- The echo on the screen -------------------------------------------------

TEST(LineEditor, CellsOfALongerEarlierTextAreBlankedAndNoOthers) {
  EntryBench bench;
  TextScreen& screen = bench.screen();
  screen.setPosition(10, 1);
  screen.putText(std::string(30, '.'));
  screen.setPosition(10, 5);
  typeKeys(bench.platform, {"abcdef", ctrl(8), ctrl(8), ctrl(8), ext(k::kHome), "\r"});
  EXPECT_EQ(editLine(bench.console), "abc");
  EXPECT_EQ(screen.trimmedRowText(10), "....abc" + blanks(3) + std::string(20, '.'));
  EXPECT_EQ(positionOf(screen), (Position{10, 5})) << "moving the cursor changes no cell";
}

TEST(LineEditor, TheLineWrapsAtColumn80AndLeftGoesBackOverTheRowEnd) {
  struct Case {
    int lefts;
    Position cursor;
  };
  const Case cases[] = {{0, {6, 5}}, {4, {6, 1}}, {5, {5, 80}}, {10, {5, 75}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lefts);
    EntryBench bench;
    TextScreen& screen = bench.screen();
    screen.setPosition(5, 75);
    bench.platform.type("abcdefghij");
    for (int i = 0; i < c.lefts; ++i) bench.platform.press(ext(k::kLeft));
    bench.platform.type("\r");
    EXPECT_EQ(editLine(bench.console), "abcdefghij");
    EXPECT_EQ(screen.rowText(5).substr(74), "abcdef");
    EXPECT_EQ(screen.trimmedRowText(6), "ghij");
    EXPECT_EQ(positionOf(screen), c.cursor);
  }
}

TEST(LineEditor, ACursorThatWouldStandPastTheLastColumnOpensTheNextRow) {
  EntryBench bench;
  TextScreen& screen = bench.screen();
  screen.setPosition(6, 1);
  screen.putText(std::string(80, '#'));
  screen.setPosition(5, 75);
  bench.platform.typeOneAtATime();
  bench.platform.type("abcdef\r");
  Position atLastWait;
  bench.platform.onWait = [&](const TextScreen& shown) { atLastWait = positionOf(shown); };
  EXPECT_EQ(editLine(bench.console), "abcdef");
  EXPECT_EQ(atLastWait, (Position{6, 1}));
  EXPECT_EQ(screen.cell(6, 1).glyph, ' ') << "the blank under the cursor is written";
  EXPECT_EQ(screen.cell(6, 2).glyph, '#');
}

TEST(LineEditor, ALineStartingPastTheLastColumnBeginsOnTheNextRow) {
  EntryBench bench;
  TextScreen& screen = bench.screen();
  screen.setPosition(5, 1);
  screen.putText("#####");
  screen.setPosition(4, 1);
  screen.putText(std::string(80, 'y'));  // leaves the position at column 81 of row 4
  bench.platform.type("12\r");
  EXPECT_EQ(editLine(bench.console), "12");
  EXPECT_EQ(screen.rowText(4), std::string(80, 'y'));
  EXPECT_EQ(screen.trimmedRowText(5), "12###");
  EXPECT_EQ(positionOf(screen), (Position{5, 3}));
}

TEST(LineEditor, TheWindowScrollsWhenTheLinePassesRow24) {
  EntryBench bench;
  TextScreen& screen = bench.screen();
  for (int row = 1; row <= 25; ++row) {
    screen.setPosition(row, 1);
    screen.putText("row" + std::to_string(row));
  }
  screen.setPosition(24, 70);
  const std::string line = std::string(11, 'a') + std::string(9, 'b');
  bench.platform.type(line);
  for (int i = 0; i < 10; ++i) bench.platform.press(ext(k::kLeft));
  bench.platform.type("\r");
  EXPECT_EQ(editLine(bench.console), line);
  EXPECT_EQ(screen.scrollCount(), 1u);
  EXPECT_EQ(screen.trimmedRowText(1), "row2");
  EXPECT_EQ(screen.trimmedRowText(23), "row24" + blanks(64) + std::string(11, 'a'));
  EXPECT_EQ(screen.trimmedRowText(24), std::string(9, 'b'));
  EXPECT_EQ(screen.trimmedRowText(25), "row25") << "row 25 never scrolls";
  EXPECT_EQ(positionOf(screen), (Position{23, 80})) << "the line moved up with the window";
}

TEST(LineEditor, CtrlTShowsAndRemovesTheKeyLineAndKeepsTheLine) {
  EntryBench bench;
  bench.platform.typeOneAtATime();
  typeKeys(bench.platform, {"12", ctrl(20), ctrl(20), "\r"});
  std::vector<std::string> keyRows;
  std::vector<Position> positions;
  bench.platform.onWait = [&](const TextScreen& shown) {
    keyRows.push_back(shown.trimmedRowText(25));
    positions.push_back(positionOf(shown));
  };
  EXPECT_EQ(bench.editFromRow10(), "12");
  const std::vector<std::string> expectedRows = {"", "", "", keyLine(), ""};
  EXPECT_EQ(keyRows, expectedRows);
  const std::vector<Position> expectedPositions = {{10, 1}, {10, 2}, {10, 3}, {10, 3}, {10, 3}};
  EXPECT_EQ(positions, expectedPositions);
  EXPECT_EQ(bench.screen().trimmedRowText(10), "12");
}

}  // namespace
}  // namespace tunlin
