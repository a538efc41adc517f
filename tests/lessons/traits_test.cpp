#include "lessons/traits/traits.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "lesson/figure.h"
#include "runtime/headless/headless.h"
#include "tests/support/run.h"

namespace kolvari {
namespace {

using testing::run_headless;

// The text a shape of the sign's table holds, joined shapes put together.
std::string shape_value(const sign_script& s, shape_name n) {
  for (const shape_entry& e : s.shapes) {
    if (e.name != n) continue;
    std::string v;
    for (const text_part& p : e.value) v += p.literal ? p.literal : shape_value(s, p.shape);
    return v;
  }
  return {};
}

// How often the first draw that shows one of the sign's hands is drawn: once per pass.
long first_frame_shows(const sign_script& s, const std::vector<std::string>& draws) {
  for (const std::string& d : draws)
    for (const shape_entry& e : s.shapes)
      if (d.find(shape_value(s, e.name)) != std::string::npos)
        return std::count(draws.begin(), draws.end(), d);
  return 0;
}

// The screen when the sign's script ends, drawn as the engine starts it: a cleared graphics
// screen and "S14".
screen picture_of(const lesson_description& l, const sign_script& s) {
  headless_frontend front({}, 0, 3600);
  services rt(front);
  rt.set_screen_mode(screen_mode::graphics);
  rt.set_colours(1, 7);
  rt.clear_screen();
  rt.draw_macro({"S14"});
  script_player player(rt, l.draw_head, l.circle);
  player.run(s);
  return rt.current_screen();
}

// The sign with its hands left out: its figure steps, each draw cut before its first hand.
sign_script figure_of(const sign_script& s) {
  sign_script f{s.word, s.shapes, {}};
  for (const step& st : s.steps) {
    if (st.what == action::head) f.steps.push_back(st);
    if (st.what != action::draw) continue;
    step cut = st;
    const auto hand = std::find_if(cut.text.begin(), cut.text.end(), [](const text_part& p) {
      return !p.literal && p.shape >= HAND_A;
    });
    cut.text.erase(hand == cut.text.begin() || !std::prev(hand)->literal ? hand : std::prev(hand),
                   cut.text.end());
    if (std::any_of(cut.text.begin(), cut.text.end(),
                    [](const text_part& p) { return !p.literal; }))
      f.steps.push_back(cut);
  }
  return f;
}

// Pixels lit when the script ends that the figure drawn alone does not light.
int pixels_beyond_figure(const lesson_description& l, const sign_script& s) {
  const screen end = picture_of(l, s);
  const screen figure = picture_of(l, figure_of(s));
  int extra = 0;
  for (int y = 0; y < screen::height; ++y)
    for (int x = 0; x < screen::width; ++x)
      if (end.pixel(x, y) != 0 && figure.pixel(x, y) == 0) ++extra;
  return extra;
}

TEST(Traits, EverySignIsWellFormedData) {
  const lesson_description& l = traits_lesson();
  ASSERT_EQ(l.signs.size(), 8u);
  for (const sign_script& s : l.signs) EXPECT_EQ(script_problems(s), std::vector<std::string>{});
}

TEST(Traits, EachSignsHoldsPassesAndWhatItLeaves) {
  struct c {
    const char* word;
    std::size_t pauses;
    long passes;
    bool torso_first;
  };
  const c cases[] = {
      {"BRIGHTER", 2, 1, true}, {"DARKER", 2, 1, true},   {"FASTER", 3, 1, false},
      {"SLOWER", 2, 1, false},  {"LOUDER", 2, 1, false},  {"LITTLE", 4, 2, false},
      {"BIG", 2, 1, false},     {"QUIETER", 3, 1, false},
  };
  const lesson_description& l = traits_lesson();
  for (int k = 1; k <= 8; ++k) {
    const c& t = cases[k - 1];
    const sign_script& s = l.signs[k - 1];
    ASSERT_STREQ(s.word, t.word);
    const auto run = run_headless("TRAITS", std::to_string(k) + "{ESC}");
    EXPECT_EQ(run.count("pause"), t.pauses) << t.word;
    for (const std::string& p : run.args_of("pause")) EXPECT_EQ(p, "2") << t.word;
    EXPECT_EQ(run.count("hold"), 0u) << t.word;
    const auto draws = run.args_of("draw");
    EXPECT_EQ(first_frame_shows(s, draws), t.passes) << t.word;
    // After the engine's "S14" comes the figure: the torso, or the head's move to (185,100).
    ASSERT_GE(draws.size(), 2u);
    EXPECT_EQ(draws[1].find("C0M185,100C3S16") == std::string::npos, t.torso_first) << t.word;
    EXPECT_EQ(pixels_beyond_figure(l, s), 0) << t.word << " leaves a hand";
  }
}

TEST(Traits, AlwaysPractisesAndHandsModeThreeToAnnex) {
  for (float mode : {0.0f, 1.0f, 2.0f, 3.0f}) {
    const auto run = run_headless("TRAITS", "6{ESC}", {.mode = mode});
    const auto starts = run.args_of("start");
    ASSERT_EQ(starts.size(), 2u) << mode;
    EXPECT_EQ(starts[1], "ANNEX mode=3") << mode;
    EXPECT_EQ(run.args_of("hand_over"), std::vector<std::string>{"ANNEX"}) << mode;
    // Practice: the sign once on the key, no test texts.
    EXPECT_EQ(run.count("pause"), 4u) << mode;
    for (const std::string& p : run.args_of("print")) {
      EXPECT_EQ(p.find("TRY AGAIN."), std::string::npos) << mode;
      EXPECT_EQ(p.find("CORRECT!"), std::string::npos) << mode;
    }
  }
}

TEST(Traits, LegendAndHintStandWhereTheLearnerReadsThem) {
  const auto run = run_headless("TRAITS", "9a0", {.mode = 3});
  const screen& s = run.final_screen();
  EXPECT_EQ(run.count("pause"), 0u) << "keys outside 0..8 show no sign";
  EXPECT_EQ(s.row_text(1).substr(0, 37), "1=BRIGHTER:2=DARKER:3=FASTER:4=SLOWER");
  EXPECT_EQ(s.row_text(3).substr(2, 33), "5=LOUDER:6=LITTLE:7=BIG:8=QUIETER");
  EXPECT_EQ(s.row_text(22).substr(19, 21), "PRESS A NUMBER       ");
  EXPECT_EQ(s.row_text(23).substr(0, 17), "   <ESC> FOR MENU");
}

}  // namespace
}  // namespace kolvari
