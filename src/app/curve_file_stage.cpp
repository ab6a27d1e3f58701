#include "app/curve_file_stage.h"

#include "app/call_sites.h"
#include "console/console.h"
#include "tuning/curve_file_format.h"

namespace tunlin {
namespace {
constexpr std::int16_t kCurveFileNumber = 1;
}  // namespace

void writeCurveFile(Console& console, const TuningParameters& p, const FrequencyTable& table) {
  console.setCallSite(call_site::kCurveFileOpen);
  FileTable& files = console.files();
  files.openFile(kCurveFileName, kCurveFileNumber, FileMode::output);
  OutputChannel& file = files.outputChannel(kCurveFileNumber);

  console.setCallSite(call_site::kCurveFileHeader);
  printCurveFileHeader(file, p.stepsMin, p.stepsHigh);

  console.setCallSite(call_site::kCurveFileRows);
  printCurveFileRows(file, table);

  console.setCallSite(call_site::kCurveFileClose);
  files.closeFiles({kCurveFileNumber});
}

}  // namespace tunlin
