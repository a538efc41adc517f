#include "runtime/services.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <limits>
#include <utility>
#include <vector>

#include "runtime/music.h"
#include "runtime/signals.h"

namespace kolvari {

float text_to_number(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  double sign = 1;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) sign = text[i++] == '-' ? -1 : 1;
  double v = 0;
  bool digits = false;
  for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i, digits = true)
    v = v * 10 + (text[i] - '0');
  if (i < text.size() && text[i] == '.') {
    double place = 0.1;
    for (++i; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]));
         ++i, place /= 10)
      v += (text[i] - '0') * place, digits = true;
  }
  if (!digits) return 0;
  // Single precision cannot hold more; a longer run of digits must not become infinity.
  constexpr double largest = std::numeric_limits<float>::max();
  return static_cast<float>(sign * (v > largest ? largest : v));
}

std::string data_list::read_data_item() {
  if (pos_ > items_.size()) return {};
  std::size_t comma = items_.find(',', pos_);
  if (comma == std::string_view::npos) comma = items_.size();
  std::string_view item = items_.substr(pos_, comma - pos_);
  pos_ = comma + 1;
  const auto first = item.find_first_not_of(' ');
  if (first == std::string_view::npos) return {};
  return std::string(item.substr(first, item.find_last_not_of(' ') - first + 1));
}

services::services(frontend& f, trace_sink* trace, key_source typed_ahead)
    : front_(f), trace_(trace), typed_ahead_(std::move(typed_ahead)) {}

void services::trace(std::string_view event, std::string_view args) {
  if (!trace_) return;
  trace_->event(front_.now(), event, args);
  if (!trace_->failed()) return;
  // A write blocked on a full pipe that a stop signal broke off: the signal ends the run.
  if (auto stop = trace_->error() == EINTR ? stop_signal_end() : std::nullopt)
    throw run_ended{stop->reason, stop->status};
  throw run_ended{"output-failed", output_failed_status};
}

void services::program_starting(std::string_view name, program_keys keys) {
  pen_ = pen{};
  trace("start", std::string(name) + " mode=" + number_text(mode));
  program_ = name;
  program_keys_ = keys;
  show_title();
}

void services::set_question_waits(bool waiting) {
  if (waiting == question_waits_) return;
  question_waits_ = waiting;
  const double now = front_.now() - help_seconds_;
  if (waiting) waiting_since_ = now;
  else waited_ += now - waiting_since_;
  front_.question_waits(waiting);
}

double services::take_waited_seconds() {
  double waited = waited_;
  if (question_waits_) {
    const double now = front_.now() - help_seconds_;
    waited += now - waiting_since_;
    waiting_since_ = now;
  }
  waited_ = 0;
  return waited > 0 ? waited : 0;
}

void services::show_title() {
  std::string title = "KOLVARI for Theater - " + program_;
  if (comforts_.left_handed) title += " - left-handed";
  if (comforts_.slow) title += " - slow";
  if (comforts_.high_contrast) title += " - high contrast";
  if (comforts_.show_sounds) title += " - show sounds";
  front_.set_title(title);
}

void services::set_comforts(const comforts& c) {
  if (c == comforts_) return;
  comforts_ = c;
  trace("comforts", comforts_text(c));
  screen_.set_high_contrast(c.high_contrast);
  if (!drawn_) mirrored_ = c.left_handed;
  if (!program_.empty()) show_title();
}

void services::set_screen_mode(screen_mode m) {
  trace("screen_mode", m == screen_mode::text ? "text" : "graphics");
  screen_.set_mode(m);
  picture_begins();
  pen_.x = 160, pen_.y = 100, pen_.angle = 0, pen_.blank = false;
}

void services::set_width(int columns) {
  trace("width", std::to_string(columns));
  // Only the widths the screens have exist; asking for the present one keeps what it shows.
}

void services::set_colours(int a, int b, int c) {
  std::string args = std::to_string(a) + " " + std::to_string(b);
  if (c >= 0) args += " " + std::to_string(c);
  trace("colours", args);
  screen_.set_colours(a, b, c);
}

void services::hide_key_labels() {
  trace("key_labels", "off");
}

void services::clear_screen() {
  trace("clear_screen");
  screen_.clear();
  picture_begins();
  pen_.x = 160, pen_.y = 100;
}

