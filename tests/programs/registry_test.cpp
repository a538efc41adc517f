#include "programs/registry.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "lesson/figure.h"
#include "lessons/built_in.h"
#include "tests/support/run.h"

namespace kolvari {
namespace {

using testing::run_headless;

TEST(Registry, EveryProgramHasOneNameAndStarts) {
  std::set<std::string> names;
  for (const program_entry& e : registry()) {
    SCOPED_TRACE(e.name);
    EXPECT_TRUE(names.insert(e.name).second) << "named twice";
    EXPECT_NE(std::string(e.teaches), "");
    // Started with no keys, each program gets as far as wanting one.
    const auto run = run_headless(e.name, "");
    ASSERT_FALSE(run.args_of("start").empty());
    EXPECT_EQ(run.args_of("start")[0], std::string(e.name) + " mode=0");
    EXPECT_EQ(run.result.reason, "keys-exhausted");
  }
  EXPECT_TRUE(names.count("FOYER"));
}

// Every sign of every lesson the registry lists is data the engine can run.
TEST(Registry, EveryLessonsSignsAreWellFormedData) {
  std::size_t lessons = 0;
  for (const program_entry& e : registry()) {
    if (!e.lesson) continue;
    ++lessons;
    SCOPED_TRACE(e.name);
    // The registry names the lesson without reading it: its file must give the same name.
    const lesson_description& lesson = e.lesson();
    EXPECT_STREQ(lesson.name, e.name);
    EXPECT_FALSE(lesson.signs.empty());
    for (const sign_script& s : lesson.signs)
      EXPECT_EQ(script_problems(s), std::vector<std::string>{}) << s.word;
  }
  EXPECT_GT(lessons, 0u) << "the registry lists no lesson";
}

// The registry knows a built-in lesson without reading it, from what the build took of its
// file: the reading must say the same, and ANNEX's lessons stand at the places they give.
TEST(Registry, EveryBuiltInLessonsRowIsWhatItsFileSays) {
  std::set<int> places;
  for (const built_in_lesson& row : built_in_lesson_rows()) {
    SCOPED_TRACE(row.name);
    const lesson_description& l = row.read();
    EXPECT_STREQ(row.name, l.name);
    EXPECT_STREQ(row.teaches, l.teaches);
    EXPECT_EQ(row.annex_place, l.annex_place);
    EXPECT_EQ(row.practice_only, l.practice_only);
    if (!row.annex_place) continue;
    EXPECT_TRUE(places.insert(row.annex_place).second) << "a place given twice";
    EXPECT_STREQ(row.title, l.title);
    EXPECT_EQ(std::vector<std::string>(row.menu_lines.begin(), row.menu_lines.end()),
              std::vector<std::string>(l.menu_lines.begin(), l.menu_lines.end()));
    int place = 0;
    for (const program_entry& e : registry()) {
      if (e.in_annex) ++place;
      if (std::string_view(e.name) != row.name) continue;
      ASSERT_TRUE(e.in_annex);
      EXPECT_EQ(place, row.annex_place);
      EXPECT_STREQ(e.in_annex->title, l.title);
      EXPECT_EQ(e.in_annex->lines.size(), l.menu_lines.size());
      EXPECT_EQ(e.in_annex->practice_only, l.practice_only);
      EXPECT_STREQ(e.teaches, l.teaches);
    }
  }
  EXPECT_FALSE(places.empty());
}

// ANNEX offers the entries that say how it lists them, in the registry's order, then the way
// back to FOYER.
TEST(Registry, AnnexListsItsEntriesInOrder) {
  std::vector<std::string> listed;
  for (const program_entry& e : registry())
    if (e.in_annex) listed.push_back(e.name);
  listed.push_back("FOYER");
  for (std::size_t i = 0; i < listed.size(); ++i) {
    SCOPED_TRACE(listed[i]);
    const auto run = run_headless("ANNEX", std::to_string(i + 1) + "{ENTER}P{ENTER}");
    ASSERT_FALSE(run.args_of("hand_over").empty());
    EXPECT_EQ(run.args_of("hand_over")[0], listed[i]);
  }
}

}  // namespace
}  // namespace kolvari
