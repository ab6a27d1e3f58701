#include "curve/input/touchstone.h"

#include <gtest/gtest.h>

#include <complex>
#include <string>
#include <vector>

#include "curve/curve_test_data.h"
#include "curve/input/curve_error.h"
#include "support/error_message.h"

namespace tunlin::curve {
namespace {

using Complex = std::complex<double>;

void expectNear(Complex actual, Complex expected) {
  EXPECT_NEAR(actual.real(), expected.real(), 1e-12) << actual;
  EXPECT_NEAR(actual.imag(), expected.imag(), 1e-12) << actual;
}

TEST(Touchstone, ReadsTheAnalysersFiles) {
  struct Case {
    std::string file;
    std::size_t count;
    double firstHz;
    Complex firstReflection;
  };
  const std::vector<Case> cases = {
      {"20m120222.s1p", 303, 14e6, {0.9126010658388177, 0.4394337825664282}},
      // 0.83398 at 132.11 degrees.
      {"20m310322.s1p", 500, 13.65e6, {-0.5592303829172426, 0.6186954171660191}},
  };
  for (const Case& row : cases) {
    SCOPED_TRACE(row.file);
    const SweepSamples samples = readTouchstone(testing::sweepFileText(row.file), row.file);
    ASSERT_EQ(samples.size(), row.count);
    EXPECT_DOUBLE_EQ(samples.front().frequencyHz, row.firstHz);
    expectNear(samples.front().reflection, row.firstReflection);
  }
}

TEST(Touchstone, ALongSweepIsKeptWholeAcrossItsBlocks) {
  std::string text = "# Hz S RI\n";
  constexpr int kCount = 100'000;  // three blocks and a part
  for (int i = 1; i <= kCount; ++i) {
    text += std::to_string(i) + " " + std::to_string(i % 7) + "e-1 0\n";
  }
  const SweepSamples samples = readTouchstone(text, "long.s1p");
  ASSERT_EQ(samples.size(), static_cast<std::size_t>(kCount));
  std::size_t index = 0;
  for (const SweepSample& sample : samples) {
    ASSERT_EQ(sample.frequencyHz, static_cast<double>(index + 1)) << index;
    ASSERT_EQ(sample.reflection.real(), static_cast<double>((index + 1) % 7) / 10) << index;
    ++index;
  }
  EXPECT_EQ(samples.back().frequencyHz, kCount);
  EXPECT_EQ(samples[32'768].frequencyHz, 32'769) << "the first of the second block";
  static_assert(sizeof(SweepSample) == 24, "a sample's whole cost");
}

TEST(Touchstone, ReadsEveryOptionAndVersion) {
  struct Case {
    std::string label;
    std::string text;
    std::vector<double> hertz;
    Complex firstReflection;
  };
  const std::vector<Case> cases = {
      {"no options: GHz, S, MA", "#\n1 0.5 90\n2 0 0\n3 0 0\n", {1e9, 2e9, 3e9}, {0, 0.5}},
      {"any order and case",
       "# ri  R 75 khz s\n1 0.25 -0.5\n2 0 0\n3 0 0\n",
       {1e3, 2e3, 3e3},
       {0.25, -0.5}},
      {"DB", "# Hz DB\n1 -6.020599913279624 180\n2 0 0\n3 0 0\n", {1, 2, 3}, {-0.5, 0}},
      // Version 1 normalises Y and Z to R: z = 3 and y = 3 whatever R is.
      {"Z normalised", "# Hz Z RI R 75\n1 3 0\n2 1 0\n3 1 0\n", {1, 2, 3}, {0.5, 0}},
      {"Y normalised", "# Hz Y MA\n1 3 0\n2 1 0\n3 1 0\n", {1, 2, 3}, {-0.5, 0}},
      {"2.0: Z in ohms against R",
       "[Version] 2.0\n# Hz Z RI R 25\n[Number of Ports] 1\n[Number of Frequencies] 3\n"
       "[Network Data]\n1 75 0\n2 25 0\n3 25 0\n[End]\n",
       {1, 2, 3},
       {0.5, 0}},
      {"2.0: Y in siemens, [Reference] on its own line over R, other keywords ignored",
       "! a 2.0 file\n[version]  2.0\n# Hz Y RI R 75\n[Number of Ports] 1\n"
       "[Begin Information]\n[Manufacturer] any\n[End Information]\n"
       "[Number of Frequencies] 3\n[Reference]\n50\n[Matrix Format] Full\n[NETWORK DATA]\n"
       "1 0.06 0\n2 0.02 0\n3 0.02 0\n[End]\n4 0 0\nanything\n",
       {1, 2, 3},
       {-0.5, 0}},
      {"2.1, read as 2.0",
       "[Version] 2.1\n# MHz S MA R 50\n[Number of Ports] 1\n[Number of Frequencies] 3\n"
       "[Network Data]\n1 0.5 90\n2 0 0\n3 0 0\n[End]\n",
       {1e6, 2e6, 3e6},
       {0, 0.5}},
      {"comments, CR LF, a byte order mark, tabs, signs and exponents",
       "\xEF\xBB\xBF! header\r\n  # MHz S RI R 50 ! units\r\n\r\n+1.5e0\t+0.5 -0 ! first\r\n"
       "2 0 0\r\n3 0 0",
       {1.5e6, 2e6, 3e6},
       {0.5, 0}},
      {"only the first option line counts",
       "# Hz S RI\n1 0.5 0\n# GHz Z MA\n2 0 0\n3 0 0\n",
       {1, 2, 3},
       {0.5, 0}},
  };
  for (const Case& row : cases) {
    SCOPED_TRACE(row.label);
    const SweepSamples samples = readTouchstone(row.text, "sweep.s1p");
    ASSERT_EQ(samples.size(), row.hertz.size());
    for (std::size_t i = 0; i < samples.size(); ++i) {
      EXPECT_DOUBLE_EQ(samples[i].frequencyHz, row.hertz[i]);
    }
    expectNear(samples.front().reflection, row.firstReflection);
  }
}

TEST(Touchstone, NoLineIsReadAsSomethingElse) {
  struct Case {
    std::string text;
    std::string message;
    std::string name = "sweep.s1p";
  };
  const std::string version2 = "[Version] 2.0\n# Hz\n[Number of Ports] 1\n";
  const std::vector<Case> cases = {
      {"1 0.5 0\n", "sweep.s1p:1: no option line before the data: '1 0.5 0'"},
      {"# Hz\n1 0.5\n",
       "sweep.s1p:2: a data line wants a frequency and two numbers, found 2 numbers: '1 0.5'"},
      {"# Hz\n1 0.5 0\n3 0.5 0\n2 0.5 0\n",
       "sweep.s1p:4: the frequency does not rise above line 3's: '2'"},
      {"# Hz\n1 0.5 0\n1 0.5 0\n", "sweep.s1p:3: the frequency does not rise above line 2's: '1'"},
      {"# Hz\n1 NaN 0\n", "sweep.s1p:2: not a finite number: 'NaN'"},
      {"# Hz\ninf 0 0\n", "sweep.s1p:2: not a finite number: 'inf'"},
      {"# Hz\n1 1e400 0\n", "sweep.s1p:2: a number out of range: '1e400'"},
      {"# Hz\n1 0,5 0\n", "sweep.s1p:2: not a number: '0,5'"},
      {"# Hz\n1 0 0 1 0 1 0 0 0\n", "sweep.txt:2: a 2-port file: save its S11 as a one-port file",
       "sweep.txt"},
      {"# Hz\n1 0 0\n", "sweep.s2p:2: a 2-port file: save its S11 as a one-port file", "sweep.s2p"},
      {"# Hz\n1 0 0 1 0\n",
       "sweep:2: a data line wants a frequency and two numbers, found 5 numbers: '1 0 0 1 0'",
       "sweep"},
      {"# Hz\n1 0 0 1 0 1 0 0 0\n",
       "sweep.s1p:2: a data line wants a frequency and two numbers, found 9 numbers: "
       "'1 0 0 1 0 1 0 0 0'"},
      {"# Hz H RI\n",
       "sweep.s1p:1: H and G parameters describe two ports; a one-port file holds S, Y or Z: 'H'"},
      {"# Hz S XY\n", "sweep.s1p:1: not an option: 'XY'"},
      {"# Hz MHz\n", "sweep.s1p:1: the option line names that twice: 'MHz'"},
      {"# Hz R\n", "sweep.s1p:1: R wants the reference resistance: '# Hz R'"},
      {"# Hz R 0\n", "sweep.s1p:1: a reference resistance not above 0: '0'"},
      {"# Hz S MA\n1 -0.5 0\n", "sweep.s1p:2: a magnitude below 0: '-0.5'"},
      {"# Hz Z RI\n1 -1 0\n", "sweep.s1p:2: no reflection coefficient for '1 -1 0'"},
      {"# Hz DB\n1 8000 0\n", "sweep.s1p:2: no finite reflection coefficient for '1 8000 0'"},
      {"# GHz\n2000 0 0\n", "sweep.s1p:2: a frequency outside 0 Hz to 1 THz: '2000'"},
      {"# Hz\n-1 0 0\n", "sweep.s1p:2: a frequency outside 0 Hz to 1 THz: '-1'"},
      {"# Hz\n1 0 0\n2 0 0\n", "sweep.s1p: 2 frequencies; a sweep wants at least 3"},
      {"", "sweep.s1p: 0 frequencies; a sweep wants at least 3"},
      {"# Hz\n[Number of Ports] 1\n",
       "sweep.s1p:2: a keyword in a version 1 file (a 2.0 file starts with [Version] 2.0): "
       "'[Number of Ports] 1'"},
      {"[Version] 3.0\n", "sweep.s1p:1: version '3.0' is not read; version 1.x and 2.0 are"},
      {"[Version] 2.0\n# Hz\n[Number of Ports] 2\n",
       "sweep.s1p:3: a 2-port file: save its S11 as a one-port file"},
      {"[Version] 2.0\n# Hz\n1 0 0\n", "sweep.s1p:3: data before [Network Data]: '1 0 0'"},
      {version2 + "[Network Data]\n", "sweep.s1p:4: [Network Data] before [Number of Frequencies]"},
      {version2 + "[Number of Frequencies] three\n",
       "sweep.s1p:4: [Number of Frequencies] wants a whole number above 0: "
       "'[Number of Frequencies] three'"},
      {version2 + "[Number of Frequencies] 4\n[Network Data]\n1 0 0\n2 0 0\n3 0 0\n[End]\n",
       "sweep.s1p:4: [Number of Frequencies] is 4, the data holds 3"},
      {version2 + "[Number of Frequencies] 3\n[Network Data]\n1 0 0\n[Reference] 50\n",
       "sweep.s1p:7: [Reference] after [Network Data]"},
      {version2 + "[Reference] 50 75\n",
       "sweep.s1p:4: [Reference] wants one resistance for one port: '[Reference] 50 75'"},
      {version2 + "[Number of Frequencies] 3\n[Reference]\n",
       "sweep.s1p:5: [Reference] wants the reference resistance"},
      {version2, "sweep.s1p: no [Network Data]"},
      {"# Hz\n" + std::string(4097, '1') + "\n",
       "sweep.s1p:2: a line longer than 4096 bytes: '" + std::string(60, '1') + "...'"},
  };
  for (const Case& row : cases) {
    SCOPED_TRACE(row.text.substr(0, 80));
    EXPECT_EQ(
        tunlin::testing::errorMessageOf<CurveError>([&] { readTouchstone(row.text, row.name); }),
        row.message);
  }
}

}  // namespace
}  // namespace tunlin::curve
