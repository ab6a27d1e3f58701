#pragma once

#include <string>
#include <string_view>

namespace tunlin {

// The rules of file names: the bytes a name may not hold, one full name for
// one file, and how two full names are compared.

// Control bytes and the characters "+,:;<=>[]|*? are no part of a name.
bool hasForbiddenNameByte(std::string_view name);

// The name joined to the directory, with empty and "." parts dropped so that
// one file has one full name. ".." stays: across a symbolic link it cannot be
// resolved by the text alone. An absolute name needs no directory.
std::string fullNameOf(std::string_view name, std::string_view directory);

// The letters A to Z are taken without regard to case; other bytes, the code
// page 437 umlauts among them, must match exactly.
bool sameFullName(std::string_view a, std::string_view b);

}  // namespace tunlin
