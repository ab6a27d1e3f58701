// Arbitrary bytes as a controller's answers, in pieces with time passing
// between them, to a GRBL and a line session that are moved whenever they are
// ready: whatever comes, every line sent is one of the set-up's or a move to
// a step within the range, $X is never sent, $H only where asked for, and
// each line of the answer reader is something. The first byte chooses the
// settings and the size of the pieces.
#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "curve/controller/answer_lines.h"
#include "curve/controller/controller_session.h"
#include "curve/controller/grbl_answers.h"
#include "support/fuzz_require.h"

namespace {

using namespace tunlin::curve;
using namespace std::chrono_literals;
using tunlin::testing::require;

constexpr StepRange kRange{100, 900};

// A move's line: the command's text around a step within the range.
bool isMoveLine(std::string_view line, std::string_view before) {
  if (!line.starts_with(before)) return false;
  line.remove_prefix(before.size());
  std::int64_t step = 0;
  const auto [end, error] = std::from_chars(line.data(), line.data() + line.size(), step);
  return error == std::errc() && end == line.data() + line.size() && kRange.holds(step);
}

// Every line of what a session sent is one it may send.
void checkSent(const std::string& sent, const ProtocolSettings& settings) {
  std::string_view rest = sent;
  const bool grbl = settings.protocol == ControllerProtocol::grbl;
  std::string line;
  for (const char c : rest) {
    if (grbl && (c == '?' || c == '!')) {
      require(line.empty());  // a realtime byte never falls inside a line
      continue;
    }
    if (c != '\n') {
      line += c;
      continue;
    }
    if (grbl) {
      const bool setup = line == "G21 G90" || line == "$G" || line == "$#" ||
                         (line == "$H" && settings.home) ||
                         (settings.atStep && line == "G92 X" + std::to_string(*settings.atStep));
      require(setup || isMoveLine(line, "G0 X"));
    } else {
      require(isMoveLine(line, ""));
    }
    line.clear();
  }
  require(line.empty());
}

void converse(const ProtocolSettings& settings, std::string_view answers, std::size_t piece,
              std::uint8_t pace) {
  const std::unique_ptr<ControllerSession> session = makeSession(settings, {true, pace % 2 == 0});
  ControllerTime now{};
  session->start(now);
  std::string sent = session->takeOutput();
  int moves = 0;
  while (!answers.empty()) {
    const std::size_t count = std::min(piece, answers.size());
    session->received(answers.substr(0, count), now);
    answers.remove_prefix(count);
    now += std::chrono::milliseconds(pace * 7);
    session->timePassed(now);
    if (session->state() == ControllerSession::State::ready && moves < 8) {
      session->move({kRange.lowest + (moves * 337) % 801, 7000.0}, now);
      ++moves;
    }
    sent += session->takeOutput();
    if (session->deadline()) require(*session->deadline() >= now - 1s);
  }
  session->stop();
  sent += session->takeOutput();
  checkSent(sent, settings);
  if (session->position() && session->state() == ControllerSession::State::ready &&
      session->target()) {
    require(std::isfinite(*session->position()));
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::uint8_t choice = data[0];
  const std::string_view answers(reinterpret_cast<const char*>(data) + 1, size - 1);

  AnswerLines lines;
  for (const std::string& line : lines.feed(answers)) {
    require(line.size() <= AnswerLines::kLongestAnswer);
    const GrblAnswer answer = readGrblAnswer(line);
    if (answer.kind == GrblAnswer::Kind::status) {
      require(!answer.status.state.empty());
      require(answer.status.machineX || answer.status.workX);
    }
    activeCoordinateSystem(line);
    offsetX(line, "G54");
  }

  ProtocolSettings settings;
  settings.range = kRange;
  settings.home = (choice & 1) != 0;
  if ((choice & 2) != 0) settings.atStep = 500;
  if ((choice & 4) != 0) settings.approach = {choice & 8 ? Travel::up : Travel::down, 250};
  settings.answerTimeout = 50ms;
  settings.moveTimeout = 500ms;
  const std::size_t piece = 1 + (choice >> 4);
  converse(settings, answers, piece, choice);
  settings.protocol = ControllerProtocol::line;
  settings.home = false;
  settings.command = ProtocolSettings::defaultCommand(ControllerProtocol::line);
  converse(settings, answers, piece, choice);
  return 0;
}
