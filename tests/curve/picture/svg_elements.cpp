#include "curve/picture/svg_elements.h"

#include <gtest/gtest.h>

#include <sstream>

namespace tunlin::curve::testing {

std::vector<Element> parseSvg(const std::string& svg) {
  std::vector<Element> elements;
  std::vector<std::string> open;
  std::size_t i = 0;
  while ((i = svg.find('<', i)) != std::string::npos) {
    const std::size_t end = svg.find('>', i);
    EXPECT_NE(end, std::string::npos);
    if (end == std::string::npos) break;
    const std::string tag = svg.substr(i + 1, end - i - 1);
    const std::string text = svg.substr(i, end + 1 - i);
    if (tag.starts_with('/')) {
      EXPECT_FALSE(open.empty());
      if (open.empty()) break;
      EXPECT_EQ(tag.substr(1), open.back());
      open.pop_back();
    } else {
      Element element;
      std::istringstream in(tag);
      in >> element.name;
      std::string rest = tag.substr(element.name.size());
      const bool selfClosing = rest.ends_with('/');
      if (selfClosing) rest.pop_back();
      std::size_t at = 0;
      while ((at = rest.find_first_not_of(' ', at)) != std::string::npos) {
        const std::size_t equals = rest.find("=\"", at);
        EXPECT_NE(equals, std::string::npos) << text;
        if (equals == std::string::npos) break;
        const std::size_t close = rest.find('"', equals + 2);
        element.attributes[rest.substr(at, equals - at)] =
            rest.substr(equals + 2, close - equals - 2);
        at = close + 1;
      }
      elements.push_back(element);
      if (!selfClosing) open.push_back(element.name);
    }
    i = end + 1;
  }
  EXPECT_TRUE(open.empty());
  for (std::size_t amp = svg.find('&'); amp != std::string::npos; amp = svg.find('&', amp + 1)) {
    const std::size_t semicolon = svg.find(';', amp);
    EXPECT_TRUE(semicolon != std::string::npos && semicolon - amp <= 5) << svg.substr(amp, 10);
  }
  return elements;
}

Box boxOf(const std::vector<Element>& elements, const std::string& cls) {
  for (const Element& e : elements) {
    if (e.name == "rect" && e.hasClass(cls)) {
      return {e.number("x"), e.number("y"), e.number("x") + e.number("width"),
              e.number("y") + e.number("height")};
    }
  }
  throw std::runtime_error("no rect of class " + cls);
}

std::vector<std::pair<double, double>> pathPoints(const std::string& d) {
  std::vector<std::pair<double, double>> points;
  std::string text;
  for (const char c : d) {
    if (c == 'M' || c == 'L') {
      text += std::string(" ") + c + ' ';
    } else {
      text += c == ',' ? ' ' : c;
    }
  }
  std::istringstream in(text);
  std::string command;
  double x = 0;
  double y = 0;
  while (in >> command >> x >> y) points.emplace_back(x, y);
  return points;
}

}  // namespace tunlin::curve::testing
