#include "app/lib/app.h"

#include <algorithm>
#include <fcntl.h>
#include <stdio_ext.h>
#include <sys/stat.h>
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <limits>
#include <memory>

#include "app/lib/registry.h"
#include "app/lib/settings.h"
#include "app/lib/version.h"
#include "export/export_command.h"
#include "lesson/lesson_command.h"
#include "runtime/headless/headless.h"
#include "runtime/headless/png.h"
#include "runtime/signals.h"
#include "runtime/window/window.h"

namespace kolvari {

const char* const usage_text =
    "usage: kolvari [PROGRAM] [--mode N] [--headless] [--keys TEXT | --keys-file F]\n"
    "               [--trace F] [--shots DIR] [--screen F] [--clock HH:MM:SS[.ff]]\n"
    "               [--max-seconds S] [--mute] [--fullscreen] [--help] [--version]\n"
    "               [--left-handed] [--slow] [--settings F] [--integer-scale]\n"
    "               [--renderer auto|software|accelerated]\n"
    "       kolvari export WHAT --out FILE [--scale N] [--tall] [--speed 1|2|3]\n"
    "                      [--left-handed] [--screen-text] [--colours print|screen]\n"
    "                      [--paper a4|letter]\n"
    "       kolvari gallery DIR [--scale N] [--left-handed] [--paper a4|letter]\n"
    "       kolvari lesson new FILE | check FILE... | dump NAME\n";

namespace {
const char* const options_text =
    "Options:\n"
    "  --mode N          MODE when it starts (default 0): 3 practice, 1 test with\n"
    "                    sound, 2 test without sound\n"
    "  --headless        no window, no sound, a virtual clock: the same keys and\n"
    "                    clock give the same run\n"
    "  --keys TEXT       keys typed ahead; {ENTER} {ESC} {BS} {TAB} {F1}..{F10}\n"
    "                    {UP} {DOWN} {LEFT} {RIGHT} {HOME} {END} {DEL} name keys,\n"
    "                    {WAIT s} makes the keys after it come s seconds later,\n"
    "                    {{ is a brace; at most 1 MB\n"
    "  --keys-file F     keys typed ahead, read from the file F (not with --keys)\n"
    "  --trace F         every event of the run, one a line (- for stdout)\n"
    "  --shots DIR       a PNG of the screen at the start of every pause and hold\n"
    "  --screen F        a PNG of the screen when the run ends\n"
    "  --clock HH:MM:SS[.ff]\n"
    "                    the time of day at which the clock starts\n"
    "  --max-seconds S   ends a headless run after S virtual seconds (default 3600)\n"
    "  --mute            no sound in the window\n"
    "  --fullscreen      start in fullscreen\n"
    "  --integer-scale   the screen blown up by whole factors only\n"
    "  --renderer auto|software|accelerated\n"
    "                    how the window is drawn (default auto: software where\n"
    "                    OpenGL would be drawn by the CPU itself; accelerated\n"
    "                    takes it all the same and says so on stderr)\n"
    "  --left-handed     every stroke mirrored left to right, text not (F2 in the\n"
    "                    window)\n"
    "  --slow            every pause, hold and counting delay twice as long (F3 in\n"
    "                    the window)\n"
    "  --settings F      the settings file to read and keep changes in; headless\n"
    "                    runs use none unless given one\n"
    "  --help, -h        this help\n"
    "  --version         the version and the git commit\n"
    "\n"
    "Pictures (kolvari export WHAT --out FILE, kolvari gallery DIR):\n"
    "  WHAT              a lesson's sign, CURTAIN1:3 or CURTAIN1:DIRECT; a letter,\n"
    "                    LETTER:J; a spelled word, SPELL:HAMLET; ALPHABET; or a\n"
    "                    lesson's sheet, SHEET:MOODS\n"
    "  --out FILE        .gif: the sign as it moves; .png: its pictures at each hold,\n"
    "                    or the sheet, to print at 300 dpi\n"
    "                    (the figure and its word under it, without the program's\n"
    "                    texts)\n"
    "  --screen-text     the whole screen as the program shows it, texts and all\n"
    "  --colours C       print: dark lines on white (sheets' default); screen: the\n"
    "                    suite's colours (signs' default)\n"
    "  --paper P         a sheet's paper: a4 (default) or letter\n"
    "  --scale N         each screen pixel N x N (default 2; not for sheets)\n"
    "  --tall            each screen pixel N wide and 6N/5 tall, as in the window\n"
    "  --speed 1|2|3     WORDHAND's speed for SPELL (default 1)\n"
    "  --left-handed     the hands mirrored, as a left-handed signer signs\n"
    "  gallery DIR       every sign and letter as GIF and PNG, the sheets and\n"
    "                    index.html in DIR\n"
    "\n"
    "Lesson files (kolvari lesson ...; docs/lesson-files.md tells the format):\n"
    "  new FILE          writes a lesson file of one sign to start from\n"
    "  check FILE...     every fault of each file as FILE:LINE:COLUMN: what is wrong;\n"
    "                    status 65 when a file has faults\n"
    "  dump NAME         a built-in lesson as its file, on stdout\n";

struct exit_status {
  const char* code;
  const char* meaning;
};
constexpr exit_status exit_statuses[] = {
    {"0", "the suite ended"},
    {"2", "no display (use --headless)"},
    {"3", "time limit"},
    {"64", "wrong arguments"},
    {"65", "a lesson file has faults (kolvari lesson check)"},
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
  while (!text.empty()) {
    std::size_t take = text.size();
    if (column + take > width) {
      const std::size_t blank = text.rfind(' ', width - column);
      take = blank == std::string_view::npos || blank == 0 ? text.find(' ') : blank;
      if (take == std::string_view::npos) take = text.size();
    }
    out += text.substr(0, take);
    out += '\n';
    text.remove_prefix(take);
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    if (!text.empty()) out.append(indent, ' ');
    column = indent;
  }
}
}  // namespace

std::string help_text(std::span<const program_summary> programs) {
  std::string out = usage_text;
  out += "\nKOLVARI for Theater teaches the signs of a manual sign language for theater\nwords.\n";
  out += "\nPrograms (PROGRAM, case ignored; default FOYER):\n";
  std::size_t width = 0;
  for (const program_summary& p : programs) width = std::max(width, p.name.size());
  for (const program_summary& p : programs) {
    out += "  ";
    out += p.name;
    out.append(width + 2 - p.name.size(), ' ');
    append_wrapped(out, p.teaches, width + 4, width + 4);
  }
  out += '\n';
  out += options_text;
  out += "\nExit status:\n";
  for (const exit_status& e : exit_statuses) {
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

// A number option read in the documented form only: a plain decimal, finite, then `fits`.
template <class Store>
void number_option(CLI::App& app, const char* name, const char* wanted, bool (*fits)(double),
                   Store store) {
  app.add_option_function<std::string>(name, [=](const std::string& text) {
    double v = 0;
    if (!read_decimal(text, v) || !fits(v))
      throw CLI::ValidationError(name, std::string("needs ") + wanted + ", not " + excerpt(text));
    store(v);
  });
}

// Reads a key file of at most most_script_bytes; pipes and devices are read as they come.
std::string read_key_file(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) throw std::invalid_argument("cannot read " + excerpt(path) + ": " + std::strerror(errno));
  struct closer {
    int fd;
    ~closer() { ::close(fd); }
  } close_it{fd};
  struct stat st {};
  if (fstat(fd, &st) == 0 && S_ISDIR(st.st_mode))
    throw std::invalid_argument("cannot read " + excerpt(path) + ": " + std::strerror(EISDIR));
  std::string text;
  char buf[65536];
  for (;;) {
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) throw std::invalid_argument("cannot read " + excerpt(path) + ": " + std::strerror(errno));
    if (n == 0) break;
    text.append(buf, static_cast<std::size_t>(n));
    // One byte past the bound is enough to know; an endless device stops here too.
    if (text.size() > most_script_bytes + 2)
      throw std::invalid_argument(excerpt(path) + " is longer than 1 MB (" +
                                  std::to_string(most_script_bytes) + " bytes)");
  }
  // A key file ends with a line end that is not meant as a key.
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  if (text.size() > most_script_bytes)
    throw std::invalid_argument(excerpt(path) + " is longer than 1 MB (" +
                                std::to_string(most_script_bytes) + " bytes)");
  return text;
}

std::vector<std::string> program_names() {
  std::vector<std::string> names;
  for (const program_entry& e : registry()) names.emplace_back(e.name);
  return names;
}

std::string listed(const std::vector<std::string>& names) {
  std::string out;
  for (const std::string& n : names) out += (out.empty() ? "" : " ") + n;
  return out;
}

}  // namespace

