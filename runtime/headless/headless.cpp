#include "runtime/headless/headless.h"

#include <cmath>
#include <cstdlib>
#include <limits>

namespace kolvari {

headless_frontend::headless_frontend(std::vector<scripted_key> script, double start_clock,
                                     double max_seconds)
    : script_(std::move(script)), start_clock_(start_clock), max_seconds_(max_seconds) {}

void headless_frontend::deliver(key_buffer& keys) {
  // Keys of one instant queue behind a full buffer instead of being lost: a script stands
  // for a typist, who cannot type faster than the program reads.
  while (next_ < script_.size() && script_[next_].at <= now_ && !keys.full())
    keys.push(script_[next_++].key);
}

void headless_frontend::wait_until(double deadline, key_buffer& keys, bool wake_on_key) {
  deliver(keys);
  if (wake_on_key && !keys.empty()) return;
  double target = deadline;
  if (wake_on_key && next_ < script_.size() && script_[next_].at < target)
    target = script_[next_].at;
  if (target > max_seconds_) {
    now_ = max_seconds_;
    throw run_ended{"time-limit", 3};
  }
  if (target > now_) now_ = target;
  deliver(keys);
}

}  // namespace kolvari
