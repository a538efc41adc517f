#pragma once
// The command line: which program, which front end.
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "programs/options.h"
#include "programs/run.h"
#include "runtime/key_script.h"
#include "runtime/screen.h"
#include "runtime/suite.h"

namespace CLI {
class App;
}

namespace kolvari {

// The options of a run, on `app`, stored into `o`, as the table of options binds them; more
// subcommands can join `app`.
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

// Reads the options' lesson file and lessons folder into `lessons`, each file once, and
// starts the run with the file's lesson. 0, or 65 with the file's faults written to `err`.
int read_teacher_lessons(run_options& o, std::string& err);

// The whole program: returns the exit status.
int run_app(const std::vector<std::string>& args);

}  // namespace kolvari
