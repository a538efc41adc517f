// Sounds made visible and the palette of high contrast: what they add to a run, and that with
// them off a run is what it always was.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "programs/settings.h"
#include "runtime/pixels.h"
#include "tests/support/run.h"

namespace kolvari {
namespace {

using testing::headless_run;
using testing::run_headless;
using testing::trace_line;

// Every digit in turn, slowly: each question of a test gets wrong answers and a right one.
std::string every_digit(int rounds) {
  std::string keys;
  for (int r = 0; r < rounds; ++r)
    for (char d = '1'; d <= '7'; ++d) keys += std::string(1, d) + "{WAIT 8}";
  return keys;
}

std::vector<std::string> lines_without(const headless_run& r,
                                       std::initializer_list<std::string_view> left_out) {
  std::vector<std::string> out;
  for (const trace_line& l : r.trace)
    if (std::find(left_out.begin(), left_out.end(), l.event) == left_out.end())
      out.push_back(std::to_string(l.t) + " " + l.event + " " + l.args);
  return out;
}

TEST(ShowSounds, EveryToneAndTuneIsSeenInTheFrameItStartsAndNothingElseChanges) {
  testing::run_setup on = testing::with_mode(1);
  on.show_sounds = true;
  const headless_run seen = run_headless("CURTAIN1", every_digit(3), on);
  const headless_run plain = run_headless("CURTAIN1", every_digit(3), testing::with_mode(1));
  ASSERT_GT(seen.count("tone"), 0u) << "a wrong answer's sweep";
  ASSERT_GT(seen.count("tune"), 0u) << "a right answer's tune";
  std::size_t sounds = 0;
  for (std::size_t i = 0; i < seen.trace.size(); ++i) {
    const trace_line& l = seen.trace[i];
    if (l.event != "tone" && l.event != "tune") continue;
    ++sounds;
    ASSERT_LT(i + 1, seen.trace.size());
    const trace_line& next = seen.trace[i + 1];
    EXPECT_EQ(next.event, "seen") << "after the " << l.event << " at " << l.t;
    EXPECT_EQ(next.t, l.t) << "in the same frame";
    // The engine's sweep is its tones; its tune is the right answer's.
    EXPECT_EQ(next.args, l.event == "tone" ? "frame-flash" : "edge-mark");
  }
  EXPECT_EQ(seen.count("seen"), sounds);
  EXPECT_EQ(plain.count("seen"), 0u);
  // Nothing else: the same events at the same times, the same screen.
  EXPECT_EQ(lines_without(seen, {"seen", "comforts"}), lines_without(plain, {"comforts"}));
  EXPECT_EQ(seen.final_screen().pixels(), plain.final_screen().pixels());
  EXPECT_EQ(plain.args_of("comforts"), std::vector<std::string>{}) << "off, the trace is as it was";
  EXPECT_EQ(seen.args_of("comforts"),
            std::vector<std::string>{"left-handed=off slow=off show-sounds=on"});
}

double luminance(rgb c) {
  auto lin = [](std::uint8_t v) {
    const double s = v / 255.0;
    return s <= 0.03928 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
  };
  return 0.2126 * lin(c.r) + 0.7152 * lin(c.g) + 0.0722 * lin(c.b);
}
double contrast(rgb a, rgb b) {
  const double x = luminance(a), y = luminance(b);
  return (std::max(x, y) + 0.05) / (std::min(x, y) + 0.05);
}

TEST(HighContrast, EveryColourShownStandsAtSevenToOneTheFrameAtThreeWhatTheScreenHoldsTheSame) {
  struct moment {
    const char* program;
    const char* keys;
    float mode;
  };
  // FOYER's text screen; a lesson's legend and a sign's last picture; a test question.
  for (const moment& m : {moment{"FOYER", "", 0}, moment{"CURTAIN1", "3{WAIT 20}", 3},
                          moment{"HEARTS", "", 2}, moment{"ANNEX", "", 0}}) {
    SCOPED_TRACE(m.program);
    testing::run_setup on = testing::with_mode(m.mode);
    on.high_contrast = true;
    on.max_seconds = 40;
    const headless_run high = run_headless(m.program, m.keys, on);
    testing::run_setup off = testing::with_mode(m.mode);
    off.max_seconds = 40;
    const headless_run plain = run_headless(m.program, m.keys, off);
    const screen& s = high.final_screen();
    ASSERT_TRUE(s.high_contrast());
    EXPECT_EQ(s.pixels(), plain.final_screen().pixels());
    for (int r = 1; r <= screen::rows; ++r)
      EXPECT_EQ(s.row_text(r), plain.final_screen().row_text(r));
    const indexed_image img = screen_image(s);
    const indexed_image standard = screen_image(plain.final_screen());
    EXPECT_EQ(standard.palette.size(), s.mode() == screen_mode::text ? 16u : 4u)
        << "off, as it was";
    // The background is what most pixels show; every other colour shown stands out from it.
    std::vector<std::size_t> used(img.palette.size(), 0);
    for (std::uint8_t i : img.index) ++used[i];
    const auto background =
        static_cast<std::size_t>(std::max_element(used.begin(), used.end()) - used.begin());
    const rgb bg = img.palette[background];
    EXPECT_EQ(luminance(bg), 0.0) << "black";
    for (std::size_t i = 0; i < used.size(); ++i)
      if (used[i] && i != background) {
        EXPECT_GE(contrast(img.palette[i], bg), 7.0) << "colour " << i;
      }
    EXPECT_GE(contrast(surround_of(s).frame, bg), 3.0) << "the frame";
    EXPECT_GE(contrast(surround_of(s).cursor.colour, bg), 7.0) << "the cursor";
  }
  // Every colour the palette has, not only those shown here.
  for (int c = 0; c < 16; ++c) {
    EXPECT_GE(contrast(high_contrast_colours()[static_cast<std::size_t>(c)], {0, 0, 0}), 7.0) << c;
    EXPECT_GE(contrast(high_contrast_frames()[static_cast<std::size_t>(c)], {0, 0, 0}), 3.0) << c;
  }
}

TEST(NewComforts, KeptInTheSettingsOnlyWhileOnAndAFileWithoutThemReadsAsBefore) {
  settings s;
  EXPECT_EQ(settings_text(s), "left-handed=off\nslow=off\nquizword-speed=1.5\n");
  s.comfort.high_contrast = s.comfort.show_sounds = true;
  const std::string text = settings_text(s);
  EXPECT_EQ(text,
            "left-handed=off\nslow=off\nhigh-contrast=on\nshow-sounds=on\nquizword-speed=1.5\n");
  std::string problem;
  EXPECT_EQ(parse_settings(text, problem), s);
  // Turned off again: the line goes, the others stay where they stood.
  settings off = s;
  off.comfort.high_contrast = false;
  EXPECT_EQ(merged_settings_text("# mine\n" + text, s, off),
            "# mine\nleft-handed=off\nslow=off\nshow-sounds=on\nquizword-speed=1.5\n");
  EXPECT_EQ(parse_settings("high-contrast=maybe\n", problem), std::nullopt);
}

}  // namespace
}  // namespace kolvari
