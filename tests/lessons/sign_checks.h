#pragma once
// Checks shared by the lessons' tests: what a sign draws, from the trace and from the screen.
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "lesson/engine.h"
#include "lesson/figure.h"
#include "frontends/headless/headless.h"
#include "tests/support/run.h"

namespace kolvari::testing {

// A draw event's text without its quotes.
inline std::string unquoted(const std::string& arg) {
  return arg.size() >= 2 ? arg.substr(1, arg.size() - 2) : arg;
}

inline std::vector<std::string> draw_texts(const testing::headless_run& run) {
  std::vector<std::string> out;
  for (const std::string& a : run.args_of("draw")) out.push_back(unquoted(a));
  return out;
}

inline long starting_with(const std::vector<std::string>& draws, std::string_view prefix) {
  return std::count_if(draws.begin(), draws.end(),
                       [&](const std::string& d) { return d.rfind(prefix, 0) == 0; });
}

inline long heads_drawn(const std::vector<std::string>& draws) {
  return std::count(draws.begin(), draws.end(), std::string("C0M185,100C3S16"));
}

inline long torsos_drawn(const std::vector<std::string>& draws) {
  return std::count_if(draws.begin(), draws.end(), [](const std::string& d) {
    return d.find(figure_text::TORSO) != std::string::npos;
  });
}

struct pictures {
  screen first_hold;
  screen end;
};

// Sign k as the engine runs it on a cleared lesson screen after `scale`.
inline pictures sign_pictures(const lesson_description& lesson, int k, const char* scale = "S14") {
  headless_frontend front;
  services rt(front);
  set_up_lesson_screen(rt);
  lesson_engine engine(rt, lesson);
  pictures p;
  bool held = false;
  rt.on_hold = [&](const screen& s) {
    if (!held) p.first_hold = s;
    held = true;
  };
  rt.draw_macro({scale});
  engine.run_sign(k);
  p.end = rt.current_screen();
  return p;
}

// The figure of sign k drawn the same way with every hand left empty: the head steps and the
// torso texts, pen moves and all.
inline screen figure_alone(const lesson_description& l, int k) {
  const sign_script& s = l.signs[static_cast<std::size_t>(k - 1)];
  sign_script f{s.word, {}, {}};
  for (const shape_entry& e : s.shapes) f.shapes.push_back({e.name, {""}});
  for (const step& st : s.steps) {
    const bool figure = std::any_of(st.text.begin(), st.text.end(), [](const text_part& p) {
      return !p.literal && p.shape < HAND_A;
    });
    if (st.what == action::head || (st.what == action::draw && figure)) f.steps.push_back(st);
  }
  headless_frontend front;
  services rt(front);
  set_up_lesson_screen(rt);
  rt.draw_macro({"S14"});
  script_player(rt, l.draw_head, l.circle).run(f);
  return rt.current_screen();
}

inline int lit_beyond(const screen& shown, const screen& figure) {
  int n = 0;
  for (int y = 0; y < screen::height; ++y)
    for (int x = 0; x < screen::width; ++x)
      if (shown.pixel(x, y) != 0 && figure.pixel(x, y) == 0) ++n;
  return n;
}

// The text a shape of the sign's table holds, joined shapes put together.
inline std::string shape_value(const sign_script& s, shape_name n) {
  for (const shape_entry& e : s.shapes) {
    if (e.name != n) continue;
    std::string v;
    for (const text_part& p : e.value) v += p.literal ? p.literal : shape_value(s, p.shape);
    return v;
  }
  return {};
}

// How often the first draw that shows one of the sign's hands is drawn: once per pass.
inline long first_frame_shows(const sign_script& s, const std::vector<std::string>& draws) {
  for (const std::string& d : draws)
    for (const shape_entry& e : s.shapes)
      if (d.find(shape_value(s, e.name)) != std::string::npos)
        return std::count(draws.begin(), draws.end(), d);
  return 0;
}

// The screen when the sign's script ends, drawn as the engine starts it: a cleared graphics
// screen and "S14".
inline screen picture_of(const lesson_description& l, const sign_script& s) {
  headless_frontend front;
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
inline sign_script figure_of(const sign_script& s) {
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
inline int pixels_beyond_figure(const lesson_description& l, const sign_script& s) {
  const screen end = picture_of(l, s);
  const screen figure = picture_of(l, figure_of(s));
  int extra = 0;
  for (int y = 0; y < screen::height; ++y)
    for (int x = 0; x < screen::width; ++x)
      if (end.pixel(x, y) != 0 && figure.pixel(x, y) == 0) ++extra;
  return extra;
}

// What a sign of a curtain lesson shows in a practice run: its pauses (all of 1 s, no holds),
// how often a show text of its repeated (or only) frame comes, its heads and torsos; and, on
// the screen, that a hand is held and none is left when the script ends.
struct curtain_sign {
  const char* word;
  std::size_t pauses;
  const char* show;
  long passes;
  long heads, torsos;
};

inline void expect_curtain_signs(const char* program, const lesson_description& l,
                                 std::span<const curtain_sign> cases) {
  ASSERT_EQ(cases.size(), l.signs.size());
  for (int k = 1; k <= static_cast<int>(cases.size()); ++k) {
    const curtain_sign& t = cases[static_cast<std::size_t>(k - 1)];
    ASSERT_STREQ(l.signs[static_cast<std::size_t>(k - 1)].word, t.word);
    const auto run = run_headless(program, std::to_string(k) + "{ESC}", {.mode = 3});
    EXPECT_EQ(run.count("pause"), t.pauses) << t.word;
    for (const std::string& p : run.args_of("pause")) EXPECT_EQ(p, "1") << t.word;
    EXPECT_EQ(run.count("hold"), 0u) << t.word;
    const auto draws = draw_texts(run);
    EXPECT_EQ(starting_with(draws, t.show), t.passes) << t.word;
    EXPECT_EQ(heads_drawn(draws), t.heads) << t.word;
    EXPECT_EQ(torsos_drawn(draws), t.torsos) << t.word;

    const pictures p = sign_pictures(l, k);
    const screen figure = figure_alone(l, k);
    EXPECT_GT(lit_beyond(p.first_hold, figure), 0) << t.word << ": a hand is held";
    EXPECT_EQ(lit_beyond(p.end, figure), 0) << t.word << " leaves a hand";
  }
}

// A way out of a lesson: keys typed from its start with MODE as given.
struct way_out {
  std::string keys;
  float mode;
};

// Each way out hands over exactly once, to `target`, which then starts.
inline void expect_hand_overs_to(const char* program, const char* target,
                                 std::span<const way_out> ways) {
  for (const way_out& w : ways) {
    const auto run = run_headless(program, w.keys, {.mode = w.mode});
    EXPECT_EQ(run.args_of("hand_over"), std::vector<std::string>{target}) << w.keys;
    const auto starts = run.args_of("start");
    ASSERT_EQ(starts.size(), 2u) << w.keys;
    EXPECT_EQ(starts[1].substr(0, starts[1].find(' ')), target) << w.keys;
  }
}

}  // namespace kolvari::testing
