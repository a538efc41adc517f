#pragma once
// The headless front end: a virtual clock that waits jump at once, keys from a script, no
// window and no sound. The same script and clock give the same run, byte for byte.
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/frontend.h"
#include "runtime/key_script.h"

namespace kolvari {

class headless_frontend : public frontend {
 public:
  headless_frontend(std::vector<scripted_key> script, double start_clock, double max_seconds);

  double now() override { return now_; }
  double start_clock() const override { return start_clock_; }
  void wait_until(double deadline, key_buffer& keys, bool wake_on_key) override;
  void show(const screen&) override {}
  void sound(std::span<const note>) override {}
  bool keys_exhausted() const override { return next_ >= script_.size(); }

 private:
  void deliver(key_buffer& keys);

  std::vector<scripted_key> script_;
  std::size_t next_ = 0;
  double now_ = 0;
  double start_clock_;
  double max_seconds_;
};

}  // namespace kolvari
