#include "app/lib/app.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

#include "app/lib/registry.h"
#include "app/lib/settings.h"
#include "app/lib/version.h"
#include "export/export_command.h"
#include "runtime/headless/headless.h"
#include "runtime/key_script.h"
#include "runtime/headless/png.h"
#include "runtime/window/window.h"

namespace kolvari {

const char* const usage_text =
    "usage: kolvari [PROGRAM] [--mode N] [--headless] [--keys TEXT | --keys-file F]\n"
    "               [--trace F] [--shots DIR] [--screen F] [--clock HH:MM:SS[.ff]]\n"
    "               [--max-seconds S] [--mute] [--fullscreen] [--help] [--version]\n"
    "               [--left-handed] [--slow] [--settings F]\n"
    "       kolvari export WHAT --out FILE [--scale N] [--tall] [--speed 1|2|3]\n"
    "       kolvari gallery DIR [--scale N]\n";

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
    "                    {{ is a brace\n"
    "  --keys-file F     keys typed ahead, read from the file F\n"
    "  --trace F         every event of the run, one a line (- for stdout)\n"
    "  --shots DIR       a PNG of the screen at the start of every pause and hold\n"
    "  --screen F        a PNG of the screen when the run ends\n"
    "  --clock HH:MM:SS[.ff]\n"
    "                    the time of day at which the clock starts\n"
    "  --max-seconds S   ends a headless run after S virtual seconds (default 3600)\n"
    "  --mute            no sound in the window\n"
    "  --fullscreen      start in fullscreen\n"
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
    "  --scale N         each screen pixel N x N (default 2)\n"
    "  --tall            each screen pixel N wide and 6N/5 tall, as in the window\n"
    "  --speed 1|2|3     WORDHAND's speed for SPELL (default 1)\n"
    "  gallery DIR       every sign and letter as GIF and PNG, the sheets and\n"
    "                    index.html in DIR\n";

struct exit_status {
  const char* code;
  const char* meaning;
};
constexpr exit_status exit_statuses[] = {
    {"0", "the suite ended"},
    {"2", "no display (use --headless)"},
    {"3", "time limit"},
    {"64", "wrong arguments"},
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

std::optional<run_options> parse_options(const std::vector<std::string>& args, std::string& error) {
  run_options o;
  bool program_given = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    auto value = [&]() -> const std::string* {
      if (i + 1 >= args.size()) {
        error = a + " needs a value";
        return nullptr;
      }
      return &args[++i];
    };
    auto number = [&](double& out) {
      const std::string* v = value();
      if (!v) return false;
      char* end = nullptr;
      out = std::strtod(v->c_str(), &end);
      if (end == v->c_str() || *end != '\0') {
        error = a + " needs a number, not " + *v;
        return false;
      }
      return true;
    };
    if (a == "--headless") o.headless = true;
    else if (a == "--mute") o.mute = true;
    else if (a == "--fullscreen") o.fullscreen = true;
    else if (a == "--left-handed") o.left_handed = true;
    else if (a == "--slow") o.slow = true;
    else if (a == "--help" || a == "-h") o.help = true;
    else if (a == "--version") o.version = true;
    else if (a == "--mode") {
      double m;
      if (!number(m)) return std::nullopt;
      o.mode = static_cast<float>(m);
    } else if (a == "--max-seconds") {
      if (!number(o.max_seconds)) return std::nullopt;
    } else if (a == "--keys" || a == "--keys-file") {
      const std::string* v = value();
      if (!v) return std::nullopt;
      if (a == "--keys") {
        o.keys = *v;
      } else {
        std::ifstream in(*v, std::ios::binary);
        if (!in) {
          error = "cannot read key file " + *v;
          return std::nullopt;
        }
        std::ostringstream all;
        all << in.rdbuf();
        o.keys = all.str();
        // A key file ends with a line end that is not meant as a key.
        while (!o.keys.empty() && (o.keys.back() == '\n' || o.keys.back() == '\r')) o.keys.pop_back();
      }
    } else if (a == "--trace" || a == "--shots" || a == "--screen" || a == "--settings") {
      const std::string* v = value();
      if (!v) return std::nullopt;
      (a == "--trace"    ? o.trace_path
       : a == "--shots"  ? o.shots_dir
       : a == "--screen" ? o.screen_path
                         : o.settings_path) = *v;
    } else if (a == "--clock") {
      const std::string* v = value();
      if (!v) return std::nullopt;
      try {
        o.clock = parse_clock(*v);
      } catch (const std::invalid_argument& e) {
        error = e.what();
        return std::nullopt;
      }
      o.clock_given = true;
    } else if (!a.empty() && a[0] == '-') {
      error = "unknown option " + a;
      return std::nullopt;
    } else if (!program_given) {
      o.program = a;
      program_given = true;
    } else {
      error = "only one program can be named, not " + a;
      return std::nullopt;
    }
  }
  try {
    parse_key_script(o.keys);
  } catch (const std::invalid_argument& e) {
    error = e.what();
    return std::nullopt;
  }
  return o;
}

run_result run_suite(const run_options& options, frontend& front) {
  struct closer {
    void operator()(std::FILE* f) const {
      if (f) std::fclose(f);
    }
  };
  std::unique_ptr<std::FILE, closer> trace_file;
  std::unique_ptr<trace_sink> sink;
  if (!options.trace_path.empty()) {
    trace_file.reset(options.trace_path == "-" ? nullptr : std::fopen(options.trace_path.c_str(), "w"));
    std::FILE* out = options.trace_path == "-" ? stdout : trace_file.get();
    if (!out) std::fprintf(stderr, "kolvari: cannot write the trace to %s\n", options.trace_path.c_str());
    else sink = std::make_unique<trace_sink>(out);
  }
  services rt(front, sink.get(), key_source(parse_key_script(options.keys)));
  rt.mode = options.mode;
  run_result result;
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
  rt.set_comforts(asked);
  int shot = 0;
  if (!options.shots_dir.empty()) {
    std::error_code ignored;
    std::filesystem::create_directories(options.shots_dir, ignored);
  }
  if (!options.shots_dir.empty())
    rt.on_hold = [&](const screen& s) {
      char name[32];
      std::snprintf(name, sizeof name, "/%04d.png", ++shot);
      write_png(screen_image(s), options.shots_dir + name);
    };
  suite programs(rt);
  add_programs(programs);
  result.reason = "program-ended";
  try {
    programs.run(options.program);
  } catch (const run_ended& e) {
    result.reason = e.reason;
    result.status = e.status;
  }
  rt.trace("end", result.reason);
  result.mode = rt.mode;
  result.final_screen = rt.current_screen();
  if (!options.screen_path.empty()) write_png(screen_image(rt.current_screen()), options.screen_path);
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
  return result;
}

int run_app(const std::vector<std::string>& args) {
  if (!args.empty() && args[0] == "export") return run_export_command({args.begin() + 1, args.end()});
  if (!args.empty() && args[0] == "gallery") return run_gallery_command({args.begin() + 1, args.end()});
  std::string error;
  auto options = parse_options(args, error);
  if (!options) {
    std::fprintf(stderr, "kolvari: %s\n%s", error.c_str(), usage_text);
    return 64;
  }
  if (options->help || options->version) {
    const std::string text = options->help ? help_text(program_summaries()) : version_text();
    std::fputs(text.c_str(), stdout);
    return std::fflush(stdout) == 0 && !std::ferror(stdout) ? 0 : 73;
  }
  if (options->headless) {
    headless_frontend front(options->clock, options->max_seconds);
    return run_suite(*options, front).status;
  }
  if (options->settings_path.empty()) options->settings_path = default_settings_path();
  window_options w;
  w.fullscreen = options->fullscreen;
  w.mute = options->mute;
  w.start_clock = options->clock_given ? options->clock : -1;
  auto front = open_window(w, error);
  if (!front) {
    std::fprintf(stderr, "kolvari: %s\n", error.c_str());
    return 2;
  }
  return run_suite(*options, *front).status;
}

}  // namespace kolvari
