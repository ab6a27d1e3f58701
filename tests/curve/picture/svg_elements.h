#pragma once

#include <map>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace tunlin::curve::testing {

// One element of an SVG text: its name and attributes.
struct Element {
  std::string name;
  std::map<std::string, std::string> attributes;

  double number(const std::string& attribute) const {
    const auto found = attributes.find(attribute);
    if (found == attributes.end()) throw std::runtime_error("no " + attribute + " on " + name);
    return std::stod(found->second);
  }
  bool hasClass(const std::string& cls) const {
    const auto found = attributes.find("class");
    return found != attributes.end() && found->second == cls;
  }
};

// The elements of an SVG text in order. Fails the test where the text is not
// well-formed: tags that do not nest, attributes without quotes, a bare '&'.
std::vector<Element> parseSvg(const std::string& svg);

struct Box {
  double left, top, right, bottom;
  bool holds(double x, double y) const {
    return x >= left && x <= right && y >= top && y <= bottom;
  }
};

// The first rect of the class.
Box boxOf(const std::vector<Element>& elements, const std::string& cls);

// The points of a path's "d" of M and L commands.
std::vector<std::pair<double, double>> pathPoints(const std::string& d);

}  // namespace tunlin::curve::testing
