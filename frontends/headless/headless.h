#pragma once
// The headless front end: a virtual clock that jumps to each deadline at once, no window, no
// sound and nobody at the keyboard. The same keys and clock give the same run, byte for byte.
#include "runtime/frontend.h"

namespace kolvari {

class headless_frontend : public frontend {
 public:
  // A run that would go past `max_seconds` of virtual time ends there instead.
  explicit headless_frontend(double start_clock = 0, double max_seconds = 3600)
      : start_clock_(start_clock), max_seconds_(max_seconds) {}

  double now() override { return now_; }
  double start_clock() const override { return start_clock_; }
  double frame_period() const override { return 0; }
  void present(const screen&) override {}
  std::optional<run_end> wait_until(double deadline, key_buffer& keys, bool wake_on_key) override;
  void sound(std::span<const note>) override {}
  bool live_keyboard() const override { return false; }

 private:
  double now_ = 0;
  double start_clock_;
  double max_seconds_;
};

}  // namespace kolvari
