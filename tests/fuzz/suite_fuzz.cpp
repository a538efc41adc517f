// The whole suite headless on random keys, with random --mode, --clock and --max-seconds
// values (NaN, infinities and malformed ones among them): every run ends, as a usage error
// (64), at the end of the keys or of the suite (0) or at the time limit (3), and never later
// than the time limit.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/lib/app.h"
#include "programs/registry.h"
#include "frontends/headless/headless.h"

namespace {

const char* const modes[] = {"0", "1", "2", "3", "7", "2.5", "-0", "-1", "nan", "inf", "-inf",
                             "1e40", "3.4e38", "0x1f", "", "1e-45"};
const char* const clocks[] = {"00:00:00", "23:59:59.99", "12:00:00", "23:59:59", "00:00:nan",
                              "1:2:3", "00:00:0x1f", "00:00:1e1", "24:00:00", "00:00:60"};
const char* const limits[] = {"60", "1", "0.001", "120", "30.5", "nan", "inf", "-inf", "-1",
                              "0", "1e-300", "1e999", "5"};
// Keys a learner would type, and some no one can.
const char* const tokens[] = {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9", "Y", "N", "P", "T",
                              "A", "B", "J", "Z", "a", " ", "{ENTER}", "{ENTER}", "{ESC}", "{BS}",
                              "{WAIT 1}", "{WAIT 0.5}", "{WAIT 30}", "{UP}", "{F1}", "{DEL}", "{{",
                              "{NOPE}", "{WAIT nan}", "{"};

template <std::size_t n>
const char* pick(const char* const (&table)[n], std::uint8_t b) {
  return table[b % n];
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace kolvari;
  if (size < 4 || size > 400) return 0;
  const auto programs = registry();
  std::vector<std::string> args;
  const std::uint8_t program = data[3];
  if (program < 250) args.emplace_back(programs[program % programs.size()].name);
  else args.emplace_back("NOSUCH");
  args.insert(args.end(), {"--headless", "--mode", pick(modes, data[0]), "--clock", pick(clocks, data[1]),
                           "--max-seconds", pick(limits, data[2])});
  std::string keys;
  for (std::size_t i = 4; i < size; ++i) keys += pick(tokens, data[i]);
  args.insert(args.end(), {"--keys", keys});
  std::string error;
  const auto o = parse_options(args, error);
  if (!o) return 0;  // status 64
  headless_frontend front(o->clock, o->max_seconds);
  const run_result r = run_suite(*o, front);
  const bool ended = (r.status == 0 && r.seconds <= o->max_seconds) ||
                     (r.status == 3 && r.seconds == o->max_seconds);
  if (!ended) {
    std::fprintf(stderr, "run ended with status %d (%s) at %g s of %g\n", r.status, r.reason.c_str(),
                 r.seconds, o->max_seconds);
    std::abort();
  }
  return 0;
}
