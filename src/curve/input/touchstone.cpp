/*
 * Reads a one-port Touchstone sweep into samples of a frequency in Hz and a complex reflection
 * coefficient. readTouchstone hands each line to a TouchstoneReader, which cuts its comment and
 * passes the rest on as option line, keyword or data, depending on what earlier lines have set.
 * The option line must precede the data, because its unit, parameter and format are applied as
 * each data line is read. finish comes once after the last line and checks what only the whole
 * file can show. Whatever does not fit is thrown as a CurveError.
 */
#include "curve/input/touchstone.h"

#include <charconv>
#include <cmath>
#include <numbers>
#include <optional>
#include <string>
#include <system_error>

#include "curve/input/ascii_text.h"
#include "curve/input/curve_error.h"
#include "curve/input/message_text.h"

namespace tunlin::curve {
namespace {

// Far beyond any real line of a sweep, and a bound on what a line can cost.
// Far beyond any analyser; a points file reads frequencies up to 1 THz.
constexpr double kHighestHz = 1e12;
constexpr std::size_t kOnePortNumbers = 3;  // the frequency and one pair

enum class Parameter { s, y, z };
enum class Format { db, ma, ri };

// The option line's settings; what it does not name keeps its default.
struct Options {
  // A bare "#" therefore means GHz, S parameters, magnitude and angle, and 50 ohms.
  double hertzPerUnit = 1e9;
  Parameter parameter = Parameter::s;
  Format format = Format::ma;
  double resistance = 50.0;
};

// Lower case, blanks in runs as one: keywords are compared so.
std::string normalised(std::string_view text) {
  std::string out;
  for (const char c : trimmed(text)) {
    if (isBlank(c)) {
      // back() needs a character in `out`: trimmed text does not start with a blank, so one has
      // been added before the first blank comes.
      if (out.back() != ' ') out += ' ';
    } else {
      out += lowered(c);
    }
  }
  return out;
}

// Into `tokens`, whose storage serves from line to line.
void tokensInto(std::string_view line, std::vector<std::string_view>& tokens) {
  // The tokens are views into `line` and are valid only as long as its text is.
  tokens.clear();
  std::size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && isBlank(line[i])) ++i;
    const std::size_t start = i;
    while (i < line.size() && !isBlank(line[i])) ++i;
    if (i > start) tokens.push_back(line.substr(start, i - start));
  }
}

std::vector<std::string_view> tokensOf(std::string_view line) {
  std::vector<std::string_view> tokens;
  tokensInto(line, tokens);
  return tokens;
}

// The N of a ".sNp" extension.
std::optional<int> portsOfExtension(std::string_view name) {
  const std::size_t dot = name.rfind('.');
  // A '/' after the last dot means that the dot belongs to a directory: "runs.d/sweep" has no
  // extension.
  if (dot == std::string_view::npos || name.find('/', dot) != std::string_view::npos) return {};
  const std::string extension = normalised(name.substr(dot + 1));
  // An 's', one to four characters for the number, and a 'p'. The number must fill the whole space
  // between them, so "s1p" gives 1 and "sxp" gives no value.
  if (extension.size() < 3 || extension.size() > 6 || extension.front() != 's' ||
      extension.back() != 'p') {
    return {};
  }
  int ports = 0;
  const char* end = extension.data() + extension.size() - 1;
  const auto [last, error] = std::from_chars(extension.data() + 1, end, ports);
  if (error != std::errc() || last != end) return {};
  return ports;
}

// A 1.x file without the extension tells its ports by its first data line:
// one and two ports hold their whole matrix on it, more ports three or four
// pairs of it.
std::optional<int> portsOfCount(std::size_t numbers) {
  // A frequency and n pairs make 2n + 1 numbers: 3 for one pair, 7 for three, 9 for four. Any
  // other count gives no value and is left to readData's own check of the count.
  switch (numbers) {
    case kOnePortNumbers:
      return 1;
    case 9:
      return 2;
    case 7:
      return 3;
    default:
      return {};
  }
}

// The point at this angle on the unit circle; multiplying a magnitude by it sets the angle and
// keeps the magnitude.
std::complex<double> unitPhasor(double degrees) {
  const double radians = degrees * (std::numbers::pi / 180.0);
  return {std::cos(radians), std::sin(radians)};
}

