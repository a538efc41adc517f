// Arbitrary key scripts: parsed or refused, never a crash; the keys come in time order at
// finite times, each one a key programs can see or one the buffer drops; a refusal is one
// short printable line.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <string_view>

#include "runtime/key_script.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace kolvari;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  try {
    const auto keys = parse_key_script(text);
    if (keys.size() > text.size()) std::abort();
    double last = 0;
    key_buffer buffer;
    for (const scripted_key& k : keys) {
      if (!std::isfinite(k.at) || k.at < last) std::abort();
      last = k.at;
      const key_text t = k.key;
      if (t.empty() || t.size() > 2) std::abort();
      if (buffer.full()) buffer.pop();
      buffer.push(t);
    }
  } catch (const std::invalid_argument& e) {
    const std::string_view m = e.what();
    if (m.size() > 400) std::abort();
    for (const char c : m)
      if (c < 32 || c > 126) std::abort();
  }
  return 0;
}
