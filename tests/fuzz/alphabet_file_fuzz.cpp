// Arbitrary alphabet files: reading never crashes, hangs or hoards memory; a file found clean
// keeps to its bounds and each of its letters draws to its end; any text splits into the
// built-in alphabet's letters and characters that, joined, give the text back.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "alphabet/alphabet_file.h"
#include "frontends/headless/headless.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace kolvari;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  std::string joined;
  for (const word_letter& w : built_in_alphabet().letters_of(text)) {
    if (w.text.empty()) std::abort();
    if (w.index != 0 && built_in_alphabet().letter_index(w.text) != w.index) std::abort();
    joined += w.text;
  }
  if (joined != text) std::abort();

  const auto read = read_alphabet_file(text);
  if (!read->faults.empty()) return 0;
  if (read->letters.size() != static_cast<std::size_t>(letter_count)) std::abort();
  headless_frontend front(0, 3600);
  services rt(front);
  rt.set_screen_mode(screen_mode::graphics);
  for (const alphabet_letter& l : read->letters) {
    if (l.steps.empty() || l.steps.size() > alphabet_file_limits::most_steps) std::abort();
    const std::string hand = l.shape.joined();
    const std::string second = l.second_hand ? l.second_hand : "";
    int holds = 0;
    for (const motion_step& s : l.steps) {
      if (s.action == motion_action::pause) {
        ++holds;
        continue;
      }
      if (s.second_hand && !l.second_hand) std::abort();
      rt.draw_macro({std::string_view(s.text), s.second_hand ? second : hand});
    }
    if (holds > alphabet_file_limits::most_holds) std::abort();
  }
  return 0;
}