// Holds the state that decides what the next line means: whether the version is known, a
// [Reference] still waits for its value, an information block is open, or the network data has
// begun. line_ and tokens_ are views into the line being read, so nothing may use them after
// readLine returns; finish works with line numbers alone.
class TouchstoneReader {
 public:
  explicit TouchstoneReader(std::string_view name)
      : name_(name), extensionPorts_(portsOfExtension(name)) {}

  void readLine(std::string_view line, int number) {
    lineNumber_ = number;
    // Without a '!' find gives npos, and substr takes the whole line.
    line_ = trimmed(line.substr(0, line.find('!')));
    if (line_.empty() || ended_) return;
    // Only the first line with content can set the version. Whatever that line is, the question is
    // then closed, and a [Version] that reaches readKeyword later is refused there.
    if (!versionKnown_) {
      versionKnown_ = true;
      if (normalised(line_).starts_with("[version]")) {
        readVersion(line_.substr(line_.find(']') + 1));
        return;
      }
    }
    // Comes before the tests for '#' and '[', so that free text in the block is not taken for
    // options, keywords or data.
    if (inInformation_) {
      inInformation_ = normalised(line_) != "[end information]";
      return;
    }
    // A [Reference] with nothing after it has its value on the next line with content, so that
    // line is claimed before it can be taken for data.
    if (referenceLine_ && !reference_) {
      readReference(line_);
    } else if (line_.front() == '#') {
      readOptionLine(line_.substr(1));
    } else if (line_.front() == '[') {
      readKeyword();
    } else {
      readData();
    }
  }

  SweepSamples finish() {
    if (referenceLine_ && !reference_) {
      failAt(*referenceLine_, "[Reference] wants the reference resistance");
    }
    // inNetworkData_ is false again once noise data begins, so the second flag is asked too;
    // otherwise a file with a noise section after its data would be refused.
    if (versionTwo_ && !inNetworkData_ && !networkDataSeen_) {
      throw CurveError(name_ + ": no [Network Data]");
    }
    // samples_ is complete only now. The message names the keyword's line, where the count was
    // stated.
    if (frequencyCount_ && *frequencyCount_ != samples_.size()) {
      failAt(frequencyCountLine_, "[Number of Frequencies] is " + std::to_string(*frequencyCount_) +
                                      ", the data holds " + std::to_string(samples_.size()));
    }
    if (samples_.size() < 3) {
      throw CurveError(name_ + ": " + std::to_string(samples_.size()) +
                       (samples_.size() == 1 ? " frequency" : " frequencies") +
                       "; a sweep wants at least 3");
    }
    // A member is not moved on return by itself; without std::move all samples would be copied.
    // The reader is spent afterwards.
    return std::move(samples_);
  }

 private:
  [[noreturn]] void failAt(int line, const std::string& what) const {
    throw CurveError(linePrefix(name_, line) + what);
  }
  [[noreturn]] void fail(const std::string& what) const { failAt(lineNumber_, what); }

  [[noreturn]] void failPorts(long long ports) const {
    fail("a " + std::to_string(ports) + "-port file: save its S11 as a one-port file");
  }

  // A plain C decimal, as the format writes it; an infinity or a NaN is no
  // measurement.
  double number(std::string_view token) const {
    // from_chars accepts no leading '+', so one is dropped. A second sign after it keeps the '+'
    // in place, so that "+-5" is refused rather than read as -5.
    std::string_view digits = token;
    if (digits.size() > 1 && digits.front() == '+' && digits[1] != '-' && digits[1] != '+') {
      digits.remove_prefix(1);
    }
    double value = 0.0;
    const char* end = digits.data() + digits.size();
    const auto [last, error] =
        std::from_chars(digits.data(), end, value, std::chars_format::general);
    if (error == std::errc::result_out_of_range)
      fail("a number out of range: " + quotedText(token));
    // A number followed by anything else is refused too: "1.5x" stops at the 'x', short of the
    // end.
    if (error != std::errc() || last != end) fail("not a number: " + quotedText(token));
    // from_chars reads "inf" and "nan" without an error, so they have to be caught here.
    if (!std::isfinite(value)) fail("not a finite number: " + quotedText(token));
    return value;
  }