void services::locate(int row, int column) {
  trace("locate", std::to_string(row) + " " + std::to_string(column));
  screen_.locate(row, column);
}

void services::print_text(std::string_view text, line ending) {
  trace("print", quoted(text) + (ending == line::end ? " eol" : ""));
  screen_.put_text(text);
  if (ending == line::end) screen_.end_line();
}

void services::print_number(double value, line ending) {
  const std::string text = number_text(value);
  trace("print_number", text + (ending == line::end ? " eol" : ""));
  screen_.put_text(text);
  if (ending == line::end) screen_.end_line();
}

void services::tab_to(int column) {
  trace("tab", std::to_string(column));
  if (screen_.column() > column) screen_.end_line();
  screen_.locate(screen_.row(), column);
}

void services::present() {
  if (screen_.version() == presented_version_) return;
  front_.present(screen_);
  presented_version_ = screen_.version();
  forget_unshown();
  if (front_.frame_period() > 0) trace("present");
}

void services::wait(double deadline, bool wake_on_key) {
  ++activity_;
  present();
  for (;;) {
    typed_ahead_.deliver(front_.now(), keys_);
    if (wake_on_key && !keys_.empty()) return;
    if (front_.now() >= deadline) return;
    double until = deadline;
    // A key of the script that finds no room waits for room: it cannot end a wait.
    if (wake_on_key && !keys_.full()) until = std::min(until, typed_ahead_.next_at());
    if (auto end = front_.wait_until(until, keys_, wake_on_key))
      throw run_ended{end->reason, end->status};
    set_comforts(front_.comforts_wanted(comforts_));
    // A palette turned on or off shows at once, not at the program's next picture.
    present();
  }
}

void services::wait_for_key() {
  while (keys_.empty()) {
    if (keys_exhausted()) throw run_ended{"keys-exhausted", 0};
    wait(std::numeric_limits<double>::infinity(), true);
  }
}

namespace {

bool is_help(const key_text& k) {
  return k.size() == 2 && k[0] == '\0' && static_cast<unsigned char>(k[1]) == keys::f1;
}

// The keys every program answers to, as the help lists them.
constexpr const char* help_keys_listed[] = {
    "F1              this help, and back again",
    "F2              hands signed for a left-handed learner, or not",
    "F3              slow signing, or not",
    "F6              colours of high contrast, or not",
    "F7              sounds seen as well as heard, or not",
    "F11, Alt+Enter  the whole screen, or a window",
    "Esc             back to the menu before (in FOYER: the end)",
};

}  // namespace

std::span<const char* const> help_keys() {
  return help_keys_listed;
}

void services::take_help() {
  while (is_help(keys_.front())) {
    keys_.pop();
    trace("help", "shown");
    const double began = front_.now();
    const screen before = screen_;
    screen_.set_mode(screen_mode::text);
    screen_.set_colours(15, 1, 9);
    screen_.clear();
    screen_.show_cursor(false);
    screen_.locate(2, 5);
    screen_.put_text("HELP: " + program_);
    int row = 4;
    if (describe)
      for (const std::string& l : describe(program_)) {
        if (row > 8) break;
        screen_.locate(row++, 5);
        screen_.put_text(l.substr(0, screen::text_columns - 8));
      }
    row = std::max(row + 1, 10);
    screen_.set_colours(14, 1, 9);
    for (const char* k : help_keys()) {
      screen_.locate(row++, 5);
      screen_.put_text(k);
    }
    screen_.set_colours(15, 1, 9);
    screen_.locate(23, 5);
    screen_.put_text("Press F1 or Esc to go back");
    // Only F1 or Esc leaves it; whatever else is typed here is for the help alone.
    for (;;) {
      wait_for_key();
      const key_text key = keys_.pop();
      if (is_help(key) || (key.size() == 1 && key[0] == keys::esc)) break;
    }
    screen_.restore(before);
    help_seconds_ += front_.now() - began;
    trace("help", "left");
    present();
  }
}