void add_run_options(CLI::App& app, run_options& o) {
  app.set_help_flag();  // the usage text is ours
  app.add_flag("-h,--help", o.help);
  app.add_flag("--version", o.version);
  app.add_option("PROGRAM", o.program);
  number_option(app, "--mode", "a finite number that a single-precision float holds",
                [](double v) { return std::fabs(v) <= std::numeric_limits<float>::max(); },
                // -0 reads as 0, so that it shows as 0
                [&o](double v) { o.mode = static_cast<float>(v) + 0.0f; });
  app.add_flag("--headless", o.headless);
  auto* keys = app.add_option("--keys", o.keys);
  app.add_option("--keys-file", o.keys_file)->excludes(keys);
  app.add_option("--trace", o.trace_path);
  app.add_option("--shots", o.shots_dir);
  app.add_option("--screen", o.screen_path);
  app.add_option_function<std::string>("--clock", [&o](const std::string& text) {
    try {
      o.clock = parse_clock(text);
    } catch (const std::invalid_argument& e) {
      throw CLI::ValidationError("--clock", e.what());
    }
    o.clock_given = true;
  });
  number_option(app, "--max-seconds", "a finite number of seconds above 0",
                [](double v) { return v > 0; }, [&o](double v) { o.max_seconds = v; });
  app.add_flag("--mute", o.mute);
  app.add_flag("--fullscreen", o.fullscreen);
  app.add_flag("--left-handed", o.left_handed);
  app.add_flag("--slow", o.slow);
  app.add_option("--settings", o.settings_path);
  app.add_flag("--integer-scale", o.integer_scale);
  app.add_option("--renderer", o.renderer)->check(CLI::IsMember({"auto", "software", "accelerated"}));
}

