// The suite in the browser: the page's URL says where to start (?program=CURTAIN2&mode=3),
// &left-handed and &slow turn those comforts on for the run, &trace writes the run's trace
// to the console. The learner's comforts and QUIZWORD's choices are kept in the page's
// storage, in the settings file's words.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "app/lib/registry.h"
#include "app/lib/settings.h"
#include "runtime/services.h"
#include "runtime/suite.h"
#include "runtime/trace.h"
#include "runtime/web/web.h"

namespace kolvari {
namespace {

struct start {
  std::string program = "FOYER";
  float mode = 0;
  comforts comfort;
  std::string complaint;  // what was wrong with the URL, for the page
};

bool known_program(std::string_view name) {
  for (const program_entry& e : registry())
    if (upper_case(name) == e.name) return true;
  return false;
}

start read_page_parameters() {
  start s;
  if (const auto program = page_parameter("program")) {
    if (known_program(*program)) s.program = upper_case(*program);
    else s.complaint = "There is no program \"" + *program + "\" in the suite; FOYER starts instead.";
  }
  if (const auto mode = page_parameter("mode")) {
    char* end = nullptr;
    const double m = std::strtod(mode->c_str(), &end);
    if (!mode->empty() && *end == '\0' && std::isfinite(m)) {
      s.mode = static_cast<float>(m);
    } else {
      if (!s.complaint.empty()) s.complaint += ' ';
      s.complaint += "The mode must be a number, not \"" + *mode + "\".";
    }
  }
  s.comfort.left_handed = page_parameter("left-handed").has_value();
  s.comfort.slow = page_parameter("slow").has_value();
  return s;
}

// The keys each program takes, for the page's on-screen keys: the core says whether a program
// polls keys or reads a line, and only the program knows which keys mean something there.
// Enter and Esc are offered always.
std::string keys_taken(std::string_view program, key_reading how) {
  constexpr const char* digits = "1234567890";
  constexpr const char* letters = "qwertyuiopasdfghjklzxcvbnm";
  const std::string name = upper_case(program);
  const bool poll = how == key_reading::poll;
  if (name == "HANDSHOW" || name == "QUIZABC") return poll ? letters : "yn";
  if (name == "QUIZWORD") return poll ? std::string(letters) + " {BS}+-" : std::string(digits) + "yn";
  if (name == "WORDHAND") return std::string(digits) + letters + " {BS}";
  if (name == "FOYER" || name == "ANNEX") return std::string(digits) + "ptyn";
  for (const program_entry& e : registry())
    if (e.lesson && name == e.name) return poll ? digits : "yn";
  // A program this table does not know gets every key it might take.
  return std::string(digits) + letters + " {BS}+-";
}

// What the page kept, the defaults when it kept nothing it can read.
settings stored_settings() {
  std::string problem;
  const std::string text = page_stored_settings();
  if (text.empty()) return {};
  return parse_settings(text, problem).value_or(settings{});
}

void run_page() {
  web_frontend front;
  std::unique_ptr<trace_sink> trace;
  if (page_parameter("trace")) trace = std::make_unique<trace_sink>(stdout);
  for (;;) {
    services rt(front, trace.get());
    settings kept = stored_settings();
    // Kept at every hold, so that nothing waits for an end that a page rarely reaches, and
    // at once when the learner toggles a comfort.
    auto keep = [&rt, &kept](const comforts& in_effect) {
      const settings now{in_effect, rt.kept};
      if (now == kept) return;
      page_store_settings(settings_text(now));
      kept = now;
    };
    rt.on_hold = [&front, &rt, &keep](const screen&) {
      front.hold_starts();
      keep(rt.comforts_in_effect());
    };
    front.comforts_changed = keep;
    front.keys_taken = keys_taken;
    suite programs(rt);
    add_programs(programs);
    const start s = read_page_parameters();
    page_message(s.complaint);
    rt.mode = s.mode;
    // The URL turns a comfort on for this visit; it is kept only when the learner changes it.
    rt.kept = kept.kept;
    rt.set_comforts({.left_handed = kept.comfort.left_handed || s.comfort.left_handed,
                     .slow = kept.comfort.slow || s.comfort.slow});
    kept.comfort = rt.comforts_in_effect();
    front.show_comforts(rt.comforts_in_effect());
    std::string reason = "program-ended";
    try {
      programs.run(s.program);
    } catch (const run_ended& e) {
      reason = e.reason;
    }
    rt.trace("end", reason);
    keep(rt.comforts_in_effect());
    front.comforts_changed = nullptr;
    page_suite_ended();
  }
}

}  // namespace
}  // namespace kolvari

int main() {
  kolvari::run_page();
  return 0;
}
