// Arbitrary lesson files opened in the sign studio: opening never crashes, hangs or hoards
// memory; a lesson opened and saved unchanged reads back clean with every sign's hands and
// steps as they were; written in the studio's own steps it still reads (its faults, if a
// bound is passed, are the save's to tell).
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "lesson/lesson_file.h"
#include "lesson/studio.h"

namespace {

std::string sign_text(const kolvari::sign_script& s) {
  std::string out;
  for (const kolvari::step& st : s.steps) out += kolvari::lesson_step_text(st) + "\n";
  for (const kolvari::shape_entry& e : s.shapes)
    for (const kolvari::text_part& p : e.value) out += p.literal ? p.literal : "(shape)";
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace kolvari;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  auto opened = studio_lesson::read(text);
  if (!opened) return 0;
  const auto original = read_lesson_file(text);
  const std::string saved = opened->file_text();
  const auto again = read_lesson_file(saved);
  if (!again->faults.empty() || again->lesson.signs.size() != original->lesson.signs.size()) {
    std::fprintf(stderr, "saved unchanged, it reads back otherwise:\n%s\n", saved.c_str());
    std::abort();
  }
  for (std::size_t k = 0; k < original->lesson.signs.size(); ++k)
    if (sign_text(again->lesson.signs[k]) != sign_text(original->lesson.signs[k])) {
      std::fprintf(stderr, "sign %zu saved unchanged differs:\n%s\n", k + 1, saved.c_str());
      std::abort();
    }
  for (studio_sign& s : opened->signs) s.rewritten = true;
  (void)read_lesson_file(opened->file_text());
  return 0;
}
