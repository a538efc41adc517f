/*
 * Turns the command line into one run of the suite, or one of its subcommands, and gives back the
 * exit status. run_app matches the leading words against the subcommands first; what is left goes
 * through parse_options, then read_teacher_lessons, and last run_suite, on a headless front or a
 * window. The order matters: arguments, key script and lesson files are all checked before a
 * window opens, so a mistake in them ends the program with a message on stderr and no display. The
 * options are filled in step by step along this path and moved into the run at its end.
 */
#include "app/lib/app.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <limits>
#include <memory>

#include "app/lib/class_command.h"
#include "app/lib/class_report_command.h"
#include "app/lib/preview.h"
#include "app/lib/version.h"
#include "app/lib/window_module.h"
#include "export/export_command.h"
#include "lesson/lesson_command.h"
#include "programs/option_parsing.h"
#include "programs/options.h"
#include "programs/registry.h"
#include "programs/run.h"
#include "programs/settings.h"
#include "progress/class_settings.h"
#include "progress/day.h"
#include "progress/store.h"
#include "frontends/headless/headless.h"
#include "frontends/headless/png.h"
#include "runtime/signals.h"

namespace kolvari {

namespace {
// The code is a text because "128+N" is no number.
struct exit_status {
  const char* code;
  const char* meaning;
};
// Used for the help text alone. The functions below return their statuses as literals or as
// constants from elsewhere, so a new status has to be entered here by hand.
constexpr exit_status exit_statuses[] = {
    {"0", "the suite ended"},
    {"2", "no display (use --headless)"},
    {"3", "time limit"},
    {"64", "wrong arguments"},
    {"65", "a lesson file has faults, or a class report left a file out"},
    {"69", "the class's record store could not be read"},
    {"73", "output could not be written"},
    {"128+N", "ended by signal N"},
};
}  // namespace

std::vector<program_summary> program_summaries() {
  std::vector<program_summary> out;
  for (const program_entry& e : registry()) out.push_back({e.name, e.teaches});
  return out;
}

namespace {
// Appends `text` in lines of at most `width` columns, each after `indent` blanks but the
// first, which goes on from `column`.
void append_wrapped(std::string& out, std::string_view text, std::size_t column, std::size_t indent,
                    std::size_t width = 80) {
  // One line is taken in each round. An empty text appends nothing at all, not even a line end.
  while (!text.empty()) {
    std::size_t take = text.size();
    if (column + take > width) {
      // The last blank that leaves at most width - column characters before it: from column 12 of
      // 80 that is 68, so a blank at 68 fills the line exactly. The subtraction is unsigned, so
      // `column` must not be above `width`.
      const std::size_t blank = text.rfind(' ', width - column);
      // A word too long for the line is not cut: it is taken whole, up to the next blank or the
      // end, and runs past the width.
      take = blank == std::string_view::npos || blank == 0 ? text.find(' ') : blank;
      if (take == std::string_view::npos) take = text.size();
    }
    out += text.substr(0, take);
    out += '\n';
    text.remove_prefix(take);
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    // Tested after the blanks at the break are gone, so that the last line is not followed by a
    // stray indent.
    if (!text.empty()) out.append(indent, ' ');
    column = indent;
  }
}
}  // namespace

std::string help_text(std::span<const program_summary> programs) {
  std::string out = usage_text();
  out += "\nKOLVARI for Theater teaches the signs of a manual sign language for theater\nwords.\n";
  out += "\nPrograms (PROGRAM, case ignored; default FOYER):\n";
  // The longest name sets the column of the texts, so all names are measured before the first is
  // written.
  std::size_t width = 0;
  for (const program_summary& p : programs) width = std::max(width, p.name.size());
  for (const program_summary& p : programs) {
    out += "  ";
    out += p.name;
    // With a longest name of 8, FOYER gets 8 + 2 - 5 = 5 blanks. With the 2 blanks in front, each
    // text then starts at column 12, the width + 4 given to append_wrapped.
    out.append(width + 2 - p.name.size(), ' ');
    append_wrapped(out, p.teaches, width + 4, width + 4);
  }
  out += "\nKeys (F1 shows them in every program, with what it does):\n";
  for (const char* k : help_keys()) {
    out += "  ";
    out += k;
    out += '\n';
  }
  out += '\n';
  out += blocks_help_text();
  out += "\nExit status:\n";
  for (const exit_status& e : exit_statuses) {
    // snprintf cuts a row at 79 characters and would lose its line end. The blanks, code and line
    // end take 10, which leaves 69 for a meaning.
    char line[80];
    std::snprintf(line, sizeof line, "  %-6s %s\n", e.code, e.meaning);
    out += line;
  }
  return out;
}

std::string version_text() {
  return std::string("kolvari ") + version + " (commit " + commit + ")\n";
}

namespace {

// Reads a key file of at most most_script_bytes; pipes and devices are read as they come.
std::string read_key_file(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0)
    throw std::invalid_argument("cannot read " + excerpt(path) + ": " + std::strerror(errno));
  // Closes the file on every way out, the throws below included.
  struct closer {
    int fd;
    ~closer() { ::close(fd); }
  } close_it{fd};
  struct stat st {};
  // open succeeds on a directory when only reading is asked for, so it is refused here by name.
  // Should fstat itself fail, the read below decides.
  if (fstat(fd, &st) == 0 && S_ISDIR(st.st_mode))
    throw std::invalid_argument("cannot read " + excerpt(path) + ": " + std::strerror(EISDIR));
  std::string text;
  char buf[65536];
  for (;;) {
    const ssize_t n = ::read(fd, buf, sizeof buf);
    // A read broken off by a signal has taken nothing and is simply tried again.
    if (n < 0 && errno == EINTR) continue;
    if (n < 0)
      throw std::invalid_argument("cannot read " + excerpt(path) + ": " + std::strerror(errno));
    if (n == 0) break;
    text.append(buf, static_cast<std::size_t>(n));
    // One byte past the bound is enough to know; an endless device stops here too.
    if (text.size() > most_script_bytes + 2)
      throw std::invalid_argument(excerpt(path) + " is longer than 1 MB (" +
                                  std::to_string(most_script_bytes) + " bytes)");
  }
  // A key file ends with a line end that is not meant as a key.
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  // The exact bound, tested once the line ends are gone. The loop lets two bytes more through, so
  // that a script of full size ending in CR LF is still accepted.
  if (text.size() > most_script_bytes)
    throw std::invalid_argument(excerpt(path) + " is longer than 1 MB (" +
                                std::to_string(most_script_bytes) + " bytes)");
  return text;
}

}  // namespace

