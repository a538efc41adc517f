/*
 * Holds the command line's options as tables of constant rows and turns them into the texts that
 * describe them. A row carries its names, help, manual text, commands, verbs and the member its
 * value goes to, so the parser, the usage lines, --help and the manual page all read the same
 * data. The usage texts take their rows through usage_groups, while the help and manual entries
 * walk a block row by row. Order in the tables carries meaning: a row marked or_previous is an
 * alternative to the one before it. The functions keep no state and build their strings afresh at
 * each call.
 */
#include "programs/options.h"

#include <algorithm>
#include <stdexcept>
#include <vector>

#include "programs/registry.h"
#include "programs/run.h"
#include "progress/day.h"
#include "runtime/key_script.h"

namespace kolvari {

namespace {

using run = bound_to<run_options>;
using picture = bound_to<picture_choices>;
using progress_of = bound_to<progress_choices>;
using klass = bound_to<class_choices>;

// The readers here share one contract with add_option_rows: an empty string means the value was
// taken, and other text is the problem, which the parser throws as a validation error under the
// option's name. What read_mode returns is passed on as that answer.
std::string read_run_mode(run_options& o, const std::string& text) {
  return read_mode(text, o.mode);
}

// parse_clock reports a bad time by throwing, but the parser expects a reader to return its
// problem as text, so the exception ends here and its message becomes the answer. Exceptions of
// other types pass through.
std::string read_clock(run_options& o, const std::string& text) {
  try {
    o.clock = parse_clock(text);
  } catch (const std::invalid_argument& e) {
    return e.what();
  }
  // Set only after the time was read, so that a clock given as 00:00:00 can be told from no clock
  // given at all; the value alone could not say which it was.
  o.clock_given = true;
  return {};
}

// Read in the documented form only: a plain decimal, finite, above 0.
std::string read_max_seconds(run_options& o, const std::string& text) {
  double v = 0;
  // The test is written as !(v > 0) and not as v <= 0 because a comparison with NaN is false: in
  // this form NaN is refused together with 0 and the negative numbers.
  if (!read_decimal(text, v) || !(v > 0))
    return "needs a finite number of seconds above 0, not " + excerpt(text);
  // Reached only by a value that passed, so a refused text leaves the limit that stood in the
  // options before.
  o.max_seconds = v;
  return {};
}

// A date can fail in two ways, and the message tells them apart: the text is not shaped as
// YYYY-MM-DD, or it is shaped so but parse_day knows no such day. 2024-2-3 has 8 characters and
// gets the message about the form; 2024-02-30 has the form, and when parse_day refuses it the
// message names the range of days instead.
std::string read_date(run_options& o, const std::string& text) {
  const auto d = progress::parse_day(text);
  if (!d) {
    // A date of the right form names the days there are.
    bool formed = text.size() == 10;
    // Positions 4 and 7 must hold a dash and the other eight a digit. The first character that
    // does not fit clears formed, which also ends the loop: in 2024/02/30 that is the slash at
    // position 4. A text of another length starts with formed false and is not looked at.
    for (std::size_t i = 0; i < text.size() && formed; ++i)
      formed = i == 4 || i == 7 ? text[i] == '-' : text[i] >= '0' && text[i] <= '9';
    // The choice between the two literals is made into a std::string first, because the + that
    // follows cannot join two plain C strings.
    return std::string(formed ? "needs a day of the calendar from 1970-01-01 to 9999-12-31"
                              : "needs a date YYYY-MM-DD") +
           ", not " + excerpt(text);
  }
  o.date = *d;
  return {};
}

// Both ends of the range are accepted: 0.1 and 3600 pass, 0 and 3601 do not.
std::string read_wait(class_choices& o, const std::string& text) {
  double v = 0;
  // The range is tested as a whole and then negated, so NaN, for which both comparisons are false,
  // is refused like a number out of range.
  if (!read_decimal(text, v) || !(v >= 0.1 && v <= 3600))
    return "needs a number of seconds from 0.1 to 3600, not " + excerpt(text);
  o.wait = v;
  return {};
}

// The run's options, in the order --help and the manual page list them; PROGRAM has its
// own list in --help and the manual page.
constexpr option_row run_rows[] = {
    {.names = "PROGRAM",
     .bind = run::as_text(&run_options::program)},
    {.names = "--mode",
     .argument = "N",
     .help = "MODE when it starts (default 0): 3 practice, 1 test with\n"
             "sound, 2 test without sound",
     .manual = ".BI \\-\\-mode \" N\"\n"
               "MODE when it starts (default 0): 3 practice, 1 test with sound, 2 test without sound.",
     .url = "mode",
     .bind = run::read_by(read_run_mode)},
    {.names = "--headless",
     .help = "no window, no sound, a virtual clock: the same keys and\n"
             "clock give the same run",
     .manual = ".B \\-\\-headless\n"
               "No window, no sound, a virtual clock: pauses, tones and waits pass at once, and the same\n"
               "keys and clock give the same run, byte for byte.",
     .bind = run::as_flag(&run_options::headless)},
    {.names = "--keys",
     .argument = "TEXT",
     .help = "keys typed ahead; {ENTER} {ESC} {BS} {TAB} {F1}..{F10}\n"
             "{UP} {DOWN} {LEFT} {RIGHT} {HOME} {END} {DEL} name keys,\n"
             "{WAIT s} makes the keys after it come s seconds later,\n"
             "{{ is a brace; at most 1 MB",
     .manual = ".BI \\-\\-keys \" TEXT\"\n"
               "Keys typed ahead; see\n"
               ".B KEY SCRIPTS\n"
               "below.\n"
               "Headless, the run ends (status 0, \\fBend keys\\-exhausted\\fR) when the keys are used up and\n"
               "a program wants another.",
     .bind = run::as_text(&run_options::keys)},
    {.names = "--keys-file",
     .argument = "F",
     .help = "keys typed ahead, read from the file F (not with --keys)",
     .manual = ".BI \\-\\-keys\\-file \" F\"\n"
               "Keys typed ahead, read from the file\n"
               ".IR F ;\n"
               "a line end at its end is not a key.",
     .usage = in_usage::or_previous,
     .bind = run::as_text(&run_options::keys_file)},
    {.names = "--trace",
     .argument = "F",
     .help = "every event of the run, one a line (- for stdout)",
     .manual = ".BI \\-\\-trace \" F\"\n"
               "Every event of the run, one a line,\n"
               ".RI < t >\n"
               ".RI < event >\n"
               ".RI < args >\n"
               ".RB ( \\- \" for standard output).\"",
     .url = "trace",
     .bind = run::as_text(&run_options::trace_path)},
    {.names = "--shots",
     .argument = "DIR",
     .help = "a PNG of the screen at the start of every pause and hold",
     .manual = ".BI \\-\\-shots \" DIR\"\n"
               "A PNG of the screen at the start of every pause and hold (0001.png, 0002.png, ...).",
     .bind = run::as_text(&run_options::shots_dir)},
    {.names = "--screen",
     .argument = "F",
     .help = "a PNG of the screen when the run ends",
     .manual = ".BI \\-\\-screen \" F\"\n"
               "A PNG of the screen when the run ends.",
     .bind = run::as_text(&run_options::screen_path)},
    {.names = "--clock",
     .argument = "HH:MM:SS[.ff]",
     .help = "the time of day at which the clock starts",
     .manual = ".BI \\-\\-clock \" HH:MM:SS\\fR[\\fI.ff\\fR]\"\n"
               "The time of day at which the clock starts (headless default 00:00:00; the window uses the\n"
               "real time unless given).",
     .bind = run::read_by(read_clock)},
    {.names = "--max-seconds",
     .argument = "S",
     .help = "ends a headless run after S virtual seconds (default 3600)",
     .manual = ".BI \\-\\-max\\-seconds \" S\"\n"
               "Ends a runaway headless run after\n"
               ".I S\n"
               "virtual seconds (default 3600, status 3).",
     .bind = run::read_by(read_max_seconds)},
    {.names = "--mute",
     .help = "no sound in the window",
     .manual = ".B \\-\\-mute\n"
               "No sound in the window.",
     .url = "mute",
     .bind = run::as_flag(&run_options::mute)},
    {.names = "--fullscreen",
     .help = "start in fullscreen",
     .manual = ".B \\-\\-fullscreen\n"
               "Start in fullscreen.",
     .bind = run::as_flag(&run_options::fullscreen)},
    {.names = "--integer-scale",
     .help = "the screen blown up by whole factors only",
     .manual = ".B \\-\\-integer\\-scale\n"
               "The screen blown up by whole factors only, the height factor the one nearest 4:3; the rest\n"
               "of the window in the border colour.\n"
               "Without it the screen fills the window: blown up by the largest whole factor that fits,\n"
               "then filtered to the window's size, so that no column or row of pixels is lost.",
     .bind = run::as_flag(&run_options::integer_scale)},
    {.names = "--renderer",
     .argument = "auto|software|accelerated",
     .help = "how the window is drawn (default auto: software where\n"
             "OpenGL would be drawn by the CPU itself; accelerated\n"
             "takes it all the same and says so on stderr)",
     .manual = ".BI \\-\\-renderer \" auto\\fR|\\fPsoftware\\fR|\\fPaccelerated\"\n"
               "How the window is drawn:\n"
               ".B software\n"
               "scales the screen into the window's pixels on the CPU,\n"
               ".B accelerated\n"
               "uses the GPU, and\n"
               ".B auto\n"
               "(the default) takes the GPU unless there is none, or its OpenGL is itself drawn by the CPU;\n"
               ".B accelerated\n"
               "on OpenGL drawn by the CPU says so on standard error, and what auto would do.",
     .bind = run::as_choice(&run_options::renderer)},
    {.names = "--left-handed",
     .help = "every stroke mirrored left to right, text not (F2 in the\n"
             "window)",
     .manual = ".B \\-\\-left\\-handed\n"
               "Every stroke of the hands and figures mirrored left to right, for left\\-handed signers;\n"
               "text is never mirrored.\n"
               "The window's title says \\(lq \\- left\\-handed\\(rq while it is on.",
     .url = "left-handed",
     .bind = run::as_flag(&run_options::left_handed)},
    {.names = "--slow",
     .help = "every pause, hold and counting delay twice as long (F3 in\n"
             "the window)",
     .manual = ".B \\-\\-slow\n"
               "Every pause, hold and counting delay lasts twice as long, in every program; tones keep\n"
               "their lengths.\n"
               "The window's title says \\(lq \\- slow\\(rq while it is on.",
     .url = "slow",
     .bind = run::as_flag(&run_options::slow)},
    {.names = "--show-again",
     .help = "in a lesson's test, a sign missed twice is signed once more\n"
             "with its word",
     .manual = ".B \\-\\-show\\-again\n"
               "In a lesson's test, after \\(lqNO, IT'S\\(rq and the right number, the sign missed twice is\n"
               "signed once more with its word under the verdict; never after the first try. Kept in the\n"
               "settings as \\fBshow\\-again=on\\fR once it is on.",
     .url = "show-again",
     .bind = run::as_flag(&run_options::show_again)},
    {.names = "--high-contrast",
     .help = "every text and stroke at 7:1 or more on black, the frame\n"
             "at 3:1 or more (F6 in the window)",
     .manual = ".B \\-\\-high\\-contrast\n"
               "A palette of high contrast on the screen: the background black, every colour that carries\n"
               "text or hands at a contrast of 7:1 or more against it, the frame 3:1 or more. The screen's\n"
               "pixels, exports and prints stay as they are.\n"
               "The window's title says \\(lq \\- high contrast\\(rq while it is on.",
     .url = "high-contrast",
     .bind = run::as_flag(&run_options::high_contrast)},
    {.names = "--show-sounds",
     .help = "every sound seen: the frame flashes for the wrong-answer\n"
             "sweep, the screen's edge is marked for tunes and beeps (F7\n"
             "in the window)",
     .manual = ".B \\-\\-show\\-sounds\n"
               "Every sound is seen in the frame it starts: the wrong\\-answer sweep flashes the frame around\n"
               "the picture, a tune or a beep marks the screen's edge. The screen's own pixels stay as they\n"
               "are; the trace gives a\n"
               ".B seen\n"
               "event beside each tone and tune.\n"
               "The window's title says \\(lq \\- show sounds\\(rq while it is on.",
     .url = "show-sounds",
     .bind = run::as_flag(&run_options::show_sounds)},
    {.names = "--settings",
     .argument = "F",
     .help = "the settings file to read and keep changes in; headless\n"
             "runs use none unless given one",
     .manual = ".BI \\-\\-settings \" F\"\n"
               "Reads the settings from\n"
               ".I F\n"
               "at the start and keeps what changed there at the end, instead of the user's settings file.\n"
               "Headless runs use a settings file only when given one.",
     .bind = run::as_text(&run_options::settings_path)},
    {.names = "--lesson",
     .argument = "FILE",
     .help = "starts the lesson file FILE, a lesson of your own (status\n"
             "65 and its faults when it has any)",
     .manual = ".BI \\-\\-lesson \" FILE\"\n"
               "Starts the lesson in the lesson file\n"
               ".I FILE\n"
               "(see\n"
               ".BR \"kolvari lesson check\" ),\n"
               "listed under \\(lqYour lessons\\(rq in ANNEX with the lessons folder's, and back there at its\n"
               "end. A file with faults ends the run with status 65 and the checker's lines.",
     .bind = run::as_text(&run_options::lesson_path)},
    {.names = "--lessons",
     .argument = "DIR",
     .help = "the folder of your own lessons, listed in ANNEX under\n"
             "\"Your lessons\"; the window reads the user's folder\n"
             "without it, headless runs none",
     .manual = ".BI \\-\\-lessons \" DIR\"\n"
               "The lesson files,\n"
               ".IR *.toml ,\n"
               "listed in ANNEX under \\(lqYour lessons\\(rq, by name. Without it the window reads\n"
               ".IR $XDG_DATA_HOME/kolvari/lessons ,\n"
               "else\n"
               ".IR ~/.local/share/kolvari/lessons ;\n"
               "headless runs read a folder only when given one. A file with faults, or one that names a\n"
               "built-in lesson, is left out with one line that says why.",
     .bind = run::as_text(&run_options::lessons_dir)},
    {.names = "--progress",
     .argument = "F",
     .help = "the progress store to keep every answer in; headless runs\n"
             "keep none unless given one",
     .manual = ".BI \\-\\-progress \" F\"\n"
               "Keeps every answer of a test, of QUIZABC, QUIZWORD and REVIEW in the SQLite file\n"
               ".IR F ,\n"
               "instead of the user's progress store,\n"
               ".IR $XDG_DATA_HOME/kolvari/progress.sqlite .\n"
               "Headless runs keep progress only when given a store.\n"
               "A store that cannot be kept gives one notice on standard error, and the run goes on\n"
               "without keeping.",
     .bind = run::as_text(&run_options::progress_path)},
    {.names = "--class",
     .argument = "DIR",
     .help = "the class joined (kolvari class join): each answer kept\n"
             "is sent to its record store; headless runs send none\n"
             "unless given one",
     .manual = ".BI \\-\\-class \" DIR\"\n"
               "The folder of the class joined with\n"
               ".BR \"kolvari class join\" ,\n"
               "instead of the user's,\n"
               ".IR $XDG_CONFIG_HOME/kolvari :\n"
               "each answer kept is queued as a statement for the class's record store and sent beside the\n"
               "run. Headless runs send statements only when given a folder.",
     .bind = run::as_text(&run_options::class_dir)},
    {.names = "--date",
     .argument = "YYYY-MM-DD",
     .help = "the day answers are kept under (default today)",
     .manual = ".BI \\-\\-date \" YYYY\\-MM\\-DD\"\n"
               "The day the run's answers are kept under and REVIEW and PROGRESS count from (default\n"
               "today), so that a headless run can stand for any day.",
     .url = "date",
     .bind = run::read_by(read_date)},
    {.names = "--help, -h",
     .help = "this help",
     .manual = ".BR \\-h \", \" \\-\\-help\n"
               "The usage, the programs, the options and the exit statuses, on standard output.",
     .bind = run::as_flag(&run_options::help)},
    {.names = "--version",
     .help = "the version and the git commit",
     .manual = ".B \\-\\-version\n"
               "The version and the git commit it was built from.",
     .bind = run::as_flag(&run_options::version)},
};

// The export commands' rows; "commands" names which of them takes each.
constexpr option_row picture_rows[] = {
    {.names = "WHAT",
     .help = "a lesson's sign, CURTAIN1:3 or CURTAIN1:DIRECT; a letter,\n"
             "LETTER:J; a spelled word, SPELL:HAMLET; ALPHABET; or a\n"
             "lesson's sheet, SHEET:MOODS; a lesson file in place of a\n"
             "lesson's name, scenery.toml:2, SHEET:scenery.toml",
     .commands = "export",
     .usage = in_usage::required,
     .bind = picture::as_text(&picture_choices::what)},
    {.names = "--out",
     .argument = "FILE",
     .help = ".gif: the sign as it moves; .png: its pictures at each hold,\n"
             "or the sheet, to print at 300 dpi\n"
             "(the figure and its word under it, without the program's\n"
             "texts)",
     .manual =
         ".BI \\-\\-out \" FILE\"\n"
         "A\n"
         ".B .gif\n"
         "file: the sign from its first whole picture to its end, looping, each picture as long "
         "as\n"
         "it stood (2/100 s for a position passed without a stop).\n"
         "A\n"
         ".B .png\n"
         "file: the pictures at each pause and hold side by side, in rows when one row would pass\n"
         "16384 pixels; or the sheet at 300 dpi, its tiles filling the printable width, a moving\n"
         "sign's positions lighter to darker in one tile.",
     .commands = "export",
     .usage = in_usage::required,
     .bind = picture::as_text(&picture_choices::out)},
    {.names = "--screen-text",
     .help = "the whole screen as the program shows it, texts and all",
     .manual = ".B \\-\\-screen\\-text\n"
               "The whole screen as the program shows it, texts and all (not for sheets).",
     .commands = "export",
     .bind = picture::as_flag(&picture_choices::screen_text)},
    {.names = "--colours",
     .argument = "C",
     .help = "print: dark lines on white (sheets' default); screen: the\n"
             "suite's colours (signs' default)",
     .manual =
         ".BI \\-\\-colours \" print|screen\"\n"
         "Dark lines on white in black and two greys, the default for sheets, or the suite's\n"
         "colours, the default for signs.",
     .commands = "export",
     .usage_argument = "print|screen",
     .bind = picture::as_text(&picture_choices::colours)},
    {.names = "--paper",
     .argument = "P",
     .help = "a sheet's paper: a4 (default) or letter",
     .manual = ".BI \\-\\-paper \" a4|letter\"\n"
               "A sheet's paper, 2480 \\(mu 3508 or 2550 \\(mu 3300 pixels with 10 mm margins "
               "(default a4).",
     .commands = "export gallery",
     .usage_argument = "a4|letter",
     .bind = picture::as_text(&picture_choices::paper)},
    {.names = "--scale",
     .argument = "N",
     .help = "each screen pixel N x N (default 2; not for sheets)",
     .manual = ".BI \\-\\-scale \" N\"\n"
               "Each screen pixel N \\(mu N, 1 to 16 (default 2); not for sheets.",
     .commands = "export gallery",
     .bind = picture::as_text(&picture_choices::scale)},
    {.names = "--tall",
     .help = "each screen pixel N wide and 6N/5 tall, as in the window",
     .manual = ".B \\-\\-tall\n"
               "Each screen pixel N wide and 6N/5 tall, the 4:3 picture the window shows.",
     .commands = "export",
     .bind = picture::as_flag(&picture_choices::tall)},
    {.names = "--speed",
     .argument = "1|2|3",
     .help = "WORDHAND's speed for SPELL (default 1)",
     .manual = ".BI \\-\\-speed \" 1|2|3\"\n"
               "WORDHAND's speed for\n"
               ".BR SPELL :\n"
               "slow, medium, fast (default 1).",
     .commands = "export",
     .bind = picture::as_text(&picture_choices::speed)},
    {.names = "--left-handed",
     .help = "the hands mirrored, as a left-handed signer signs",
     .manual = ".B \\-\\-left\\-handed\n"
               "The hands mirrored, as a left\\-handed signer signs; texts are not mirrored.",
     .commands = "export gallery",
     .bind = picture::as_flag(&picture_choices::left_handed)},
    {.names = "DIR",
     .help = "every sign and letter as GIF and PNG, the sheets and\n"
             "index.html in DIR; --lessons DIR adds your own lessons",
     .commands = "gallery",
     .usage = in_usage::required,
     .label = "gallery DIR",
     .bind = picture::as_text(&picture_choices::dir)},
    {.names = "--lessons",
     .argument = "DIR",
     .help = "a folder of your own lesson files, after the built-in ones",
     .manual = ".BI \\-\\-lessons \" DIR\"\n"
               "The lesson files of a folder of your own, shown after the built-in lessons.",
     .commands = "gallery",
     .bind = picture::as_text(&picture_choices::lessons_dir)},
};

// The lesson command's verbs, one of which it takes.
constexpr option_row lesson_rows[] = {
    {.names = "new",
     .argument = "FILE",
     .help = "writes a lesson file of one sign to start from",
     .manual = ".BI \"kolvari lesson new \" FILE\n"
               "Writes a commented lesson of one sign to start from, named as the file; never over "
               "a file\n"
               "that is there.",
     .commands = "lesson",
     .usage = in_usage::required},
    {.names = "check",
     .argument = "FILE...",
     .help = "every fault of each file as FILE:LINE:COLUMN: what is wrong;\n"
             "status 65 when a file has faults",
     .manual =
         ".BI \"kolvari lesson check \" FILE ...\n"
         "Prints every fault of each file, one a line, as\n"
         ".IB FILE : LINE : COLUMN :\n"
         "what is wrong, and what is expected; status 65 when a file has faults.\n"
         "A file holds at most 1 MB and 9 signs; a sign at most 200 steps, draw texts of 1000\n"
         "characters, repeats of 10 passes, and, repeats followed, 10000 steps, 200000 characters "
         "of\n"
         "drawing and 60 seconds of pauses.",
     .commands = "lesson",
     .usage = in_usage::or_previous},
    {.names = "dump",
     .argument = "NAME [--as NEWNAME]",
     .help = "a built-in lesson as its file, on stdout;\n"
             "--as names it NEWNAME, a lesson of your own",
     .manual = ".BI \"kolvari lesson dump \" NAME \" \\fR[\\fB\\-\\-as\\fR \\fINEWNAME\\fR]\"\n"
               "Writes a built-in lesson as its file on standard output; with\n"
               ".B --as\n"
               "named NEWNAME, so that it can be a lesson of your own beside the built-in one.",
     .commands = "lesson",
     .usage = in_usage::or_previous},
    {.names = "preview",
     .argument = "FILE [WORD]",
     .help = "the lesson's sign (or its practice) in the window,\n"
             "played again whenever the file is saved",
     .manual =
         ".BI \"kolvari lesson preview \" FILE \" \\fR[\\fIWORD\\fR]\"\n"
         "Opens the window on the sign\n"
         ".I WORD\n"
         "of the lesson file (or its practice) and plays it again whenever the file is saved; a\n"
         "file with faults shows its first fault on the screen and keeps the last good picture.",
     .commands = "lesson",
     .usage = in_usage::or_previous},
};

// The progress command's options.
constexpr option_row progress_rows[] = {
    {.names = "--csv",
     .help = "every answer kept, as CSV on stdout, for a spreadsheet",
     .manual =
         ".B \\-\\-csv\n"
         "Every answer kept, one a line as CSV on standard output, for a teacher's spreadsheet.",
     .commands = "progress",
     .usage = in_usage::required,
     .bind = progress_of::as_flag(&progress_choices::csv)},
    {.names = "--progress",
     .argument = "F",
     .help = "the store to read (default the user's)",
     .manual = ".BI \\-\\-progress \" F\"\n"
               "The store to read (default the user's).",
     .commands = "progress",
     .bind = progress_of::as_text(&progress_choices::path)},
    {.names = "--learner",
     .argument = "NAME",
     .help = "the learner column's name (default the one the class was\n"
             "joined with)",
     .manual = ".BI \\-\\-learner \" NAME\"\n"
               "The name in each line's last column,\n"
               ".BR learner ,\n"
               "for the teacher's class report (default the name the class was joined with; none\n"
               "without a class).",
     .commands = "progress",
     .bind = progress_of::as_text(&progress_choices::learner)},
    {.names = "--class",
     .argument = "DIR",
     .help = "the folder of the class joined (default the user's)",
     .manual = ".BI \\-\\-class \" DIR\"\n"
               "The folder of the class joined (default the user's).",
     .commands = "progress",
     .bind = progress_of::as_text(&progress_choices::class_dir)},
};

// The class command's verbs and options.
constexpr option_row class_rows[] = {
    {.names = "join",
     .help = "joins a class, with --lrs, --key, --homepage and --name;\n"
             "the secret from a prompt or --secret-file, never the line",
     .manual = ".B kolvari class join\n"
               "Joins a class: statements go to the record store at\n"
               ".BR \\-\\-lrs ,\n"
               "with\n"
               ".B \\-\\-key\n"
               "and the secret, about the learner\n"
               ".B \\-\\-name\n"
               "of the school at\n"
               ".BR \\-\\-homepage .\n"
               "The secret is read from a prompt or from\n"
               ".BR \\-\\-secret\\-file ,\n"
               "never from the command line, and kept in\n"
               ".I class.secret\n"
               "beside the class, readable by its owner only.",
     .commands = "class",
     .usage = in_usage::required,
     .bind = klass::as_verb(&class_choices::verb)},
    {.names = "status",
     .help = "what is queued, sent, set aside and refused",
     .manual =
         ".B kolvari class status\n"
         "What is queued, sent, set aside (refused one by one by the record store) and whether\n"
         "the record store refused the key and secret.",
     .commands = "class",
     .usage = in_usage::or_previous,
     .bind = klass::as_verb(&class_choices::verb)},
    {.names = "leave",
     .help = "leaves the class; what is queued stays queued for it",
     .manual =
         ".B kolvari class leave\n"
         "Leaves the class: no statement is made any more; those queued stay, for its record\n"
         "store only.",
     .commands = "class",
     .usage = in_usage::or_previous,
     .bind = klass::as_verb(&class_choices::verb)},
    {.names = "send",
     .help = "sends what is queued and waits for it (--wait S, 30)",
     .manual =
         ".B kolvari class send\n"
         "Sends what is queued and waits for it, trying again for up to\n"
         ".B \\-\\-wait\n"
         "seconds (30); status 75 when statements are still queued, 1 when the key and secret\n"
         "were refused.",
     .commands = "class",
     .usage = in_usage::or_previous,
     .bind = klass::as_verb(&class_choices::verb)},
    {.names = "--lrs",
     .argument = "URL",
     .help = "join, report: the record store's xAPI address",
     .manual = ".BI \\-\\-lrs \" URL\"\n"
               "For join and report: the record store's xAPI address, http or https.",
     .commands = "class",
     .verbs = "join report",
     .required_by = "join",
     .bind = klass::as_text(&class_choices::lrs)},
    {.names = "--key",
     .argument = "KEY",
     .help = "join, report: the key the record store gave the class",
     .manual = ".BI \\-\\-key \" KEY\"\n"
               "For join and report: the key the record store gave the class.",
     .commands = "class",
     .verbs = "join report",
     .required_by = "join",
     .bind = klass::as_text(&class_choices::key)},
    {.names = "--homepage",
     .argument = "URL",
     .help = "join: the school's address, naming its learners",
     .manual = ".BI \\-\\-homepage \" URL\"\n"
               "For join: the school's address, under which its learners are named.",
     .commands = "class",
     .verbs = "join",
     .required_by = "join",
     .bind = klass::as_text(&class_choices::homepage)},
    {.names = "--name",
     .argument = "LEARNER",
     .help = "join: the learner's name or number at the school",
     .manual = ".BI \\-\\-name \" LEARNER\"\n"
               "For join: the learner's name or number at the school.",
     .commands = "class",
     .verbs = "join",
     .required_by = "join",
     .bind = klass::as_text(&class_choices::name)},
    {.names = "--secret-file",
     .argument = "F",
     .help = "join, report: the secret, the first line of F",
     .manual = ".BI \\-\\-secret\\-file \" F\"\n"
               "For join and report: the secret is the first line of F.",
     .commands = "class",
     .verbs = "join report",
     .bind = klass::as_text(&class_choices::secret_file)},
    {.names = "--class",
     .argument = "DIR",
     .help = "the class's folder (default the user's configuration folder)",
     .manual = ".BI \\-\\-class \" DIR\"\n"
               "The class's folder (default the user's configuration folder).",
     .commands = "class",
     .verbs = "join status leave send report",
     .bind = klass::as_text(&class_choices::class_dir)},
    {.names = "--progress",
     .argument = "F",
     .help = "status, send: the store whose statements they are",
     .manual = ".BI \\-\\-progress \" F\"\n"
               "For status, leave and send: the progress store whose statements they are.",
     .commands = "class",
     .verbs = "status leave send",
     .bind = klass::as_text(&class_choices::progress_path)},
    {.names = "--wait",
     .argument = "S",
     .help = "send: how long to keep trying, in seconds (30)",
     .manual = ".BI \\-\\-wait \" S\"\n"
               "For send: how long to keep trying, in seconds (30).",
     .commands = "class",
     .verbs = "send",
     .bind = klass::read_by(read_wait)},
};


// The class report's verb and options.
constexpr option_row class_report_rows[] = {
    {.names = "report",
     .help = "a teacher's report: each learner's latest outcome and\n"
             "counts of each item, from --lrs (or the class joined's)",
     .manual =
         ".B kolvari class report\n"
         "Writes one row per learner and item: the learner, kind, lesson and item, the latest\n"
         "outcome (first, second or missed) and its day, and the counts of each outcome in the\n"
         "range, read from the record store at\n"
         ".B \\-\\-lrs\n"
         "with\n"
         ".B \\-\\-key\n"
         "and the secret (or the class joined's), following its\n"
         ".I more\n"
         "links; status 69 when it cannot be read.",
     .commands = "class",
     .usage = in_usage::or_previous,
     .bind = klass::as_verb(&class_choices::verb)},
    {.names = "--from",
     .argument = "FILE...",
     .help = "report: the learners' CSV files (progress --csv, the page's\n"
             "Download my answers) instead of the record store's",
     .manual =
         ".BI \\-\\-from \" FILE\" ...\n"
         "For report: the learners' own CSV files instead of the record store, of\n"
         ".B kolvari progress \\-\\-csv\n"
         "or the page's Download my answers, of any version; a file that names no learner is\n"
         "the learner of its name. A broken file is named with its first fault and left out\n"
         "whole, and the status is 65.",
     .commands = "class",
     .verbs = "report",
     .bind = klass::as_texts(&class_choices::from)},
    {.names = "--since",
     .argument = "DAY",
     .help = "report: answers from DAY (YYYY-MM-DD) on",
     .manual = ".BI \\-\\-since \" DAY\"\n"
               "For report: only answers given on DAY (YYYY\\-MM\\-DD) or later.",
     .commands = "class",
     .verbs = "report",
     .bind = klass::as_text(&class_choices::since)},
    {.names = "--until",
     .argument = "DAY",
     .help = "report: answers until DAY, the day itself too",
     .manual = ".BI \\-\\-until \" DAY\"\n"
               "For report: only answers given on DAY or before.",
     .commands = "class",
     .verbs = "report",
     .bind = klass::as_text(&class_choices::until)},
    {.names = "--csv",
     .help = "report: as CSV on stdout; of no answers, its header alone",
     .manual = ".B \\-\\-csv\n"
               "For report: the report as CSV on standard output; a report of no answers is its\n"
               "header alone.",
     .commands = "class",
     .verbs = "report",
     .bind = klass::as_flag(&class_choices::csv)},
    {.names = "--matrix",
     .help = "report: a row per learner, a column per item: 2 right at\n"
             "the first try, 1 at the second, 0 missed, empty never asked",
     .manual = ".B \\-\\-matrix\n"
               "For report: one row per learner and one column per item, by the latest answer: 2\n"
               "right at the first try, 1 at the second, 0 missed, empty never asked.",
     .commands = "class",
     .verbs = "report",
     .usage = in_usage::or_previous,
     .bind = klass::as_flag(&class_choices::matrix)},
    {.names = "--html",
     .argument = "DIR",
     .help = "report: DIR/index.html, a bar per learner and per lesson",
     .manual = ".BI \\-\\-html \" DIR\"\n"
               "For report: writes DIR/index.html, a page to print with a bar per learner and per\n"
               "lesson of the latest outcomes of their items.",
     .commands = "class",
     .verbs = "report",
     .usage = in_usage::or_previous,
     .bind = klass::as_text(&class_choices::html)},
};

// In the order --help and the manual page give them.
constexpr option_block blocks[] = {
    {"Options:", ".\\\" OPTIONS: from the table of options\n", run_rows},
    {"Pictures (kolvari export WHAT --out FILE, kolvari gallery DIR):",
     ".\\\" PICTURES: from the table of options\n", picture_rows},
    {"Lesson files (kolvari lesson ...; docs/lesson-files.md tells the format):",
     ".\\\" LESSON FILES: from the table of options\n", lesson_rows},
    {"Progress (kolvari progress --csv [--progress F]):",
     ".\\\" PROGRESS: from the table of options\n", progress_rows},
    {"A class's record store (kolvari class join|status|leave|send; docs/xapi.md):",
     ".\\\" CLASS: from the table of options\n", class_rows},
    {"Class report (kolvari class report ..., a teacher's):",
     ".\\\" CLASS REPORT: from the table of options\n", class_report_rows},
};

// Where the help texts begin, counted in characters from the left edge. A label and its two
// leading blanks may take at most 19 of these, so that at least one blank parts it from its text.
constexpr std::size_t help_column = 20;
// The longest a usage line may become; a line of exactly 80 characters is still left whole.
constexpr std::size_t usage_width = 80;

// Tells an operand by its capital first letter, as PROGRAM, WHAT and DIR have it. Verbs such as
// join begin with a small letter and options with a dash, so a new operand must be named in
// capitals to be set in italics in the synopsis. The test for empty names comes first because
// front() needs a character.
bool is_operand(const option_row& r) {
  return !r.names.empty() && r.names.front() >= 'A' && r.names.front() <= 'Z';
}
// What begins with a dash goes with the options in a usage line; operands and verbs both fail this
// test and so come before them.
bool is_option(const option_row& r) {
  return r.names.starts_with("-");
}
// The usage may spell an argument out where the help keeps its label short: --colours is shown
// with C in the help list and with print|screen in the usage. Without a spelling of its own the
// usage takes the help's.
std::string_view usage_argument(const option_row& r) {
  return r.usage_argument.empty() ? r.argument : r.usage_argument;
}

// The blank-separated words of `text`.
std::vector<std::string_view> words_of(std::string_view text) {
  // The views point into the caller's text, so that text must outlive them; the rows' strings are
  // literals and do. An empty text gives no words at all, which commands() counts on. Words must
  // be parted by one blank: two in a row would give an empty word between them, and an empty name
  // stands for the run.
  std::vector<std::string_view> out;
  while (!text.empty()) {
    const std::size_t blank = text.find(' ');
    // For the last word blank is npos, and substr then takes all that is left; the break below
    // keeps npos + 1 from being used as a length.
    out.push_back(text.substr(0, blank));
    if (blank == std::string_view::npos) break;
    text.remove_prefix(blank + 1);
  }
  return out;
}

// The commands in the order their rows first come, "" the run.
std::vector<std::string_view> commands() {
  // The search through out before each push keeps the order of first appearance and drops repeats;
  // a sorted set would lose that order. With the blocks as they stand the result is the run,
  // export, gallery, lesson, progress and class, and the usage texts follow it.
  std::vector<std::string_view> out;
  for (const option_block& b : blocks)
    for (const option_row& r : b.rows) {
      std::vector<std::string_view> names = words_of(r.commands);
      // A row that names no command belongs to the run. words_of gives nothing for it, so the
      // empty name is put in here; otherwise the run would have no usage line.
      if (names.empty()) names.push_back("");
      for (const std::string_view c : names)
        if (std::find(out.begin(), out.end(), c) == out.end()) out.push_back(c);
    }
  return out;
}

// A command's rows in the order its usage gives them: operands and verbs first, then options,
// each group in the table's order; a choice of alternatives is one group.
std::vector<std::vector<const option_row*>> usage_groups(std::string_view command) {
  // The groups hold pointers to rows of the constant tables, so they stay good after the function
  // returns. Each group is made with one row in it and only grows, which lets the callers use
  // front() without a test.
  std::vector<std::vector<const option_row*>> words, options;
  for (const option_block& b : blocks)
    for (const option_row& r : b.rows) {
      // Rows of other commands are passed over without closing the group at hand, so an
      // alternative still joins the nearest earlier row that this command does take.
      if (!takes(r, command)) continue;
      auto& to = is_option(r) ? options : words;
      // An alternative joins the last group of its own list, not simply the row before it in the
      // table. That is how report, which stands in the class report's block after all the options
      // of the class block, still joins join, status, leave and send: the options between went to
      // the other list. Where the list is still empty there is nothing to join, and the row starts
      // a group.
      if (r.usage == in_usage::or_previous && !to.empty())
        to.back().push_back(&r);
      else
        to.push_back({&r});
    }
  words.insert(words.end(), options.begin(), options.end());
  return words;
}

// Writes a group as one piece of plain text, alternatives parted by bars. The five verbs of class
// become "join | status | leave | send | report".
std::string plain_group(const std::vector<const option_row*>& group) {
  std::string out;
  for (const option_row* r : group) {
    if (!out.empty()) out += " | ";
    out += first_name(*r);
    if (!usage_argument(*r).empty()) out += " " + std::string(usage_argument(*r));
  }
  // The first row decides for the whole group, since the rows after it are marked or_previous and
  // say nothing of brackets themselves. As join is required, its group stands bare; a group that
  // begins with an optional row is bracketed as a whole.
  return group.front()->usage == in_usage::optional ? "[" + out + "]" : out;
}

// Lays out one command's usage. The seven blanks used when first is false are as wide as "usage:
// ", so that the program's name stands in the same column in every command's line.
std::string usage_lines(std::string_view command, bool first) {
  std::string head = std::string(first ? "usage: " : "       ") + "kolvari";
  if (!command.empty()) head += " " + std::string(command);
  // One more than the head, for the blank after it: wrapped lines then begin right under the first
  // word. For lesson the head is 7 + 7 + 7 = 21 characters and the indent 22.
  const std::size_t indent = head.size() + 1;
  std::string out = head;
  std::size_t column = head.size();
  // Adds a word to the line or starts a new one with it. column is the length of the line written
  // so far and must be kept in step with out on both paths, because the test for room reads
  // nothing else.
  auto place = [&](const std::string& word) {
    // The 1 is the blank before the word. From column 70 a word of 9 characters ends at 70 + 1 + 9
    // = 80 and stays; one of 10 would end at 81 and goes to the next line.
    if (column + 1 + word.size() > usage_width) {
      out += "\n" + std::string(indent, ' ') + word;
      column = indent + word.size();
    } else {
      out += " " + word;
      column += 1 + word.size();
    }
  };
  for (const auto& group : usage_groups(command)) {
    const std::string word = plain_group(group);
    // A group that fits on a line by itself is placed in one piece, so it is moved down whole and
    // not broken between an option and its argument. Only a wider one goes on to the loop below.
    if (indent + word.size() <= usage_width) {
      place(word);
      continue;
    }
    // A choice too long for any line breaks before one of its "|".
    for (std::size_t from = 0; from < word.size();) {
      // Each piece after the first begins with its bar. The verbs of lesson take 73 characters,
      // too many after an indent of 22, so they are cut: "new FILE" ends at column 30, "| check
      // FILE..." at 46 and "| dump NAME [--as NEWNAME]" at 73. "| preview FILE [WORD]" would reach
      // 95 and starts a new line.
      std::size_t to = word.find(" | ", from + 1);
      if (to == std::string::npos) to = word.size();
      place(word.substr(from, to - from));
      // Steps over the blank before the bar, since place() writes a blank or a line break of its
      // own. After the last piece to is the word's size, and from takes that value and ends the
      // loop.
      from = to + (to < word.size() ? 1 : 0);
    }
  }
  return out + "\n";
}

// In roff a bare dash is a hyphen, while \- is the minus sign that option names are written with.
// Nothing else is changed, a backslash included, so this is for plain names and arguments and not
// for the rows' manual texts, which are roff already.
std::string roff_escaped(std::string_view text) {
  std::string out;
  for (const char c : text) {
    if (c == '-') out += '\\';
    out += c;
  }
  return out;
}

// A usage argument in roff: its words italic, its "[", "]", "|" and "..." roman, `close`
// after it.
std::string roff_argument(std::string_view argument, std::string_view close) {
  // The place in the list gives the font: even entries are italic, odd ones roman, as the .IR
  // macro takes its arguments in turn. Whatever is added below has to keep that alternation. The
  // argument must not be empty, since parts[0] is used without a test; roff_synopsis calls this
  // only when there is an argument.
  std::vector<std::string> parts;  // italic, roman, italic, ...
  bool roman = false;
  for (std::size_t i = 0; i < argument.size();) {
    // Only three dots together count as roman; a single dot is set as part of the italic word.
    // Near the end substr gives fewer than three characters, which then cannot match.
    const bool dots = argument.substr(i, 3) == "...";
    const bool is_roman =
        dots || std::string_view("[]|").find(argument[i]) != std::string_view::npos;
    // An argument that begins with a bracket or a bar gets an empty italic part first, so that the
    // roman text lands at index 1 and the fonts do not change places.
    if (parts.empty() && is_roman) parts.emplace_back();
    // A new part begins wherever the font changes. auto|software|accelerated becomes five parts:
    // auto, a bar, software, a bar and accelerated.
    if (parts.empty() || is_roman != roman) parts.emplace_back();
    roman = is_roman;
    const std::size_t n = dots ? 3 : 1;
    // "..." would end a sentence, and roff would set two blanks after it.
    // A blank inside an argument would split roff's arguments: an unpaddable space keeps it.
    parts.back() += dots                 ? "...\\&"
                    : argument[i] == ' ' ? "\\ "
                                         : roff_escaped(argument.substr(i, n));
    // Three dots were taken in one step, so the index must pass all three; moving by one would
    // look at the second and third dot again as italic text.
    i += n;
  }
  if (!close.empty()) {
    // An odd number of parts means the last is italic, and the closing text needs a roman part of
    // its own. With an even number the last part is roman and takes it directly, so an argument
    // that ends in "..." gets the bracket right after the dots.
    if (parts.size() % 2 == 1) parts.emplace_back();
    parts.back() += close;
  }
  // A word of the synopsis is never hyphenated: a name broken over two lines is none.
  parts[0].insert(0, "\\%");
  // A single part is all italic and needs no change of font. With more, .IR joins its arguments
  // without blanks while changing fonts: auto|software|accelerated closed by a bracket gives ".IR
  // \%auto | software | accelerated ]", printed as one word.
  if (parts.size() == 1) return ".I " + parts[0] + "\n";
  std::string out = ".IR";
  for (const std::string& p : parts) out += " " + (p.empty() ? std::string("\"\"") : p);
  return out + "\n";
}

// Writes the same commands and groups as the plain usage, in roff. No line is measured here,
// because roff fills the lines itself; what this has to get right is which pieces stick together
// and in which font.
std::string roff_synopsis() {
  std::string out;
  for (const std::string_view command : commands()) {
    // The .br makes each command after the first begin on a new line; without it roff would run
    // its text on behind the options of the command before.
    if (!out.empty()) out += ".br\n";
    out += ".B kolvari";
    if (!command.empty()) out += " " + std::string(command);
    out += "\n";
    for (const auto& group : usage_groups(command)) {
      // Read from the first row only, as in plain_group, so that the page and --help put brackets
      // around the same groups.
      const bool bracketed = group.front()->usage == in_usage::optional;
      for (std::size_t i = 0; i < group.size(); ++i) {
        const option_row& r = *group[i];
        if (i > 0) out += "|\n";
        // The opening bracket belongs to the group's first row and the closing one to its last, so
        // a group of one row gets both. For an optional group of --keys and --keys-file, the
        // bracket opens before --keys and closes after the F of --keys-file.
        const std::string open = bracketed && i == 0 ? "\\%[" : "";
        const std::string close = bracketed && i + 1 == group.size() ? "]" : "";
        // \% keeps roff from hyphenating a word but has to stand at its very start. Where a
        // bracket opens the word, it is already in front of the bracket and is not repeated before
        // the name.
        const std::string name = (open.empty() ? "\\%" : "") + roff_escaped(first_name(r));
        const char font = is_operand(r) ? 'I' : 'B';
        const std::string_view argument = usage_argument(r);
        // The closing bracket must touch what comes last. Without an argument that is the name, so
        // it is set here; with one it is left to roff_argument, which gets the same close.
        const std::string after = argument.empty() ? close : "";
        // The macro follows from the brackets that touch the name. With none it is .B or .I; with
        // a closing one .BR or .IR, the bracket roman after the name; with an opening one .RB or
        // .RI, roman first, and a closing bracket as third argument is roman again.
        if (open.empty() && after.empty())
          out += std::string(".") + font + " " + name + "\n";
        else if (open.empty())
          out += std::string(".") + font + "R " + name + " " + after + "\n";
        else
          out += std::string(".R") + font + " " + open + " " + name +
                 (after.empty() ? "" : " " + after) + "\n";
        // The argument is a macro line of its own, which roff sets after the name with a blank
        // between them.
        if (!argument.empty()) out += roff_argument(argument, close);
      }
    }
  }
  return out;
}

// Writes a heading and its rows in two columns, each text broken where the row's help has a line
// break; nothing is wrapped here, so the help texts in the tables must be short enough as written.
std::string block_help(const option_block& b) {
  std::string out = std::string(b.heading) + "\n";
  for (const option_row& r : b.rows) {
    // A row without help is left out of the list but still counts for the parser and the usage;
    // PROGRAM is such a row.
    if (r.help.empty()) continue;
    std::string label = "  ";
    // A label given in the row replaces both name and argument: the operand DIR alone would not
    // say which command it belongs to, so its row is listed as "gallery DIR". Otherwise the label
    // shows every name, as in "--help, -h". "  --max-seconds S" is 17 characters and gets 3 blanks
    // to reach column 20; "  --clock HH:MM:SS[.ff]" is 23 and is followed by a new line.
    if (!r.label.empty())
      label += r.label;
    else
      label += std::string(r.names) + (r.argument.empty() ? "" : " " + std::string(r.argument));
    // A label too long for its column stands on a line of its own.
    if (label.size() + 1 > help_column)
      label += "\n" + std::string(help_column, ' ');
    else
      label.append(help_column - label.size(), ' ');
    out += label;
    std::string_view text = r.help;
    // Each line break in the help is written with 20 blanks after it, so that the lines stand
    // under one another. The last line has no break after it and is added once the loop ends,
    // which also covers a help of a single line.
    for (std::size_t end; (end = text.find('\n')) != std::string_view::npos;
         text.remove_prefix(end + 1)) {
      out += text.substr(0, end);
      out += "\n" + std::string(help_column, ' ');
    }
    out += text;
    out += '\n';
  }
  return out;
}

// .TP takes the line after it as the entry's tag and sets the rest indented below, so a row's
// manual text must begin with its line of names. Rows without one, the operands PROGRAM, WHAT and
// DIR, get no entry, though the synopsis still shows them.
std::string block_manual(const option_block& b) {
  std::string out;
  for (const option_row& r : b.rows) {
    if (r.manual.empty()) continue;
    out += ".TP\n";
    out += r.manual;
    out += '\n';
  }
  return out;
}

}  // namespace

// The span looks at a constant array that lives as long as the program. add_option_rows depends on
// that: its verb callbacks keep a pointer to a row's binding and use it later, while the command
// line is parsed.
std::span<const option_block> option_blocks() {
  return blocks;
}

// The rows of a plain run alone, for callers that have no use for the commands' rows or the block
// headings.
std::span<const option_row> run_option_rows() {
  return run_rows;
}

// The name that stands for the row wherever one is enough: "--help, -h" gives "--help". Without a
// comma find returns npos, and substr then gives the whole text.
std::string_view first_name(const option_row& r) {
  return r.names.substr(0, r.names.find(','));
}

// CLI11 takes an option's names as one list parted by commas. The table writes a blank after the
// comma for the reader of --help, and it is dropped here: "--help, -h" becomes "--help,-h".
std::string parser_names(const option_row& r) {
  std::string out;
  for (const char c : r.names)
    if (c != ' ') out += c;
  return out;
}

// The values the parser lets through for a row bound as a choice, taken from the same text the
// help shows, so a value added to the argument is accepted at once. It reads argument and not
// usage_argument: for --paper, whose argument is P, the list is empty.
std::vector<std::string> argument_choices(const option_row& r) {
  std::vector<std::string> out;
  // Without a bar the argument is a placeholder such as F or TEXT and not a value, so it must not
  // come back as a list of one.
  if (r.argument.find('|') == std::string_view::npos) return out;
  // The loop has no condition because it always ends by the return inside: the piece after the
  // last bar is added first, and only then is the missing bar noticed.
  for (std::string_view rest = r.argument;;) {
    const std::size_t bar = rest.find('|');
    out.emplace_back(rest.substr(0, bar));
    if (bar == std::string_view::npos) return out;
    rest.remove_prefix(bar + 1);
  }
}

// The empty command is the run, which takes the rows that name no command. That keeps options of
// the same name apart: --left-handed has one row for the run and another for export and gallery,
// each bound to its own structure.
bool takes(const option_row& r, std::string_view command) {
  if (command.empty()) return r.commands.empty();
  const std::vector<std::string_view> names = words_of(r.commands);
  // Compares whole words, so a command whose name is only part of another's would not match by
  // accident, as it would with a search in the text.
  return std::find(names.begin(), names.end(), command) != names.end();
}

// The same rule one level down. With no verb only rows that name none are taken, so --lrs is not
// an option of class itself but of its join and report.
bool verb_takes(const option_row& r, std::string_view verb) {
  if (verb.empty()) return r.verbs.empty();
  const std::vector<std::string_view> names = words_of(r.verbs);
  return std::find(names.begin(), names.end(), verb) != names.end();
}

// A row may be required by one verb and free for another: join cannot do without --lrs, while
// report, which takes it too, can. Without a verb the answer is false, and the row's usage alone
// decides.
bool required_by(const option_row& r, std::string_view verb) {
  const std::vector<std::string_view> names = words_of(r.required_by);
  return !verb.empty() && std::find(names.begin(), names.end(), verb) != names.end();
}

// Looks through the run's rows only, by first name, so the option must be given as "--help" and
// not as "-h". An option that is not found gives an empty name, so callers must take empty as
// having no name for the address.
std::string_view url_name(std::string_view option) {
  for (const option_row& r : run_rows)
    if (first_name(r) == option) return r.url;
  return {};
}

std::string usage_text() {
  std::string out;
  // out is empty only before the first command, so that one alone gets "usage: " and the others
  // the blanks in its place.
  for (const std::string_view command : commands()) out += usage_lines(command, out.empty());
  return out;
}

// For one command alone its line is the first, so it begins with "usage: " whichever command it
// is. The empty name gives the run's usage.
std::string usage_text(std::string_view command) {
  return usage_lines(command, true);
}

std::string blocks_help_text() {
  std::string out;
  for (const option_block& b : blocks) {
    // A blank line goes between blocks, but not before the first or after the last, so the caller
    // decides what surrounds the text.
    if (!out.empty()) out += '\n';
    out += block_help(b);
  }
  return out;
}

std::string command_help_text(std::string_view command) {
  std::string out = usage_text(command);
  // A block is shown whole as soon as the command takes one of its rows. Help for gallery
  // therefore lists export's options too, as they share the block of pictures, and class gets both
  // its own block and the report's.
  for (const option_block& b : blocks)
    if (std::any_of(b.rows.begin(), b.rows.end(),
                    [&](const option_row& r) { return takes(r, command); }))
      out += "\n" + block_help(b);
  return out;
}

// Puts the generated tables into the manual's template in place of its marker lines. The page is
// returned even when a marker is lacking, with the others filled, so a caller that cares has to
// look at missing, as the manual's build tool does before it writes a file.
std::string with_option_tables(std::string_view page, std::string* missing) {
  std::string out(page);
  // Replaces the first place where the marker stands. Each search starts from the top of the page,
  // so the template may have its sections in any order. The block markers hold their line end, and
  // so do the texts put in, which leaves the template's next line on a line of its own.
  auto fill = [&](std::string_view marker, const std::string& text) {
    // The block markers are roff comments, so one left in the page would not show when it is
    // printed; an unfilled section would go unseen unless it were reported. missing may be null,
    // and it keeps the first marker not found, because later ones find it no longer empty.
    const std::size_t at = out.find(marker);
    if (at != std::string::npos)
      out.replace(at, marker.size(), text);
    else if (missing && missing->empty())
      *missing = std::string(marker);
  };
  fill(synopsis_marker, roff_synopsis());
  // The text up to the colon is part of the marker, so the one for CLASS does not match the line
  // for CLASS REPORT. A new block needs its marker line in the template as well, or the build of
  // the page stops with that line named.
  for (const option_block& b : blocks) fill(b.marker, block_manual(b));
  return out;
}

}  // namespace kolvari