  // Zero, a sign in front, a fraction, an overflow, or no token or several all end in the same
  // message. `keyword` serves only that message.
  long long wholeNumber(std::string_view text, std::string_view keyword) const {
    const std::vector<std::string_view> tokens = tokensOf(text);
    long long value = 0;
    if (tokens.size() == 1) {
      const char* end = tokens[0].data() + tokens[0].size();
      const auto [last, error] = std::from_chars(tokens[0].data(), end, value);
      if (error == std::errc() && last == end && value > 0) return value;
    }
    fail(std::string(keyword) + " wants a whole number above 0: " + quotedText(line_));
  }

  void readVersion(std::string_view rest) {
    const std::string version = normalised(rest);
    if (version != "2.0" && version != "2.1") {
      fail("version " + quotedText(version) + " is not read; version 1.x and 2.0 are");
    }
    // From here on readKeyword accepts keywords, readData waits for [Network Data], and reflection
    // takes Y and Z in siemens and ohms.
    versionTwo_ = true;
  }

  // Only the first option line counts; the format ignores any other.
  void readOptionLine(std::string_view rest) {
    if (optionsSeen_) return;
    optionsSeen_ = true;
    bool unitSeen = false;
    bool parameterSeen = false;
    bool formatSeen = false;
    bool resistanceSeen = false;
    // Options may come in any order, but each kind only once: "# MHz GHz" fails at "GHz" instead
    // of letting the last one win.
    const auto once = [this](bool& seen, std::string_view token) {
      if (seen) fail("the option line names that twice: " + quotedText(token));
      seen = true;
    };
    const std::vector<std::string_view> tokens = tokensOf(rest);
    for (std::size_t i = 0; i < tokens.size(); ++i) {
      const std::string token = normalised(tokens[i]);
      if (token == "hz" || token == "khz" || token == "mhz" || token == "ghz") {
        once(unitSeen, tokens[i]);
        options_.hertzPerUnit = token == "hz"    ? 1.0
                                : token == "khz" ? 1e3
                                : token == "mhz" ? 1e6
                                                 : 1e9;
      } else if (token == "s" || token == "y" || token == "z") {
        once(parameterSeen, tokens[i]);
        options_.parameter = token == "s"   ? Parameter::s
                             : token == "y" ? Parameter::y
                                            : Parameter::z;
      } else if (token == "h" || token == "g") {
        fail("H and G parameters describe two ports; a one-port file holds S, Y or Z: " +
             quotedText(tokens[i]));
      } else if (token == "db" || token == "ma" || token == "ri") {
        once(formatSeen, tokens[i]);
        options_.format = token == "db" ? Format::db : token == "ma" ? Format::ma : Format::ri;
      } else if (token == "r") {
        once(resistanceSeen, tokens[i]);
        // Checked before the next token is taken. The ++i then consumes the value, so that in "R
        // 75" the loop does not meet "75" as an option of its own.
        if (i + 1 == tokens.size()) fail("R wants the reference resistance: " + quotedText(line_));
        options_.resistance = resistance(tokens[++i]);
      } else {
        fail("not an option: " + quotedText(tokens[i]));
      }
    }
  }

  double resistance(std::string_view token) const {
    const double ohms = number(token);
    // Must be above 0 because reflection divides impedances by it.
    if (!(ohms > 0.0)) fail("a reference resistance not above 0: " + quotedText(token));
    return ohms;
  }

  // Gets either the rest of the keyword's line or the whole line after it.
  void readReference(std::string_view values) {
    const std::vector<std::string_view> tokens = tokensOf(values);
    if (tokens.size() != 1) {
      fail("[Reference] wants one resistance for one port: " + quotedText(line_));
    }
    reference_ = resistance(tokens[0]);
  }

