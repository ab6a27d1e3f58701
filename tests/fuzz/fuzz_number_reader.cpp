// Arbitrary bytes as a typed line, read from every start into every width.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <string_view>
#include <variant>

#include "numbers/number_reader.h"
#include "support/fuzz_require.h"

namespace {

using tunlin::testing::require;

using tunlin::Fault;
using tunlin::NumberRead;
using tunlin::NumberWidth;

// A line holds at most 255 bytes; longer inputs are read from their first starts only.
constexpr std::size_t kLastStart = 256;

bool holdsWidth(const NumberRead& read, NumberWidth width) {
  switch (width) {
    case NumberWidth::integer16:
      return std::holds_alternative<std::int16_t>(read.value);
    case NumberWidth::integer32:
      return std::holds_alternative<std::int32_t>(read.value);
    case NumberWidth::doublePrecision:
      return std::holds_alternative<double>(read.value);
  }
  return false;
}

void checkRead(std::string_view text, std::size_t start, NumberWidth width) {
  const NumberRead read = tunlin::readNumberItem(text, start, width);
  require(read.next >= start && read.next <= text.size());
  require(holdsWidth(read, width));
  if (read.fault) {
    require(*read.fault == Fault::overflow || *read.fault == Fault::typeMismatch);
  } else if (const double* value = std::get_if<double>(&read.value)) {
    require(std::isfinite(*value) && std::fabs(*value) < std::numeric_limits<double>::max());
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  for (std::size_t start = 0; start <= std::min(size, kLastStart); ++start) {
    for (const NumberWidth width :
         {NumberWidth::integer16, NumberWidth::integer32, NumberWidth::doublePrecision}) {
      checkRead(text, start, width);
    }
  }
  return 0;
}
