#include "curve/picture/xml_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tunlin::curve {
namespace {

constexpr std::string_view kR = "\xEF\xBF\xBD";  // U+FFFD

std::string replaced(int times) {
  std::string text;
  for (int i = 0; i < times; ++i) text += kR;
  return text;
}

TEST(XmlText, ValidUtf8EscapedWithEachIllFormedPartReplaced) {
  struct Case {
    std::string label;
    std::string text;
    std::string xml;
  };
  const std::vector<Case> cases = {
      {"markup", "a & <b> \"c\" 'd'", "a &amp; &lt;b&gt; &quot;c&quot; 'd'"},
      {"control bytes", std::string("a\0b\tc\nd\x1f\x7f", 9), "a b c d \x7f"},
      {"two, three and four bytes", "\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x93\xA1 \xF4\x8F\xBF\xBF",
       "\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x93\xA1 \xF4\x8F\xBF\xBF"},
      {"a file name of Latin-1 and a cut sequence", "bad\xff\xc3name.txt",
       "bad" + replaced(2) + "name.txt"},
      {"a lone continuation byte", "a\x80z", "a" + replaced(1) + "z"},
      {"overlong forms", "\xC0\xAF \xE0\x80\xAF \xC1\xBF",
       replaced(2) + ' ' + replaced(3) + ' ' + replaced(2)},
      {"a surrogate", "\xED\xA0\x80", replaced(3)},
      {"beyond U+10FFFF", "\xF4\x90\x80\x80 \xF5\x80", replaced(4) + ' ' + replaced(2)},
      {"cut at the end", "x\xE2\x82", "x" + replaced(1)},
      {"no XML characters", "\xEF\xBF\xBE\xEF\xBF\xBF", replaced(2)},
      // Unicode's own example of maximal parts.
      {"maximal parts", "\x61\xF1\x80\x80\xE1\x80\xC2\x62\x80\x63\x80\xBF\x64",
       "a" + replaced(3) + "b" + replaced(1) + "c" + replaced(2) + "d"},
  };
  for (const Case& row : cases) {
    SCOPED_TRACE(row.label);
    EXPECT_EQ(xmlText(row.text), row.xml);
  }
}

}  // namespace
}  // namespace tunlin::curve
