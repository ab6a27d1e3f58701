#include "console/number_reader.h"

namespace tunlin {

// Placeholder until the whole grammar lands: reads nothing.
NumberRead readNumberItem(std::string_view, std::size_t start, NumberWidth width) {
  NumberRead read;
  switch (width) {
    case NumberWidth::integer16: read.value = std::int16_t{0}; break;
    case NumberWidth::integer32: read.value = std::int32_t{0}; break;
    case NumberWidth::doublePrecision: read.value = 0.0; break;
  }
  read.next = start;
  return read;
}

}  // namespace tunlin
