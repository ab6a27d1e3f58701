#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace tunlin::testing {

// How the simulated controller speaks and moves.
struct SimulatorSettings {
  enum class Protocol { grbl, line };
  Protocol protocol = Protocol::grbl;
  // On the loopback's TCP, else on a pseudo terminal.
  bool network = false;
  // How fast a move goes, in steps (units) a second.
  double stepsPerSecond = 100'000;
  // Where it stands when it starts.
  double machinePosition = 0;
  // GRBL: reports give WPos ($10=0); else MPos, and WCO in the first report
  // after a reset, in the next one after the offset changed, and in every
  // `offsetEvery`th.
  bool reportsWorkPosition = false;
  int offsetEvery = 10;
  // The offset of G54, which $# shows.
  double systemOffset = 0;
  // The modes it was left in: G20 and G91 make a move go elsewhere.
  bool inches = false;
  bool relative = false;
  // In alarm, as after a power-up with homing enabled.
  bool startsInAlarm = false;
  // As an Arduino that the opening of its port resets: the first bytes go
  // to its boot loader, then it prints its banner, at position 0.
  bool resetsOnFirstByte = false;
  std::chrono::milliseconds homingTime{30};
};

// A stepper controller of the tests' own, in a thread: GRBL 1.1 as its
// interface document describes it (an ok when a line is parsed and a move
// queued, and for an empty line; ?, !, ~ and Ctrl-X picked off as realtime
// commands wherever they come; moves that take time; the banner after a
// reset, at position 0; error:9 for G-code while in alarm), or a line
// controller (one answer line to each line: ok once the move is done).
// It records everything it receives, in order.
class ControllerSimulator {
 public:
  explicit ControllerSimulator(SimulatorSettings settings = {});
  ~ControllerSimulator();
  ControllerSimulator(const ControllerSimulator&) = delete;
  ControllerSimulator& operator=(const ControllerSimulator&) = delete;

  // What --controller names: a path to the pseudo terminal (a link that a
  // hang-up points to a new one, as a USB device that comes back), or
  // 127.0.0.1:PORT.
  std::string target() const;
  // The pseudo terminal the link points to now.
  std::string terminalPath() const;

  // Everything received in order: each line without its end, a realtime
  // byte as a text of its own ("?", "!", "~", "\x18").
  std::vector<std::string> received() const;
  // The lines alone, no realtime bytes.
  std::vector<std::string> lines() const;
  // Waits until `enough` holds for what was received, at most `limit`.
  bool waitUntil(const std::function<bool(const std::vector<std::string>&)>& enough,
                 std::chrono::milliseconds limit) const;
  // Waits until a line `line` was received.
  bool waitForLine(const std::string& line, std::chrono::milliseconds limit) const;
  // Waits until the last entry received is `entry`: the program may end
  // before the simulator has read what it sent last.
  bool waitForLast(const std::string& entry, std::chrono::milliseconds limit) const;
  // Waits until nothing has come for `quiet` (the program no longer polls:
  // its move has arrived), at most `limit`.
  bool waitUntilQuiet(std::chrono::milliseconds quiet, std::chrono::milliseconds limit) const;

  double workPosition() const;
  std::string state() const;
  // Connections taken so far.
  int connections() const;

  // Resets it as its reset button does: its banner (ALARM:3 before it when
  // moving), at position 0.
  void reset();
  void raiseAlarm(int code);
  // Answers nothing from now on (or again).
  void fallSilent(bool silent = true);
  // Drops the connection: the program reads a hang-up. A pseudo terminal is
  // replaced by a new one under the same target, a TCP port takes the next
  // connection.
  void hangUp();
  // Answers this line so instead ("error:20", "err: jammed").
  void answerLineWith(const std::string& line, const std::string& answer);
  // The move under way too goes on at the new speed.
  void setStepsPerSecond(double stepsPerSecond);

 private:
  using Clock = std::chrono::steady_clock;

  struct Segment {
    double from = 0;
    double to = 0;
    Clock::time_point start;
    Clock::duration length{};
  };
  // An answer due later: the line controller's ok, GRBL's after homing.
  struct Due {
    Clock::time_point at;
    std::string text;
    bool homed = false;
  };

  void run();
  void openTerminal();
  void closeConnection();
  void take(std::string_view bytes);
  void realtime(char byte);
  void grblLine(std::string line);
  void lineControllerLine(const std::string& line);
  void send(const std::string& text);
  void record(std::string entry);
  void advance(Clock::time_point now);
  void startNext(Clock::time_point now);
  double machineNow(Clock::time_point now) const;
  bool moving() const;
  std::string statusReport();
  void bootReset();
  void wake() const;

  SimulatorSettings settings_;
  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  std::vector<std::string> received_;
  std::string partial_;

  std::filesystem::path directory_;
  std::string link_;
  std::string terminal_;
  int master_ = -1;
  int ownSlave_ = -1;
  int listener_ = -1;
  int port_ = 0;
  int connection_ = -1;
  int connections_ = 0;
  int wakeRead_ = -1;
  int wakeWrite_ = -1;
  bool quit_ = false;
  bool silent_ = false;
  bool firstByte_ = true;

  // GRBL's state.
  double machine_ = 0;
  std::optional<Segment> segment_;
  std::deque<double> queued_;
  double planned_ = 0;          // where the queued moves end
  double temporaryOffset_ = 0;  // G92's
  bool inches_ = false;
  bool relative_ = false;
  bool alarm_ = false;
  bool held_ = false;
  bool homing_ = false;
  bool offsetChanged_ = true;
  int reports_ = 0;
  std::deque<Due> due_;
  std::map<std::string, std::string> answers_;

  std::thread thread_;  // last: it starts at once and uses all the above
};

}  // namespace tunlin::testing
