// Arbitrary lesson files: reading never crashes, hangs or hoards memory; a file found clean
// is clean to the older sign checks too, writes out as a file that reads back the same, and
// each of its signs plays to its end within the time a sign may take.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "lesson/figure.h"
#include "lesson/lesson_file.h"
#include "frontends/headless/headless.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace kolvari;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto read = read_lesson_file(text);
  if (!read->faults.empty()) return 0;
  const lesson_description& l = read->lesson;
  for (const sign_script& s : l.signs)
    if (!script_problems(s).empty()) {
      std::fprintf(stderr, "clean, but: %s\n", script_problems(s)[0].c_str());
      std::abort();
    }
  const auto again = read_lesson_file(lesson_file_text(l));
  if (!again->faults.empty() || !same_lesson(again->lesson, l)) {
    std::fprintf(stderr, "written out, it reads back otherwise:\n%s\n",
                 lesson_file_text(l).c_str());
    std::abort();
  }
  headless_frontend front(0, 3600);
  services rt(front);
  rt.set_screen_mode(screen_mode::graphics);
  script_player player(rt, l.draw_head, l.circle);
  for (const sign_script& s : l.signs) {
    const double start = rt.now();
    player.run(s);
    if (rt.now() - start > lesson_file_limits::most_sign_seconds + 1) std::abort();
  }
  return 0;
}
