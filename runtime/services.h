#pragma once
// The run-time services every program stands on, under the names the programs use. One
// object serves the whole suite run: the screen, the key buffer and MODE carry over a
// hand-over; the pen and the data list belong to the running program.
#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/comforts.h"
#include "runtime/draw_macro.h"
#include "runtime/frontend.h"
#include "runtime/kept.h"
#include "runtime/key_script.h"
#include "runtime/keyboard.h"
#include "runtime/per_pixel.h"
#include "runtime/screen.h"
#include "runtime/trace.h"

namespace kolvari {

enum class line { stay, end };

// A `tone`: its pitch and its length in clock ticks.
struct tone_step {
  int hz;
  double ticks;
};

// Unwinds the running program; the suite starts the named one.
struct hand_over_request {
  std::string name;
};
// Unwinds the running program and ends the suite.
struct program_ended {};
// Unwinds the whole run: the front end or the key script ended it. The app reports `reason`
// and exits with `status`.
struct run_ended {
  std::string reason;
  int status;
};

// The number a text begins with (leading blanks, a sign, digits, a point, more digits), else 0.
float text_to_number(std::string_view text);

// The keys that work in every program, a line each, as F1's help and --help list them.
std::span<const char* const> help_keys();

// A program's comma-separated item list, read item by item.
class data_list {
 public:
  explicit data_list(std::string_view items) : items_(items) {}
  // The next item with the blanks at its ends dropped; "" once the list is used up.
  std::string read_data_item();

 private:
  std::string_view items_;
  std::size_t pos_ = 0;
};

class services {
 public:
  static constexpr std::size_t max_line = 255;
  // How long an empty poll waits for a key, so that a busy poll loop costs nothing.
  static constexpr double poll_wait = 0.01;
  // One pass of a counting delay.
  static constexpr double delay_pass = 0.001;

  // `typed_ahead` is typed as its keys fall due, whatever the front end.
  explicit services(frontend& f, trace_sink* trace = nullptr, key_source typed_ahead = {});

  // Screens.
  void set_screen_mode(screen_mode m);
  void set_width(int columns);
  void set_colours(int a, int b, int c = -1);
  void hide_key_labels();
  void clear_screen();
  void locate(int row, int column);
  void print_text(std::string_view text, line ending);
  void print_number(double value, line ending);
  void tab_to(int column);

  // Keyboard.
  key_text poll_key();
  std::string input_line(std::string_view prompt);
  float input_number(std::string_view prompt);

  // Time and chance.
  void pause_seconds(double seconds);
  // A pause that a typed key ends early, leaving the key to be read: true when the whole
  // pause passed without one.
  bool pause_or_key(double seconds);
  // A counting delay of `passes` empty passes.
  void counting_delay(long passes);
  // Holds until at least `seconds` have passed on the clock, also across midnight.
  void hold_seconds(double seconds);
  double clock_seconds();
  void seed_random_from_clock();
  float random_unit();

  // Sound.
  void tone(int hz, double ticks);
  // `tone` for each in turn, traced and waited for each in turn, but handed to the speaker
  // all at once: however late the program wakes between them, no gap parts them.
  // Where sounds are to be seen, the steps are seen as `how`.
  void tones(std::span<const tone_step> steps, sound_seen how = sound_seen::edge_mark);
  void play_tune(std::string_view music);

  // Drawing.
  void draw_macro(const macro_text& text);
  pen& drawing_pen() { return pen_; }

  // Programs.
  [[noreturn]] void hand_over(std::string_view name);
  [[noreturn]] void end_program();
  float mode = 0;    // MODE
  kept_values kept;  // what programs keep for the learner from run to run

  // For the suite and the front ends.
  // `keys`: what it takes, as front ends without a keyboard are told at every read.
  void program_starting(std::string_view name, program_keys keys = any_keys);
  // Shows the screen if it changed since it was last shown.
  void present();
  const screen& current_screen() const { return screen_; }
  // Pictures of the drawing alone, for exports: text printed on the graphics screen is left out.
  void set_graphics_text(bool shown) { screen_.set_graphics_text(shown); }
  double now() {
    ++activity_;
    return front_.now() - help_seconds_;
  }
  void trace(std::string_view event, std::string_view args = {});
  // Called with the screen at the start of every pause and hold.
  std::function<void(const screen&)> on_hold;
  // Called with every draw-macro text before it runs.
  std::function<void(const macro_text&)> on_draw;

