#include "lessons/progress_report/progress_report.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>

#include "lesson/engine.h"

namespace kolvari {

namespace {

std::string padded(std::string text, std::size_t width) {
  // Taking the larger width keeps a long name whole; resize alone would cut it.
  text.resize(std::max(width, text.size()), ' ');
  return text;
}

std::string right_aligned(int n, std::size_t width) {
  std::string text = std::to_string(n);
  // The test comes before the subtraction because an unsigned difference would wrap for a number
  // wider than its column. 42 in width 9 gets seven blanks.
  return std::string(width > text.size() ? width - text.size() : 0, ' ') + text;
}

// "DEC 6": a date that reads at a glance under a chart of 30 days.
std::string short_day(progress::day d) {
  static constexpr const char* months[] = {"JAN", "FEB", "MAR", "APR", "MAY", "JUN",
                                           "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};
  const std::chrono::year_month_day date{std::chrono::sys_days{std::chrono::days{d}}};
  return std::string(months[static_cast<unsigned>(date.month()) - 1]) + " " +
         std::to_string(static_cast<unsigned>(date.day()));
}

// "MISSED MOST: STAGE 6/6, THEATER 6/18": as many of them as the row holds.
std::string missed_line(const std::vector<progress::missed_count>& most) {
  constexpr std::size_t room = 40;
  std::string out = "MISSED MOST:";
  if (most.empty()) return out + " NONE";
  for (std::size_t i = 0; i < most.size(); ++i) {
    const progress::missed_count& m = most[i];
    std::string entry = (i ? ", " : " ") + std::string(m.what.name) + " " +
                        std::to_string(m.missed) + "/" + std::to_string(m.asked);
    if (out.size() + entry.size() > room) break;
    out += entry;
  }
  return out;
}

}  // namespace

progress_report::progress_report(services& rt, progress::session& learner,
                                 std::vector<const lesson_description*> lessons)
    : rt_(rt), lessons_(std::move(lessons)), learner_(learner) {}

void progress_report::run() {
  show();
  for (;;) {
    const key_text key = rt_.poll_key();
    // The size test keeps key[0] from being read when no key is waiting.
    if (key.size() == 1 && key[0] == keys::esc) rt_.hand_over("ANNEX");
  }
}

void progress_report::show() {
  const progress::store& answers = learner_.answers;
  set_up_lesson_screen(rt_);
  rt_.locate(1, 1);
  rt_.print_text("PROGRESS ON " + progress::format_day(learner_.today), line::stay);
  rt_.locate(3, 1);
  rt_.print_text("LESSON      LEARNED   DUE   NEW", line::stay);
  struct counted {
    const lesson_description* lesson;
    progress::lesson_counts c;
    bool asked;
  };
  std::vector<counted> rows;
  for (const lesson_description* l : lessons_) {
    const std::vector<std::string> words = lesson_words(*l);
    const progress::lesson_counts c = answers.count_lesson(l->name, words, learner_.today);
    rows.push_back({l, c, c.fresh < static_cast<int>(words.size())});
  }
  // The rows above the words missed most hold so many. When there are more lessons, the last
  // row counts those left out: lessons never asked first, from the last, then the last ones.
  const std::size_t lessons = rows.size();
  if (lessons > lesson_rows) {
    for (std::size_t i = rows.size(); i-- > 0 && rows.size() > lesson_rows - 1;)
      if (!rows[i].asked) rows.erase(rows.begin() + static_cast<std::ptrdiff_t>(i));
    if (rows.size() > lesson_rows - 1) rows.resize(lesson_rows - 1);
  }
  int row = first_lesson_row;
  for (const counted& r : rows) {
    rt_.locate(row, 1);
    row += lesson_pitch;
    rt_.print_text(padded(r.lesson->name, 10) + right_aligned(r.c.learned, 9) +
                       right_aligned(r.c.due, 6) + right_aligned(r.c.fresh, 6),
                   line::stay);
  }
  if (rows.size() < lessons) {
    rt_.locate(row, 1);
    rt_.print_text("AND " + std::to_string(lessons - rows.size()) + " MORE LESSONS", line::stay);
  }
  rt_.locate(missed_row, 1);
  rt_.print_text(missed_line(answers.missed_most(missed_shown)), line::stay);
  const std::vector<int> per_day = answers.answers_per_day(learner_.today, chart_days);
  draw_chart(per_day);
  print_dates();
  const int most_in_a_day = per_day.empty() ? 0 : *std::max_element(per_day.begin(), per_day.end());
  rt_.locate(label_row, 1);
  rt_.print_text("ANSWERS A DAY, 30 DAYS (MOST " + std::to_string(most_in_a_day) + ") <ESC>",
                 line::stay);
  rt_.locate(speed_row, 1);
  const std::optional<double> speed = answers.comfortable_speed();
  char text[48];
  if (speed)
    std::snprintf(text, sizeof text, "COMFORTABLE SPEED: %.1f LETTERS A SECOND", *speed);
  else
    std::snprintf(text, sizeof text, "COMFORTABLE SPEED: NOT YET KNOWN");
  rt_.print_text(text, line::stay);
}

// The first day's date under its bar at the left, the middle day's centred under its bar,
// the last day's ending under its bar at the right.
void progress_report::print_dates() {
  static constexpr int cell = 8, columns = 40, middle = chart_days / 2;
  const auto column_of = [](int x) { return std::clamp(x / cell + 1, 1, columns); };
  const auto date_of = [&](int k) { return short_day(learner_.today - (chart_days - 1 - k)); };
  const std::string first = date_of(0), mid = date_of(middle), last = date_of(chart_days - 1);
  const int middle_centre = chart_left + bar_step * middle + bar_width / 2;
  const int last_end = chart_left + bar_step * (chart_days - 1) + bar_width;
  rt_.locate(dates_row, column_of(chart_left));
  rt_.print_text(first, line::stay);
  rt_.locate(dates_row, column_of(middle_centre - static_cast<int>(mid.size()) * cell / 2));
  rt_.print_text(mid, line::stay);
  rt_.locate(dates_row, column_of(last_end - 1) - static_cast<int>(last.size()) + 1);
  rt_.print_text(last, line::stay);
}

// One unbroken stroke, the baseline with each bar drawn up and down column by column: the
// pen never has to cross the texts to reach the next bar.
void progress_report::draw_chart(const std::vector<int>& per_day) {
  const int most = per_day.empty() ? 0 : *std::max_element(per_day.begin(), per_day.end());
  pen& p = rt_.drawing_pen();
  p.x = chart_left - 2;
  p.y = chart_bottom;
  // S4 makes a unit one pixel, and TA0 undoes any turn left by earlier drawing.
  std::string text = "S4TA0C3R2";
  for (const int answers : per_day) {
    if (answers == 0) {
      text += "R" + std::to_string(bar_step);
      continue;
    }
    // The busiest day gets the full 40 pixels. With a most of 50, 20 answers give 16; with a most
    // of 60, 1 answer would round to 0 and is raised to 1 to stay visible.
    const std::string h = std::to_string(std::max(1, answers * chart_height / std::max(most, 1)));
    for (int column = 0; column < bar_width; ++column) {
      text += (column % 2 == 0 ? "U" : "D") + h;
      if (column + 1 < bar_width) text += "R1";
    }
    // An odd width ends on an upward stroke, so the pen must come back to the baseline.
    if (bar_width % 2 == 1) text += "D" + h;
    // Six R1 moves inside the bar plus R4 here make 10, the same advance as an empty day.
    text += "R" + std::to_string(bar_step - bar_width + 1);
  }
  rt_.draw_macro({std::string_view(text)});
}

}  // namespace kolvari
