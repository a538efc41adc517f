/*
 * Programs are kept in a list under upper-case names and run in one loop: a hand-over arrives as
 * an exception that ends the running program and names the next to look up.
 */
#include "runtime/suite.h"

#include <cctype>

namespace kolvari {

std::string upper_case(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

void suite::add(std::string name, program_maker make, program_keys keys) {
  programs_.push_back({upper_case(name), std::move(make), keys});
}

std::vector<std::string> suite::names() const {
  std::vector<std::string> out;
  for (const added& a : programs_) out.push_back(a.name);
  return out;
}

const suite::added* suite::find(std::string_view name) const {
  const std::string wanted = upper_case(name);
  for (const added& a : programs_)
    if (a.name == wanted) return &a;
  return nullptr;
}

void suite::run(std::string_view first) {
  std::string name = upper_case(first);
  for (;;) {
    const added* program = find(name);
    if (!program) {
      rt_.print_text("PROGRAM " + name + " IS NOT AVAILABLE.", line::end);
      rt_.pause_seconds(2);
      // Without this return, a suite that has no FOYER would fail the same lookup for ever.
      if (!find("FOYER")) return;
      name = "FOYER";
      continue;
    }
    rt_.program_starting(name, program->keys);
    try {
      // The program is a temporary: it is destroyed before a handler below picks the next.
      program->make(rt_)->run();
      return;
    } catch (const hand_over_request& h) {
      name = upper_case(h.name);
    } catch (const program_ended&) {
      return;
    }
  }
}

}  // namespace kolvari
