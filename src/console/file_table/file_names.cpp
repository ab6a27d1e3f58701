#include "console/file_table/file_names.h"

namespace tunlin {
namespace {

bool isForbiddenNameByte(unsigned char byte) {
  constexpr std::string_view kForbidden = "\"+,:;<=>[]|*?";
  return byte < 32 || kForbidden.find(static_cast<char>(byte)) != std::string_view::npos;
}

char lowerAscii(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

}  // namespace

bool hasForbiddenNameByte(std::string_view name) {
  for (const char c : name) {
    if (isForbiddenNameByte(static_cast<unsigned char>(c))) return true;
  }
  return false;
}

bool sameFullName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (lowerAscii(a[i]) != lowerAscii(b[i])) return false;
  }
  return true;
}

std::string fullNameOf(std::string_view name, std::string_view directory) {
  std::string joined;
  if (name.front() != '/') {
    joined = directory;
    joined += '/';
  }
  joined += name;
  std::string full;
  std::size_t start = 0;
  while (start <= joined.size()) {
    std::size_t end = joined.find('/', start);
    if (end == std::string::npos) end = joined.size();
    const std::string_view part = std::string_view(joined).substr(start, end - start);
    if (!part.empty() && part != ".") {
      full += '/';
      full += part;
    }
    start = end + 1;
  }
  if (full.empty() || joined.back() == '/' || joined.ends_with("/.")) full += '/';
  return full;
}

}  // namespace tunlin