std::optional<run_options> parse_options(const std::vector<std::string>& args, std::string& error) {
  run_options o;
  CLI::App app("KOLVARI for Theater", "kolvari");
  app.option_defaults()->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
  add_run_options(app, o);
  try {
    std::vector<std::string> reversed(args.rbegin(), args.rend());
    app.parse(reversed);
  } catch (const CLI::ParseError& e) {
    // The parser's own words may quote every argument it did not expect, control bytes and
    // all: cut short, with those bytes escaped, and its own quotes left as they are.
    const std::string_view what = e.what();
    for (const char ch : what.substr(0, 100)) {
      const auto c = static_cast<unsigned char>(ch);
      if (c >= 32 && c <= 126) {
        error += ch;
      } else {
        char code[8];
        std::snprintf(code, sizeof code, "\\x%02X", c);
        error += code;
      }
    }
    if (what.size() > 100) error += "...";
    return std::nullopt;
  }
  if (o.help || o.version) return o;
  const std::string wanted = upper_case(o.program);
  const std::vector<std::string> names = program_names();
  if (std::find(names.begin(), names.end(), wanted) == names.end()) {
    error = "no program " + excerpt(o.program) + "; the programs are " + listed(names);
    return std::nullopt;
  }
  const char* from = "--keys";
  try {
    if (app.get_option("--keys-file")->count() > 0) {
      from = "--keys-file";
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

// The run's output files. The first one that cannot be written ends the run: what follows
// would be lost as well, and a partial record must not pass for a whole one.
class outputs {
 public:
  explicit outputs(const run_options& o) : o_(o) {}

  // Opens the trace and makes the shots folder; false when either cannot be.
  bool open() {
    if (!o_.trace_path.empty()) {
      if (o_.trace_path == "-") {
        trace_out_ = stdout;
      } else {
        trace_out_ = std::fopen(o_.trace_path.c_str(), "w");
        if (!trace_out_) return fail(o_.trace_path, errno);
      }
      sink_.emplace(trace_out_);
    }
    if (!o_.shots_dir.empty()) {
      std::error_code e;
      std::filesystem::create_directories(o_.shots_dir, e);
      if (e) return fail(o_.shots_dir, e.value());
      if (!std::filesystem::is_directory(o_.shots_dir, e)) return fail(o_.shots_dir, ENOTDIR);
    }
    return true;
  }

  trace_sink* sink() { return sink_ ? &*sink_ : nullptr; }

  void shot(const screen& s) {
    if (o_.shots_dir.empty()) return;
    char name[32];
    std::snprintf(name, sizeof name, "/%04d.png", ++shots_);
    const std::string path = o_.shots_dir + name;
    std::string why;
    if (!write_png(screen_image(s), path, &why)) {
      fail(path, why);
      throw run_ended{"output-failed", output_status};
    }
  }

  // The end line, the trace closed and the screen written, whatever ended the run.
  void finish(double t, std::string_view reason, const screen& final_screen) {
    if (sink_) {
      sink_->event(t, "end", reason);
      sink_->flush();
      const int flushed = sink_->failed() ? sink_->error() : 0;
      // What a failed trace still holds would be written at the close or the exit, and a
      // pipe nobody reads would hold the process there.
      if (flushed) __fpurge(trace_out_);
      const bool closed = trace_out_ == stdout || std::fclose(trace_out_) == 0;
      const int close_error = closed ? 0 : errno;
      trace_out_ = nullptr;
      if (flushed || close_error)
        fail(o_.trace_path == "-" ? "the standard output" : o_.trace_path, flushed ? flushed : close_error);
    }
    if (!o_.screen_path.empty()) {
      std::string why;
      if (!write_png(screen_image(final_screen), o_.screen_path, &why)) fail(o_.screen_path, why);
    }
  }

  ~outputs() {
    if (trace_out_ && trace_out_ != stdout) std::fclose(trace_out_);
  }
  outputs(const outputs&) = delete;
  outputs& operator=(const outputs&) = delete;

  const std::string& failure() const { return failure_; }
  // The first failure was a call that a signal broke off.
  bool interrupted() const { return interrupted_; }

 private:
  bool fail(const std::string& file, int error_number) {
    if (failure_.empty()) interrupted_ = error_number == EINTR;
    return fail(file, std::strerror(error_number));
  }
  bool fail(const std::string& file, const std::string& why) {
    if (failure_.empty()) failure_ = "cannot write " + file + ": " + why;
    return false;
  }

  const run_options& o_;
  std::FILE* trace_out_ = nullptr;
  std::optional<trace_sink> sink_;
  int shots_ = 0;
  std::string failure_;
  bool interrupted_ = false;
};

}  // namespace

namespace {

run_result run_with_keys(const run_options& options, frontend& front, key_source keys) {
  run_result result;
  outputs out(options);
  if (!out.open()) {
    // An open that a stop signal broke off (a FIFO nobody reads) ends as the signal does.
    if (auto stop = stop_signal_end()) {
      result.status = stop->status;
      result.reason = stop->reason;
      return result;
    }
    result.status = output_status;
    result.reason = "output-failed";
    result.output_failure = out.failure();
    return result;
  }
  services rt(front, out.sink(), std::move(keys));
  rt.mode = options.mode;
  if (!options.shots_dir.empty()) rt.on_hold = [&](const screen& s) { out.shot(s); };
  auto notify = [&](const std::string& notice) {
    std::fprintf(stderr, "kolvari: %s\n", notice.c_str());
    result.notices.push_back(notice);
  };
  std::string notice;
  const settings kept = options.settings_path.empty() ? settings{} : load_settings(options.settings_path, notice);
  if (!notice.empty()) notify(notice);
  comforts asked = kept.comfort;
  asked.left_handed |= options.left_handed;
  asked.slow |= options.slow;
  rt.kept = kept.kept;
  suite programs(rt);
  add_programs(programs);
  result.reason = "program-ended";
  try {
    rt.set_comforts(asked);  // traced: a trace that cannot be written ends the run here
    programs.run(options.program);
  } catch (const run_ended& e) {
    result.reason = e.reason;
    result.status = e.status;
  }
  result.mode = rt.mode;
  result.seconds = rt.now();
  result.final_screen = rt.current_screen();
  if (!options.settings_path.empty()) {
    // A comfort changed during the run is kept; one asked for on the command line alone
    // lasts the run.
    settings now{kept.comfort, rt.kept};
    const comforts& ended = rt.comforts_in_effect();
    if (ended.left_handed != asked.left_handed) now.comfort.left_handed = ended.left_handed;
    if (ended.slow != asked.slow) now.comfort.slow = ended.slow;
    notice.clear();
    if (now != kept && !save_settings(options.settings_path, now, notice)) notify(notice);
  }
  out.finish(result.seconds, result.reason, rt.current_screen());
  if (!out.failure().empty()) {
    result.output_failure = out.failure();
    // Output cut short by a stop signal: the signal is why, and its status stands.
    if (!out.interrupted() || !stop_signal_end()) result.status = output_status;
  }
  return result;
}

}  // namespace

run_result run_suite(const run_options& options, frontend& front) {
  return run_with_keys(options, front,
                       key_source(options.script ? *options.script : parse_key_script(options.keys)));
}

run_result run_suite(run_options&& options, frontend& front) {
  // A script of a million keys is not copied.
  return run_with_keys(options, front,
                       key_source(options.script ? std::move(*options.script) : parse_key_script(options.keys)));
}

int run_app(const std::vector<std::string>& args) {
  if (!args.empty() && args[0] == "export") return run_export_command({args.begin() + 1, args.end()});
  if (!args.empty() && args[0] == "gallery") return run_gallery_command({args.begin() + 1, args.end()});
  if (!args.empty() && args[0] == "lesson") {
    std::vector<const lesson_description*> built_in;
    for (const program_entry& e : registry())
      if (e.lesson) built_in.push_back(e.lesson);
    return lesson_command({args.begin() + 1, args.end()}, built_in, std::cout, std::cerr);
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
    return std::fflush(stdout) == 0 && !std::ferror(stdout) ? 0 : output_status;
  }
  catch_stop_signals();
  auto report = [](const run_result& r) {
    if (!r.output_failure.empty()) std::fprintf(stderr, "kolvari: %s\n", r.output_failure.c_str());
    return r.status;
  };
  if (options->headless) {
    headless_frontend front(options->clock, options->max_seconds);
    return report(run_suite(std::move(*options), front));
  }
  if (options->settings_path.empty()) options->settings_path = default_settings_path();
  window_options w;
  w.fullscreen = options->fullscreen;
  w.mute = options->mute;
  w.integer_scale = options->integer_scale;
  w.renderer = options->renderer == "software"      ? renderer_choice::software
               : options->renderer == "accelerated" ? renderer_choice::accelerated
                                                    : renderer_choice::automatic;
  w.start_clock = options->clock_given ? options->clock : -1;
  auto front = open_window(w, error);
  if (!front) {
    std::fprintf(stderr, "kolvari: %s\n", error.c_str());
    return 2;
  }
  return report(run_suite(std::move(*options), *front));
}

}  // namespace kolvari
