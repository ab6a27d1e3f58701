#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace tunlin::curve {

// The longest line, without its line end, that a points, curve or sweep file
// may hold: far beyond any real one, and a bound on what a line can cost.
inline constexpr std::size_t kLongestLine = 4096;

// What some editors put before a text file's first line; the text readers
// drop it.
inline constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// Bytes as they come from a file: fills the span from its front and returns
// how many it filled, 0 at the end. A failure to read throws.
using ByteSource = std::function<std::size_t(std::span<char>)>;

// The bytes of a text in memory, for tests and for text at hand.
ByteSource bytesOf(std::string_view text);

struct TextLine {
  std::string_view text;    // without its line end, LF or CR LF
  int number = 0;           // from 1
  bool ended = true;        // false for a last line without LF
  std::string_view ending;  // "\n", "\r\n", or what ends a last line without LF
};

// What a whole file may not pass, and what the message calls that bound,
// e.g. "the largest curve file tunlin or fit writes".
struct SizeLimit {
  std::uint64_t bytes = 0;
  std::string what;
};

// The lines of a file, read a block at a time, so that whatever the file
// holds (a device without end, a stream without line ends) only a few blocks
// are held: a line longer than kLongestLine, or a file longer than `limit`,
// is a CurveError naming the file and the line.
class BoundedLines {
 public:
  BoundedLines(ByteSource source, std::string_view name, std::optional<SizeLimit> limit = {});

  // The next line, valid until the next call; none after the last.
  std::optional<TextLine> next();

  // Whole lines taken at once, each with its line end, for a reader of
  // many lines: about `bytes` of them where the file has that many, up to
  // the first that holds `stop`, which next() gives then. Their lines come
  // from `firstNumber` on. None where no whole line is left, or where the
  // file has a size limit. Valid until the next call; lineOf gives each
  // line as next() would.
  struct LineRun {
    std::string_view text;
    int firstNumber = 0;
  };
  std::optional<LineRun> takeWholeLines(std::size_t bytes, char stop);
  // A line of a run without its LF, as next() would give it: its CR cut
  // off, and one longer than kLongestLine refused.
  TextLine lineOf(std::string_view text, int number) const;

 private:
  [[noreturn]] void fail(int line, const std::string& what) const;
  void refuseLongLine(const TextLine& line) const;
  void readBlock();
  TextLine take(std::size_t length, bool ended);

  ByteSource source_;
  std::string name_;
  std::optional<SizeLimit> limit_;
  std::string buffer_;
  std::size_t start_ = 0;         // of the next line in the buffer
  std::uint64_t lineOffset_ = 0;  // of the next line in the file
  std::uint64_t bytesRead_ = 0;
  bool atEnd_ = false;
  int lineNumber_ = 0;
};

}  // namespace tunlin::curve
