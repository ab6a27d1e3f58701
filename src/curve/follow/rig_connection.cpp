#include "curve/follow/rig_connection.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <system_error>

#include "curve/command/stop_signals.h"
#include "curve/follow/hamlib_library.h"
#include "curve/follow/rigctld_relay.h"
#include "curve/input/message_text.h"

namespace tunlin::curve {
namespace {

using Clock = std::chrono::steady_clock;

// Hamlib's rig_init only looks up the model and fills its tables.
constexpr std::chrono::milliseconds kSetupDeadline{10'000};
// A rig closed at a stop, when no call is under way: its goodbye is waited
// for this long, so that the stop still ends the program within a second.
constexpr std::chrono::milliseconds kCloseGrace{500};

}  // namespace

RigConnection::RigConnection(const Hamlib& hamlib, const RigSettings& settings, StopSignals* stop)
    : hamlib_(hamlib), settings_(settings), stop_(stop), port_(settings.port) {
  // A stop while the rig is set up is no fault: the first read says so.
  if (std::optional<std::string> failure = start(); failure && !stopped_) {
    throw RigSetupError(*failure);
  }
}

RigConnection::~RigConnection() {
  if (process_) process_->end(kCloseGrace);
}

std::optional<std::string> RigConnection::start() {
  opened_ = false;
  try {
    process_ = std::make_unique<RigProcess>(hamlib_, settings_);
  } catch (const std::system_error& error) {
    return std::string("cannot start Hamlib's process: ") + error.what();
  }
  RigReply reply;
  switch (process_->next(Clock::now() + kSetupDeadline, stop_, reply)) {
    case RigProcess::Wait::reply:
      break;
    case RigProcess::Wait::stopped:
      stopped_ = true;
      process_.reset();
      return "stopped";
    case RigProcess::Wait::deadline:
      process_.reset();
      return "Hamlib did not set the rig up within " + secondsText(kSetupDeadline);
    case RigProcess::Wait::ended:
      const std::string end = process_->endText();
      process_.reset();
      return "Hamlib's process " + (end.empty() ? std::string("ended") : end) +
             " while it set the rig up";
  }
  if (reply.kind == RigReply::Kind::deviceMissing) {
    process_.reset();
    throw RigDeviceMissing(reply.text);
  }
  if (reply.kind != RigReply::Kind::ready) {
    process_.reset();
    return reply.text;
  }
  port_ = reply.text;
  // The deadline of a call: every try waits its timeout, and a second more
  // for the rest of the call's work.
  // A day at most: a -C timeout of years would pass the clock's range.
  const std::chrono::milliseconds timeout(std::max(0, reply.timeoutMs));
  const std::int64_t tries = std::int64_t{std::max(0, reply.retries)} + 1;
  callDeadline_ = std::min<std::chrono::milliseconds>(timeout * tries + std::chrono::seconds(1),
                                                      std::chrono::hours(24));
  connectTime_ = settings_.model == kNetRigctlModel ? timeout : std::chrono::milliseconds(0);
  return std::nullopt;
}

FrequencyReading RigConnection::abandoned(std::string reason) {
  process_.reset();
  return FrequencyReading::failed(std::move(reason));
}

FrequencyReading RigConnection::read() {
  if (!process_) {
    try {
      if (std::optional<std::string> failure = start()) return abandoned(*failure);
    } catch (const RigSetupError& error) {
      return abandoned(error.what());
    }
  }
  const bool opening = !opened_;
  const auto what = [&] {
    return opened_ ? "cannot read the frequency from " + port_ : "cannot open " + port_;
  };
  process_->askToRead();
  auto deadline = Clock::now() + callDeadline_ + (opening ? connectTime_ : Clock::duration(0));
  for (;;) {
    RigReply reply;
    switch (process_->next(deadline, stop_, reply)) {
      case RigProcess::Wait::reply:
        break;
      case RigProcess::Wait::stopped:
        return abandoned("stopped");
      case RigProcess::Wait::deadline:
        return abandoned(what() + ": no answer within " +
                         secondsText(std::chrono::duration_cast<std::chrono::milliseconds>(
                             callDeadline_ + (opened_ ? Clock::duration(0) : connectTime_))));
      case RigProcess::Wait::ended: {
        const std::string end = process_->endText();
        return abandoned(what() + ": Hamlib's process " + (end.empty() ? "ended" : end));
      }
    }
    switch (reply.kind) {
      case RigReply::Kind::opened:
        opened_ = true;
        deadline = Clock::now() + callDeadline_;
        continue;
      case RigReply::Kind::frequency:
        return FrequencyReading::of(reply.value);
      case RigReply::Kind::notAFrequency:
        return FrequencyReading::notAFrequency(reply.value);
      case RigReply::Kind::overlong:
        return abandoned(what() + ": a line of its answer passed " +
                         std::to_string(kLongestRadioLine) + " bytes");
      default:
        // A failed call: Hamlib does not reconnect, so the process goes.
        return abandoned(reply.text);
    }
  }
}

void RigConnection::dropConnection() {
  process_.reset();
}

std::vector<RigModel> rigModels(const Hamlib& hamlib) {
  hamlib.loadAllBackends();
  // Hamlib's C frames must not be unwound: the callback keeps the numbers in
  // room made before, and stops when it is full.
  std::vector<int> numbers;
  numbers.reserve(4096);
  hamlib.listModels(
      [](const rig_caps* caps, rig_ptr_t data) {
        auto& found = *static_cast<std::vector<int>*>(data);
        if (found.size() == found.capacity()) return 0;
        found.push_back(static_cast<int>(caps->rig_model));
        return 1;  // on to the next model
      },
      &numbers);
  std::sort(numbers.begin(), numbers.end());
  std::vector<RigModel> models;
  for (const int number : numbers) {
    const char* maker = hamlib.capsText(number, RIG_CAPS_MFG_NAME_CPTR);
    const char* name = hamlib.capsText(number, RIG_CAPS_MODEL_NAME_CPTR);
    models.push_back({number, maker != nullptr ? maker : "", name != nullptr ? name : ""});
  }
  return models;
}

std::string rigModelList(const std::vector<RigModel>& models) {
  std::size_t makerWidth = 0;
  for (const RigModel& model : models) makerWidth = std::max(makerWidth, model.maker.size());
  std::string list;
  for (const RigModel& model : models) {
    const std::string number = std::to_string(model.number);
    list.append(number.size() < 6 ? 6 - number.size() : 0, ' ');
    list += number;
    list += "  ";
    list += model.maker;
    list.append(makerWidth - model.maker.size() + 2, ' ');
    list += model.name;
    list += '\n';
  }
  return list;
}

std::vector<std::string> configurationKeys(const Hamlib& hamlib, int model) {
  s_rig* rig = hamlib.init(model);
  if (rig == nullptr) throw RigSetupError("Hamlib has no rig model " + std::to_string(model));
  // As with the models: the callback stops when the room made is full.
  std::vector<std::string> keys;
  keys.reserve(1024);
  hamlib.tokenForeach(
      rig,
      [](const confparams* parameter, rig_ptr_t data) {
        auto& found = *static_cast<std::vector<std::string>*>(data);
        if (found.size() == found.capacity()) return 0;
        try {
          if (parameter->name != nullptr) found.emplace_back(parameter->name);
        } catch (...) {
          return 0;  // nothing may unwind through Hamlib
        }
        return 1;
      },
      &keys);
  hamlib.cleanup(rig);
  return keys;
}

}  // namespace tunlin::curve
