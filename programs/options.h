#pragma once
// Every option of every command, once: where the command line puts it, what --help says,
// the usage lines, what the manual page says, and the name the page takes in its URL for it.
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "programs/teacher_lessons.h"
#include "runtime/key_script.h"

namespace kolvari {

// What the command line gives a run.
struct run_options {
  std::string program = "FOYER";
  float mode = 0;
  bool headless = false;
  std::string keys;  // the script's text, as given or as read from the key file
  std::string keys_file;
  // The keys of `keys`, parsed by parse_options; without them run_suite parses `keys`.
  std::optional<std::vector<scripted_key>> script;
  std::string trace_path;
  std::string shots_dir;
  std::string screen_path;
  double clock = 0;
  bool clock_given = false;
  double max_seconds = 3600;
  bool mute = false;
  bool fullscreen = false;
  bool integer_scale = false;
  std::string renderer = "auto";  // auto, software or accelerated
  bool help = false;
  bool version = false;
  bool left_handed = false;
  bool slow = false;
  bool show_again = false;
  bool high_contrast = false;
  bool show_sounds = false;
  // The settings file read at the start and written at the end; "" for none. A window run
  // without --settings uses the user's configuration folder.
  std::string settings_path;
  // A teacher's lesson to start with, and the folder of those listed under "Your lessons"
  // (headless runs read one only when given; the window reads the user's without).
  std::string lesson_path;
  std::string lessons_dir;
  // What run_app read of both, each file once, for the run; none: the built-in lessons alone.
  std::shared_ptr<const lesson_library> lessons;
  // The progress store; "" for none. A window run without --progress uses the user's.
  std::string progress_path;
  // The folder of the class joined (kolvari class join), whose record store gets a statement
  // for each answer kept; "" for none. A window run without --class uses the user's.
  std::string class_dir;
  std::optional<int> date;  // days since 1970-01-01
};

// What `kolvari export` and `kolvari gallery` are given, as given: the commands check it.
struct picture_choices {
  std::string what, out;         // export
  std::string dir, lessons_dir;  // gallery
  std::string scale = "2", speed = "1", colours, paper = "a4";
  bool tall = false, left_handed = false, screen_text = false;
};

// What `kolvari progress` is given.
struct progress_choices {
  bool csv = false;
  std::string path;
  std::string learner;    // the learner column's name; "" for the class joined's
  std::string class_dir;  // the class joined's folder; "" for the user's
};

// What `kolvari class` and `kolvari class report` are given, as given but --wait.
struct class_choices {
  std::string verb;  // join, status, leave, send; report
  std::string lrs, key, homepage, name, secret_file;
  std::string class_dir;      // "" for the user's
  std::string progress_path;  // "" for the user's
  double wait = 30;
  std::vector<std::string> from;
  std::string since, until, html;
  bool csv = false, matrix = false;
};

// Where the command line puts a row's value in a T: a flag, a text as given, a text one of
// the row's argument's choices ("auto|software|accelerated"), one or more texts, a text
// `read` takes, returning what is wrong with it or "", or the verb a row names.
template <class T>
struct bound_to {
  bool T::*flag = nullptr;
  std::string T::*text = nullptr;
  bool one_of_argument = false;
  std::vector<std::string> T::*texts = nullptr;
  std::string T::*verb = nullptr;
  std::string (*read)(T& into, const std::string& text) = nullptr;

  static constexpr bound_to as_flag(bool T::*f) { return {.flag = f}; }
  static constexpr bound_to as_text(std::string T::*t) { return {.text = t}; }
  static constexpr bound_to as_choice(std::string T::*t) {
    return {.text = t, .one_of_argument = true};
  }
  static constexpr bound_to as_texts(std::vector<std::string> T::*t) { return {.texts = t}; }
  static constexpr bound_to as_verb(std::string T::*t) { return {.verb = t}; }
  static constexpr bound_to read_by(std::string (*r)(T&, const std::string&)) {
    return {.read = r};
  }
};

// None for a row the command line does not parse (PROGRAM's list, the lesson command's verbs).
using option_binding =
    std::variant<std::monostate, bound_to<run_options>, bound_to<picture_choices>,
                 bound_to<progress_choices>, bound_to<class_choices>>;

// How a row stands in its command's usage line.
enum class in_usage {
  optional,     // [--mode N]
  required,     // --out FILE
  or_previous,  // the other choice of the row before: [--keys TEXT | --keys-file F]
};

struct option_row {
  std::string_view names;     // "--mode"; "--help, -h"; an operand, "WHAT"; a verb, "new"
  std::string_view argument;  // "N"; "" for a flag
  std::string_view help;      // --help's lines, broken where they break; "" where it has none
  std::string_view manual;    // the manual page's paragraph, in roff; "" where its prose tells it
  std::string_view url = {};  // the page's URL parameter; "" where the page has none
  std::string_view commands = {};     // the commands that take it, "export gallery"; "" the run
  std::string_view verbs = {};        // the verbs of its command that take it, "join report"
  std::string_view required_by = {};  // those of them that cannot go without it, "join"
  in_usage usage = in_usage::optional;
  std::string_view usage_argument = {};  // the argument as the usage spells it, where it differs
  std::string_view label = {};           // --help's label, where it is not names and argument
  option_binding bind = {};
};

// A block of --help, under its heading, and the manual page's entries for it.
struct option_block {
  std::string_view heading;  // "Options:"
  std::string_view marker;   // the template's line that the block's manual entries replace
  std::span<const option_row> rows;
};

std::span<const option_block> option_blocks();
// The run's own options, the first block's.
std::span<const option_row> run_option_rows();

// The page's URL parameter for the program to start.
inline constexpr std::string_view program_url_name = "program";
// The URL name of the run's option `option`; "" when the page takes none.
std::string_view url_name(std::string_view option);

// The first of a row's names, the one the usage and the command line go by.
std::string_view first_name(const option_row& r);
// Its names as the parser takes them: "--help,-h".
std::string parser_names(const option_row& r);
// The choices its argument gives, "auto|software|accelerated"; none for other arguments.
std::vector<std::string> argument_choices(const option_row& r);
// Whether `command` ("" the run) takes the row.
bool takes(const option_row& r, std::string_view command);
// Whether its command's verb `verb` takes the row; "" the command without a verb.
bool verb_takes(const option_row& r, std::string_view verb);
// Whether `verb` cannot go without the row.
bool required_by(const option_row& r, std::string_view verb);

// The usage lines of every command, "usage: kolvari ..." first.
std::string usage_text();
// The usage lines of one command.
std::string usage_text(std::string_view command);
// Every block as --help lists them, each after its heading, a blank line between.
std::string blocks_help_text();
// One command's usage and the blocks that hold its rows: its own --help.
std::string command_help_text(std::string_view command);

// The manual page's template line that its SYNOPSIS takes the place of.
inline constexpr std::string_view synopsis_marker = ".\\\" SYNOPSIS: from the table of options\n";
// The template with every marker replaced; `missing`, if given, gets the first it lacks.
std::string with_option_tables(std::string_view page, std::string* missing = nullptr);

}  // namespace kolvari
