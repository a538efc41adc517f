#include "app/lib/app.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

#include "app/lib/registry.h"
#include "runtime/headless/headless.h"
#include "runtime/key_script.h"
#include "runtime/headless/png.h"
#include "runtime/window/window.h"

namespace kolvari {

const char* const usage_text =
    "usage: kolvari [PROGRAM] [--mode N] [--headless] [--keys TEXT | --keys-file F]\n"
    "               [--trace F] [--shots DIR] [--screen F] [--clock HH:MM:SS[.ff]]\n"
    "               [--max-seconds S] [--mute] [--fullscreen]\n";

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
    else if (a == "--help" || a == "-h") o.help = true;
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
    } else if (a == "--trace" || a == "--shots" || a == "--screen") {
      const std::string* v = value();
      if (!v) return std::nullopt;
      (a == "--trace" ? o.trace_path : a == "--shots" ? o.shots_dir : o.screen_path) = *v;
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
  run_result result;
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
  return result;
}

int run_app(const std::vector<std::string>& args) {
  std::string error;
  const auto options = parse_options(args, error);
  if (!options) {
    std::fprintf(stderr, "kolvari: %s\n%s", error.c_str(), usage_text);
    return 64;
  }
  if (options->help) {
    std::fputs(usage_text, stdout);
    return 0;
  }
  if (options->headless) {
    headless_frontend front(options->clock, options->max_seconds);
    return run_suite(*options, front).status;
  }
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
