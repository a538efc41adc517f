// The comforts as the core keeps them: asked for by a front end, traced, in the title, the
// mirror from the next clear picture on, slow replay from the next wait on.
#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "frontends/headless/headless.h"
#include "runtime/services.h"
#include "tests/support/run.h"

namespace kolvari {
namespace {

// A headless front end whose learner asks for comforts at given times, and whose title is
// remembered.
class asking_frontend : public headless_frontend {
 public:
  std::vector<std::pair<double, comforts>> asks;  // from this time on, these
  std::vector<std::string> titles;
  int asked = 0;

  void set_title(std::string_view t) override { titles.emplace_back(t); }
  comforts comforts_wanted(comforts in_effect) override {
    ++asked;
    for (const auto& [at, c] : asks)
      if (now() >= at) in_effect = c;
    return in_effect;
  }
};

struct traced {
  std::FILE* file = std::tmpfile();
  trace_sink sink{file};
  ~traced() { std::fclose(file); }
  std::vector<testing::trace_line> lines() {
    std::fflush(file);
    std::rewind(file);
    std::string all;
    char buf[4096];
    for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, file)) > 0;) all.append(buf, n);
    std::istringstream in(all);
    return testing::parse_trace(in);
  }
};

TEST(Comforts, TitleSaysWhichAreOn) {
  struct test_case {
    comforts c;
    const char* title;
  };
  const std::vector<test_case> cases = {
      {{false, false}, "KOLVARI for Theater - CURTAIN1"},
      {{true, false}, "KOLVARI for Theater - CURTAIN1 - left-handed"},
      {{false, true}, "KOLVARI for Theater - CURTAIN1 - slow"},
      {{true, true}, "KOLVARI for Theater - CURTAIN1 - left-handed - slow"},
  };
  for (const test_case& t : cases) {
    SCOPED_TRACE(t.title);
    asking_frontend front;
    services rt(front);
    rt.set_comforts(t.c);
    EXPECT_TRUE(front.titles.empty()) << "no program has started to name";
    rt.program_starting("CURTAIN1");
    ASSERT_FALSE(front.titles.empty());
    EXPECT_EQ(front.titles.back(), t.title);
    // Turned off while the program runs, the title loses its labels at once.
    rt.set_comforts({});
    EXPECT_EQ(front.titles.back(), "KOLVARI for Theater - CURTAIN1");
  }
}

TEST(Comforts, EveryChangeIsTracedOnceAndNoneWhenNothingChanges) {
  asking_frontend front;
  front.asks = {{1, {true, false}}, {2, {true, true}}, {3, {false, true}}};
  traced t;
  services rt(front, &t.sink);
  rt.set_comforts({});  // as at the start of a plain run: nothing to say
  for (int i = 0; i < 8; ++i) rt.pause_seconds(0.5);
  std::vector<std::string> changes;
  for (const auto& l : t.lines())
    if (l.event == "comforts") changes.push_back(l.args);
  EXPECT_EQ(changes, (std::vector<std::string>{"left-handed=on slow=off", "left-handed=on slow=on",
                                               "left-handed=off slow=on"}));
  EXPECT_GT(front.asked, 0);
}

// Slow replay asked for during a pause makes the next one twice as long, not that one.
TEST(Comforts, SlowCountsFromTheNextWait) {
  asking_frontend front;
  front.asks = {{0.5, {false, true}}, {4.5, {false, false}}};
  services rt(front);
  rt.pause_seconds(1);
  EXPECT_DOUBLE_EQ(rt.now(), 1);
  rt.pause_seconds(1);
  EXPECT_DOUBLE_EQ(rt.now(), 3);
  rt.counting_delay(500);
  EXPECT_DOUBLE_EQ(rt.now(), 4);
  rt.hold_seconds(0.25);
  EXPECT_NEAR(rt.now(), 4.5, 1e-9);
  rt.pause_seconds(1);  // turned off when the hold ended
  EXPECT_NEAR(rt.now(), 5.5, 1e-9);
  rt.tone(130, 18.2);  // tones keep their lengths
  EXPECT_NEAR(rt.now(), 6.5, 1e-9);
}

// A pause that a key may end (QUIZABC's moving letters) is a pause like any other.
TEST(Comforts, SlowDoublesAPauseThatAKeyMayEnd) {
  asking_frontend front;
  front.asks = {{0, {false, true}}};
  traced t;
  services rt(front, &t.sink);
  rt.pause_seconds(0.1);  // asked for during this one
  EXPECT_TRUE(rt.pause_or_key(0.25));
  EXPECT_NEAR(rt.now(), 0.6, 1e-9);
  const auto lines = t.lines();
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.back().event, "pause_or_key");
  EXPECT_EQ(lines.back().args, "0.5");
}

int lit_left_of(const screen& s, int x_end) {
  int n = 0;
  for (int y = 0; y < screen::height; ++y)
    for (int x = 0; x < x_end; ++x) n += s.pixel(x, y) != 0;
  return n;
}

// A picture begun plain is finished and erased plain, so nothing is left behind; the mirror
// starts with the next cleared screen, or at once when nothing is drawn yet.
TEST(Comforts, MirrorStartsWithTheNextClearPicture) {
  asking_frontend front;
  front.asks = {{0.5, {true, false}}};
  services rt(front);
  rt.set_screen_mode(screen_mode::graphics);
  // A short stroke at the right, drawn and erased from the same place.
  auto stroke = [&rt](const char* colour) {
    rt.drawing_pen().x = 300, rt.drawing_pen().y = 100;
    rt.draw_macro({colour, "R10"});
  };
  auto hand = [&] { stroke("C3"); };
  auto erase = [&] { stroke("C0"); };
  hand();
  rt.pause_seconds(1);  // left-handed asked for here
  EXPECT_TRUE(rt.comforts_in_effect().left_handed);
  erase();
  EXPECT_EQ(lit_left_of(rt.current_screen(), screen::width), 0) << "erased where it was drawn";
  hand();
  EXPECT_EQ(lit_left_of(rt.current_screen(), 160), 0) << "still the plain picture";
  rt.clear_screen();
  hand();
  EXPECT_EQ(lit_left_of(rt.current_screen(), 160), 11) << "the new picture is mirrored";

  // Nothing drawn since the clear: the mirror goes at once, either way.
  rt.clear_screen();
  rt.set_comforts({});
  hand();
  EXPECT_EQ(lit_left_of(rt.current_screen(), 160), 0);
}

}  // namespace
}  // namespace kolvari