key_text services::poll_key() {
  front_.keys_read(program_keys_.poll, key_reading::poll);
  present();
  typed_ahead_.deliver(front_.now(), keys_);
  take_help();
  if (keys_.empty()) {
    if (keys_exhausted()) throw run_ended{"keys-exhausted", 0};
    // The loop asks again with nothing done since its last empty poll: until a key comes it
    // would only ask again, so where a person types it sleeps until then (or the next key of
    // the script). Headless runs keep the poll's rhythm on their virtual clock, as they always had.
    const bool idle = front_.live_keyboard() && activity() == after_empty_poll_;
    wait(idle ? std::numeric_limits<double>::infinity() : front_.now() + poll_wait, true);
    take_help();
    after_empty_poll_ = activity();
    if (keys_.empty()) return {};
  }
  after_empty_poll_ = no_activity;
  key_text key = keys_.pop();
  const auto code = static_cast<unsigned char>(key[0]);
  trace("key", code == 0 ? "0;" + std::to_string(static_cast<unsigned char>(key[1]))
                         : std::to_string(code));
  return key;
}

std::string services::input_line(std::string_view prompt) {
  front_.keys_read(program_keys_.line, key_reading::line);
  screen_.put_text(prompt);
  screen_.put_text("? ");
  screen_.clear_to_end_of_row();
  screen_.show_cursor(true);
  struct placed {
    int row, column;
    std::uint64_t scrolls;
  };
  std::string text;
  std::vector<placed> cells;
  for (;;) {
    wait_for_key();
    take_help();
    if (keys_.empty()) continue;
    const key_text key = keys_.pop();
    if (key.size() != 1) continue;  // keys without a character mean nothing here
    const char c = key[0];
    if (c == keys::esc && text.empty()) {
      text = key;
      break;
    }
    if (c == keys::enter) break;
    if (c == keys::backspace) {
      if (text.empty()) continue;
      const placed p = cells.back();
      const auto shift = static_cast<int>(screen_.scrolls() - p.scrolls);
      if (p.row - shift >= 1) screen_.erase_back(p.row - shift, p.column);
      text.pop_back();
      cells.pop_back();
      continue;
    }
    if (c < 32 || c > 126 || text.size() >= max_line) continue;
    text += c;
    screen_.put_text(std::string_view(&c, 1));
    cells.push_back({screen_.row(),
                     screen_.wrap_pending() ? screen_.column() : screen_.column() - 1,
                     screen_.scrolls()});
  }
  screen_.show_cursor(false);
  screen_.end_line();
  trace("input", quoted(prompt) + " " + quoted(text));
  return text;
}

float services::input_number(std::string_view prompt) {
  return text_to_number(input_line(prompt));
}

void services::wait_for(double seconds) {
  wait(front_.now() + seconds, false);
}

void services::pause_seconds(double seconds) {
  if (slow()) seconds *= 2;
  trace("pause", number_text(seconds));
  if (on_hold) on_hold(screen_);
  wait_for(seconds);
}

bool services::pause_or_key(double seconds) {
  if (slow()) seconds *= 2;
  trace("pause_or_key", number_text(seconds));
  if (on_hold) on_hold(screen_);
  typed_ahead_.deliver(front_.now(), keys_);
  if (keys_.empty()) wait(front_.now() + seconds, true);
  return keys_.empty();
}

void services::counting_delay(long passes) {
  constexpr long most = std::numeric_limits<long>::max() / 2;
  if (slow()) passes = std::clamp(passes, -most, most) * 2;
  trace("delay", std::to_string(passes));
  wait_for(static_cast<double>(passes) * delay_pass);
}

void services::hold_seconds(double seconds) {
  if (slow()) seconds *= 2;
  if (trace_) trace("hold", number_text(seconds));
  if (on_hold) on_hold(screen_);
  const double start = clock_seconds();
  for (;;) {
    const double elapsed = std::fmod(clock_seconds() - start + 86400.0, 86400.0);
    if (elapsed >= seconds) break;
    wait_for(std::max(seconds - elapsed, 1e-4));
  }
}

double services::clock_seconds() {
  ++activity_;
  return std::fmod(front_.start_clock() + front_.now() - help_seconds_, 86400.0);
}

namespace {
std::uint64_t splitmix(std::uint64_t x) {
  x += 0x9e3779b97f4a7c15ULL;
  x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9ULL;
  x = (x ^ (x >> 27)) * 0x94d049bb133111ebULL;
  return x ^ (x >> 31);
}
}  // namespace

