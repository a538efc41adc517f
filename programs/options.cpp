#include "programs/options.h"

namespace kolvari {

namespace {

// In the order --help and the manual page list them.
constexpr option_row rows[] = {
    {"--mode", "N",
     "MODE when it starts (default 0): 3 practice, 1 test with\n"
     "sound, 2 test without sound",
     ".BI \\-\\-mode \" N\"\n"
     "MODE when it starts (default 0): 3 practice, 1 test with sound, 2 test without sound.",
     "mode"},
    {"--headless", "",
     "no window, no sound, a virtual clock: the same keys and\n"
     "clock give the same run",
     ".B \\-\\-headless\n"
     "No window, no sound, a virtual clock: pauses, tones and waits pass at once, and the same\n"
     "keys and clock give the same run, byte for byte."},
    {"--keys", "TEXT",
     "keys typed ahead; {ENTER} {ESC} {BS} {TAB} {F1}..{F10}\n"
     "{UP} {DOWN} {LEFT} {RIGHT} {HOME} {END} {DEL} name keys,\n"
     "{WAIT s} makes the keys after it come s seconds later,\n"
     "{{ is a brace; at most 1 MB",
     ".BI \\-\\-keys \" TEXT\"\n"
     "Keys typed ahead; see\n"
     ".B KEY SCRIPTS\n"
     "below.\n"
     "Headless, the run ends (status 0, \\fBend keys\\-exhausted\\fR) when the keys are used up and\n"
     "a program wants another."},
    {"--keys-file", "F",
     "keys typed ahead, read from the file F (not with --keys)",
     ".BI \\-\\-keys\\-file \" F\"\n"
     "Keys typed ahead, read from the file\n"
     ".IR F ;\n"
     "a line end at its end is not a key."},
    {"--trace", "F",
     "every event of the run, one a line (- for stdout)",
     ".BI \\-\\-trace \" F\"\n"
     "Every event of the run, one a line,\n"
     ".RI < t >\n"
     ".RI < event >\n"
     ".RI < args >\n"
     ".RB ( \\- \" for standard output).\"",
     "trace"},
    {"--shots", "DIR",
     "a PNG of the screen at the start of every pause and hold",
     ".BI \\-\\-shots \" DIR\"\n"
     "A PNG of the screen at the start of every pause and hold (0001.png, 0002.png, ...)."},
    {"--screen", "F",
     "a PNG of the screen when the run ends",
     ".BI \\-\\-screen \" F\"\n"
     "A PNG of the screen when the run ends."},
    {"--clock", "HH:MM:SS[.ff]",
     "the time of day at which the clock starts",
     ".BI \\-\\-clock \" HH:MM:SS\\fR[\\fI.ff\\fR]\"\n"
     "The time of day at which the clock starts (headless default 00:00:00; the window uses the\n"
     "real time unless given)."},
    {"--max-seconds", "S",
     "ends a headless run after S virtual seconds (default 3600)",
     ".BI \\-\\-max\\-seconds \" S\"\n"
     "Ends a runaway headless run after\n"
     ".I S\n"
     "virtual seconds (default 3600, status 3)."},
    {"--mute", "",
     "no sound in the window",
     ".B \\-\\-mute\n"
     "No sound in the window.",
     "mute"},
    {"--fullscreen", "",
     "start in fullscreen",
     ".B \\-\\-fullscreen\n"
     "Start in fullscreen."},
    {"--integer-scale", "",
     "the screen blown up by whole factors only",
     ".B \\-\\-integer\\-scale\n"
     "The screen blown up by whole factors only, the height factor the one nearest 4:3; the rest\n"
     "of the window in the border colour.\n"
     "Without it the screen fills the window: blown up by the largest whole factor that fits,\n"
     "then filtered to the window's size, so that no column or row of pixels is lost."},
    {"--renderer", "auto|software|accelerated",
     "how the window is drawn (default auto: software where\n"
     "OpenGL would be drawn by the CPU itself; accelerated\n"
     "takes it all the same and says so on stderr)",
     ".BI \\-\\-renderer \" auto\\fR|\\fPsoftware\\fR|\\fPaccelerated\"\n"
     "How the window is drawn:\n"
     ".B software\n"
     "scales the screen into the window's pixels on the CPU,\n"
     ".B accelerated\n"
     "uses the GPU, and\n"
     ".B auto\n"
     "(the default) takes the GPU unless there is none, or its OpenGL is itself drawn by the CPU;\n"
     ".B accelerated\n"
     "on OpenGL drawn by the CPU says so on standard error, and what auto would do."},
    {"--left-handed", "",
     "every stroke mirrored left to right, text not (F2 in the\n"
     "window)",
     ".B \\-\\-left\\-handed\n"
     "Every stroke of the hands and figures mirrored left to right, for left\\-handed signers;\n"
     "text is never mirrored.\n"
     "The window's title says \\(lq \\- left\\-handed\\(rq while it is on.",
     "left-handed"},
    {"--slow", "",
     "every pause, hold and counting delay twice as long (F3 in\n"
     "the window)",
     ".B \\-\\-slow\n"
     "Every pause, hold and counting delay lasts twice as long, in every program; tones keep\n"
     "their lengths.\n"
     "The window's title says \\(lq \\- slow\\(rq while it is on.",
     "slow"},
    {"--settings", "F",
     "the settings file to read and keep changes in; headless\n"
     "runs use none unless given one",
     ".BI \\-\\-settings \" F\"\n"
     "Reads the settings from\n"
     ".I F\n"
     "at the start and keeps what changed there at the end, instead of the user's settings file.\n"
     "Headless runs use a settings file only when given one."},
    {"--progress", "F",
     "the progress store to keep every answer in; headless runs\n"
     "keep none unless given one",
     ".BI \\-\\-progress \" F\"\n"
     "Keeps every answer of a test, of QUIZABC, QUIZWORD and REVIEW in the SQLite file\n"
     ".IR F ,\n"
     "instead of the user's progress store,\n"
     ".IR $XDG_DATA_HOME/kolvari/progress.sqlite .\n"
     "Headless runs keep progress only when given a store.\n"
     "A store that cannot be kept gives one notice on standard error, and the run goes on\n"
     "without keeping."},
    {"--date", "YYYY-MM-DD",
     "the day answers are kept under (default today)",
     ".BI \\-\\-date \" YYYY\\-MM\\-DD\"\n"
     "The day the run's answers are kept under and REVIEW and PROGRESS count from (default\n"
     "today), so that a headless run can stand for any day."},
    {"--help, -h", "",
     "this help",
     ".BR \\-h \", \" \\-\\-help\n"
     "The usage, the programs, the options and the exit statuses, on standard output."},
    {"--version", "",
     "the version and the git commit",
     ".B \\-\\-version\n"
     "The version and the git commit it was built from."},
};

constexpr std::size_t help_column = 20;

}  // namespace

std::span<const option_row> run_option_rows() {
  return rows;
}

std::string_view url_name(std::string_view option) {
  for (const option_row& r : rows)
    if (r.names.substr(0, r.names.find(',')) == option) return r.url;
  return {};
}

std::string options_help_text() {
  std::string out;
  for (const option_row& r : rows) {
    std::string label = "  " + std::string(r.names);
    if (!r.argument.empty()) label += " " + std::string(r.argument);
    // A label too long for its column stands on a line of its own.
    if (label.size() + 1 > help_column) label += "\n" + std::string(help_column, ' ');
    else label.append(help_column - label.size(), ' ');
    out += label;
    std::string_view text = r.help;
    for (std::size_t end; (end = text.find('\n')) != std::string_view::npos; text.remove_prefix(end + 1)) {
      out += text.substr(0, end);
      out += "\n" + std::string(help_column, ' ');
    }
    out += text;
    out += '\n';
  }
  return out;
}

std::string options_manual_text() {
  std::string out = ".SH OPTIONS\n";
  for (const option_row& r : rows) {
    out += ".TP\n";
    out += r.manual;
    out += '\n';
  }
  return out;
}

std::string with_options_section(std::string_view page) {
  std::string out(page);
  const std::size_t at = out.find(options_marker);
  if (at != std::string::npos) out.replace(at, options_marker.size(), options_manual_text());
  return out;
}

}  // namespace kolvari
