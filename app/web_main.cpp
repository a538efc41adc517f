// The suite in the browser: the page's URL says where to start (?program=CURTAIN2&mode=3),
// &left-handed and &slow turn those comforts on for the run, &trace writes the run's trace
// to the console.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "app/lib/registry.h"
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

void run_page() {
  web_frontend front;
  std::unique_ptr<trace_sink> trace;
  if (page_parameter("trace")) trace = std::make_unique<trace_sink>(stdout);
  for (;;) {
    services rt(front, trace.get());
    rt.on_hold = [&front](const screen&) { front.hold_starts(); };
    suite programs(rt);
    add_programs(programs);
    const start s = read_page_parameters();
    page_message(s.complaint);
    rt.mode = s.mode;
    rt.set_comforts(s.comfort);
    std::string reason = "program-ended";
    try {
      programs.run(s.program);
    } catch (const run_ended& e) {
      reason = e.reason;
    }
    rt.trace("end", reason);
    page_suite_ended();
  }
}

}  // namespace
}  // namespace kolvari

int main() {
  kolvari::run_page();
  return 0;
}