  // While a test's question waits for its answer (told to the front end; no trace).
  void set_question_waits(bool waiting);
  bool question_waits() const { return question_waits_; }
  // Seconds questions have waited for their answer since the last call: how long an
  // answer took, both tries, without the feedback between them.
  double take_waited_seconds();

  // What F1's help says the running program does, a line at a time; none unless given.
  std::function<std::vector<std::string>(std::string_view program)> describe;

  // Slow replay counts from the next pause; the mirror from the next picture begun on a clear
  // screen, so that a picture is erased the way it was drawn.
  void set_comforts(const comforts& c);
  const comforts& comforts_in_effect() const { return comforts_; }
  // A program's own replay at Slow's timing, whatever the learner chose, until set off.
  void set_slow_replay(bool on) { slow_replay_ = on; }

 private:
  // F1 at the head of the buffer when a program reads a key: the keys that work here and
  // what the program does, over the screen until F1 or Esc, then the screen as it was. The
  // program's clock stands still meanwhile.
  void take_help();
  double help_seconds_ = 0;  // how long help stood, which the program's clock leaves out
  // Waits until `deadline`, or the first key when `wake_on_key`; showing the screen first.
  void wait(double deadline, bool wake_on_key);
  void wait_for(double seconds);
  void wait_for_key();
  // True when no key can come any more: nobody types and the script is used up.
  bool keys_exhausted() const { return !front_.live_keyboard() && typed_ahead_.used_up(); }
  void show_title();
  bool slow() const { return comforts_.slow || slow_replay_; }
  // While sounds are to be seen: the front end shows this one, and the trace says so.
  void see_sound(sound_seen how, double seconds);
  // The screen has no strokes: a mirror asked for now can start at once.
  void picture_begins() {
    drawn_ = false;
    mirrored_ = comforts_.left_handed;
    // Nothing drawn before is there to be shown any more.
    forget_unshown();
  }

  // What a program does that a loop of bare polls does not: waits, reading the clock, chance,
  // draws, and (by the screen's version) every change of the screen. An empty poll that
  // finds it as the last empty poll left it waits for a key, not for a poll's length.
  std::uint64_t activity() const { return activity_ + screen_.version(); }
  static constexpr std::uint64_t no_activity = ~std::uint64_t{0};
  std::uint64_t activity_ = 0;
  std::uint64_t after_empty_poll_ = no_activity;

  frontend& front_;
  trace_sink* trace_;
  screen screen_;
  key_buffer keys_;
  key_source typed_ahead_;
  std::uint64_t presented_version_ = 0;
  // The graphics pixels drawn in a colour since the screen was last presented, so a draw can
  // tell whether it would change pixels nobody has seen yet.
  // A pixel is marked by the number of the showing it waits for: showing the screen forgets
  // every mark at once by counting on.
  per_pixel<std::uint16_t> unshown_in_;
  std::uint16_t showing_ = 1;
  bool drawn_unshown(std::uint32_t at) const { return unshown_in_[at] == showing_; }
  void mark_unshown(std::uint32_t at, std::uint8_t colour) {
    if (colour != 0) unshown_in_[at] = showing_;
  }
  void forget_unshown() {
    if (++showing_ == 0) {
      unshown_in_.clear();
      showing_ = 1;
    }
  }
  draw_changes changes_;
  pen pen_;
  shape_cache shapes_;
  std::uint64_t random_state_ = 0x9e3779b97f4a7c15ULL;
  std::uint64_t seed_calls_ = 0;
  std::string program_;
  program_keys program_keys_ = any_keys;
  comforts comforts_;
  bool mirrored_ = false;  // the picture on the screen is drawn mirrored
  bool drawn_ = false;     // strokes were drawn since the screen was last cleared
  bool slow_replay_ = false;
  bool question_waits_ = false;
  double waited_ = 0, waiting_since_ = 0;
};

// A question waiting for its answer for as long as it lives, however the wait ends.
class question_asked {
 public:
  explicit question_asked(services& rt) : rt_(rt) { rt_.set_question_waits(true); }
  ~question_asked() { rt_.set_question_waits(false); }
  question_asked(const question_asked&) = delete;
  question_asked& operator=(const question_asked&) = delete;

 private:
  services& rt_;
};

}  // namespace kolvari
