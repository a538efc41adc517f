/*
 * Runs a lesson's practice and test, and holds the question game that other tests can share
 * through hooks. run_lesson goes to run_practice in mode 3 and to run_test otherwise; neither
 * comes back, since the way out is a hand-over to the return program. play_game draws an item,
 * shows it until a key comes, judges the key and fills the score and missed list that show_score
 * then prints. lesson_engine supplies the items: words from its table, signs through its script
 * player and digit keys as answers. The table must be loaded before the first question.
 */
#include "lesson/engine.h"

#include <cmath>
#include <memory>
#include <optional>
#include <vector>

namespace kolvari {

namespace {

constexpr int esc_code = 27;

// The key must not be empty, so callers test that first. Going through unsigned char keeps codes
// above 127 positive.
int first_code(const key_text& key) {
  return static_cast<unsigned char>(key[0]);
}

}  // namespace

float pick_from_unit(float unit, int count) {
  // For example, unit 0.35 with 8 items gives 2.8, floored to 2, so item 3; unit 0 gives item 1.
  const float pick = std::floor(unit * static_cast<float>(count)) + 1;
  // Single precision can round a unit just below 1 times N up to N, and a pick of N + 1
  // could never be answered: it would be asked until ESC.
  return pick > static_cast<float>(count) ? static_cast<float>(count) : pick;
}

std::vector<std::string> lesson_words(const lesson_description& lesson) {
  data_list items(lesson.words ? lesson.words : "");
  std::vector<std::string> out;
  for (int k = 1; k <= lesson.word_count; ++k) out.push_back(items.read_data_item());
  return out;
}

void set_up_lesson_screen(services& rt) {
  rt.hide_key_labels();
  rt.clear_screen();
  rt.set_screen_mode(screen_mode::graphics);
  rt.set_colours(1, 7);
}

// ---- What every test game shares ---------------------------------------------------------

void play_right_tune(services& rt) {
  rt.play_tune("L64O3CDEFGAB>C");
}

void play_wrong_sweep(services& rt) {
  std::vector<tone_step> sweep;
  // 115 still passes the test, so there are four tones: 130, 125, 120 and 115.
  for (int hz = 130; hz >= 115; hz -= 5) sweep.push_back({hz, 2});
  rt.tones(sweep, sound_seen::frame_flash);
}

// The waits after an answer were empty counting loops; how long they last is the machine's.
void count_delay(services& rt, float& delay_counter, float from, float to) {
  // Both ends count, hence the + 1: 0 to 2000 makes 2001 passes, 1 to 2000 makes 2000.
  rt.counting_delay(static_cast<long>(to - from + 1));
  delay_counter = to + 1;
}

void after_right_answer(services& rt, float& delay_counter) {
  if (rt.mode == 1) play_right_tune(rt);
  count_delay(rt, delay_counter, 0, 2000);
}

void after_missed_answer(services& rt, float& delay_counter) {
  if (rt.mode == 1) play_wrong_sweep(rt);
  count_delay(rt, delay_counter, 1, 2000);
}

void show_score(services& rt, float score, const missed_list& missed) {
  rt.clear_screen();
  rt.tab_to(10);
  rt.print_text("YOUR SCORE = ", line::stay);
  rt.print_number(score, line::stay);
  rt.print_text(" OUT OF 10.", line::end);
  if (score != 10) {
    rt.print_text("", line::end);
    rt.tab_to(10);
    rt.print_text("MISSED WERE:", line::end);
  }
  rt.print_text("", line::end);
  // Questions answered right have empty entries and still take a row. With a score under 10 the
  // heading is on row 3, the ten entries on rows 5 to 14 and a blank on 15, which ends just above
  // the prompt.
  for (const std::string& entry : missed) {
    rt.tab_to(10);
    rt.print_text(entry, line::end);
  }
  rt.print_text("", line::end);
}

void ask_play_again(services& rt, std::string& yes_no, const char* return_program,
                    const std::function<void()>& on_escape) {
  for (;;) {
    // Placed anew on each pass, so a refused answer is asked again at the same spot.
    rt.locate(16, 10);
    yes_no = rt.input_line("PLAY AGAIN (Y/N)");
    if (on_escape && yes_no.size() == 1 && yes_no[0] == keys::esc) on_escape();
    if (yes_no == "Y" || yes_no == "y") return;
    if (yes_no == "N" || yes_no == "n") rt.hand_over(return_program);
  }
}

// ---- The test games --------------------------------------------------------------------

void test_flow::play_right_tune() { kolvari::play_right_tune(rt_); }

void test_flow::play_wrong_sweep() { kolvari::play_wrong_sweep(rt_); }

void test_flow::pause_one_second() {
  rt_.pause_seconds(1);
}

// Draws again while the item equals the last one. With a single item a repeat has to be let
// through, or the loop would never end. previous_pick starts at 0, which is no item, so the very
// first draw is free.
void test_flow::draw_pick() {
  const int n = item_count();
  do {
    rt_.seed_random_from_clock();
    pick = pick_from_unit(rt_.random_unit(), n);
  } while (pick == previous_pick && n > 1);
}

// Row 6, column 25 is free after a wrong answer, and lesson_engine::after_final_miss writes the
// word there, right under the verdict. Moving one of these means checking the other.
void test_flow::locate_feedback(feedback f) {
  switch (f) {
    case feedback::right: rt_.locate(6, 25); break;
    case feedback::try_again: rt_.locate(5, 10); break;
    case feedback::wrong: rt_.locate(5, 25); break;
  }
}

void test_flow::play_game() {
  // show_score prints all ten entries, so misses left from the game before would show up again.
  missed.fill("");
  score = 0;
  const auto n = static_cast<float>(item_count());
  for (question = 0; question < questions; ++question) {
    rt_.clear_screen();
    begin_question();
    draw_pick();
    tries = 0;
    show_question_help();
    // Exists just while an answer is awaited: ended by the first key that names an item, and made
    // again after the retry pause.
    std::optional<question_asked> asking;
    asking.emplace(rt_);
    for (;;) {
      show_item(static_cast<int>(pick));
      key = rt_.poll_key();
      if (key.empty()) continue;  // shown again until a key comes
      if (first_code(key) == esc_code) rt_.hand_over(return_program_);
      answer = answer_for(key);
      // Keys that name no item cost no try, but 0 gets through and counts as wrong, since picks
      // start at 1. In a lesson of 8 words, "9" is ignored and "0" is a wrong answer.
      if (answer > n || answer < 0) continue;
      asking.reset();
      if (answer == pick) {
        score += 1;
        if (on_answer) on_answer(item_name(static_cast<int>(pick)), key, static_cast<int>(tries), true);
        locate_feedback(feedback::right);
        rt_.print_text("CORRECT!", line::end);
        after_right_answer(rt_, delay_counter);
        break;
      }
      // The first wrong answer leads back to the same item; the second falls through to the
      // verdict below, with tries at 2.
      tries += 1;
      if (tries == 1) {
        locate_feedback(feedback::try_again);
        rt_.print_text("TRY AGAIN.", line::end);
        rt_.pause_seconds(retry_pause_);
        asking.emplace(rt_);
        continue;
      }
      locate_feedback(feedback::wrong);
      rt_.print_text("NO, IT'S ", line::stay);
      print_right_answer(static_cast<int>(pick));
      missed[static_cast<std::size_t>(question)] = item_name(static_cast<int>(pick));
      if (on_answer) on_answer(missed[static_cast<std::size_t>(question)], key, 2, false);
      after_missed_answer(rt_, delay_counter);
      after_final_miss(static_cast<int>(pick));
      break;
    }
    // Kept after the last question too, so a new game does not open with the item that ended the
    // old one.
    previous_pick = pick;
  }
}

void test_flow::show_score() { kolvari::show_score(rt_, score, missed); }

void test_flow::ask_play_again() { kolvari::ask_play_again(rt_, yes_no, return_program_); }

void test_flow::run_games() {
  for (;;) {
    play_game();
    if (on_finished) on_finished(static_cast<int>(score), questions);
    show_score();
    ask_play_again();
  }
}

// ---- The lesson ------------------------------------------------------------------------

lesson_engine::lesson_engine(services& rt, const lesson_description& lesson)
    : test_flow(rt, lesson.return_program, lesson.retry_pause),
      lesson_(lesson),
      player_(rt, lesson.draw_head, lesson.circle) {}

void lesson_engine::run_lesson() {
  // Written to the shared services, so the mode stays 3 after this lesson has handed over.
  if (lesson_.practice_only) rt_.mode = 3;
  set_up_lesson_screen(rt_);
  if (rt_.mode == 3) run_practice();
  run_test();
}

// Shows the sign for each number typed, without end. pick and answer are the test's own fields,
// but no score is touched here.
void lesson_engine::run_practice() {
  const auto n = static_cast<float>(lesson_.word_count);
  for (;;) {
    rt_.clear_screen();
    show_legend();
    for (;;) {
      key = rt_.poll_key();
      if (key.empty()) continue;
      if (first_code(key) == esc_code) rt_.hand_over(lesson_.return_program);
      answer = static_cast<float>(first_code(key) - 48);
      if (answer > n || answer < 0) continue;  // the screen stays as it is
      break;
    }
    pick = answer;
    // Practice does not pass through begin_question, which draws this same text for the test, so
    // it is repeated before each sign.
    rt_.draw_macro({"S14"});
    run_sign(static_cast<int>(pick));  // "0" runs none: only the legend is drawn again
  }
}

void lesson_engine::run_test() {
  load_word_list();
  run_games();
}

void lesson_engine::show_legend() {
  for (const legend_line& l : lesson_.legend_lines) {
    rt_.locate(l.row, l.column);
    rt_.print_text(l.text, line::end);
  }
  rt_.locate(22, 20);
  rt_.print_text(lesson_.hint_line, line::end);
}

void lesson_engine::run_sign(int k) {
  // The sign list may be shorter than the word count; a word without a sign shows nothing.
  if (k < 1 || k > lesson_.word_count || k > static_cast<int>(lesson_.signs.size())) return;
  player_.run(lesson_.signs[static_cast<std::size_t>(k - 1)]);
}

void lesson_engine::load_word_list() {
  data_list items(lesson_.words ? lesson_.words : "");
  // One entry more than there are words, so that an item's number is its index. Assigning also
  // drops whatever an earlier load left.
  word_table.assign(static_cast<std::size_t>(lesson_.word_count) + 1, std::string());
  for (int k = 1; k <= lesson_.word_count; ++k)
    word_table[static_cast<std::size_t>(k)] = items.read_data_item();
  missed.fill("");
}

void lesson_engine::begin_question() {
  rt_.draw_macro({"S14"});
}

float lesson_engine::answer_for(const key_text& typed) const {
  // 48 is the code of "0": "3" (51) gives 3 and "A" (65) gives 17. The range is left to play_game
  // to check.
  return static_cast<float>(first_code(typed) - 48);
}

std::string lesson_engine::item_name(int k) const {
  // Before load_word_list has run the table is empty, and any k gives an empty name.
  if (k < 1 || k >= static_cast<int>(word_table.size())) return {};
  return word_table[static_cast<std::size_t>(k)];
}

void lesson_engine::print_right_answer(int k) {
  // The number rather than the word, because the number is what the learner has to type.
  rt_.print_number(k, line::end);
}

// Comes after the delay and before the next question clears the screen, so the sign is played over
// the old question.
void lesson_engine::after_final_miss(int k) {
  if (!rt_.comforts_in_effect().show_again) return;
  rt_.locate(6, 25);
  rt_.print_text(item_name(k).substr(0, 16), line::end);  // to the end of the row
  run_sign(k);
}

program_maker lesson_maker(const lesson_description& lesson) {
  // The description is held by reference, here and in the engine made from it, so it must outlive
  // both.
  return [&lesson](services& rt) -> std::unique_ptr<program> {
    return std::make_unique<lesson_engine>(rt, lesson);
  };
}

}  // namespace kolvari