  // Keywords that no branch names are passed over without an error. Those that set up the reading
  // must all come before [Network Data], since samples are converted as they are read and a later
  // change would not reach them.
  void readKeyword() {
    if (!versionTwo_) {
      fail("a keyword in a version 1 file (a 2.0 file starts with [Version] 2.0): " +
           quotedText(line_));
    }
    const std::size_t close = line_.find(']');
    if (close == std::string_view::npos) fail("a keyword without its ']': " + quotedText(line_));
    // The line starts with '[', so the name begins at 1 and is close - 1 long: in "[End]" close is
    // 4 and the name has 3 characters.
    const std::string keyword = normalised(line_.substr(1, close - 1));
    const std::string_view rest = trimmed(line_.substr(close + 1));
    const bool setsUp = keyword == "version" || keyword == "number of ports" ||
                        keyword == "number of frequencies" || keyword == "reference" ||
                        keyword == "network data";
    if (setsUp && (inNetworkData_ || networkDataSeen_)) {
      fail("[" + std::string(line_.substr(1, close - 1)) + "] after [Network Data]");
    }
    if (keyword == "version") {
      fail("a second [Version]");
    } else if (keyword == "number of ports") {
      const long long ports = wholeNumber(rest, "[Number of Ports]");
      if (ports != 1) failPorts(ports);
      portsSeen_ = true;
    } else if (keyword == "number of frequencies") {
      frequencyCount_ = static_cast<std::size_t>(wholeNumber(rest, "[Number of Frequencies]"));
      frequencyCountLine_ = lineNumber_;
    } else if (keyword == "reference") {
      // Noted before the value is read: a set line with no reference_ is how readLine and finish
      // know that the value is still due.
      referenceLine_ = lineNumber_;
      if (!rest.empty()) readReference(rest);
    } else if (keyword == "network data") {
      // [Reference] is not asked for here, since the option line's resistance stands in for it.
      if (!optionsSeen_) fail("no option line before [Network Data]");
      if (!portsSeen_) fail("[Network Data] before [Number of Ports]");
      if (!frequencyCount_) fail("[Network Data] before [Number of Frequencies]");
      inNetworkData_ = true;
    } else if (keyword == "noise data") {
      // Both flags change together: readData skips lines only when the network data is over, and
      // reports them as misplaced when it has not begun.
      inNetworkData_ = false;
      networkDataSeen_ = true;
    } else if (keyword == "end") {
      ended_ = true;
    } else if (keyword == "begin information") {
      inInformation_ = true;
    }
  }

  void readData() {
    if (!optionsSeen_) fail("no option line before the data: " + quotedText(line_));
    if (versionTwo_ && !inNetworkData_) {
      if (networkDataSeen_) return;  // noise data, which one port does not have
      fail("data before [Network Data]: " + quotedText(line_));
    }
    tokensInto(line_, tokens_);
    const std::vector<std::string_view>& tokens = tokens_;
    // Asked only until the first sample is stored, and only in version 1, as version 2 states its
    // ports by keyword. The extension goes before the count, so a ".s2p" file is refused even if
    // its line holds three numbers.
    if (!versionTwo_ && samples_.empty()) {
      const std::optional<int> ports =
          extensionPorts_ ? extensionPorts_ : portsOfCount(tokens.size());
      if (ports && *ports != 1) failPorts(*ports);
    }
    if (tokens.size() != kOnePortNumbers) {
      fail("a data line wants a frequency and two numbers, found " + std::to_string(tokens.size()) +
           (tokens.size() == 1 ? " number: " : " numbers: ") + quotedText(line_));
    }
    SweepSample sample;
    // With MHz in the option line, 7.5 becomes 7500000 Hz. The range is checked after this
    // scaling, which also catches a product that overflows to infinity.
    sample.frequencyHz = number(tokens[0]) * options_.hertzPerUnit;
    if (!(sample.frequencyHz >= 0.0 && sample.frequencyHz <= kHighestHz)) {
      fail("a frequency outside 0 Hz to 1 THz: " + quotedText(tokens[0]));
    }
    // An equal frequency is refused as well, so samples_ is strictly ascending and holds no
    // frequency twice.
    if (!samples_.empty() && !(sample.frequencyHz > samples_.back().frequencyHz)) {
      fail("the frequency does not rise above line " + std::to_string(lastSampleLine_) +
           "'s: " + quotedText(tokens[0]));
    }
    sample.reflection = reflection(tokens[1], tokens[2]);
    // Kept for the message above: comments and blank lines may stand between two samples, so the
    // previous line number would not do.
    lastSampleLine_ = lineNumber_;
    samples_.push_back(sample);
  }

  // Makes one complex number of a pair: real and imaginary part, or a size and an angle in
  // degrees.
  std::complex<double> value(std::string_view first, std::string_view second) const {
    const double a = number(first);
    const double b = number(second);
    switch (options_.format) {
      case Format::ri:
        return {a, b};
      case Format::ma:
        if (a < 0.0) fail("a magnitude below 0: " + quotedText(first));
        return a * unitPhasor(b);
      case Format::db:
        // Decibels of an amplitude, hence the 20: -20 dB is 10^-1, a magnitude of 0.1. A negative
        // value is an ordinary magnitude below 1 here, so it needs no check.
        return std::pow(10.0, a / 20.0) * unitPhasor(b);
    }
    return {};
  }

