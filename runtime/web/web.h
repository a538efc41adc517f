#pragma once
// The browser front end (emscripten): the screen on the page's canvas, keys from the page's
// keyboard events, notes through WebAudio, the page's clock. Waits sleep with ASYNCIFY, so
// the page goes on while a program waits.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/frontend.h"
#include "runtime/pixels.h"

namespace kolvari {

class web_frontend final : public frontend {
 public:
  web_frontend();

  double now() override;
  double start_clock() const override { return start_clock_; }
  double frame_period() const override;
  void present(const screen& s) override;
  // Nothing but closing the page ends a run, and that ends everything.
  std::optional<run_end> wait_until(double deadline, key_buffer& keys, bool wake_on_key) override;
  // Skipped, without changing any timing, until the page may sound (after the first key).
  void sound(std::span<const note> notes) override;
  bool live_keyboard() const override { return true; }
  void set_title(std::string_view title) override;
  // F2 and F3 toggle them, as in the window.
  comforts comforts_wanted(comforts in_effect) override;
  // Tells the page which keys to offer where it has no keyboard.
  void keys_read(std::string_view program, key_reading how) override;

  // The boxes beside the screen say so; the run's first comforts are shown before its
  // first picture, so that a box is never ticked against what is in effect.
  void show_comforts(const comforts& c);
  // Called with the comforts the learner has just toggled, so that they can be kept at once.
  std::function<void(const comforts&)> comforts_changed;
  // The keys a program takes when it reads this way, as a key script writes them ("0123
  // {ENTER}"); Enter and Esc are offered always.
  std::function<std::string(std::string_view program, key_reading how)> keys_taken;

  // The next wait is a hold of the screen; the page counts it for tests.
  void hold_starts() { hold_coming_ = true; }

 private:
  void take_keys(key_buffer& keys);

  double start_ms_;
  double start_clock_;
  bool hold_coming_ = false;
  bool comforts_shown_ = false;
  comforts shown_comforts_;
  std::string keys_offered_;
  indexed_image shown_;  // what the page's screen holds
  std::vector<std::uint8_t> rgba_;
  std::vector<float> samples_;
};

// The page's URL parameter `name`: nullopt when absent, "" when given without a value; the
// last one when it is given more than once.
std::optional<std::string> page_parameter(std::string_view name);
// A line on the page for the learner, next to the screen ("" takes it away).
void page_message(std::string_view text);
// Says on the page that the suite has ended and returns when the learner starts it again.
void page_suite_ended();
// The settings text the page keeps between visits ("" when none), and keeping a new one.
std::string page_stored_settings();
void page_store_settings(std::string_view text);

}  // namespace kolvari
