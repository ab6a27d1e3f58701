// Arbitrary bytes as a radio's answers, in pieces (the first byte tells
// their size), through the relay's watch of its line lengths; and as the
// NET rigctl port text the relay takes rigctld's host and port from. The
// watch must fail exactly where a line first passes its length, whatever
// the pieces.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "curve/follow/rigctld_relay.h"
#include "support/fuzz_require.h"

namespace {

using namespace tunlin::curve;
using tunlin::testing::require;

// Whether some line of `bytes` passes the longest line.
bool hasOverlongLine(std::string_view bytes) {
  std::size_t length = 0;
  for (const char byte : bytes) {
    length = byte == '\n' ? 0 : length + 1;
    if (length > kLongestRadioLine) return true;
  }
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::size_t piece = data[0] % 64 + 1;
  const std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
  // Runs of the same byte reach the length with few input bytes.
  std::string stream;
  for (const char byte : bytes) stream.append(byte == 'x' ? 1000 : 1, byte == 'x' ? '7' : byte);
  LineLengthWatch watch;
  bool fine = true;
  for (std::size_t at = 0; at < stream.size(); at += piece) {
    fine = watch.take(std::string_view(stream).substr(at, piece)) && fine;
  }
  require(fine == !hasOverlongLine(stream));
  require(watch.take("") == fine);

  const HostPort target = hostPortOf(bytes, "4532");
  require(!target.port.empty());
  require(target.host.size() <= bytes.size() + 9);  // "localhost" for ":PORT"
  return 0;
}
