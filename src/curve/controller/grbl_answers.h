#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tunlin::curve {

// A status report, "<Idle|MPos:12.000,0.000,0.000|FS:0,0|WCO:2.000,0.000,0.000>",
// as far as moving one axis needs it: the state and the X of each position
// the report gives.
struct GrblStatus {
  std::string state;  // "Idle", "Run", "Hold", "Jog", "Alarm", "Door", "Check", "Home", "Sleep"
  std::optional<int> subState;     // "Hold:0" gives 0
  std::optional<double> machineX;  // MPos
  std::optional<double> workX;     // WPos
  std::optional<double> offsetX;   // WCO: WPos = MPos - WCO
};

// One line from a GRBL controller, by what it is. Only ok and error: answer
// a line sent; everything else is pushed and answers nothing.
struct GrblAnswer {
  enum class Kind {
    blank,
    ok,
    error,     // "error:9"
    alarm,     // "ALARM:1"
    status,    // "<...>"
    banner,    // "Grbl 1.1h ['$' for help]": the controller was reset
    feedback,  // "[...]": messages, $G's and $#'s answers
    other,     // settings, startup lines, anything unknown
  };
  Kind kind = Kind::other;
  GrblStatus status;  // of a status report
};

// Pure and total: any text is some kind (a status report that cannot be read
// is `other`).
GrblAnswer readGrblAnswer(std::string_view line);

// The work coordinate system $G's "[GC:G0 G54 G17 G21 G90 ...]" names, as
// "G54"; nothing for another line.
std::optional<std::string> activeCoordinateSystem(std::string_view line);

// The X of an offset $# prints, "[G54:2.000,0.000,0.000]" or "[G92:...]",
// where the line is that of `name`.
std::optional<double> offsetX(std::string_view line, std::string_view name);

}  // namespace tunlin::curve
