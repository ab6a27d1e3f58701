#include <malloc.h>
#include <sys/mman.h>

#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <limits>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "curve/command/command_line.h"
#include "curve/command/commands.h"
#include "curve/command/help_text.h"
#include "curve/controller/move_command.h"
#include "curve/follow/follow_command.h"
#include "curve/input/curve_error.h"
#include "curve/input/message_text.h"
#include "files/standard_streams.h"

namespace {

// glibc gives freed memory back to the system as soon as a few hundred
// kilobytes lie free at the top of a heap, and maps every block from 128
// kilobytes up (that bound rising only as such blocks are freed): a
// leave-one-out that frees and takes its storage point after point on
// several threads then spends a third of its time in madvise and brk, and a
// million points fault in anew every page of each array made after another
// was freed. A run keeps what it freed for what it takes next; only blocks
// of 32 MB and more are mapped on their own.
void keepFreedMemory() {
#ifdef __GLIBC__
  constexpr int kMostHeapBlock = 32 << 20;  // glibc's bound for this setting
  mallopt(M_MMAP_THRESHOLD, kMostHeapBlock);
  mallopt(M_TRIM_THRESHOLD, std::numeric_limits<int>::max());
#endif
}

// The blocks of 32 MB and more too, for the commands that fit a curve: a
// million points' spline system (61 MB) is freed before their figures of
// each point left out (38 MB) are taken, which then fault in fresh pages
// that the kernel zeroes, about a twelfth of compare's time where another process
// had just freed its memory. Not for a sweep's one large array, which grows
// by doubling and would keep each size it had.
void keepLargeBlocks() {
#ifdef __GLIBC__
  mallopt(M_MMAP_MAX, 0);  // glibc still maps what its heaps cannot hold
#endif
}

// Blocks from this size up are advised to the kernel as huge pages.
constexpr std::size_t kHugePageBlock = 4 << 20;
constexpr std::uintptr_t kHugePage = 2 << 20;

}  // namespace

// Every allocation of the program's C++ goes through here: a block of many
// megabytes (the arrays of a million points) is advised to the kernel as
// transparent huge pages, which it then faults in 2 MB at a time instead of
// 4 kB, where a million points' arrays spent a tenth of the run in page
// faults. Kept by the heap once freed (keepFreedMemory), the advice holds for
// what takes its place.
void* operator new(std::size_t size) {
  void* block = std::malloc(size == 0 ? 1 : size);
  if (block == nullptr) throw std::bad_alloc();
#ifdef MADV_HUGEPAGE
  if (size >= kHugePageBlock) {
    const auto start = reinterpret_cast<std::uintptr_t>(block);
    const std::uintptr_t first = (start + kHugePage - 1) & ~(kHugePage - 1);
    const std::uintptr_t last = (start + size) & ~(kHugePage - 1);
    if (last > first) ::madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
  }
#endif
  return block;
}

// The other forms by the same (a sanitizer replaces each of its own, and
// checks that a block goes back the way it came), and every block back to
// free.
void* operator new[](std::size_t size) {
  return ::operator new(size);
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  try {
    return ::operator new(size);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
  return ::operator new(size, std::nothrow);
}
void operator delete(void* block) noexcept {
  std::free(block);
}
void operator delete(void* block, std::size_t) noexcept {
  std::free(block);
}
void operator delete(void* block, const std::nothrow_t&) noexcept {
  std::free(block);
}
void operator delete[](void* block) noexcept {
  std::free(block);
}
void operator delete[](void* block, std::size_t) noexcept {
  std::free(block);
}
void operator delete[](void* block, const std::nothrow_t&) noexcept {
  std::free(block);
}

int main(int argc, char** argv) {
  namespace curve = tunlin::curve;
  keepFreedMemory();
  // The descriptors 0 to 2 were filled before anything could take them
  // (files/standard_streams); output into a closed one would be lost.
  if (tunlin::standardStreamsClosedAtStart().output) {
    std::fputs("tunlin-curve: standard output is closed\n", stderr);
    return 1;
  }
  // A file too large must fail its write, not kill the program.
  std::signal(SIGXFSZ, SIG_IGN);
  const std::vector<std::string_view> arguments(argv + 1, argv + argc);
  try {
    const curve::CommandLine line = curve::parseCommandLine(arguments);
    switch (line.command) {
      case curve::Command::help:
        return curve::runHelp(line);
      case curve::Command::version:
        return curve::runVersion();
      case curve::Command::fit:
        keepLargeBlocks();
        return curve::runFit(line);
      case curve::Command::compare:
        keepLargeBlocks();
        return curve::runCompare(line);
      case curve::Command::step:
        return curve::runStep(line);
      case curve::Command::freq:
        return curve::runFreq(line);
      case curve::Command::plot:
        return curve::runPlot(line);
      case curve::Command::sweep:
        return curve::runSweep(line);
      case curve::Command::follow:
        return curve::runFollowCommand(line);
      case curve::Command::move:
        return curve::runMoveCommand(line);
    }
    return 1;
  } catch (const curve::UsageError& error) {
    std::string text = curve::withinLineWidth("tunlin-curve: " + std::string(error.what()));
    const std::string& command = error.usageOf();
    text += curve::usageText(command);
    text += command.empty() ? std::string("Try 'tunlin-curve --help' for more information.\n")
                            : "Try 'tunlin-curve help " + command + "' for more information.\n";
    std::fputs(text.c_str(), stderr);
    return 2;
  } catch (const curve::CurveError& error) {
    std::fputs(curve::withinLineWidth("tunlin-curve: " + std::string(error.what())).c_str(),
               stderr);
    return 1;
  } catch (const std::bad_alloc&) {
    std::fputs("tunlin-curve: out of memory\n", stderr);
    return 1;
  }
}
