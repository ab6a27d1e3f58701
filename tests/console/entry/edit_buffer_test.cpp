/*
 * Exercises the line's text, cursor and insert mode without keys or a screen. Each case applies
 * its steps in order to a fresh buffer, checking after every step whether the edit reported that
 * it fitted, and compares the final state at the end. Typed characters are first gathered outside
 * the text, so a case that wants to see them must put them or type past the group's size.
 */
#include "console/entry/edit_buffer.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "support/text_helpers.h"

namespace tunlin {
namespace {

using testing::blanks;

// One call on the buffer, as the line editor makes it for a key.
enum class Edit {
  group,  // `characters` put as one group
  // Calls typeCharacter once for each of `characters`. They are only gathered, and join the text
  // at putTypeAhead or when a 17th one arrives.
  typeEach,
  putTypeAhead,
  tab,
  right,
  left,
  home,
  end,
  wordLeft,
  wordRight,
  deleteBefore,
  deleteUnder,
  eraseLine,
  eraseToEnd,
  toggleInsert,
  leaveInsert,
};

// An aggregate with defaults, so that {home} is a whole step: no characters, and expected to fit.
struct Step {
  Edit edit;
  // Read for group and typeEach; the other edits ignore it.
  std::string characters{};
  // What the calls that can drop a group return: false for one that did not
  // fit (the editor sounds the bell); typeEach gives false if any call did.
  bool fits = true;
};

// Makes the call for one step and returns whether it fitted. Edits that give no such answer return
// true, which matches the default of Step::fits.
bool apply(EditBuffer& buffer, const Step& step) {
  switch (step.edit) {
    case Edit::group:
      return buffer.putCharacters(step.characters);
    case Edit::typeEach: {
      bool fitted = true;
      // The call stands left of && so that every character is typed even after one did not fit;
      // the other way round, the first failure would skip the rest.
      for (const char c : step.characters) fitted = buffer.typeCharacter(c) && fitted;
      return fitted;
    }
    case Edit::putTypeAhead:
      return buffer.putTypeAhead();
    case Edit::tab:
      return buffer.putTab();
    case Edit::right:
      // Right can fail like Tab, because at the end of the line it appends a blank and so
      // lengthens it.
      return buffer.moveRight();
    case Edit::left:
      buffer.moveLeft();
      break;
    case Edit::home:
      buffer.moveHome();
      break;
    case Edit::end:
      buffer.moveEnd();
      break;
    case Edit::wordLeft:
      buffer.moveWordLeft();
      break;
    case Edit::wordRight:
      buffer.moveWordRight();
      break;
    case Edit::deleteBefore:
      buffer.deleteBefore();
      break;
    case Edit::deleteUnder:
      buffer.deleteUnder();
      break;
    case Edit::eraseLine:
      buffer.eraseLine();
      break;
    case Edit::eraseToEnd:
      buffer.eraseToEnd();
      break;
    case Edit::toggleInsert:
      buffer.toggleInsertMode();
      break;
    case Edit::leaveInsert:
      buffer.leaveInsertMode();
      break;
  }
  return true;
}

// A run of steps and the state expected after the last one. The cursor counts from 0 and may equal
// the length of the text, where it stands behind the last byte.
struct Case {
  const char* name;
  std::vector<Step> steps;
  std::string text;
  std::size_t cursor;
  bool insertMode = false;
};

void expectEdits(const Case& c) {
  SCOPED_TRACE(c.name);
  EditBuffer buffer;
  for (std::size_t i = 0; i < c.steps.size(); ++i) {
    // A wrong answer does not stop the case, so the final state is still compared. Steps are
    // numbered from 1 in the failure text.
    EXPECT_EQ(apply(buffer, c.steps[i]), c.steps[i].fits) << "step " << i + 1;
  }
  EXPECT_EQ(buffer.text(), c.text);
  EXPECT_EQ(buffer.cursor(), c.cursor);
  EXPECT_EQ(buffer.insertMode(), c.insertMode);
}

using enum Edit;

// Puts characters as one group at once, past the gathering of typed ones. Pass false for a group
// that must be dropped.
Step put(std::string characters, bool fits = true) {
  return {Edit::group, std::move(characters), fits};
}

TEST(EditBuffer, Edits) {
  // Overwriting starts at the cursor: "abcd" with the cursor at 1 takes XY over b and c and leaves
  // it at 3. A tab from 3 needs five blanks to reach 8; one from 1 in overwrite mode replaces the
  // seven bytes b to h and leaves "ij". Word moves stop at the first byte of a run, so going left
  // from the end of "12 ab,cd" lands on c at 6.
  const Case cases[] = {
      // Overwrite and insert.
      {"overwrite in the middle", {put("abcd"), {home}, {right}, put("XY")}, "aXYd", 3},
      {"overwrite lengthens at the end", {put("abc"), {left}, put("XYZ")}, "abXYZ", 5},
      {"insert", {put("abcd"), {home}, {right}, {toggleInsert}, put("XY")}, "aXYbcd", 3, true},
      {"insert toggled twice",
       {put("ab"), {home}, {toggleInsert}, {toggleInsert}, put("X")},
       "Xb",
       1},
      {"insert left", {put("ab"), {toggleInsert}, {leaveInsert}, {home}, put("X")}, "Xb", 1},
      // Deleting.
      {"delete before at the end", {put("abc"), {deleteBefore}}, "ab", 2},
      {"delete before in the middle", {put("abc"), {left}, {deleteBefore}}, "ac", 1},
      {"delete before at 0 deletes under the cursor",
       {put("abc"), {home}, {deleteBefore}},
       "bc",
       0},
      {"delete before on an empty line", {{deleteBefore}}, "", 0},
      {"delete under", {put("abc"), {home}, {deleteUnder}}, "bc", 0},
      {"delete under at the end does nothing", {put("abc"), {deleteUnder}}, "abc", 3},
      {"erase the line", {put("abc"), {left}, {eraseLine}, put("x")}, "x", 1},
      {"erase to the end", {put("abcdef"), {left}, {left}, {eraseToEnd}}, "abcd", 4},
      {"erase to the end from 0", {put("abcdef"), {home}, {eraseToEnd}}, "", 0},
      // Moving.
      {"home and end", {put("abc"), {home}, put("X"), {end}, put("Y")}, "XbcY", 4},
      {"left at 0 stays", {put("abc"), {home}, {left}, put("X")}, "Xbc", 1},
      {"left and right", {put("abc"), {left}, {left}, put("X"), {right}, put("Y")}, "aXcY", 4},
      {"right at the end appends a blank", {put("12"), {right}}, "12 ", 3},
      // Tab: blanks up to the next multiple of 8.
      {"tab at 0", {{tab}}, blanks(8), 8},
      {"tab at 3", {put("abc"), {tab}, put("x")}, "abc" + blanks(5) + "x", 9},
      {"tab at 8", {{tab}, {tab}}, blanks(16), 16},
      {"tab inserts", {put("abc"), {home}, {toggleInsert}, {tab}}, blanks(8) + "abc", 8, true},
      {"tab overwrites", {put("abcdefghij"), {home}, {right}, {tab}}, "a" + blanks(7) + "ij", 8},
      // Words: runs of 0-9, A-Z, a-z.
      {"word left", {put("12 ab,cd"), {wordLeft}, put("X")}, "12 ab,Xd", 7},
      {"word left twice", {put("12 ab,cd"), {wordLeft}, {wordLeft}, put("X")}, "12 Xb,cd", 4},
      {"word left stops at 0",
       {put("12 ab"), {wordLeft}, {wordLeft}, {wordLeft}, put("X")},
       "X2 ab",
       1},
      {"word right", {put("12 ab,cd"), {home}, {wordRight}, put("X")}, "12 Xb,cd", 4},
      {"word right over separators",
       {put("12 ab,.cd"), {home}, {wordRight}, {wordRight}},
       "12 ab,.cd",
       7},
      {"word right stops at the end",
       {put("12 ab"), {home}, {wordRight}, {wordRight}, {wordRight}},
       "12 ab",
       5},
      {"any byte is text", {put("\x01\x7f\xe0\xff")}, "\x01\x7f\xe0\xff", 4},
  };
  for (const Case& c : cases) expectEdits(c);
}

// A group that would make the line longer than 255 bytes is dropped whole;
// what does fit goes on working.
TEST(EditBuffer, NoGroupMakesTheLineLongerThan255) {
  const std::string full(255, 'a');
  const std::string almost(250, 'a');
  // What counts is the length after the edit, so overwriting inside a full line still works. From
  // 250 bytes a group of six would give 256 and is dropped, while five give exactly 255. A tab
  // from 250 would need six blanks to reach 256; from 247 a single blank reaches 248. A dropped
  // edit leaves text, cursor and insert mode as they were.
  const Case cases[] = {
      {"overwrite at the end", {put(full), put("b", false)}, full, 255},
      {"insert", {put(full), {home}, {toggleInsert}, put("c", false)}, full, 0, true},
      {"a blank at the end", {put(full), {right, "", false}}, full, 255},
      {"overwrite inside", {put(full), {home}, put("Z")}, "Z" + full.substr(1), 1},
      {"a group dropped whole",
       {put(almost), put("123456", false), put("12345")},
       almost + "12345",
       255},
      {"a tab dropped whole", {put(std::string(250, 'a')), {tab, "", false}}, almost, 250},
      {"a tab that fits", {put(std::string(247, 'a')), {tab}}, std::string(247, 'a') + " ", 248},
  };
  for (const Case& c : cases) expectEdits(c);
}

// Characters typed while further keys wait go in as one group of up to 16.
TEST(EditBuffer, TypedCharactersGoInAsGroupsOf16) {
  // Gathered characters show neither in the text nor in the cursor. After 17 the first 16 are in
  // the line and the last one still waits. After 256, fifteen groups have gone in and 16
  // characters wait, so typing itself reports no failure; the refusal comes only at putTypeAhead.
  const Case cases[] = {
      {"gathered until put", {{typeEach, "abc"}}, "", 0},
      {"put as one group", {{typeEach, "abc"}, {putTypeAhead}}, "abc", 3},
      {"the 17th puts the first 16", {{typeEach, std::string(17, 'a')}}, std::string(16, 'a'), 16},
      // Fifteen groups fit; the sixteenth would make the line 256 long.
      {"256 characters",
       {{typeEach, std::string(256, 'a')}, {putTypeAhead, "", false}},
       std::string(240, 'a'),
       240},
      {"a group that does not fit is dropped whole",
       {put(std::string(250, 'a')), {typeEach, "123456"}, {putTypeAhead, "", false}},
       std::string(250, 'a'),
       250},
      {"nothing gathered", {{putTypeAhead}}, "", 0},
  };
  for (const Case& c : cases) expectEdits(c);
}

}  // namespace
}  // namespace tunlin
