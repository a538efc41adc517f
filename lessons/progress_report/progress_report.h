#pragma once
// PROGRESS: what the learner's answers add up to, on the 320 x 200 screen: per lesson the
// signs learned, due and new; the words missed most; a bar of answers for each of the last
// 30 days; QUIZWORD's comfortable speed. ESC goes back to ANNEX.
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
  // Lessons listed, so that the texts below them end above the chart's tallest bar.
  static constexpr std::size_t lesson_rows = 7;

  progress_report(services& rt, std::vector<const lesson_description*> lessons);
  void run() override;

 private:
  void show();
  void draw_chart(const std::vector<int>& per_day);

  services& rt_;
  std::vector<const lesson_description*> lessons_;
  progress::session_or_none session_;
};

}  // namespace kolvari
