/*
 * Cuts a stream of bytes into numbered lines while holding only a limited part of it. next()
 * searches the buffer from start_ for a line end, has readBlock() fetch more if there is none, and
 * lets take() cut the line off. takeWholeLines() hands out many lines at once, which lineOf() then
 * cuts one by one. Both ways move the same position and line number, so a caller may alternate
 * between them. The texts returned are views into buffer_, which the next read shifts.
 */
#include "curve/input/bounded_lines.h"

#include <algorithm>
#include <cstring>

#include "curve/input/curve_error.h"
#include "curve/input/message_text.h"

namespace tunlin::curve {
namespace {

constexpr std::size_t kBlock = 65536;

}  // namespace

ByteSource bytesOf(std::string_view text) {
  // The lambda keeps its own view and shortens it with each call, until it returns 0 at the end.
  // The text itself is not copied and must outlive the source.
  return [text](std::span<char> into) mutable {
    const std::size_t count = std::min(into.size(), text.size());
    std::memcpy(into.data(), text.data(), count);
    text.remove_prefix(count);
    return count;
  };
}

BoundedLines::BoundedLines(ByteSource source, std::string_view name, std::optional<SizeLimit> limit)
    : source_(std::move(source)), name_(name), limit_(std::move(limit)) {}

std::optional<TextLine> BoundedLines::next() {
  for (;;) {
    const std::string_view pending = std::string_view(buffer_).substr(start_);
    const std::size_t end = pending.find('\n');
    // A line of 4096 bytes with CR and LF fills 4098, so as many bytes without an LF are too long
    // even after a CR is cut off, and take() throws.
    if (end != std::string_view::npos) return take(end, true);
    // No line end within a line of the longest length, its CR and its LF.
    if (pending.size() >= kLongestLine + 2) take(pending.size(), false);
    if (atEnd_) {
      // A file that ends in a line end has nothing pending here, so it yields no extra empty line.
      if (pending.empty()) return std::nullopt;
      return take(pending.size(), false);
    }
    readBlock();
  }
}

std::optional<BoundedLines::LineRun> BoundedLines::takeWholeLines(std::size_t bytes, char stop) {
  // The size limit is checked line by line in take(), which a run bypasses.
  if (limit_) return std::nullopt;
  // Blocks are read until the run is long enough, but never beyond a line
  // too long to be one, which next() then refuses.
  for (;;) {
    const std::string_view pending = std::string_view(buffer_).substr(start_);
    const std::size_t lastEnd = pending.rfind('\n');
    const std::size_t open =
        lastEnd == std::string_view::npos ? pending.size() : pending.size() - lastEnd - 1;
    if (atEnd_ || pending.size() >= bytes || open >= kLongestLine + 2) break;
    readBlock();
  }
  std::string_view whole = std::string_view(buffer_).substr(start_);
  whole = whole.substr(0, whole.rfind('\n') + 1);  // npos + 1: none
  if (whole.empty()) return std::nullopt;
  // With "ab\ncd#\n" and stop '#', found at 5, the last line end before it is at 2 and the run is
  // "ab\n". If the first line holds the stop, the run is present but empty, and the caller has to
  // go on with next().
  if (const std::size_t stopAt = whole.find(stop); stopAt != std::string_view::npos) {
    whole = whole.substr(0, whole.rfind('\n', stopAt) + 1);
  }
  const LineRun run{whole, lineNumber_ + 1};
  lineNumber_ += static_cast<int>(std::count(whole.begin(), whole.end(), '\n'));
  lineOffset_ += whole.size();
  start_ += whole.size();
  return run;
}

TextLine BoundedLines::lineOf(std::string_view text, int number) const {
  TextLine line{text, number, true, {}};
  if (line.text.ends_with('\r')) line.text.remove_suffix(1);
  // The LF is not part of `text`, so the ending is told from whether a CR was cut off.
  line.ending = line.text.size() < text.size() ? "\r\n" : "\n";
  refuseLongLine(line);
  return line;
}

void BoundedLines::fail(int line, const std::string& what) const {
  throw CurveError(linePrefix(name_, line) + what);
}

void BoundedLines::refuseLongLine(const TextLine& line) const {
  if (line.text.size() > kLongestLine) {
    fail(line.number,
         "a line longer than " + std::to_string(kLongestLine) + " bytes: " + quotedText(line.text));
  }
}

void BoundedLines::readBlock() {
  // Drops the lines already taken, which keeps the buffer small but invalidates every view handed
  // out before.
  buffer_.erase(0, start_);
  start_ = 0;
  std::size_t wanted = kBlock;
  // One byte beyond the limit shows that the file passes it.
  if (limit_)
    wanted =
        static_cast<std::size_t>(std::min<std::uint64_t>(wanted, limit_->bytes + 1 - bytesRead_));
  // With a limit of 10 bytes, 11 are asked for in all; once they are read nothing more is wanted,
  // and take() refuses the line that reaches byte 11.
  if (wanted == 0) {
    atEnd_ = true;
    return;
  }
  const std::size_t held = buffer_.size();
  buffer_.resize(held + wanted);
  const std::size_t count = source_(std::span<char>(buffer_.data() + held, wanted));
  buffer_.resize(held + count);
  bytesRead_ += count;
  if (count == 0) atEnd_ = true;
}

TextLine BoundedLines::take(std::size_t length, bool ended) {
  const std::string_view whole = std::string_view(buffer_).substr(start_, length + (ended ? 1 : 0));
  TextLine line{whole.substr(0, length), ++lineNumber_, ended, {}};
  const std::uint64_t lineEnd = lineOffset_ + whole.size();
  if (line.text.ends_with('\r')) line.text.remove_suffix(1);
  line.ending = whole.substr(line.text.size());
  refuseLongLine(line);
  if (limit_ && lineEnd > limit_->bytes) {
    fail(line.number,
         "the file goes on past " + std::to_string(limit_->bytes) + " bytes, " + limit_->what);
  }
  start_ += length + (ended ? 1 : 0);
  lineOffset_ = lineEnd;
  return line;
}

}  // namespace tunlin::curve
