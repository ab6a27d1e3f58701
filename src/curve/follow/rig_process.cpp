#include "curve/follow/rig_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>

#include "curve/command/stop_signals.h"
#include "curve/follow/hamlib_rig.h"

namespace tunlin::curve {
namespace {

using Clock = std::chrono::steady_clock;

// The requests, one byte each.
constexpr char kRead = 'r';
constexpr char kQuit = 'q';

// A reply's frame: the kind, the value, the waits, the text's length in
// bytes, then the text. Both ends are this program's: the layout is the
// machine's own.
constexpr std::size_t kHeaderSize = 1 + sizeof(double) + 3 * sizeof(std::int32_t);
// Far above any message; a frame longer is no frame of the child's.
constexpr std::size_t kLongestText = 1 << 16;

std::string frameOf(const RigReply& reply) {
  const std::string_view text = std::string_view(reply.text).substr(0, kLongestText);
  const auto length = static_cast<std::int32_t>(text.size());
  std::string frame(kHeaderSize, '\0');
  char* at = frame.data();
  *at++ = static_cast<char>(reply.kind);
  std::memcpy(at, &reply.value, sizeof reply.value);
  at += sizeof reply.value;
  for (const std::int32_t number : {reply.timeoutMs, reply.retries, length}) {
    std::memcpy(at, &number, sizeof number);
    at += sizeof number;
  }
  frame += text;
  return frame;
}

// The first whole frame of `bytes`, taken from them; nothing while it is
// incomplete. A frame that cannot be the child's is an error.
std::optional<RigReply> takeFrame(std::string& bytes, bool& corrupt) {
  if (bytes.size() < kHeaderSize) return std::nullopt;
  RigReply reply;
  const char* at = bytes.data();
  const auto kind = static_cast<std::uint8_t>(*at++);
  std::memcpy(&reply.value, at, sizeof reply.value);
  at += sizeof reply.value;
  std::int32_t length = 0;
  for (std::int32_t* number : {&reply.timeoutMs, &reply.retries, &length}) {
    std::memcpy(number, at, sizeof *number);
    at += sizeof *number;
  }
  if (kind > static_cast<std::uint8_t>(RigReply::Kind::overlong) || length < 0 ||
      static_cast<std::size_t>(length) > kLongestText) {
    corrupt = true;
    return std::nullopt;
  }
  if (bytes.size() < kHeaderSize + static_cast<std::size_t>(length)) return std::nullopt;
  reply.kind = static_cast<RigReply::Kind>(kind);
  reply.text = bytes.substr(kHeaderSize, static_cast<std::size_t>(length));
  bytes.erase(0, kHeaderSize + static_cast<std::size_t>(length));
  return reply;
}

// The child's side of the channel: its replies, sent whole by the one
// thread at a time (the relay's tells of an overlong line from its own).
class ReplyChannel {
 public:
  explicit ReplyChannel(int descriptor) : descriptor_(descriptor) {}

  void send(const RigReply& reply) {
    const std::string frame = frameOf(reply);
    const std::lock_guard lock(mutex_);
    std::string_view rest = frame;
    while (!rest.empty()) {
      const ssize_t sent = ::send(descriptor_, rest.data(), rest.size(), MSG_NOSIGNAL);
      if (sent < 0 && errno == EINTR) continue;
      // The parent is gone: nobody is left to answer.
      if (sent <= 0) ::_exit(0);
      rest.remove_prefix(static_cast<std::size_t>(sent));
    }
  }
  // The next request; a quit where the channel is closed.
  char nextRequest() const {
    char request = 0;
    for (;;) {
      const ssize_t got = ::read(descriptor_, &request, 1);
      if (got == 1) return request;
      if (got < 0 && errno == EINTR) continue;
      return kQuit;
    }
  }

