#include "lesson/studio.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lesson/lesson_file.h"
#include "lessons/curtain1/curtain1.h"
#include "lessons/curtain2/curtain2.h"
#include "lessons/curtain3/curtain3.h"
#include "lessons/hearts/hearts.h"
#include "lessons/moods/moods.h"
#include "lessons/traits/traits.h"
#include "tests/lesson/lesson_harness.h"

namespace kolvari {
namespace studio_tests {

std::vector<const lesson_description*> six_lessons() {
  return {&curtain1_lesson(), &curtain2_lesson(), &curtain3_lesson(),
          &traits_lesson(),   &moods_lesson(),    &hearts_lesson()};
}

std::vector<screen> holds_of(const lesson_description& lesson, int k) {
  testing::bench_services b;
  return sign_holds(b.rt, lesson, k);
}

// Pixels lit in `a` that are not the same in `b`.
int lit_but_not_kept(const screen& a, const screen& b, int background) {
  int n = 0;
  for (int y = 0; y < screen::height; ++y)
    for (int x = 0; x < screen::width; ++x)
      if (a.pixel(x, y) != background && a.pixel(x, y) != b.pixel(x, y)) ++n;
  return n;
}

TEST(StudioRoundTrip, EverySignOfTheSixLessonsOpensAndSavedUnchangedDrawsTheSame) {
  int signs = 0, as_poses = 0;
  std::string not_as_poses;
  for (const lesson_description* built_in : six_lessons()) {
    const studio_lesson opened = studio_lesson::from(*built_in);
    ASSERT_EQ(opened.signs.size(), built_in->signs.size());
    const std::string text = opened.file_text();
    const auto saved = read_lesson_file(text);
    ASSERT_TRUE(saved->faults.empty())
        << built_in->name << ": " << fault_line("saved", saved->faults.front()) << "\n"
        << text;
    EXPECT_TRUE(same_lesson(*built_in, saved->lesson)) << built_in->name << "\n" << text;
    for (int k = 1; k <= built_in->word_count; ++k) {
      const studio_sign& sign = opened.signs[static_cast<std::size_t>(k - 1)];
      const std::string which = std::string(built_in->name) + " " + sign.word;
      ++signs;
      if (sign.as_poses)
        ++as_poses;
      else
        not_as_poses += "\n  " + which + ": " + sign.why;
      const auto before = holds_of(*built_in, k), after = holds_of(saved->lesson, k);
      ASSERT_FALSE(before.empty()) << which;
      ASSERT_EQ(before.size(), after.size()) << which;
      for (std::size_t h = 0; h < before.size(); ++h)
        EXPECT_EQ(before[h].pixels(), after[h].pixels()) << which << " hold " << h + 1;
    }
  }
  EXPECT_EQ(signs, 45);
  EXPECT_GE(as_poses, 40) << "signs that open as steps:" << not_as_poses;
  std::printf("%d of %d signs open as poses; as steps:%s\n", as_poses, signs, not_as_poses.c_str());
}

}  // namespace studio_tests
}  // namespace kolvari
