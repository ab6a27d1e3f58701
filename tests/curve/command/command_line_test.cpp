#include "curve/command/command_line.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "support/error_message.h"

namespace tunlin::curve {
namespace {

using tunlin::testing::errorMessageOf;

CommandLine parse(std::vector<std::string_view> arguments) {
  return parseCommandLine(arguments);
}

// The message of the usage error, or "(no error)".
std::string refusal(std::vector<std::string_view> arguments) {
  return errorMessageOf<UsageError>([&] { parse(std::move(arguments)); });
}

TEST(CommandLine, OptionsBeforeOrAfterTheOperands) {
  for (const auto& arguments : std::vector<std::vector<std::string_view>>{
           {"fit", "points.csv", "--model", "linear", "-o", "-", "--jump=20", "--all"},
           {"fit", "--model=linear", "--output", "-", "points.csv", "--jump", "20", "--all"},
       }) {
    const CommandLine line = parse(arguments);
    EXPECT_EQ(line.command, Command::fit);
    EXPECT_EQ(line.operands, std::vector<std::string>{"points.csv"});
    EXPECT_EQ(line.model, "linear");
    EXPECT_EQ(line.output, "-");
    EXPECT_EQ(line.jump, 20);
    EXPECT_TRUE(line.all);
  }
}

TEST(CommandLine, StepAndFreqTakeANumberAndACurveFile) {
  const CommandLine step = parse({"step", "7074.5", "my curve.txt"});
  EXPECT_EQ(step.command, Command::step);
  EXPECT_EQ(step.operands, (std::vector<std::string>{"7074.5", "my curve.txt"}));
  const CommandLine freq = parse({"freq", "-500", "--points", "p.csv", "--model", "lc"});
  EXPECT_EQ(freq.operands, std::vector<std::string>{"-500"}) << "a negative step is no option";
  EXPECT_EQ(freq.points, "p.csv");
  EXPECT_EQ(parse({"step", "--", "-7"}).operands, std::vector<std::string>{"-7"});
  const CommandLine formatted = parse({"step", "7074", "--format", "G0 X{step}"});
  ASSERT_TRUE(formatted.format);
  EXPECT_EQ(formatted.format->line({25, 7074, {}}), "G0 X25\n");
  EXPECT_TRUE(parse({"step", "7074", "--points", "p.csv", "--error", "--format", "{step} {error}"})
                  .format->shows(StepField::error));
}

TEST(CommandLine, AnAnchorIsAStepAndAFrequencyTheLatestCounting) {
  const CommandLine line = parse(
      {"step", "7074", "--points", "p.csv", "--anchor", "100000=7150.5", "--anchor=-20=7000"});
  ASSERT_TRUE(line.anchor);
  EXPECT_EQ(line.anchor->step, -20);
  EXPECT_EQ(line.anchor->kHz, 7000);
  for (const std::vector<std::string_view>& arguments :
       std::vector<std::vector<std::string_view>>{{"freq", "5", "--anchor", "5=7000"},
                                                  {"plot", "--anchor", "5=7000", "-o", "a.svg"},
                                                  {"follow", "--anchor", "5=7000"}}) {
    SCOPED_TRACE(arguments.front());
    EXPECT_TRUE(parse(arguments).anchor);
  }
  const std::vector<std::pair<std::string_view, std::string>> refused = {
      {"7000", "--anchor wants STEP=KHZ, a step and the frequency measured there, not '7000'"},
      {"=7000", "--anchor wants STEP=KHZ, a step and the frequency measured there, not '=7000'"},
      {"1.5=7000", "--anchor wants a whole step before its =, not '1.5'"},
      {"100=0", "--anchor's frequency wants a positive number, not '0'"},
      {"100=7000=1", "--anchor's frequency wants a positive number, not '7000=1'"},
  };
  for (const auto& [value, message] : refused) {
    SCOPED_TRACE(value);
    EXPECT_EQ(refusal({"step", "7074", "--anchor", value}), message);
  }
  EXPECT_EQ(refusal({"fit", "p.csv", "--anchor", "1=7000"}), "--anchor is no option of fit");
}

TEST(CommandLine, FollowTakesTheRadioOptions) {
  const CommandLine line =
      parse({"follow", "--rig-model", "3073", "--rig-file=/dev/ttyUSB0", "--serial-speed", "19200",
             "--set-conf", "civaddr=0x94", "--set-conf", "rts_state=OFF", "--interval", "100",
             "--min-change", "0", "curve.txt"});
  EXPECT_EQ(line.rigModel, 3073);
  EXPECT_EQ(line.rigFile, "/dev/ttyUSB0");
  EXPECT_EQ(line.serialSpeed, 19200);
  EXPECT_EQ(line.configuration,
            (std::vector<ConfSetting>{{"civaddr", "0x94"}, {"rts_state", "OFF"}}));
  EXPECT_EQ(line.intervalMilliseconds, 100);
  EXPECT_EQ(line.minimumChangeKHz, 0.0);
  EXPECT_TRUE(parse({"follow", "--list-rigs"}).listRigs);
}

TEST(CommandLine, FollowTakesTheRadioOptionsAsRigctlSpellsThem) {
  const std::vector<std::vector<std::string_view>> spellings = {
      {"follow", "-m", "3073", "-r", "/dev/ttyUSB0", "-s", "19200", "-C", "civaddr=0x94"},
      {"follow", "-m3073", "-r/dev/ttyUSB0", "-s19200", "-Ccivaddr=0x94"},
      {"follow", "-m=3073", "-r=/dev/ttyUSB0", "-s=19200", "-C=civaddr=0x94"},
      {"follow", "--rig-model=3073", "--rig-file", "/dev/ttyUSB0", "--serial-speed=19200",
       "--set-conf=civaddr=0x94"},
  };
  for (const auto& arguments : spellings) {
    SCOPED_TRACE(arguments[1]);
    const CommandLine line = parse(arguments);
    EXPECT_EQ(line.rigModel, 3073);
    EXPECT_EQ(line.rigFile, "/dev/ttyUSB0");
    EXPECT_EQ(line.serialSpeed, 19200);
    EXPECT_EQ(line.configuration, (std::vector<ConfSetting>{{"civaddr", "0x94"}}));
    EXPECT_TRUE(line.operands.empty());
  }
  for (const std::string_view list : {"-l", "--list-rigs", "--list"}) {
    SCOPED_TRACE(list);
    EXPECT_TRUE(parse({"follow", list}).listRigs);
  }
  // --model stays the curve's.
  EXPECT_EQ(parse({"follow", "--points", "p.csv", "--model", "linear", "-m", "2"}).model, "linear");
}

// Split once, into the key and the value, and checked here: nothing parses
// the text again.
TEST(CommandLine, SetConfIsSplitAndCheckedOnce) {
  struct Case {
    std::string_view argument;
    std::optional<ConfSetting> setting;
  };
  const Case cases[] = {
      {"civaddr=0x94", ConfSetting{"civaddr", "0x94"}},
      {"rig_pathname=a=b", ConfSetting{"rig_pathname", "a=b"}},  // at the first '='
      {"retry=", ConfSetting{"retry", ""}},                      // Hamlib judges the value
      {"=5", std::nullopt},
      {"civaddr", std::nullopt},
      {"", std::nullopt},
      {"Selected range list=1", ConfSetting{"Selected range list", "1"}},  // a key of Hamlib's
      {"civaddr\n=1", std::nullopt},
      {"t\xc3\xa4st=1", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.argument);
    if (c.setting) {
      EXPECT_EQ(parse({"follow", "-C", c.argument}).configuration,
                std::vector<ConfSetting>{*c.setting});
    } else {
      EXPECT_EQ(refusal({"follow", "-C", c.argument}),
                "--set-conf wants KEY=VALUE, a key of printable characters, not '" +
                    std::string(c.argument) + "'");
    }
  }
}

// rigctl's -v, repeated or run together; -L lists a model's keys and needs
// no curve.
TEST(CommandLine, FollowCountsVerbosityAndListsConfigurationKeys) {
  struct Case {
    std::vector<std::string_view> arguments;
    int verbosity;
  };
  const Case cases[] = {
      {{"follow"}, 0},
      {{"follow", "-v"}, 1},
      {{"follow", "-v", "-v", "--verbose"}, 3},
      {{"follow", "-vvvvv"}, 5},
      {{"follow", "-vv", "-v"}, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments.size());
    EXPECT_EQ(parse(c.arguments).verbosity, c.verbosity);
  }
  EXPECT_EQ(refusal({"follow", "-vx"}), "-v takes no value");
  EXPECT_EQ(refusal({"fit", "a.csv", "-v"}), "-v is no option of fit");
  for (const std::string_view list : {"-L", "--show-conf"}) {
    const CommandLine line = parse({"follow", list, "-m", "3073"});
    EXPECT_TRUE(line.listConfiguration);
    EXPECT_EQ(line.rigModel, 3073);
  }
}

TEST(CommandLine, SweepTakesFilesWithTheirStepsAndPlotTakesOneSweep) {
  const CommandLine sweep =
      parse({"sweep", "-5=a.s1p", "--swr", "1.5", "b-3.s1p", "-o", "points.csv", "-"});
  EXPECT_EQ(sweep.command, Command::sweep);
  EXPECT_EQ(sweep.operands, (std::vector<std::string>{"-5=a.s1p", "b-3.s1p", "-"}))
      << "a negative step is no option";
  EXPECT_EQ(sweep.swrLimit, 1.5);
  EXPECT_EQ(sweep.output, "points.csv");
  const CommandLine plot = parse({"plot", "--sweep", "a.s1p", "--swr=3", "-o", "a.svg"});
  EXPECT_EQ(plot.sweep, "a.s1p");
  EXPECT_EQ(plot.swrLimit, 3.0);
  EXPECT_TRUE(plot.operands.empty());
}

TEST(CommandLine, HelpAndVersionWinWhereverTheyStand) {
  EXPECT_EQ(parse({"--help"}).command, Command::help);
  EXPECT_EQ(parse({"-h"}).command, Command::help);
  EXPECT_EQ(parse({"--version"}).command, Command::version);
  EXPECT_EQ(parse({"plot", "--help"}).command, Command::help);
  EXPECT_EQ(parse({"--help"}).helpTopic, std::nullopt);
  EXPECT_EQ(parse({"help"}).helpTopic, std::nullopt);
  EXPECT_EQ(parse({"plot", "-o", "a.svg", "--help"}).helpTopic, Command::plot);
  EXPECT_EQ(parse({"help", "follow"}).helpTopic, Command::follow);
  EXPECT_EQ(parse({"help", "--help"}).helpTopic, std::nullopt);
  EXPECT_EQ(parse({"help", "help"}).helpTopic, std::nullopt);
}

TEST(CommandLine, UsageErrorsNameWhatIsWrong) {
  struct Case {
    std::vector<std::string_view> arguments;
    std::string message;
  };
  const Case cases[] = {
      {{},
       "no command given; the commands are fit, compare, step, freq, plot, follow, move, sweep and "
       "help"},
      {{"draw"},
       "unknown command 'draw'; the commands are fit, compare, step, freq, plot, follow, move, "
       "sweep "
       "and help"},
      {{"fti"}, "unknown command 'fti'; did you mean 'fit'?"},
      {{"Step"}, "unknown command 'Step'; did you mean 'step'?"},
      {{"fit"}, "fit: no points file given; usage:"},
      {{"fit", "a.csv", "b.csv"}, "fit: one operand too many, 'b.csv'; usage:"},
      {{"fit", "a.csv", "--colour"}, "unknown option '--colour'"},
      {{"fit", "a.csv", "--modle", "pchip"}, "unknown option '--modle'; did you mean '--model'?"},
      {{"plot", "--sweeps", "a.s1p"}, "unknown option '--sweeps'; did you mean '--sweep'?"},
      {{"step", "7000", "--erorr"}, "unknown option '--erorr'; did you mean '--error'?"},
      {{"compare", "a.csv", "--jump", "5"}, "--jump is no option of compare"},
      {{"fit", "a.csv", "--jump"}, "fit: --jump is given without its value; usage:"},
      {{"fit", "a.csv", "--jump", "0"}, "--jump wants a whole number from 1 to 19999998, not '0'"},
      {{"fit", "a.csv", "--jump", "5x"},
       "--jump wants a whole number from 1 to 19999998, not '5x'"},
      {{"fit", "a.csv", "--cmax", "-3"}, "--cmax wants a positive number, not '-3'"},
      {{"fit", "a.csv", "--cmax", "inf"}, "--cmax wants a positive number, not 'inf'"},
      {{"fit", "a.csv", "--all=yes"}, "--all takes no value"},
      {{"step", "7000", "curve.txt", "--points", "p.csv"},
       "step takes a curve file or --points, not both"},
      {{"step", "7000", "--model", "lc"},
       "--model needs --points: a curve file is interpolated between its rows"},
      {{"plot", "curve.txt"}, "plot: no picture file given (-o OUT.svg); usage:"},
      {{"sweep"}, "sweep: no sweep file given, nor --steps MAP.csv; usage:"},
      {{"step"}, "step: no frequency given; usage:"},
      {{"freq", "--points", "p.csv"}, "freq: no step given; usage:"},
      {{"sweep", "a.s1p", "--swr", "1"}, "--swr wants a number above 1, not '1'"},
      {{"sweep", "a.s1p", "--swr", "0"}, "--swr wants a positive number, not '0'"},
      {{"sweep", "a.s1p", "--model", "lc"}, "--model is no option of sweep"},
      {{"plot", "curve.txt", "--sweep", "a.s1p", "-o", "a.svg"},
       "plot --sweep draws the sweep alone, without a curve file, --points or --anchor"},
      {{"plot", "--points", "p.csv", "--sweep", "a.s1p", "-o", "a.svg"},
       "plot --sweep draws the sweep alone, without a curve file, --points or --anchor"},
      {{"plot", "--swr", "2", "-o", "a.svg"}, "--swr needs --sweep: it bounds the band of a sweep"},
      {{"plot", "--sweep", "a.s1p", "--anchor", "1=7000", "-o", "a.svg"},
       "plot --sweep draws the sweep alone, without a curve file, --points or --anchor"},
      {{"follow", "--interval", "0"}, "--interval wants a whole number from 1 to 3600000, not '0'"},
      {{"follow", "--min-change", "-1"},
       "--min-change wants a frequency of 0 or more in kHz, or with its unit after it "
       "(7.074MHz), not '-1'"},
      {{"follow", "--model", "3073"},
       "--model is the curve's model (auto, linear, linear-1/f2, pchip, spline or lc); the rig "
       "model is -m 3073 (--rig-model)"},
      {{"follow", "-m", "many"}, "-m wants a whole number from 1 to 2147483647, not 'many'"},
      {{"follow", "-m"}, "follow: -m is given without its value; usage:"},
      {{"follow", "-lx"}, "-l takes no value"},
      {{"follow", "-x"}, "unknown option '-x'"},
      {{"fit", "a.csv", "-m", "2"}, "-m is no option of fit"},
      {{"help", "draw"},
       "help knows no command 'draw'; the commands are fit, compare, step, freq, plot, follow, "
       "move, "
       "sweep and help"},
      {{"help", "folow"}, "help knows no command 'folow'; did you mean 'follow'?"},
      {{"help", "fit", "step"}, "help: one operand too many, 'step'; usage:"},
      {{"freq", "25", "--format", "F{khz}"}, "--format is no option of freq"},
      {{"step", "7000", "--format", "G0 X{steps}"},
       "--format has '{steps}': the fields are {step}, {khz} and {error}"},
      {{"follow", "--format={step"}, "--format has a '{' without its '}'; {{ is a brace"},
      {{"step", "7000", "--format", "{step} {error}"}, "--format's {error} needs --error"},
      {{"follow", "--format", "X{step} E{error}"},
       "--format's {error} needs --error, which follow does not take"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    EXPECT_EQ(refusal(c.arguments), c.message);
  }
}

// A message about what a command's line lacks is followed by its usage.
TEST(CommandLine, AMissingOperandOrValueShowsTheCommandsUsage) {
  const auto usageOf = [](std::vector<std::string_view> arguments) {
    try {
      parse(std::move(arguments));
    } catch (const UsageError& error) {
      return error.usageOf();
    }
    return std::string("(no error)");
  };
  EXPECT_EQ(usageOf({"fit"}), "fit");
  EXPECT_EQ(usageOf({"plot", "-o"}), "plot");
  EXPECT_EQ(usageOf({"step", "1", "2", "3"}), "step");
  EXPECT_EQ(usageOf({"fit", "a.csv", "--colour"}), "") << "an unknown option is not the usage's";
}

TEST(CommandLine, DecimalArgumentsAreFiniteNumbersInTheirRange) {
  EXPECT_EQ(decimalArgument("step", "7074.5", NumberRange::positive), 7074.5);
  EXPECT_EQ(decimalArgument("freq", "-500", NumberRange::any), -500.0);
  EXPECT_EQ(decimalArgument("--min-change", "0", NumberRange::nonNegative), 0.0);
  // The number forms of the points files.
  EXPECT_EQ(decimalArgument("step", "7.074e3", NumberRange::positive), 7074.0);
  EXPECT_EQ(decimalArgument("step", "+.5E1", NumberRange::positive), 5.0);
  struct Case {
    std::string_view text;
    NumberRange range;
    std::string message;
  };
  const Case cases[] = {
      {"0", NumberRange::positive, "x wants a positive number, not '0'"},
      {"-0.1", NumberRange::nonNegative, "x wants a non-negative number, not '-0.1'"},
      // A comma could as well part thousands: 7,074 is 7074 to some.
      {"7074,5", NumberRange::any, "x wants a number, not '7074,5'"},
      {"1e999", NumberRange::any, "x wants a number, not '1e999'"},
      {"inf", NumberRange::any, "x wants a number, not 'inf'"},
      {"0x10", NumberRange::any, "x wants a number, not '0x10'"},
      {"7e", NumberRange::any, "x wants a number, not '7e'"},
      {"7.0.1", NumberRange::any, "x wants a number, not '7.0.1'"},
      {" 7", NumberRange::any, "x wants a number, not ' 7'"},
      {"", NumberRange::any, "x wants a number, not ''"},
      {"nan", NumberRange::any, "x wants a number, not 'nan'"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    EXPECT_EQ(errorMessageOf<UsageError>([&] { decimalArgument("x", c.text, c.range); }),
              c.message);
  }
}

TEST(CommandLine, ATypedFrequencyIsInKiloHertzUnlessItCarriesItsUnit) {
  struct Case {
    std::string_view text;
    double kHz;
    std::optional<FrequencyUnit> unit;
  };
  const Case cases[] = {
      {"7074", 7074, std::nullopt},
      {"7.074e3", 7074, std::nullopt},
      {"7.074MHz", 7074, FrequencyUnit::megaHertz},
      {"7.074 MHz", 7074, FrequencyUnit::megaHertz},  // one blank, as one argument
      {"7.074mhz", 7074, FrequencyUnit::megaHertz},
      {"7074kHz", 7074, FrequencyUnit::kiloHertz},
      {"7074KHZ", 7074, FrequencyUnit::kiloHertz},
      {"7074500Hz", 7074.5, FrequencyUnit::hertz},  // exactly: Hz are divided
      {"7.0745e6hz", 7074.5, FrequencyUnit::hertz},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const TypedFrequency typed = frequencyArgument("step", c.text, NumberRange::positive);
    EXPECT_EQ(typed.kHz, c.kHz);
    EXPECT_EQ(typed.unit, c.unit);
  }
  for (const std::string_view text :
       {"7.074  MHz", "MHz", " MHz", "7.074 GHz", "7.074M", "7.074MHzz", "7.074 MHz ", "0MHz",
        "-7MHz", "1e306MHz", "7,074MHz", ""}) {
    SCOPED_TRACE(text);
    EXPECT_EQ(
        errorMessageOf<UsageError>([&] { frequencyArgument("step", text, NumberRange::positive); }),
        "step wants a positive frequency in kHz, or with its unit after it (7.074MHz), not '" +
            std::string(text) + "'");
  }
  EXPECT_EQ(frequencyArgument("--min-change", "0", NumberRange::nonNegative).kHz, 0.0);
  EXPECT_EQ(parse({"follow", "--min-change", "500Hz"}).minimumChangeKHz, 0.5);
}

}  // namespace
}  // namespace tunlin::curve
