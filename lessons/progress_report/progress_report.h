#pragma once
// PROGRESS: what the learner's answers add up to, on the 320 x 200 screen: per lesson the
// signs learned, due and new; the words missed most; a bar of answers for each of the last
// 30 days, with its first, middle and last dates; QUIZWORD's comfortable speed. ESC goes
// back to ANNEX.
#include <vector>

#include "lesson/lesson.h"
#include "progress/session.h"
#include "runtime/suite.h"

namespace kolvari {

class progress_report : public program {
 public:
  static constexpr int chart_days = 30;
  // The chart's bottom line and its tallest bar, in pixels; bars of 7 pixels, 10 apart.
  static constexpr int chart_left = 10, chart_bottom = 174, chart_height = 40, bar_width = 7,
                       bar_step = 10;
  static constexpr std::size_t missed_shown = 3;
  // Lessons listed, a blank row between two, so that the texts below them end above the
  // chart's tallest bar (row 17): the lessons on rows 4 to 14, the words missed on row 16.
  static constexpr std::size_t lesson_rows = 6;
  static constexpr int first_lesson_row = 4, lesson_pitch = 2, missed_row = 16;
  // Under the chart, the dates of its first, middle and last days; then its label, and the
  // speed on the last row.
  static constexpr int dates_row = 23, label_row = 24, speed_row = 25;

  progress_report(services& rt, progress::session& learner,
                  std::vector<const lesson_description*> lessons);
  void run() override;

 private:
  void show();
  void draw_chart(const std::vector<int>& per_day);
  void print_dates();

  services& rt_;
  std::vector<const lesson_description*> lessons_;
  progress::session& learner_;  // what the learner has done, and where answers go
};

}  // namespace kolvari