void services::seed_random_from_clock() {
  // The clock may not have moved since the last seeding; the call count makes every
  // seeding a new sequence all the same.
  const double clock = clock_seconds();
  std::uint64_t bits;
  std::memcpy(&bits, &clock, sizeof bits);
  random_state_ = splitmix(bits ^ splitmix(++seed_calls_));
  if (random_state_ == 0) random_state_ = 1;
}

static float random_unit_from(std::uint64_t& state) {
  state ^= state >> 12;
  state ^= state << 25;
  state ^= state >> 27;
  const std::uint64_t r = state * 0x2545f4914f6cdd1dULL;
  // 24 bits fit a float exactly, so the value is never rounded up to 1.
  return static_cast<float>(r >> 40) / 16777216.0f;
}

float services::random_unit() {
  ++activity_;
  return random_unit_from(random_state_);
}

void services::tone(int hz, double ticks) {
  const tone_step step{hz, ticks};
  tones(std::span<const tone_step>(&step, 1));
}

void services::see_sound(sound_seen how, double seconds) {
  if (!comforts_.show_sounds) return;
  trace("seen", how == sound_seen::frame_flash ? "frame-flash" : "edge-mark");
  front_.show_sound(how, seconds);
}

void services::tones(std::span<const tone_step> steps, sound_seen how) {
  std::vector<note> notes;
  for (const tone_step& s : steps) notes.push_back({static_cast<double>(s.hz), s.ticks / 18.2});
  double deadline = 0;
  for (std::size_t i = 0; i < steps.size(); ++i) {
    trace("tone", std::to_string(steps[i].hz) + " " + number_text(steps[i].ticks));
    see_sound(how, notes[i].seconds);
    // Each ends where the sound does, not where a late wakeup would put it.
    deadline = (i == 0 ? front_.now() : deadline) + notes[i].seconds;
    // Showing can take a frame: before the sound starts, not after.
    present();
    if (i == 0) front_.sound(notes);
    wait(deadline, false);
  }
}

void services::play_tune(std::string_view music) {
  trace("tune", quoted(music));
  const std::vector<note> notes = parse_music(music);
  double total = 0;
  for (const note& n : notes) total += n.seconds;
  const double deadline = front_.now() + total;
  see_sound(sound_seen::edge_mark, total);
  present();
  front_.sound(notes);
  wait(deadline, false);
}

void services::draw_macro(const macro_text& text) {
  ++activity_;
  if (trace_) trace("draw", quoted(text.resolved()));
  if (on_draw) on_draw(text);
  if (screen_.mode() != screen_mode::graphics) return;
  drawn_ = true;
  changes_.clear();
  run_draw_macro(screen_, pen_, text, nullptr, &shapes_, mirrored_, &changes_);
  const auto& after = screen_.pixels();
  const std::size_t changed = changes_.size();
  // A draw that changes what was drawn since the screen was last shown (a hand erased
  // before it was ever shown) shows the screen as it was first and lets that picture stand
  // one frame. What was put back to the background needs no showing: drawing over it (the
  // hand at its next place) shows nothing without the hand, so an erased state is never
  // shown alone. A hand drawn again where it was shown counts as drawn: it stands its frame
  // too.
  // Each pixel is noted once, so marking one as it is checked leaves the others' checks as
  // they were; showing the screen forgets the marks, and they are made again after it.
  bool overwrites = false;
  for (std::size_t i = 0; i < changed && !overwrites; ++i) {
    const std::uint32_t at = changes_.at(i);
    if (after[at] == changes_.before(i)) continue;
    overwrites = drawn_unshown(at);
    mark_unshown(at, after[at]);
  }
  if (!overwrites) return;
  changes_.swap_with(screen_.pixels_for_drawing().data());
  present();
  if (front_.frame_period() > 0) wait_for(front_.frame_period());
  changes_.swap_with(screen_.pixels_for_drawing().data());
  for (std::size_t i = 0; i < changed; ++i) {
    const std::uint32_t at = changes_.at(i);
    if (after[at] != changes_.before(i)) mark_unshown(at, after[at]);
  }
}

void services::hand_over(std::string_view name) {
  trace("hand_over", name);
  throw hand_over_request{std::string(name)};
}

void services::end_program() {
  trace("end_program");
  throw program_ended{};
}

}  // namespace kolvari
