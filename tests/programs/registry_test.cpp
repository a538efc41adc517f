#include "programs/registry.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "lesson/figure.h"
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
