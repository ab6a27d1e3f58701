#include "console/terminal/key_decoder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "console/key_text.h"

namespace tunlin {
namespace {

using namespace std::chrono_literals;
namespace code = extended_key;

// Key texts as their bytes, so that a failure prints them readably.
using Keys = std::vector<std::string>;

std::string ch(std::uint8_t byte) {
  return KeyText::character(byte).bytes();
}
std::string ext(std::uint8_t extendedCode) {
  return KeyText::extended(extendedCode).bytes();
}

Keys drain(KeyDecoder& decoder) {
  Keys keys;
  while (std::optional<KeyText> key = decoder.next()) keys.push_back(key->bytes());
  return keys;
}

// The keys of bytes that arrive in one read, with the terminal silent after.
Keys decode(std::string_view bytes, std::uint8_t eraseCharacter = 127) {
  KeyDecoder decoder(eraseCharacter);
  for (char byte : bytes) decoder.feed(static_cast<std::uint8_t>(byte));
  decoder.elapse(KeyDecoder::kEscapeTimeout);
  EXPECT_FALSE(decoder.holdsPartialInput());
  return drain(decoder);
}

struct Row {
  std::string_view bytes;
  Keys keys;
  std::string_view note = "";
};

void expectRows(const std::vector<Row>& rows) {
  for (const Row& row : rows) {
    SCOPED_TRACE(::testing::PrintToString(std::string(row.bytes)) + " " + std::string(row.note));
    EXPECT_EQ(decode(row.bytes), row.keys);
  }
}

TEST(KeyDecoder, XtermSequences) {
  expectRows({
      {"\x1b[A", {ext(code::kUp)}, "normal cursor mode"},
      {"\x1b[B", {ext(code::kDown)}},
      {"\x1b[C", {ext(code::kRight)}},
      {"\x1b[D", {ext(code::kLeft)}},
      {"\x1bOA", {ext(code::kUp)}, "application cursor mode"},
      {"\x1bOB", {ext(code::kDown)}},
      {"\x1bOC", {ext(code::kRight)}},
      {"\x1bOD", {ext(code::kLeft)}},
      {"\x1b[H", {ext(code::kHome)}},
      {"\x1b[F", {ext(code::kEnd)}},
      {"\x1bOH", {ext(code::kHome)}},
      {"\x1bOF", {ext(code::kEnd)}},
      {"\x1b[2~", {ext(code::kInsert)}},
      {"\x1b[3~", {ext(code::kDelete)}},
      {"\x1b[5~", {ext(code::kPageUp)}},
      {"\x1b[6~", {ext(code::kPageDown)}},
      {"\x1bOP", {ext(59)}, "F1"},
      {"\x1bOQ", {ext(60)}},
      {"\x1bOR", {ext(61)}},
      {"\x1bOS", {ext(62)}, "F4"},
      {"\x1b[15~", {ext(63)}, "F5"},
      {"\x1b[17~", {ext(64)}, "F6, after the gap at 16"},
      {"\x1b[21~", {ext(68)}, "F10"},
      {"\x1b[23~", {ext(code::kF11)}, "after the gap at 22"},
      {"\x1b[24~", {ext(code::kF12)}},
      {"\x1b[Z", {ext(code::kShiftTab)}},
  });
}

TEST(KeyDecoder, Vt220AndRxvtSequences) {
  expectRows({
      {"\x1b[1~", {ext(code::kHome)}, "VT220"},
      {"\x1b[4~", {ext(code::kEnd)}, "VT220"},
      {"\x1b[11~", {ext(59)}, "F1"},
      {"\x1b[12~", {ext(60)}},
      {"\x1b[13~", {ext(61)}},
      {"\x1b[14~", {ext(62)}, "F4"},
      {"\x1b[7~", {ext(code::kHome)}, "rxvt"},
      {"\x1b[8~", {ext(code::kEnd)}, "rxvt"},
      {"\x1bOd", {ext(code::kCtrlLeft)}, "rxvt Ctrl"},
      {"\x1bOc", {ext(code::kCtrlRight)}},
      {"\x1b[7^", {ext(code::kCtrlHome)}},
      {"\x1b[8^", {ext(code::kCtrlEnd)}},
      {"\x1b[5^", {ext(code::kCtrlPageUp)}},
      {"\x1b[6^", {ext(code::kCtrlPageDown)}},
      {"\x1b[11^", {ext(code::kCtrlF1)}},
      {"\x1b[24^", {ext(code::kCtrlF12)}},
      {"\x1b[23$", {ext(code::kShiftF11)}, "rxvt Shift"},
      {"\x1b[24$", {ext(code::kShiftF12)}},
      {"\x1b[25~", {ext(86)}, "Shift+F3 as F13"},
      {"\x1b[34~", {ext(93)}, "Shift+F10 as F20"},
      {"\x1b\x1b[11~", {ext(code::kAltF1)}, "rxvt Alt: a second Escape"},
      {"\x1b\x1b[24~", {ext(code::kAltF12)}},
      {"\x1b\x1b[A", {}, "Alt+Up has no code"},
      {"\x1b[a", {}, "Shift+Up has no code"},
      {"\x1bOa", {}, "Ctrl+Up has no code"},
      {"\x1b[2$", {}, "Shift+Ins has no code"},
      {"\x1b[11@", {}, "Ctrl+Shift+F1 has no code"},
  });
}

TEST(KeyDecoder, LinuxConsoleAndTmuxSequences) {
  expectRows({
      {"\x1b[[A", {ext(59)}, "Linux console F1"},
      {"\x1b[[B", {ext(60)}},
      {"\x1b[[C", {ext(61)}},
      {"\x1b[[D", {ext(62)}},
      {"\x1b[[E", {ext(63)}, "F5"},
      {"\x1b[17~", {ext(64)}, "F6"},
      {"\x1b[1~", {ext(code::kHome)}},
      {"\x1b[4~", {ext(code::kEnd)}},
      {"\x1b[29~", {ext(89)}, "Shift+F6"},
      {"\x1b[G", {}, "the keypad's centre key has no code"},
      {"\x1b[[F", {}, "no sixth function key of this form"},
      {"\x1bOP", {ext(59)}, "tmux and screen F1"},
      {"\x1b[1;5D", {ext(code::kCtrlLeft)}, "tmux with xterm keys"},
      {"\x1b[1;5C", {ext(code::kCtrlRight)}},
      {"\x1b[5;5~", {ext(code::kCtrlPageUp)}},
      {"\x1b[1;2P", {ext(code::kShiftF1)}},
  });
}

TEST(KeyDecoder, ModifiersMapToTheShiftCtrlAndAltCodes) {
  expectRows({
      {"\x1b[1;2P", {ext(84)}, "Shift+F1"},
      {"\x1b[1;2S", {ext(87)}, "Shift+F4"},
      {"\x1b[15;2~", {ext(88)}, "Shift+F5"},
      {"\x1b[21;2~", {ext(93)}, "Shift+F10"},
      {"\x1b[1;5P", {ext(94)}, "Ctrl+F1"},
      {"\x1b[21;5~", {ext(103)}, "Ctrl+F10"},
      {"\x1b[1;3P", {ext(104)}, "Alt+F1"},
      {"\x1b[21;3~", {ext(113)}, "Alt+F10"},
      {"\x1b[23;2~", {ext(135)}, "Shift+F11"},
      {"\x1b[24;2~", {ext(136)}},
      {"\x1b[23;5~", {ext(137)}, "Ctrl+F11"},
      {"\x1b[24;5~", {ext(138)}},
      {"\x1b[23;3~", {ext(139)}, "Alt+F11"},
      {"\x1b[24;3~", {ext(140)}},
      {"\x1b[1;5D", {ext(115)}, "Ctrl+Left"},
      {"\x1b[1;5C", {ext(116)}, "Ctrl+Right"},
      {"\x1b[1;5F", {ext(117)}, "Ctrl+End"},
      {"\x1b[6;5~", {ext(118)}, "Ctrl+PgDn"},
      {"\x1b[1;5H", {ext(119)}, "Ctrl+Home"},
      {"\x1b[5;5~", {ext(132)}, "Ctrl+PgUp"},
      {"\x1b[4;5~", {ext(117)}, "Ctrl+End in the VT220 form"},
      {"\x1bO5D", {ext(115)}, "the modifier in the single-shift form"},
      {"\x1bO2P", {ext(84)}},
      {"\x1b[1;1A", {ext(code::kUp)}, "modifier 1 is none"},
      {"\x1b[1;2A", {}, "Shift+Up"},
      {"\x1b[1;5A", {}, "Ctrl+Up"},
      {"\x1b[1;3D", {}, "Alt+Left"},
      {"\x1b[1;2H", {}, "Shift+Home"},
      {"\x1b[3;5~", {}, "Ctrl+Del"},
      {"\x1b[1;4P", {}, "Shift+Alt+F1"},
      {"\x1b[1;6P", {}, "Ctrl+Shift+F1"},
      {"\x1b[1;8P", {}, "all three"},
      {"\x1b[1;9P", {}, "Meta"},
      {"\x1b[2;5D", {}, "only 1 stands before the modifier of a letter form"},
  });
}

TEST(KeyDecoder, ControlBytesArriveAsTheirBytes) {
  expectRows({
      {"\x03", {ch(3)}, "Ctrl-C"},
      {"\x1a", {ch(26)}, "Ctrl-Z"},
      {"\x13", {ch(19)}, "Ctrl-S"},
      {"\x11", {ch(17)}, "Ctrl-Q"},
      {"\x1c", {ch(28)}, "Ctrl-backslash"},
      {"\x16", {ch(22)}, "Ctrl-V"},
      {"\x14", {ch(20)}, "Ctrl-T"},
      {"\r", {ch(13)}, "Enter"},
      {"\n", {ch(10)}, "Ctrl-J in raw mode"},
      {"\t", {ch(9)}, "Tab"},
      {"\x08", {ch(8)}, "Ctrl-H"},
      {"\x7f", {ch(8)}, "the erase character is Backspace"},
      {std::string_view("\0", 1), {ext(code::kCtrl2)}, "Ctrl+2 sends NUL"},
      {"a\x1b[Ab", {ch('a'), ext(code::kUp), ch('b')}, "keys stay in order"},
  });
}

TEST(KeyDecoder, PrintableAsciiIsItself) {
  for (int byte = 32; byte <= 126; ++byte) {
    SCOPED_TRACE(byte);
    EXPECT_EQ(decode(std::string(1, static_cast<char>(byte))), Keys{ch(byte)});
  }
}

TEST(KeyDecoder, EraseCharacterOfTheTerminal) {
  struct EraseRow {
    std::uint8_t erase;
    std::string_view bytes;
    Keys keys;
  };
  const EraseRow rows[] = {
      {127, "\x7f\x08", {ch(8), ch(8)}},
      {8, "\x08\x7f", {ch(8), ch(127)}},   // Ctrl-Backspace stays 127
      {0, "\x7f", {ch(127)}},              // erase disabled
      {'#', "#\x7f", {ch('#'), ch(127)}},  // a printable erase is not honoured
      {27, "\x1b", {ch(27)}},              // nor an Escape
  };
  for (const EraseRow& row : rows) {
    SCOPED_TRACE(static_cast<int>(row.erase));
    EXPECT_EQ(decode(row.bytes, row.erase), row.keys);
  }
}

TEST(KeyDecoder, LoneEscapeWaitsForTheTimeout) {
  KeyDecoder decoder;
  decoder.feed(0x1b);
  EXPECT_TRUE(decoder.holdsPartialInput());
  decoder.elapse(10ms);
  decoder.elapse(KeyDecoder::kEscapeTimeout - 1ms);
  EXPECT_EQ(decoder.next(), std::nullopt);
  EXPECT_TRUE(decoder.holdsPartialInput());
  decoder.elapse(KeyDecoder::kEscapeTimeout);
  EXPECT_FALSE(decoder.holdsPartialInput());
  EXPECT_EQ(drain(decoder), Keys{ch(27)});
  // The key after the timeout is a key of its own, not Alt with it.
  decoder.feed('q');
  EXPECT_EQ(drain(decoder), Keys{ch('q')});
}

TEST(KeyDecoder, EscapeWithAKeyQuicklyAfterIsAlt) {
  expectRows({
      {"\x1bq", {ext(16)}, "Alt+Q by the US key position"},
      {"\x1bQ", {ext(16)}, "either case"},
      {"\x1bp", {ext(25)}},
      {"\x1b"
       "a",
       {ext(30)}},
      {"\x1bl", {ext(38)}},
      {"\x1bz", {ext(44)}},
      {"\x1bm", {ext(50)}},
      {"\x1b"
       "1",
       {ext(120)}},
      {"\x1b"
       "9",
       {ext(128)}},
      {"\x1b"
       "0",
       {ext(129)}},
      {"\x1b-", {ext(130)}},
      {"\x1b=", {ext(131)}},
      {"\x1b;x", {ch('x')}, "Alt+; has no code; the next key is whole"},
      {"\x1b\r", {}, "Alt+Enter has no code: no key"},
      {"\x1b\rk", {ch('k')}, "and the next key is whole"},
      {"\x1b\x1b\r", {ch(27)}, "Escape, then Alt+Enter"},
      {"\x1b\x7f", {ch(27), ch(8)}, "Escape hard before Backspace: both keys count"},
      {"\x1b\t", {ch(27), ch(9)}, "Escape hard before Tab"},
      {"\x1b\x03", {ch(27), ch(3)}, "Escape hard before Ctrl-C: the break is not lost"},
      {"\x1b\n", {ch(27), ch(10)}, "Escape hard before Ctrl-J"},
      {"\x1b\xc3\xa4x", {ch('x')}, "Alt with a UTF-8 character: the whole character goes"},
      {"\x1b\x1b", {ch(27), ch(27)}, "Escape twice"},
      {"\x1b\x1b\x1b", {ch(27), ch(27), ch(27)}},
      {"\x1b\x1bq", {ch(27), ext(16)}, "Escape, then Alt+Q"},
      {"\x1bO", {ext(24)}, "ESC O alone was Alt+O"},
      {"\x1b\x1bO", {ch(27), ext(24)}},
      {"\x1b[", {}, "ESC [ alone was Alt+[, which has no code"},
  });
}

TEST(KeyDecoder, EscapeThenEnterAfterThePauseAreTwoKeys) {
  KeyDecoder decoder;
  decoder.feed(0x1b);
  decoder.elapse(KeyDecoder::kEscapeTimeout);
  decoder.feed('\r');
  EXPECT_EQ(drain(decoder), (Keys{ch(27), ch(13)}));
}

TEST(KeyDecoder, SplitReadsStayWhole) {
  const std::vector<Row> rows = {
      {"\x1b[A", {ext(code::kUp)}},
      {"\x1bOP", {ext(59)}},
      {"\x1b[[E", {ext(63)}},
      {"\x1b[24;5~", {ext(code::kCtrlF12)}},
      {"\x1b\x1b[11~", {ext(code::kAltF1)}},
      {"\x1bq", {ext(16)}},
      {"\xe2\x89\xa1", {ch(240)}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(::testing::PrintToString(std::string(row.bytes)));
    KeyDecoder decoder;
    for (std::size_t index = 0; index < row.bytes.size(); ++index) {
      decoder.feed(static_cast<std::uint8_t>(row.bytes[index]));
      if (index + 1 < row.bytes.size()) {
        EXPECT_TRUE(decoder.holdsPartialInput());
        decoder.elapse(KeyDecoder::kEscapeTimeout - 1ms);
        EXPECT_EQ(decoder.next(), std::nullopt);
      }
    }
    EXPECT_FALSE(decoder.holdsPartialInput());
    EXPECT_EQ(drain(decoder), row.keys);
  }
}

TEST(KeyDecoder, AnUnfinishedSequenceIsDroppedAtTheTimeout) {
  KeyDecoder decoder;
  for (char byte : std::string_view("\x1b[1;5")) decoder.feed(static_cast<std::uint8_t>(byte));
  decoder.elapse(KeyDecoder::kEscapeTimeout);
  EXPECT_FALSE(decoder.holdsPartialInput());
  EXPECT_EQ(drain(decoder), Keys{});
}

TEST(KeyDecoder, Utf8BecomesTheCodePage437Byte) {
  expectRows({
      {"\xc3\xa4", {ch(132)}, "a umlaut"},
      {"\xc3\xb6", {ch(148)}, "o umlaut"},
      {"\xc3\x9c", {ch(154)}, "capital U umlaut"},
      {"\xc3\x9f", {ch(225)}, "sharp s"},
      {"\xce\xb1", {ch(224)}, "alpha"},
      {"\xe2\x89\xa1", {ch(240)}, "identical to"},
      {"\xc2\xb2", {ch(253)}, "superscript two"},
      {"\xe2\x96\x88", {ch(219)}, "full block, three bytes"},
      {"\xc2\xa0", {ch(255)}, "no-break space"},
      {"\xe2\x82\xac", {}, "the euro sign has no byte"},
      {"\xe2\x98\xba", {}, "the smiley glyph of byte 1 is no typed character"},
      {"\xc2\x9b", {}, "a C1 control character"},
      {"\xf0\x9f\x98\x80", {}, "four bytes, no byte"},
      {"\xc3\xa4\xc3\xb6", {ch(132), ch(148)}},
  });
}

TEST(KeyDecoder, ASetOfOneByteACharacterGivesTheGlyphsItHas) {
  struct Case {
    std::string codeset;
    std::string_view bytes;
    Keys keys;
    std::string_view note;
  };
  const Case cases[] = {
      {"ISO-8859-1", "\xe4\xf6\xfc\xdf", {ch(132), ch(148), ch(129), ch(225)}, "umlauts, sharp s"},
      {"ISO-8859-1", "\xc4\xd6\xdc\xb0", {ch(142), ch(153), ch(154), ch(248)}, "and degree"},
      {"ISO-8859-1",
       "\xc3\xa4x",
       {ch('x')},
       "UTF-8 a-umlaut: A tilde and the currency sign, neither in code page 437"},
      {"ISO-8859-1", "\x85\x9bx", {ch('x')}, "C1 controls are no keys"},
      {"ISO-8859-15", "\xa4\xbd\xe4", {ch(132)}, "the euro sign and oe are not in code page 437"},
      {"ANSI_X3.4-1968", "\xe4x", {ch('x')}, "ASCII has no byte above 127"},
      {"ISO-8859-1", "\x1b\xe4x", {ch('x')}, "Alt with a character has no code"},
      {"ISO-8859-1", "\x1b[A", {ext(code::kUp)}, "sequences as in any set"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.codeset + ": " + std::string(c.note));
    KeyDecoder decoder(127, CharacterSet::named(c.codeset));
    for (const char byte : c.bytes) decoder.feed(static_cast<std::uint8_t>(byte));
    decoder.elapse(KeyDecoder::kEscapeTimeout);
    EXPECT_FALSE(decoder.holdsPartialInput());
    EXPECT_EQ(drain(decoder), c.keys);
  }
}

TEST(KeyDecoder, MalformedUtf8IsDropped) {
  expectRows({
      {"\xa4x", {ch('x')}, "a continuation byte without a lead"},
      {"\xc3x", {ch('x')}, "a lead byte cut short by ASCII"},
      {"\xc3\x1b[A", {ext(code::kUp)}, "cut short by a sequence"},
      {"\xc0\x80x", {ch('x')}, "overlong NUL"},
      {"\xe0\x80\xa4x", {ch('x')}, "overlong three-byte form"},
      {"\xed\xa0\x80x", {ch('x')}, "a surrogate"},
      {"\xf4\x90\x80\x80x", {ch('x')}, "beyond U+10FFFF"},
      {"\xf5\xff\xfex", {ch('x')}, "bytes that never occur in UTF-8"},
      {"\xe2\x89", {}, "cut short by the timeout"},
  });
}

TEST(KeyDecoder, UnknownSequencesAreDroppedWhole) {
  const std::string tooLong = "\x1b[" + std::string(40, '1') + "~";
  const std::string manyParameters = "\x1b[" + std::string(30, ';') + "A";
  expectRows({
      {"\x1b[99~k", {ch('k')}},
      {"\x1b[16~k", {ch('k')}, "the gap in the function key numbers"},
      {"\x1b[0~k", {ch('k')}},
      {"\x1b[~k", {ch('k')}},
      {"\x1b[123456789~k", {ch('k')}, "a number too large"},
      {"\x1b[1;2;3Ak", {ch('k')}, "three parameters"},
      {"\x1b[?1;2ck", {ch('k')}, "a device attributes reply"},
      {"\x1b[200~k", {ch('k')}, "start of a bracketed paste"},
      {"\x1b[Ik", {ch('k')}, "focus in"},
      {"\x1b[<0;10;5Mk", {ch('k')}, "a mouse report"},
      {"\x1b[1 qk", {ch('k')}, "an intermediate byte"},
      {"\x1b[5xk", {ch('k')}},
      {"\x1bOxk", {ch('k')}},
      {"\x1b[[1Ak", {ch('k')}},
      {tooLong + "k", {ch('k')}, "longer than any key's sequence"},
      {manyParameters + "k", {ch('k')}},
      {"\x1b[1;\rk", {ch(13), ch('k')}, "cut short by a control byte, which is a key"},
      {"\x1b[1\x1b[A", {ext(code::kUp)}, "cut short by the next sequence"},
      {"\x1bO\xc3\xa4", {ch(132)}, "cut short by a character"},
  });
}

}  // namespace
}  // namespace tunlin
