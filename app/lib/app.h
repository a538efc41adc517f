#pragma once
// The command line: which program, which front end.
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "programs/run.h"
#include "runtime/key_script.h"
#include "runtime/screen.h"
#include "runtime/suite.h"

namespace CLI {
class App;
}

namespace kolvari {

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
  std::vector<lesson_source> lessons;  // what run_app read of both
  // The progress store; "" for none. A window run without --progress uses the user's.
  std::string progress_path;
  // The folder of the class joined (kolvari class join), whose record store gets a statement
  // for each answer kept; "" for none. A window run without --class uses the user's.
  std::string class_dir;
  std::optional<int> date;  // days since 1970-01-01
};

// The options of a run, on `app`, stored into `o`; more subcommands can join `app`.
void add_run_options(CLI::App& app, run_options& o);
// nullopt with `error` set to one line when the arguments are wrong.
std::optional<run_options> parse_options(const std::vector<std::string>& args, std::string& error);

struct program_summary {
  std::string_view name;
  std::string_view teaches;
};
// Every program of the registry with what it teaches, in the registry's order.
std::vector<program_summary> program_summaries();

// --help: the usage, the programs with what each teaches, the options, the exit statuses.
std::string help_text(std::span<const program_summary> programs);
// --version: "kolvari 0.2.0 (commit abc1234)".
std::string version_text();

// Runs the suite on a front end with the options' trace, shots and screen files.
run_result run_suite(const run_options& options, frontend& front);
// The same, taking the options' keys instead of copying them.
run_result run_suite(run_options&& options, frontend& front);

// Reads the options' lesson file and lessons folder into `lessons`, and starts the run with
// the file's lesson. 0, or 65 with the file's faults written to `err`.
int read_teacher_lessons(run_options& o, std::string& err);

// The whole program: returns the exit status.
int run_app(const std::vector<std::string>& args);

}  // namespace kolvari