void add_run_options(CLI::App& app, run_options& o) {
  add_option_rows(app, "", o);
}

// Gives nothing and sets `error` when the arguments cannot be used. The key script is parsed here
// as well, so a mistake in it counts as a wrong argument.
std::optional<run_options> parse_options(const std::vector<std::string>& args, std::string& error) {
  run_options o;
  CLI::App app("KOLVARI for Theater", "kolvari");
  // Where an option is repeated, the last one counts. CLI11 copies these defaults into an option
  // when it is added, so this must come before add_run_options.
  app.option_defaults()->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
  add_run_options(app, o);
  try {
    // CLI11 takes a vector of arguments from its back, so they are handed over in reverse.
    std::vector<std::string> reversed(args.rbegin(), args.rend());
    app.parse(reversed);
  } catch (const CLI::ParseError& e) {
    // The parser's own words may quote every argument it did not expect, control bytes and
    // all: cut short, with those bytes escaped, and its own quotes left as they are.
    error += unquoted_excerpt(e.what());
    return std::nullopt;
  }
  // Ahead of the checks below, so that help is shown even beside a wrong program name. The options
  // returned here have no script.
  if (o.help || o.version) return o;
  // The program has a default, so its value cannot tell whether it was typed; the count can.
  if (!o.lesson_path.empty() && app.count("PROGRAM") > 0) {
    error = "give a PROGRAM or --lesson FILE, not both";
    return std::nullopt;
  }
  error = program_name_problem(o.program);
  if (!error.empty()) return std::nullopt;
  // Names the option to blame in the message. It changes before the file is read, so that a file
  // that cannot be opened is put down to --keys-file too.
  const char* from = "--keys";
  try {
    if (app.get_option("--keys-file")->count() > 0) {
      from = "--keys-file";
      // Replaces whatever --keys gave: with both options, the file counts.
      o.keys = read_key_file(o.keys_file);
    }
    o.script = parse_key_script(o.keys);
  } catch (const std::invalid_argument& e) {
    error = std::string(from) + ": " + e.what();
    return std::nullopt;
  }
  return o;
}

