#pragma once

#include <cstdint>
#include <string>

namespace tunlin {

// Value texts: the sign position (a blank or "-") followed by the digits, in
// the forms a number takes when it is printed or joined to other text. No
// blank follows.
std::string formatInteger16(std::int16_t value);
std::string formatInteger32(std::int32_t value);
// At most 7 significant digits, exponent letter E.
std::string formatSingle(float value);
// At most 16 significant digits, exponent letter D.
std::string formatDouble(double value);

}  // namespace tunlin
