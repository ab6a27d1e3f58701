#include "curve/command/help_text.h"

#include <algorithm>
#include <vector>

#include "curve/input/message_text.h"
#include "curve/model/model_table.h"

namespace tunlin::curve {
namespace {

struct OptionHelp {
  std::string_view spellings;  // "-o, --output FILE"
  std::string text;
};

// A command's help. Each form of its usage follows "tunlin-curve "; the
// options are those the command line takes for it.
struct CommandHelp {
  Command command;
  std::string_view name;
  std::vector<std::string_view> forms;
  std::string_view summary;  // for the list of commands
  std::string_view text;
  std::vector<OptionHelp> options;
  // Paragraphs after the options.
  std::vector<std::string_view> notes;
};

const OptionHelp kUnitHelp{"--unit kHz|Hz|MHz",
                           "the unit of the points' frequencies, over what their header "
                           "says; kHz where neither names one; not of a typed frequency"};
// The models' names as the table of models has them, auto the default.
std::string modelOptionText() {
  std::string names = modelNamesText();
  const std::string_view automatic = automaticEntry().name;
  names.insert(automatic.size(), " (the default)");
  return "the model made from the points: " + names;
}

const OptionHelp kModelHelp{"--model M", modelOptionText()};
const OptionHelp kAnchorHelp{"--anchor STEP=KHZ",
                             "shift the curve through a point measured now, by an offset of the "
                             "capacitance (of 1/f^2): the loop's drift; more than once, the "
                             "latest counts"};
const OptionHelp kDirectionHelp{"--direction up|down",
                                "the curve from the points taken that way alone, as the "
                                "controller comes to its steps; the points need a direction "
                                "column"};
const OptionHelp kPointsHelp{"--points POINTS",
                             "make the curve from these measured points, not from a curve "
                             "file"};
const OptionHelp kFormatHelp{"--format TEXT",
                             "print each step as TEXT: {step} the step, {khz} the radio's "
                             "frequency in kHz with three decimals, {{ and }} braces; no "
                             "backslash escapes"};

// The controller's options, of move and follow.
const OptionHelp kControllerHelp{"--controller TARGET",
                                 "the stepper's controller: a serial port's path "
                                 "(/dev/ttyUSB0, /dev/serial/by-id/...; one that starts with "
                                 "/ or .) or HOST:PORT for TCP"};
const OptionHelp kProtocolHelp{"--protocol grbl|line",
                               "GRBL 1.1 (the default), or a controller that answers each "
                               "line with one line"};
const OptionHelp kControllerSpeedHelp{"--controller-speed BAUD",
                                      "the serial port's speed (115200)"};
const OptionHelp kCommandHelp{"--command TEXT",
                              "the line of a move: {step} the step, {khz} the frequency it "
                              "is for with three decimals, {{ and }} braces (G0 X{step} for "
                              "GRBL, {step} for a line controller)"};
const OptionHelp kHomeHelp{"--home",
                           "home it first ($H), and again after a reset or an alarm "
                           "while following"};
const OptionHelp kAtStepHelp{"--at-step N",
                             "the step the capacitor stands at (G92 X{N}); with --home, "
                             "the step of the switch"};
const OptionHelp kApproachHelp{"--approach up|down",
                               "arrive at every step going up (or down): a move the other "
                               "way goes the overshoot past it first; the way of "
                               "--direction by default"};
const OptionHelp kOvershootHelp{"--overshoot N",
                                "the steps past the target (the backlash the points "
                                "measure: its upper quartile and a tenth more)"};
const OptionHelp kControllerTimeoutHelp{"--controller-timeout S",
                                        "seconds to wait for each answer (10)"};
const OptionHelp kMoveTimeoutHelp{"--move-timeout S",
                                  "seconds to wait for the arrival, and for a line "
                                  "controller's answer (120)"};

const std::vector<CommandHelp>& commandHelps() {
  static const std::vector<CommandHelp> helps = {
      {Command::fit,
       "fit",
       {"fit POINTS [--model M] [--direction up|down] [--cmax PF] [--jump N] "
        "[--unit kHz|Hz|MHz] [-o FILE] [--all]"},
       "the curve from the points, written as a curve file, and its report",
       "Makes the curve from the measured points and writes it as a curve file in tunlin's "
       "format, replaced whole or not at all, and only where every row reads back (frequencies "
       "below 0.5 kHz, points in MHz without their unit say, are refused). The report on standard "
       "output (on standard "
       "error when the curve file goes to standard output) gives the model, the leave-one-out "
       "error of the inner points in steps and kHz beside the lc model's, the directions and "
       "backlash, the uncertainty of a looked-up step, points averaged at one step, points "
       "against the direction of the rest, plateaus and steps listed over several bands.",
       {kModelHelp,
        kDirectionHelp,
        {"--cmax PF", "the lc model's maximum capacitance in pF (120)"},
        {"--jump N", "steps between two rows (the smallest of 1, 2, 5, 10, ... that fits)"},
        kUnitHelp,
        {"-o, --output FILE", "the curve file (80loop1.txt; - for standard output)"},
        {"--all", "list every inner point, not only the 20 worst"}},
       {}},
      {Command::compare,
       "compare",
       {"compare POINTS [--direction up|down] [--unit kHz|Hz|MHz] [--all]"},
       "the leave-one-out errors of every model and of auto side by side",
       "Prints, for each model and for auto, the leave-one-out errors of the inner points (RMS "
       "and maximum, in steps and in kHz) beside those of straight lines in f, how each was "
       "found, and the worst points of auto; fit prints the same figures.",
       {kDirectionHelp, kUnitHelp, {"--all", "list every inner point, not only the 20 worst"}},
       {}},
      {Command::step,
       "step",
       {"step FREQ [FILE | --points POINTS [--model M] [--direction D]] [--unit kHz|Hz|MHz] "
        "[--anchor STEP=KHZ] [--error] [--format TEXT]"},
       "the whole step for a frequency",
       "Prints the whole step for a frequency, alone on one line: from the curve file FILE "
       "(80loop1.txt by default) by straight lines between its rows, or from the points and a "
       "model; with --error also how many steps it may be off. FREQ is in kHz unless it carries "
       "its unit (7.074MHz, 7074kHz, 7074000Hz); --unit is the points' unit alone.",
       {kPointsHelp,
        kModelHelp,
        kDirectionHelp,
        kUnitHelp,
        kAnchorHelp,
        {"--error",
         "add how many steps it may be off, from the leave-one-out errors of the points around "
         "it, repeatability, backlash and the rounding of a curve file; ? where too few points "
         "leave nothing to leave out"},
        {"--format TEXT",
         "print the step as TEXT: {step} the step, {khz} the frequency asked for with three "
         "decimals, {error} the uncertainty in steps (with --error), {{ and }} braces; no "
         "backslash escapes"}},
       {}},
      {Command::freq,
       "freq",
       {"freq STEP [FILE | --points POINTS [--model M] [--direction D]] [--unit kHz|Hz|MHz] "
        "[--anchor STEP=KHZ] [--error]"},
       "the frequency in kHz at a step",
       "Prints the frequency in kHz at a step, with three decimals: from the curve file FILE "
       "(80loop1.txt by default), or from the points and a model; with --error also how many "
       "kHz it may be off.",
       {kPointsHelp,
        kModelHelp,
        kDirectionHelp,
        kUnitHelp,
        kAnchorHelp,
        {"--error", "add the uncertainty in kHz, as step --error"}},
       {}},
      {Command::plot,
       "plot",
       {"plot [FILE] [--points POINTS] [--model M] [--direction D] [--unit kHz|Hz|MHz] "
        "[--anchor STEP=KHZ] -o OUT.svg",
        "plot --sweep FILE.s1p [--swr S] -o OUT.svg"},
       "an SVG picture of the curve and the points, or of a sweep",
       "Draws the curve (the curve file's, or with --points alone the model's), the measured "
       "points and a panel of their leave-one-out errors, and with --anchor the curve shifted "
       "through the anchor beside it. With --sweep it draws one sweep instead: its SWR with "
       "the resonance and the band where the SWR is at most S shaded, and beside it the "
       "reflection on a Smith chart with the fitted Q-circle, q0, ql and the coupling.",
       {{"--points POINTS", "the measured points to draw, and the curve from them without FILE"},
        kModelHelp,
        kDirectionHelp,
        kUnitHelp,
        kAnchorHelp,
        {"--sweep FILE.s1p", "draw this sweep's SWR and Smith chart"},
        {"--swr S", "the SWR that bounds the band, above 1 (2)"},
        {"-o, --output OUT.svg", "the picture (- for standard output)"}},
       {}},
      {Command::follow,
       "follow",
       {"follow [FILE | --points POINTS [--model M] [--direction D]] [--unit kHz|Hz|MHz] [-m N] "
        "[-r PATH|HOST:PORT] [-s BAUD] [-C KEY=VALUE]... [-v]... [--interval MS] "
        "[--min-change FREQ] [--anchor STEP=KHZ] [--format TEXT]",
        "follow [FILE | --points POINTS ...] [the options above] --controller TARGET [--print] "
        "[--protocol grbl|line] [--controller-speed BAUD] [--command TEXT] [--home] "
        "[--at-step N] [--approach up|down] [--overshoot N] [--controller-timeout S] "
        "[--move-timeout S]",
        "follow -l", "follow -L [-m N]"},
       "the step for the radio's frequency, live, through Hamlib",
       "Reads the radio's frequency through Hamlib and prints the step for it, one line each "
       "time it moves by the minimum change, for a controller to read; messages go to standard "
       "error. With --controller it sends each step to the controller instead, as move does, "
       "and prints it only with --print: while a move is under way only the latest new step "
       "waits, and goes when the controller is ready. A controller that fails, stays silent or "
       "goes is reported once and connected to again (after a reset or an alarm only with "
       "--home), the radio followed meanwhile. SIGINT and SIGTERM end it within a second, "
       "holding a GRBL move, whatever the radio does: Hamlib runs in a process of its own, "
       "abandoned when a call passes its port's timeout times its tries and a second, or a line "
       "of the radio's passes 4096 bytes. The radio's options are rigctl's; rigctl's --model is "
       "-m here, as --model is the curve's model.",
       {kPointsHelp,
        kModelHelp,
        kDirectionHelp,
        kUnitHelp,
        {"-m, --rig-model N", "Hamlib's model: 2 (the default) a rigctld, 1 the dummy radio"},
        {"-r, --rig-file PATH|HOST:PORT",
         "the radio's device, or host and port (localhost:4532 for model 2)"},
        {"-s, --serial-speed BAUD", "the speed of the radio's serial port"},
        {"-C, --set-conf KEY=VALUE", "a configuration parameter of the radio; more than once"},
        {"-l, --list-rigs, --list", "list Hamlib's models"},
        {"-L, --show-conf", "list the configuration keys of model N (2) that -C sets, one a line"},
        {"-v, --verbose",
         "Hamlib's debug output on standard error, to report what a radio sends; each -v more "
         "tells more, five of them every byte"},
        {"--interval MS", "milliseconds between two readings (200)"},
        {"--min-change FREQ",
         "the change of frequency that gives a new step: kHz, or with its unit (0.5)"},
        kAnchorHelp,
        kFormatHelp,
        kControllerHelp,
        {"--print", "print each step on standard output as well"},
        kProtocolHelp,
        kControllerSpeedHelp,
        kCommandHelp,
        kHomeHelp,
        kAtStepHelp,
        kApproachHelp,
        kOvershootHelp,
        kControllerTimeoutHelp,
        kMoveTimeoutHelp},
       {"tunlin-curve help move says how the controller is spoken to and set up."}},
      {Command::move,
       "move",
       {"move FREQ [FILE | --points POINTS [--model M] [--direction D]] [--unit kHz|Hz|MHz] "
        "[--anchor STEP=KHZ] --controller TARGET [--protocol grbl|line] "
        "[--controller-speed BAUD] [--command TEXT] "
        "[--home] [--at-step N] [--approach up|down] [--overshoot N] [--controller-timeout S] "
        "[--move-timeout S] [--dry-run]"},
       "the step for a frequency, sent to the stepper's controller",
       "Looks the step for a frequency (in kHz unless it carries its unit) up as step does, "
       "sends it to the controller and "
       "waits until it has arrived (GRBL) or has acknowledged it (a line controller); then "
       "prints the step. On a terminal one status line shows the move while it is awaited. No "
       "step outside the curve's steps is ever sent: a frequency outside is an error, and an "
       "overshoot that would pass an end stops there, with a warning. An error or an alarm "
       "of the controller, no answer in time, a closed connection or a pulled cable end it "
       "with status 1 and a message naming the controller and what it was last sent. SIGINT "
       "and SIGTERM end it within a second, a moving GRBL controller sent a feed hold (!).",
       {kPointsHelp,
        kModelHelp,
        kDirectionHelp,
        kUnitHelp,
        kAnchorHelp,
        kControllerHelp,
        kProtocolHelp,
        kControllerSpeedHelp,
        kCommandHelp,
        kHomeHelp,
        kAtStepHelp,
        kApproachHelp,
        kOvershootHelp,
        kControllerTimeoutHelp,
        kMoveTimeoutHelp,
        {"--dry-run", "open nothing; print the lines it would send"}},
       {"A serial port is set to raw 8N1 without flow control and locked for the run; HUPCL is "
        "cleared, so that closing it does not reset an Arduino. GRBL 1.1 is woken by a status "
        "query (?), set to millimetres and absolute positions (G21 G90) once, and sent "
        "--command; each line goes after the last one's ok, and the arrival is polled at most "
        "five times a second until it is Idle at the target (WPos, or MPos - WCO). After a "
        "reset (its banner) or an alarm its position is unknown: nothing is sent unless --home "
        "or --at-step says what to do. tunlin-curve never sends $X, nor $H unasked. A line "
        "controller gets --command as a line and answers ok (in any case) when it is there, "
        "any other line being an error.",
        "GRBL for a capacitor: $100=1 (steps per mm: one step is one unit), $110 the fastest "
        "rate and $120 the acceleration the drive takes (in steps a minute and a second "
        "squared), $130 at least the step range, $13=0 (millimetres); where the drive has a "
        "switch, homing on ($22=1) and soft limits on ($20=1), and --home --at-step N with N "
        "the step of the switch. A line controller: reads a line ended by LF (a CR before it "
        "ignored) at 115200 baud unless --controller-speed says otherwise, goes to the step, "
        "answers ok, and keeps its position when the port is opened again."}},
      {Command::sweep,
       "sweep",
       {"sweep [--swr S] [--steps MAP.csv] [-o POINTS] [STEP=]FILE.s1p..."},
       "the resonance, SWR, band and the loop's own Q of sweeps, as points for fit",
       "Reads one-port Touchstone sweeps, one at each step, and writes a points file, one line "
       "a sweep, its columns step, freq_khz, swr, bandwidth_khz, low_khz, high_khz, q, file, q0, "
       "ql, coupling and fit_residual. q is the band's Q, (S-1)/sqrt(S) f0/width, right only for a "
       "loop matched at resonance. q0 (the loop's own Q), ql (loaded) and the coupling come from "
       "the "
       "Q-circle, Gamma(f) = e^(j2pi(fL-f)tau) (a + b/(1 + j QL t)), t = f/fL - fL/f, fitted "
       "within 3.5 widths (fL/QL) of the dip: d' = |b|/|a|, coupling = d'/(2-d'), q0 = QL (1 + "
       "coupling); freq_khz is fL where the fit holds. The fit needs 7 samples within the 3.5 "
       "widths, the sweep reaching fL/(2 QL) beyond the resonance on both sides, one dip and "
       "d' below 2; else the fields stay empty and a note says why. Each sweep's step is said: "
       "STEP=FILE, a line of --steps MAP.csv, or a name that is the step (1250.s1p, "
       "step1250.s1p, step-1250.s1p, step_1250.s1p); the last digits of other names "
       "(20m310322.s1p, a band and a date) no longer count. A file given twice is an error.",
       {{"--swr S", "the SWR that bounds the band, above 1 (2)"},
        {"--steps MAP.csv",
         "the steps of sweeps: lines of step,file (quoted as in a points file), its files "
         "relative to its directory; every sweep it lists is read"},
        {"-o, --output POINTS", "the points file (standard output)"}},
       {}},
  };
  return helps;
}

const CommandHelp* helpOf(Command command) {
  for (const CommandHelp& help : commandHelps()) {
    if (help.command == command) return &help;
  }
  return nullptr;
}

// The units a usage breaks into: words, bracketed groups kept whole, and an
// option kept with its value ("-o OUT.svg").
std::vector<std::string_view> usageUnits(std::string_view form) {
  std::vector<std::string_view> units;
  int depth = 0;
  std::size_t start = 0;
  for (std::size_t i = 0; i <= form.size(); ++i) {
    const bool valueFollows =
        i + 1 < form.size() && form[start] == '-' && form[i + 1] != '[' && form[i + 1] != '-';
    if (i == form.size() || (form[i] == ' ' && depth == 0 && !valueFollows)) {
      if (i > start) units.push_back(form.substr(start, i - start));
      start = i + 1;
    } else if (form[i] == '[') {
      ++depth;
    } else if (form[i] == ']') {
      depth = std::max(0, depth - 1);
    }
  }
  return units;
}

// A usage as lines: `lead` and the command's name, the rest wrapped under
// the first unit after the name.
std::string usageLines(std::string_view lead, std::string_view form) {
  const std::vector<std::string_view> units = usageUnits(form);
  std::string text(lead);
  text += units.front();
  const std::size_t indent = text.size() + 1;
  std::size_t column = text.size();
  for (std::size_t i = 1; i < units.size(); ++i) {
    if (column + 1 + units[i].size() > kLineWidth && column > indent) {
      text += '\n';
      text.append(indent - 1, ' ');
      column = indent - 1;
    }
    text += ' ';
    text += units[i];
    column += 1 + units[i].size();
  }
  return text + '\n';
}

// Help text from the first column on.
std::string paragraph(std::string_view text) {
  return wrappedText(text, 0, 0);
}

constexpr std::size_t kOptionColumn = 24;

std::string optionLines(const OptionHelp& option) {
  std::string text = "  " + std::string(option.spellings);
  if (text.size() + 2 > kOptionColumn) {
    text += '\n';
    text.append(kOptionColumn, ' ');
  } else {
    text.append(kOptionColumn - text.size(), ' ');
  }
  return text + wrappedText(option.text, kOptionColumn, kOptionColumn);
}

// The models, each named and described as the table of models has it.
std::string modelsParagraph() {
  std::string text = paragraph(
      "Models (1/f^2 is linear in the capacitance, so an ideal loop is a straight line there; "
      "auto judges its choices by the error in steps):");
  for (const ModelEntry& entry : kModelTable) {
    text += optionLines({entry.name, std::string(entry.description)});
  }
  return text;
}

}  // namespace

std::string commandHelpText(Command command) {
  const CommandHelp* help = helpOf(command);
  if (help == nullptr) return helpText();
  std::string text;
  for (std::size_t i = 0; i < help->forms.size(); ++i) {
    text += usageLines(i == 0 ? "Usage: tunlin-curve " : "       tunlin-curve ", help->forms[i]);
  }
  text += '\n' + paragraph(help->text) + "\nOptions:\n";
  for (const OptionHelp& option : help->options) text += optionLines(option);
  text += optionLines({"-h, --help", "show this help"});
  for (const std::string_view note : help->notes) text += '\n' + paragraph(note);
  return text;
}

std::string usageText(std::string_view name) {
  std::string text;
  for (const CommandHelp& help : commandHelps()) {
    if (help.name != name) continue;
    for (const std::string_view form : help.forms) text += usageLines("  tunlin-curve ", form);
  }
  return text;
}

std::string helpText() {
  std::string text = paragraph(
      "tunlin-curve: the step-to-frequency curve of a stepper-tuned loop from measured points.");
  text += "\nUsage:\n";
  for (const CommandHelp& help : commandHelps()) {
    for (const std::string_view form : help.forms) text += usageLines("  tunlin-curve ", form);
  }
  text += "  tunlin-curve help [COMMAND]\n  tunlin-curve --help | --version\n\nCommands:\n";
  for (const CommandHelp& help : commandHelps()) {
    std::string line = "  " + std::string(help.name);
    line.append(11 - line.size(), ' ');
    text += line + wrappedText(help.summary, 11, 11);
  }
  text += '\n';
  text += paragraph("tunlin-curve help COMMAND (or COMMAND --help) shows a command's options.");
  text += '\n';
  text += paragraph(
      "POINTS is a text file, one measured point a line: the step and the resonant frequency, "
      "separated by a comma, a semicolon, a tab or blanks; # starts a comment; an optional "
      "header line names the columns (step, freq_khz, freq_hz, MHz, ...). FILE is a curve file "
      "as tunlin writes it, 80loop1.txt in the current directory by default. - is standard "
      "input or output.");
  text += '\n';
  text += modelsParagraph();
  text +=
      "\nExample:\n"
      "  tunlin-curve fit sweep.csv && tunlin-curve step 7074\n\n";
  text += paragraph(
      "Exit status: 0 on success, 1 on an error, 2 on a usage error. See the manual page "
      "tunlin-curve(1).");
  return text;
}

}  // namespace tunlin::curve