namespace {

// The request only borrows `store`, so the caller must keep it until the run is over.
run_request request_of(const run_options& o, std::vector<scripted_key> keys, settings_file* store) {
  run_request r;
  r.program = o.program;
  r.mode = o.mode;
  r.keys = std::move(keys);
  r.asked = {.left_handed = o.left_handed,
             .slow = o.slow,
             .show_again = o.show_again,
             .high_contrast = o.high_contrast,
             .show_sounds = o.show_sounds};
  r.trace_path = o.trace_path;
  r.shots_dir = o.shots_dir;
  r.screen_path = o.screen_path;
  r.write_picture = &write_png;
  r.store = store;
  r.lessons = o.lessons;
  r.progress_path = o.progress_path;
  r.date = o.date;
  r.notify = [](const std::string& notice) {
    std::fprintf(stderr, "kolvari: %s\n", notice.c_str());
  };
  return r;
}

run_result run_with_keys(const run_options& options, frontend& front,
                         std::vector<scripted_key> keys) {
  // Declared ahead of the request, which points to it for the whole run. With no path there is no
  // store, and the request gets nullptr.
  std::optional<settings_file> store;
  if (!options.settings_path.empty()) store.emplace(options.settings_path);
  run_request request = request_of(options, std::move(keys), store ? &*store : nullptr);
  std::string class_notice;
  const std::unique_ptr<class_link> joined =
      class_link::open(options.class_dir, options.progress_path, class_notice);
  if (!class_notice.empty()) request.notify(class_notice);
  if (joined) {
    // Both the pointer and the reference caught below reach into `joined`, which must therefore
    // outlive run_programs.
    request.answers = &joined->store();
    request.more_notices = [&joined] { return joined->sender().take_notice(); };
  }
  run_result result = run_programs(front, std::move(request));
  if (joined) {
    // The run is over and asks for no more notices, so one that comes from this last sending is
    // taken here, printed and added to the result.
    joined->sender().finish(run_end_sending);
    if (auto line = joined->sender().take_notice()) {
      std::fprintf(stderr, "kolvari: %s\n", line->c_str());
      result.notices.push_back(*line);
    }
  }
  return result;
}

}  // namespace

// Options that did not come from parse_options may have no script yet. Their keys are parsed here,
// and a mistake in them then throws std::invalid_argument to the caller.
run_result run_suite(const run_options& options, frontend& front) {
  return run_with_keys(options, front,
                       options.script ? *options.script : parse_key_script(options.keys));
}

// The script is moved out of `options` while the rest is still passed by reference. That works
// because run_with_keys and request_of never read options.script.
run_result run_suite(run_options&& options, frontend& front) {
  // A script of a million keys is not copied.
  return run_with_keys(
      options, front, options.script ? std::move(*options.script) : parse_key_script(options.keys));
}

