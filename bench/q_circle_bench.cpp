// How well sweep's Q-circle fit gives a loop's own Q, over a broad grid of
// generated loops: series and parallel, Q0 50 to 1,000, lowest SWR 1 to 3
// on both sides of critical coupling, 11 to 2,000 samples across
// f_L (1 ± 3/Q_L), a cable of 1 to 5 m, bands from 160 m to 10 m, noise of
// σ 0.002 in each of Re Γ and Im Γ, SEEDS noise draws a loop. Prints the
// worst error of q0, ql and the resonance (against a tenth of the spacing
// or 0.5% of the width, whichever is larger) with the loop that gave it,
// their 99th percentiles, and how many fits missed the goals (q0 3%, ql 2%)
// or were refused, each such fit named.
//
// Usage: build/default/tests/tunlin_q_circle_bench [SEEDS]   (default 2)
//
// Built with the tests (it generates its loops as they do); not a test.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "curve/sweep/loop_sweeps.h"
#include "curve/sweep/q_circle.h"

namespace {

using tunlin::curve::testing::LoopSweep;

struct Worst {
  double value = 0;
  std::string loop;
  std::vector<double> all;

  void take(double error, const std::string& name) {
    all.push_back(error);
    if (error > value) {
      value = error;
      loop = name;
    }
  }
  double percentile(double share) {
    if (all.empty()) return 0;
    std::sort(all.begin(), all.end());
    return all[static_cast<std::size_t>(share * static_cast<double>(all.size() - 1))];
  }
};

}  // namespace

int main(int argc, char** argv) {
  namespace curve = tunlin::curve;
  const int seeds = argc > 1 ? std::atoi(argv[1]) : 2;
  const std::vector<double> qs = {50, 70, 100, 150, 200, 300, 500, 700, 1000};
  const std::vector<double> swrs = {1.0, 1.2, 1.5, 2.0, 2.5, 3.0};
  const std::vector<int> counts = {11, 13, 15, 21, 31, 51, 101, 201, 501, 1001, 2000};
  const std::vector<double> cables = {1, 2, 3, 4, 5};
  const std::vector<double> bands = {1.9e6, 3.6e6, 7.1e6, 14.1e6, 21.2e6, 29.0e6};
  Worst unloaded;
  Worst loaded;
  Worst resonance;
  long fits = 0;
  long missed = 0;
  long refused = 0;
  std::uint64_t seed = 0;
  for (const LoopSweep::Kind kind : {LoopSweep::Kind::series, LoopSweep::Kind::parallel}) {
    for (const double q : qs) {
      for (const double swr : swrs) {
        for (const bool over : {false, true}) {
          if (swr == 1.0 && !over) continue;
          for (const int count : counts) {
            for (const double cable : cables) {
              for (int draw = 0; draw < seeds; ++draw) {
                LoopSweep loop;
                loop.kind = kind;
                loop.unloadedQ = q;
                loop.coupling = LoopSweep::couplingOf(swr, over);
                loop.cableMetres = cable;
                loop.resonanceHz = bands[(seed / 7) % bands.size()];
                loop.noise = 0.002;
                loop.seed = ++seed;
                char name[160];
                std::snprintf(name, sizeof name,
                              "%s Q0 %.0f SWR %.1f %s, %d samples, %.0f m, %.1f MHz",
                              kind == LoopSweep::Kind::series ? "series" : "parallel", q, swr,
                              over ? "over" : "under", count, cable, loop.resonanceHz / 1e6);
                ++fits;
                const curve::QCircleFit fit = curve::fitQCircle(loop.sweepAcross(count));
                if (!fit.circle) {
                  ++refused;
                  std::printf("refused (%d): %s\n", static_cast<int>(fit.refusal), name);
                  continue;
                }
                const double width = loop.resonanceHz / loop.loadedQ();
                const double allowed = std::max(0.1 * 6 * width / (count - 1), 0.005 * width);
                const double e0 = std::abs(fit.circle->unloadedQ / q - 1);
                const double e1 = std::abs(fit.circle->loadedQ / loop.loadedQ() - 1);
                const double ef = std::abs(fit.circle->resonanceHz - loop.resonanceHz) / allowed;
                unloaded.take(e0, name);
                loaded.take(e1, name);
                resonance.take(ef, name);
                if (e0 > 0.03 || e1 > 0.02 || ef > 1) {
                  ++missed;
                  std::printf(
                      "missed: %s (seed %llu, %zu samples in the window): q0 %.2f%%, "
                      "ql %.2f%%, resonance %.3f\n",
                      name, static_cast<unsigned long long>(loop.seed), fit.circle->samples,
                      100 * e0, 100 * e1, ef);
                }
              }
            }
          }
        }
      }
    }
  }
  std::printf("%ld fits, %ld refused, %ld missed a goal\n", fits, refused, missed);
  std::printf("q0:        worst %.2f%% (%s), 99th percentile %.2f%%\n", 100 * unloaded.value,
              unloaded.loop.c_str(), 100 * unloaded.percentile(0.99));
  std::printf("ql:        worst %.2f%% (%s), 99th percentile %.2f%%\n", 100 * loaded.value,
              loaded.loop.c_str(), 100 * loaded.percentile(0.99));
  std::printf("resonance: worst %.3f of the allowed (%s), 99th percentile %.3f\n", resonance.value,
              resonance.loop.c_str(), resonance.percentile(0.99));
  return 0;
}
