#pragma once
// The browser front end (emscripten): the screen on the page's canvas, keys from the page's
// keyboard events, notes through WebAudio, the page's clock. Waits sleep with ASYNCIFY, so
// the page goes on while a program waits.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/frontend.h"

namespace kolvari {

class web_frontend final : public frontend {
 public:
  web_frontend();

  double now() override;
  double start_clock() const override { return start_clock_; }
  double frame_period() const;
  // Shows the screen on the canvas at once; never sleeps.
  void present(const screen& s);
  void wait_until(double deadline, key_buffer& keys, bool wake_on_key) override;
  void sound(std::span<const note> notes) override;
  bool live_keyboard() const { return true; }
  void set_title(std::string_view program);

  // The run's interface of today: shows each change for a frame.
  void show(const screen& s) override;
  bool keys_exhausted() const override { return false; }
  void program_started(std::string_view name) override { set_title(name); }

  // The next wait is a hold of the screen; the page counts it for tests.
  void hold_starts() { hold_coming_ = true; }

 private:
  void take_keys(key_buffer& keys);
  // Sleeps on the page's timer until `deadline`; with `wake_on_key` a typed key ends it.
  void sleep_until(double deadline, bool wake_on_key);

  double start_ms_;
  double start_clock_;
  double last_present_ = -1;
  bool shown_ = false;
  std::uint64_t shown_version_ = 0;
  bool hold_coming_ = false;
  std::vector<std::uint8_t> rgba_;
  std::vector<float> samples_;
};

// The page's URL parameter `name`: nullopt when absent, "" when given without a value.
std::optional<std::string> page_parameter(std::string_view name);
// A line on the page for the learner, next to the screen ("" takes it away).
void page_message(std::string_view text);
// Says on the page that the suite has ended and returns when the learner starts it again.
void page_suite_ended();

}  // namespace kolvari