// Returns 0, or 65 with the reasons in `err`. Notices about a folder are printed and stop nothing,
// whereas a fault in the file named by --lesson ends the start.
int read_teacher_lessons(run_options& o, std::string& err) {
  std::vector<std::string> notices;
  // A folder that was named is always read. The default one is read only for a window, so a
  // headless run depends on its arguments alone.
  std::vector<lesson_source> sources;
  if (!o.lessons_dir.empty())
    sources = lesson_folder_sources(o.lessons_dir, false, notices);
  else if (!o.headless && !default_lessons_folder().empty())
    sources = lesson_folder_sources(default_lessons_folder(), true, notices);
  for (const std::string& n : notices) std::fprintf(stderr, "kolvari: %s\n", n.c_str());
  if (!o.lesson_path.empty()) {
    lesson_source file{o.lesson_path, {}};
    if (!read_lesson_text(file.name, file.text, file.refusal)) {
      err += fault_line(file.name, {1, 1, file.refusal}) + "\n";
      return 65;
    }
    // The same file in the folder is the same lesson, not a second one of its name.
    std::size_t unread = 0;
    // Added up before the erase, since the source that goes may be the one that carries the count;
    // the last source left then receives it.
    for (const lesson_source& s : sources) unread += s.unread_after;
    std::erase_if(sources, [&](const lesson_source& s) { return s.text == file.text; });
    if (!sources.empty()) sources.back().unread_after = unread;
    // Has to be first: problems(0) and of_source(0) below look this lesson up by its place.
    sources.insert(sources.begin(), std::move(file));
  }
  // Leaves o.lessons as it was. With --lesson there is always at least one source here.
  if (sources.empty()) return 0;
  auto library = std::make_shared<const lesson_library>(sources);
  if (!o.lesson_path.empty()) {
    // Its faults, or a name the suite has, keep it from running.
    const std::vector<std::string>& problems = library->teachers().problems(0);
    if (!problems.empty()) {
      for (const std::string& p : problems) err += p + "\n";
      return 65;
    }
    // Reached only when source 0 has no problems. No choice of the user is overwritten, since
    // parse_options refuses a PROGRAM beside --lesson.
    o.program = library->teachers().of_source(0)->name;
  }
  o.lessons = std::move(library);
  return 0;
}

namespace {

// `kolvari progress --csv`: every answer of the store, for a teacher's spreadsheet.
int progress_command(const std::vector<std::string>& args) {
  // The option rows write into `given`; the names below are references to its fields, so a default
  // assigned to `path` or `learner` lands there too.
  progress_choices given;
  std::string& path = given.path;
  std::string& learner = given.learner;
  const std::string& class_folder = given.class_dir;
  CLI::App app("KOLVARI for Theater: progress", "kolvari progress");
  // Called with no name, this takes away the help flag CLI11 adds by itself.
  app.set_help_flag();
  add_option_rows(app, "progress", given);
  try {
    std::vector<std::string> reversed(args.rbegin(), args.rend());
    app.parse(reversed);
  } catch (const CLI::ParseError& e) {
    std::fprintf(stderr, "kolvari progress: %s (kolvari --help shows the options)\n",
                 excerpt(e.what()).c_str());
    return usage_status;
  }
  if (path.empty()) {
    const auto default_path = progress::default_store_path();
    if (!default_path) {
      std::fprintf(stderr, "kolvari progress: no store: neither XDG_DATA_HOME nor HOME is set\n");
      return usage_status;
    }
    path = default_path->string();
  }
  // Without a name given, the name the learner joined their class with.
  if (learner.empty()) {
    // If no folder is known or no class can be loaded from it, the name stays empty and the
    // answers are written all the same.
    const auto folder = class_folder.empty() ? progress::default_class_folder()
                                             : std::optional<std::filesystem::path>(class_folder);
    std::string ignored;
    if (folder)
      if (const auto joined = progress::load_class(*folder, ignored)) learner = joined->name;
  }
  // A notice from the store is printed, and the export goes on with the answers it gives.
  progress::store store = progress::store::open(path);
  if (auto why = store.take_notice()) std::fprintf(stderr, "kolvari: %s\n", why->c_str());
  // A line at a time, so that a store of years of answers is never held whole.
  progress::write_csv_header(std::cout);
  store.for_each_answer(
      [&](const progress::answer& a) { progress::write_csv_line(std::cout, a, learner); });
  // Output may still be in the buffer, so a full disk can show only now. The stream is tested
  // after the flush for that reason.
  std::cout.flush();
  return std::cout ? 0 : output_status;
}

// `progress` names the CSV command when --csv follows; else it is the program PROGRESS.
bool is_progress_command(const std::vector<std::string>& args) {
  // Compared as typed, in small letters. args must hold something before begin() + 1 is formed,
  // which the first test makes sure of.
  return !args.empty() && args[0] == "progress" &&
         std::find(args.begin() + 1, args.end(), "--csv") != args.end();
}

}  // namespace

