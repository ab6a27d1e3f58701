#include "console/entry/entry_parsing.h"

#include <type_traits>

namespace tunlin {
namespace {

NumberWidth widthOf(const NumberTarget& target) {
  if (std::holds_alternative<std::int16_t*>(target)) return NumberWidth::integer16;
  if (std::holds_alternative<std::int32_t*>(target)) return NumberWidth::integer32;
  return NumberWidth::doublePrecision;
}

}  // namespace

LineReading readLine(std::string_view line, const std::vector<NumberTarget>& targets) {
  LineReading reading;
  std::size_t next = 0;
  for (std::size_t i = 0; i < targets.size(); ++i) {
    if (i > 0) {
      if (next >= line.size() || line[next] != ',') return reading;
      ++next;
    }
    const NumberRead read = readNumberItem(line, next, widthOf(targets[i]));
    if (read.fault) {
      reading.valueFault = read.fault;
      return reading;
    }
    reading.values.push_back(read.value);
    next = read.next;
  }
  reading.accepted = next >= line.size();
  return reading;
}

void assignValues(const std::vector<NumberTarget>& targets, const LineReading& reading) {
  for (std::size_t i = 0; i < targets.size(); ++i) {
    std::visit(
        [&value = reading.values[i]](auto* variable) {
          *variable = std::get<std::remove_pointer_t<decltype(variable)>>(value);
        },
        targets[i]);
  }
}

}  // namespace tunlin