  // Version 1 writes Y and Z normalised to R; 2.0 in siemens and ohms, with
  // [Reference] over R where it stands.
  std::complex<double> reflection(std::string_view first, std::string_view second) const {
    const std::complex<double> given = value(first, second);
    // Used only for Y and Z of version 2; S values pass through unchanged, whatever the reference
    // is.
    const double ohms = reference_.value_or(options_.resistance);
    std::complex<double> gamma = given;
    if (options_.parameter != Parameter::s) {
      const bool impedance = options_.parameter == Parameter::z;
      // Both parameters are brought to a ratio without a unit: 75 ohms at a reference of 50 is
      // 1.5, and 0.02 siemens at 50 is 1.
      const std::complex<double> normalised = !versionTwo_ ? given
                                              : impedance  ? given / ohms
                                                           : given * ohms;
      const std::complex<double> denominator = 1.0 + normalised;
      // A ratio of exactly -1 would divide by zero below.
      if (denominator == 0.0) fail("no reflection coefficient for " + quotedText(line_));
      // For 75 ohms at 50 this is 0.5 / 2.5 = 0.2. An admittance ratio is the inverse of the
      // impedance ratio, which turns the sign of the numerator.
      gamma = impedance ? (normalised - 1.0) / denominator : (1.0 - normalised) / denominator;
    }
    // The magnitude is tested as well, because two finite parts near the top of a double's range
    // can have an infinite one.
    if (!std::isfinite(gamma.real()) || !std::isfinite(gamma.imag()) ||
        !std::isfinite(std::abs(gamma))) {
      fail("no finite reflection coefficient for " + quotedText(line_));
    }
    return gamma;
  }

  std::string name_;
  // No value where the name has no such extension; the first data line's count then decides.
  std::optional<int> extensionPorts_;
  Options options_;
  bool optionsSeen_ = false;
  bool versionKnown_ = false;
  bool versionTwo_ = false;
  bool portsSeen_ = false;
  std::optional<std::size_t> frequencyCount_;
  int frequencyCountLine_ = 0;
  std::optional<int> referenceLine_;
  std::optional<double> reference_;
  bool inNetworkData_ = false;
  bool networkDataSeen_ = false;  // and left for the noise data
  bool inInformation_ = false;
  bool ended_ = false;
  int lineNumber_ = 0;
  std::string_view line_;
  std::vector<std::string_view> tokens_;  // of a data line
  SweepSamples samples_;
  int lastSampleLine_ = 0;
};

}  // namespace

SweepSamples::SweepSamples(std::initializer_list<SweepSample> samples)
    : SweepSamples(std::span<const SweepSample>(samples.begin(), samples.size())) {}

SweepSamples::SweepSamples(std::span<const SweepSample> samples) {
  for (const SweepSample& sample : samples) push_back(sample);
}

void SweepSamples::push_back(const SweepSample& sample) {
  // The mask finds multiples of a power of two. It also holds at size 0, so the first sample opens
  // a block before back() is used. Each block is reserved in full, so filling it moves no samples.
  if ((size_ & (kBlockSize - 1)) == 0) {
    blocks_.emplace_back();
    blocks_.back().reserve(kBlockSize);
  }
  blocks_.back().push_back(sample);
  ++size_;
}

SweepSamples readTouchstone(ByteSource bytes, std::string_view name) {
  TouchstoneReader reader(name);
  BoundedLines lines(std::move(bytes), name);
  while (const std::optional<TextLine> line = lines.next()) {
    std::string_view text = line->text;
    // A byte order mark can stand only at the start of the file. Left in place it would hide a '#'
    // or "[Version]" there, as both are recognised by the line's first characters.
    if (line->number == 1 && text.starts_with(kByteOrderMark)) {
      text.remove_prefix(kByteOrderMark.size());
    }
    reader.readLine(text, line->number);
  }
  return reader.finish();
}

SweepSamples readTouchstone(std::string_view text, std::string_view name) {
  return readTouchstone(bytesOf(text), name);
}

}  // namespace tunlin::curve
