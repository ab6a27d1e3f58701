#pragma once

#include "console/console.h"

namespace tunlin::call_site {

// The fault locations of the program's own logic: one segment per stage, one
// offset per place that calls an operation which can fail. The fault report
// prints them as SSSS:OOOO; the list in docs/ARCHITECTURE.md follows this one.
inline constexpr FaultLocation kPi{0x1000, 0x0010};

inline constexpr FaultLocation kDialogScreen{0x1100, 0x0010};
inline constexpr FaultLocation kDialogKey{0x1100, 0x0020};
inline constexpr FaultLocation kDialogEntry{0x1100, 0x0030};
inline constexpr FaultLocation kDialogConfirm{0x1100, 0x0040};

inline constexpr FaultLocation kInductance{0x1200, 0x0010};
inline constexpr FaultLocation kMinimumCapacitance{0x1200, 0x0020};
inline constexpr FaultLocation kCapacitancePerStep{0x1200, 0x0030};

inline constexpr FaultLocation kSummaryScreen{0x1300, 0x0010};
inline constexpr FaultLocation kSummaryInductance{0x1300, 0x0020};
inline constexpr FaultLocation kSummaryKey{0x1300, 0x0030};

inline constexpr FaultLocation kTableRow{0x1400, 0x0010};
inline constexpr FaultLocation kTableEndRow{0x1400, 0x0020};
inline constexpr FaultLocation kTableListing{0x1400, 0x0030};

inline constexpr FaultLocation kCurveFileOpen{0x1500, 0x0010};
inline constexpr FaultLocation kCurveFileHeader{0x1500, 0x0020};
inline constexpr FaultLocation kCurveFileRows{0x1500, 0x0030};
inline constexpr FaultLocation kCurveFileClose{0x1500, 0x0040};

inline constexpr FaultLocation kHelpScreen{0x1600, 0x0010};
inline constexpr FaultLocation kHelpOpen{0x1600, 0x0020};
inline constexpr FaultLocation kHelpRead{0x1600, 0x0030};
inline constexpr FaultLocation kHelpClose{0x1600, 0x0040};

// The end of the run, where the last closing of all files can fail.
inline constexpr FaultLocation kRunEnd{0x1000, 0x0020};
// The start of the run, before the console stands: the signal watch.
inline constexpr FaultLocation kStart{0x1000, 0x0030};

}  // namespace tunlin::call_site