 private:
  int descriptor_;
  std::mutex mutex_;
};

// Only the channel stays open, on descriptor 3: the parent's files, its
// controller's port or its signalfd are nothing of the rig's. Standard
// output goes to /dev/null, so that nothing of Hamlib's mixes with the step
// lines; standard error stays, for Hamlib's debug output.
void keepOnlyTheChannel(int channel) {
  constexpr int kChannel = 3;
  if (channel != kChannel) {
    ::dup2(channel, kChannel);
    ::close(channel);
  }
  if (::close_range(kChannel + 1, ~0U, 0) != 0) {
    for (int descriptor = kChannel + 1; descriptor < 1024; ++descriptor) ::close(descriptor);
  }
  const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
  if (null >= 0) {
    ::dup2(null, STDOUT_FILENO);
    ::close(null);
  }
}

// The child's life: the rig set up, then the requests answered until the
// quit. It never returns into the parent's code.
[[noreturn]] void serveRig(int channelDescriptor, const Hamlib& hamlib,
                           const RigSettings& settings) {
  // Ends with the parent, even while inside Hamlib; a parent gone already
  // before the death signal was set is seen too.
  const pid_t parent = ::getppid();
  ::prctl(PR_SET_PDEATHSIG, SIGKILL);
  if (::getppid() != parent) ::_exit(0);
  keepOnlyTheChannel(channelDescriptor);
  ReplyChannel channel(3);
  try {
    HamlibRig rig(hamlib, settings, [&channel] {
      channel.send({RigReply::Kind::overlong, 0, 0, 0, {}});
    });
    const PortWaits waits = rig.waits();
    channel.send({RigReply::Kind::ready, 0, static_cast<std::int32_t>(waits.timeout.count()),
                  waits.retries, rig.port()});
    bool opened = false;
    while (channel.nextRequest() == kRead) {
      if (!opened) {
        if (std::optional<std::string> failure = rig.open()) {
          channel.send({RigReply::Kind::failed, 0, 0, 0, std::move(*failure)});
          continue;
        }
        opened = true;
        channel.send({RigReply::Kind::opened, 0, 0, 0, {}});
      }
      const FrequencyReading reading = rig.read();
      if (reading.hz) {
        channel.send({RigReply::Kind::frequency, *reading.hz, 0, 0, {}});
      } else if (reading.notAFrequencyValue) {
        channel.send({RigReply::Kind::notAFrequency, *reading.notAFrequencyValue, 0, 0, {}});
      } else {
        channel.send({RigReply::Kind::failed, 0, 0, 0, reading.failure});
      }
    }
  } catch (const RigDeviceMissing& error) {
    channel.send({RigReply::Kind::deviceMissing, 0, 0, 0, error.what()});
  } catch (const RigSetupError& error) {
    channel.send({RigReply::Kind::setupFailed, 0, 0, 0, error.what()});
  } catch (const std::exception& error) {
    channel.send({RigReply::Kind::failed, 0, 0, 0, error.what()});
  }
  ::_exit(0);
}

}  // namespace

RigProcess::RigProcess(const Hamlib& hamlib, const RigSettings& settings) {
  int ends[2];
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) {
    throw std::system_error(errno, std::generic_category(), "socketpair");
  }
  pid_ = ::fork();
  if (pid_ < 0) {
    const int error = errno;
    ::close(ends[0]);
    ::close(ends[1]);
    throw std::system_error(error, std::generic_category(), "fork");
  }
  if (pid_ == 0) {
    ::close(ends[0]);
    serveRig(ends[1], hamlib, settings);
  }
  ::close(ends[1]);
  channel_ = ends[0];
  ::fcntl(channel_, F_SETFL, ::fcntl(channel_, F_GETFL) | O_NONBLOCK);
}

RigProcess::~RigProcess() {
  kill();
  ::close(channel_);
}

void RigProcess::askToRead() {
  // One byte into an empty channel: it goes, or the child is gone, which the
  // wait for its reply then finds.
  [[maybe_unused]] const ssize_t sent = ::send(channel_, &kRead, 1, MSG_NOSIGNAL);
}

RigProcess::Wait RigProcess::next(Clock::time_point deadline, StopSignals* stop, RigReply& reply) {
  for (;;) {
    bool corrupt = false;
    if (std::optional<RigReply> taken = takeFrame(received_, corrupt)) {
      reply = std::move(*taken);
      return Wait::reply;
    }
    if (corrupt) return Wait::ended;
    if (stop != nullptr && stop->received() != 0) return Wait::stopped;
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) return Wait::deadline;
    pollfd waits[2] = {{channel_, POLLIN, 0},
                       {stop != nullptr ? stop->descriptor() : -1, POLLIN, 0}};
    const int ready = ::poll(waits, 2, static_cast<int>(std::min<long long>(left, 60'000)));
    if (ready < 0 && errno != EINTR) return Wait::ended;
    if (ready <= 0 || waits[0].revents == 0) continue;
    char bytes[4096];
    const ssize_t got = ::read(channel_, bytes, sizeof bytes);
    if (got < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (got <= 0) return Wait::ended;
    received_.append(bytes, static_cast<std::size_t>(got));
  }
}

void RigProcess::end(std::chrono::milliseconds grace) {
  if (pid_ < 0) return;
  [[maybe_unused]] const ssize_t sent = ::send(channel_, &kQuit, 1, MSG_NOSIGNAL);
  if (!reap(grace)) kill();
}

void RigProcess::kill() {
  if (pid_ < 0) return;
  if (!status_) ::kill(pid_, SIGKILL);
  // A process killed inside a driver's uninterruptible wait may linger:
  // the zombie is left to init rather than wait on.
  reap(std::chrono::milliseconds(200));
  pid_ = -1;
}

std::string RigProcess::endText() {
  if (!status_) reap(std::chrono::milliseconds(100));
  if (!status_) return "";
  if (WIFSIGNALED(*status_)) return "ended by signal " + std::to_string(WTERMSIG(*status_));
  return "ended with status " + std::to_string(WEXITSTATUS(*status_));
}

bool RigProcess::reap(std::chrono::milliseconds limit) {
  if (status_) return true;
  if (pid_ < 0) return true;
  const auto until = Clock::now() + limit;
  for (;;) {
    int status = 0;
    const pid_t done = ::waitpid(pid_, &status, WNOHANG);
    if (done == pid_ || (done < 0 && errno == ECHILD)) {
      status_ = status;
      return true;
    }
    if (Clock::now() >= until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
}

}  // namespace tunlin::curve
