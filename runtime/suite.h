#pragma once
// All programs of the suite, registered by name; hand_over unwinds the running program and
// the suite starts the named one with MODE and the screen as they were.
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/services.h"

namespace kolvari {

class program {
 public:
  virtual ~program() = default;
  // Runs the program's flow; it ends by hand_over or end_program.
  virtual void run() = 0;
};

using program_maker = std::function<std::unique_ptr<program>(services&)>;

class suite {
 public:
  explicit suite(services& rt) : rt_(rt) {}
  void add(std::string name, program_maker make, program_keys keys = any_keys);
  // Runs programs from `first` until one ends the suite. A name no program has is a failed
  // hand-over: one line says so, and FOYER starts two seconds later.
  void run(std::string_view first);
  // The names of the programs, upper case, in the order they were added.
  std::vector<std::string> names() const;

 private:
  struct added {
    std::string name;
    program_maker make;
    program_keys keys;
  };
  const added* find(std::string_view name) const;

  services& rt_;
  std::vector<added> programs_;
};

std::string upper_case(std::string_view s);

}  // namespace kolvari
