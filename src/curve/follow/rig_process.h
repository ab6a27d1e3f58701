#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

#include "curve/follow/rig_settings.h"

namespace tunlin::curve {

struct Hamlib;
class StopSignals;

// What the process of the rig answers.
struct RigReply {
  enum class Kind : std::uint8_t {
    ready,          // set up: text is the port, timeout and retries its waits
    setupFailed,    // text says why (RigSetupError)
    deviceMissing,  // text says which (RigDeviceMissing)
    opened,
    frequency,      // value in Hz
    notAFrequency,  // value
    failed,         // text says why
    overlong,       // a line of the radio's passed kLongestRadioLine
  };
  Kind kind = Kind::failed;
  double value = 0.0;
  std::int32_t timeoutMs = 0;
  std::int32_t retries = 0;
  std::string text;
};

// Hamlib's rig in a child process of its own, forked from this one, so
// that a Hamlib call that never returns (a radio's endless answer keeps it
// reading at full speed, with nothing to interrupt it) is abandoned by
// killing the process; no thread is ever left inside Hamlib. The child sets
// the rig up (HamlibRig) and answers: ready or why not, then for each read
// asked for, opened (at the first) and the reading or why there is none.
// It ends when asked to, when its channel closes, and with this process.
class RigProcess {
 public:
  // Forks the child; throws std::system_error.
  RigProcess(const Hamlib& hamlib, const RigSettings& settings);
  // Kills the child if it still runs.
  ~RigProcess();
  RigProcess(const RigProcess&) = delete;
  RigProcess& operator=(const RigProcess&) = delete;

  // Asks for a reading (opening the rig at the first).
  void askToRead();

  // How waiting for the next reply ended.
  enum class Wait { reply, deadline, stopped, ended };
  // Waits for the next reply until `deadline`, waking for a stop signal of
  // `stop` (none without one) and for the child's end.
  Wait next(std::chrono::steady_clock::time_point deadline, StopSignals* stop, RigReply& reply);

  // Asks the child to close the rig and end, and waits at most `grace` for
  // it; kills it after. Waits for a killed child to go at most a moment.
  void end(std::chrono::milliseconds grace);
  // Kills the child at once.
  void kill();
  // How the child ended, for messages: "ended by signal 11", "ended with
  // status 1"; empty while it runs or where it is not known.
  std::string endText();

 private:
  // Reaps the child within `limit`; whether it is gone.
  bool reap(std::chrono::milliseconds limit);

  pid_t pid_ = -1;
  int channel_ = -1;
  std::string received_;  // bytes of replies not yet taken
  std::optional<int> status_;
};

}  // namespace tunlin::curve