int run_app(const std::vector<std::string>& args) {
  if (is_progress_command(args)) return progress_command({args.begin() + 1, args.end()});
  // Must stand before the plain "class" below, which would otherwise take "report" as an argument
  // of its own. "lesson preview" stands before "lesson" for the same reason.
  if (args.size() > 1 && args[0] == "class" && args[1] == "report")
    return class_report_command({args.begin() + 2, args.end()}, std::cin, std::cout, std::cerr);
  if (!args.empty() && args[0] == "class")
    return class_command({args.begin() + 1, args.end()}, std::cin, std::cout, std::cerr);
  if (!args.empty() && args[0] == "export")
    return run_export_command({args.begin() + 1, args.end()});
  if (!args.empty() && args[0] == "gallery")
    return run_gallery_command({args.begin() + 1, args.end()});
  if (args.size() > 1 && args[0] == "lesson" && args[1] == "preview")
    return preview_command({args.begin() + 2, args.end()}, std::cerr);
  if (!args.empty() && args[0] == "lesson") {
    return lesson_command({args.begin() + 1, args.end()}, built_in_lessons(),
                          command_help_text("lesson"), std::cout, std::cerr, name_refusal);
  }
  std::string error;
  auto options = parse_options(args, error);
  if (!options) {
    std::fprintf(stderr, "kolvari: %s (kolvari --help shows the options)\n", error.c_str());
    return usage_status;
  }
  if (options->help || options->version) {
    const std::string text = options->help ? help_text(program_summaries()) : version_text();
    std::fputs(text.c_str(), stdout);
    // fputs may only fill the buffer, so success is known after the flush: help sent to a full
    // disk gives output_status, not 0.
    return std::fflush(stdout) == 0 && !std::ferror(stdout) ? 0 : output_status;
  }
  std::string lesson_faults;
  if (const int status = read_teacher_lessons(*options, lesson_faults)) {
    std::fputs(lesson_faults.c_str(), stderr);
    return status;
  }
  // Help, wrong arguments, lesson faults and the subcommands have all returned before this point.
  catch_stop_signals();
  auto report = [](const run_result& r) {
    if (!r.output_failure.empty()) std::fprintf(stderr, "kolvari: %s\n", r.output_failure.c_str());
    return r.status;
  };
  if (options->headless) {
    // No default paths are filled in for a headless run: it uses the settings, progress and class
    // folder named in its options, or none.
    headless_frontend front(options->clock, options->max_seconds);
    return report(run_suite(std::move(*options), front));
  }
  // Only an empty path gets its default, so one given on the command line is kept.
  if (options->settings_path.empty()) options->settings_path = default_settings_path();
  if (options->progress_path.empty())
    if (auto path = progress::default_store_path()) options->progress_path = path->string();
  if (options->class_dir.empty())
    if (auto folder = progress::default_class_folder()) options->class_dir = folder->string();
  window_options w;
  w.fullscreen = options->fullscreen;
  w.mute = options->mute;
  w.integer_scale = options->integer_scale;
  // Any other text falls through to automatic.
  w.renderer = options->renderer == "software"      ? renderer_choice::software
               : options->renderer == "accelerated" ? renderer_choice::accelerated
                                                    : renderer_choice::automatic;
  // -1 tells the window that no clock was asked for.
  w.start_clock = options->clock_given ? options->clock : -1;
  // The run reads them again, and says what is wrong with them.
  if (!options->settings_path.empty()) {
    std::string ignored;
    // Loaded here for the window's size alone, because the window opens before the run reads its
    // settings.
    const settings stored = load_settings(options->settings_path, ignored);
    w.width = stored.window_width;
    w.height = stored.window_height;
  }
  auto front = load_window(w, error);
  if (!front) {
    std::fprintf(stderr, "kolvari: %s\n", error.c_str());
    return 2;
  }
  // `options` is moved from here on and must not be read again.
  return report(run_suite(std::move(*options), *front));
}

}  // namespace kolvari
