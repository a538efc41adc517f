// The screen as words: the rows a sighted learner reads, and what is said of the picture.
#include "runtime/screen_text.h"

#include <gtest/gtest.h>

#include <string>

#include "runtime/services.h"

namespace kolvari {
namespace {

TEST(ScreenText, RowsAsSeenOnBothScreensWithTheirTrailingBlanksLeftOff) {
  screen s;
  s.set_mode(screen_mode::text);
  s.locate(3, 78);
  s.put_text("ABCD");  // wraps: D on row 4
  EXPECT_EQ(shown_row(s, 3), std::string(77, ' ') + "ABC");
  EXPECT_EQ(shown_row(s, 4), "D");
  EXPECT_EQ(shown_row(s, 1), "");

  s.set_mode(screen_mode::graphics);
  EXPECT_EQ(shown_row(s, 3), "") << "a new screen forgets the text of the last";
  s.locate(22, 20);
  s.put_text("1=PRODUCE 2=DIRECT");
  EXPECT_EQ(shown_row(s, 22), std::string(19, ' ') + "1=PRODUCE 2=DIRECT");
  // A stroke across the 'P' (column 22): that cell reads as a blank, the others as they were.
  for (int x = 21 * 8; x < 22 * 8; ++x) s.set_pixel(x, 21 * 8 + 3, 1);
  EXPECT_EQ(shown_row(s, 22), std::string(19, ' ') + "1=" + " " + "RODUCE 2=DIRECT");
  // Scrolling carries the cells with the pixels.
  s.locate(25, 1);
  s.put_text("LAST");
  s.end_line();
  EXPECT_EQ(shown_row(s, 24), "LAST");
  EXPECT_EQ(shown_row(s, 21).substr(19), "1= RODUCE 2=DIRECT");
  s.clear();
  EXPECT_EQ(shown_row(s, 24), "");
}

TEST(ScreenText, TheDescriptionSaysWhatKindOfPictureAndThatAQuestionWaitsNeverWhatItShows) {
  screen s;
  s.set_mode(screen_mode::graphics);
  EXPECT_EQ(screen_description(s, false), "The picture screen, empty.");
  s.locate(1, 1);
  s.put_text("PRESS THE NUMBER");
  EXPECT_EQ(screen_description(s, false), "The picture screen, with text only.");
  for (int y = 60; y < 120; ++y) s.set_pixel(100, y, 3);
  const std::string asked = screen_description(s, true);
  EXPECT_EQ(asked, "A line drawing of signing, with text. A question waits for your answer.");
  s.set_mode(screen_mode::text);
  EXPECT_EQ(screen_description(s, false), "The text screen, empty.");
}

// A front end that hears when a question waits.
class asked_frontend : public frontend {
 public:
  double now() override { return now_; }
  double start_clock() const override { return 0; }
  double frame_period() const override { return 0; }
  void present(const screen&) override {}
  std::optional<run_end> wait_until(double deadline, key_buffer&, bool) override {
    now_ = std::max(now_, deadline);
    return std::nullopt;
  }
  void sound(std::span<const note>) override {}
  bool live_keyboard() const override { return false; }
  void question_waits(bool waiting) override { told += waiting ? "+" : "-"; }
  std::string told;

 private:
  double now_ = 0;
};

TEST(ScreenText, AQuestionWaitsUntilItsScopeEndsHoweverItEnds) {
  asked_frontend front;
  services rt(front);
  {
    const question_asked asking(rt);
    EXPECT_TRUE(rt.question_waits());
  }
  EXPECT_FALSE(rt.question_waits());
  try {
    const question_asked asking(rt);
    rt.hand_over("FOYER");
  } catch (const hand_over_request&) {
  }
  EXPECT_FALSE(rt.question_waits());
  EXPECT_EQ(front.told, "+-+-");
}

}  // namespace
}  // namespace kolvari
