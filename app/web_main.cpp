// The suite in the browser: the page's URL says where to start (?program=CURTAIN2&mode=3),
// &left-handed and &slow turn those comforts on for the run, &trace writes the run's trace
// to the console; the names are those of the table of options. The learner's comforts and
// the programs' kept values are kept in the page's storage, in the settings file's words.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "programs/options.h"
#include "programs/registry.h"
#include "programs/run.h"
#include "programs/settings.h"
#include "runtime/services.h"
#include "runtime/suite.h"
#include "runtime/web/web.h"

namespace kolvari {
namespace {

struct start {
  std::string program = "FOYER";
  float mode = 0;
  comforts comfort;
  std::string complaint;  // what was wrong with the URL, for the page
};

start read_page_parameters() {
  start s;
  if (const auto program = page_parameter(program_url_name)) {
    if (known_program(*program)) s.program = upper_case(*program);
    else s.complaint = "There is no program \"" + *program + "\" in the suite; FOYER starts instead.";
  }
  if (const auto mode = page_parameter(url_name("--mode"))) {
    char* end = nullptr;
    const double m = std::strtod(mode->c_str(), &end);
    if (!mode->empty() && *end == '\0' && std::isfinite(m)) {
      s.mode = static_cast<float>(m);
    } else {
      if (!s.complaint.empty()) s.complaint += ' ';
      s.complaint += "The mode must be a number, not \"" + *mode + "\".";
    }
  }
  s.comfort.left_handed = page_parameter(url_name("--left-handed")).has_value();
  s.comfort.slow = page_parameter(url_name("--slow")).has_value();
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

// What the page keeps, in the settings file's words; what it cannot read counts as nothing.
class page_store : public settings_store {
 public:
  settings load(std::string&) override {
    std::string problem;
    const std::string text = page_stored_settings();
    if (text.empty()) return {};
    return parse_settings(text, problem).value_or(settings{});
  }
  bool save(const settings& s, std::string&) override {
    page_store_settings(settings_text(s));
    return true;
  }
};

void run_page() {
  web_frontend front;
  page_store store;
  for (;;) {
    const start s = read_page_parameters();
    page_message(s.complaint);
    run_request r;
    r.program = s.program;
    r.mode = s.mode;
    // The URL turns a comfort on for this visit; it is kept only when the learner changes it.
    r.asked = s.comfort;
    if (page_parameter(url_name("--trace"))) r.trace_path = "-";
    r.store = &store;
    // Kept at every hold, so that nothing waits for an end that a page rarely reaches.
    r.keep_at_every_hold = true;
    r.on_hold = [&front](services&) { front.hold_starts(); };
    r.on_start = [&front](services& rt, const std::function<void()>& keep) {
      // Told before the core takes the change: applied first, so that what is kept is it.
      front.comforts_changed = [&rt, &keep](const comforts& c) {
        rt.set_comforts(c);
        keep();
      };
      front.keys_taken = keys_taken;
      front.show_comforts(rt.comforts_in_effect());
    };
    run_programs(front, std::move(r));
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
