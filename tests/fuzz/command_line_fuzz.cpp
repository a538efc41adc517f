// Arbitrary command lines (arguments split at 0 bytes): taken with every value finite and in
// range, or refused with one short printable line. Key files are left out: a fuzzer must
// not read whatever file a name points at.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "app/lib/app.h"
#include "programs/registry.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace kolvari;
  std::vector<std::string> args;
  std::string_view all(reinterpret_cast<const char*>(data), size);
  while (!all.empty() || args.empty()) {
    const std::size_t end = all.find('\0');
    args.emplace_back(all.substr(0, end));
    if (args.back().find("keys-file") != std::string::npos) return 0;
    if (end == std::string_view::npos) break;
    all.remove_prefix(end + 1);
  }
  std::string error;
  const auto o = parse_options(args, error);
  if (!o) {
    // Every quoted byte may take four characters, escaped.
    if (error.empty() || error.size() > 600) std::abort();
    for (const char c : error)
      if (c < 32 || c > 126) std::abort();
    return 0;
  }
  if (!std::isfinite(o->mode) || std::signbit(o->mode) != (o->mode < 0)) std::abort();
  if (!std::isfinite(o->max_seconds) || !(o->max_seconds > 0)) std::abort();
  if (!(o->clock >= 0 && o->clock < 86400)) std::abort();
  if (o->help || o->version) return 0;
  const std::string program = upper_case(o->program);
  bool known = false;
  for (const program_entry& e : registry()) known |= program == e.name;
  if (!known || !o->script) std::abort();
  return 0;
}
