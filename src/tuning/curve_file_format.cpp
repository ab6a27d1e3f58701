#include "tuning/curve_file_format.h"

#include <algorithm>
#include <limits>

#include "numbers/print_items.h"
#include "numbers/value_text.h"
#include "tuning/version.h"

namespace tunlin {
namespace {

// A file's channel into memory: no line width, the column counted as the
// file table counts it.
class TextChannel final : public OutputChannel {
 public:
  int currentColumn() const override { return column_; }
  int lineWidth() const override { return kUnlimitedWidth; }
  void writeText(std::string_view text) override {
    text_ += text;
    for (const char byte : text) {
      if (static_cast<unsigned char>(byte) >= 32) ++column_;
    }
  }
  void writeLineEnd() override {
    text_ += "\r\n";
    column_ = 0;
  }
  std::string take() { return std::move(text_); }

 private:
  std::string text_;
  int column_ = 0;
};

void printNumber(OutputChannel& file, std::string valueText, ItemSeparator separator) {
  printItem(file, numberItemText(std::move(valueText)), separator);
}

}  // namespace

std::string curveFileFirstLine() {
  std::string line(kVersionText);
  line += kCurveFileFirstLineEnd;
  return line;
}

bool isCurveFileFirstLine(std::string_view line) {
  if (!line.starts_with(kCurveFileFirstLineStart) || !line.ends_with(kCurveFileFirstLineEnd)) {
    return false;
  }
  const std::size_t versionLength =
      line.size() -
      std::min(line.size(), kCurveFileFirstLineStart.size() + kCurveFileFirstLineEnd.size());
  const std::string_view version = line.substr(kCurveFileFirstLineStart.size(), versionLength);
  const auto printable = [](char c) { return c > ' ' && c < '\x7f'; };
  return !version.empty() && std::all_of(version.begin(), version.end(), printable);
}

std::size_t curveFileLargestSize() {
  FrequencyTable widest;
  const std::size_t header =
      curveFileText(-kCurveFileLargestStep, -kCurveFileLargestStep, widest).size();
  widest.rowCount = 1;
  widest.freqColumn[1] = std::numeric_limits<float>::max();
  widest.stepColumn[1] = -static_cast<float>(kCurveFileLargestStep);
  const std::size_t row =
      curveFileText(-kCurveFileLargestStep, -kCurveFileLargestStep, widest).size() - header;
  return header + kCurveFileMaxRows * row;
}

void printCurveFileHeader(OutputChannel& file, std::int32_t stepsMin, std::int32_t stepsHigh) {
  using enum ItemSeparator;
  printItem(file, curveFileFirstLine(), lineEnd);
  printNumber(file, formatInteger32(stepsMin), zone);
  printNumber(file, formatInteger32(stepsHigh), lineEnd);
}

void printCurveFileRows(OutputChannel& file, const FrequencyTable& table) {
  for (int row = 1; row <= table.rowCount; ++row) {
    printNumber(file, formatSingle(table.freqColumn[row]), ItemSeparator::zone);
    printNumber(file, formatSingle(table.stepColumn[row]), ItemSeparator::lineEnd);
  }
}

std::string curveFileText(std::int32_t stepsMin, std::int32_t stepsHigh,
                          const FrequencyTable& table) {
  TextChannel file;
  printCurveFileHeader(file, stepsMin, stepsHigh);
  printCurveFileRows(file, table);
  return file.take();
}

}  // namespace tunlin
