#include "frontends/headless/headless.h"

#include "runtime/signals.h"

namespace kolvari {

std::optional<run_end> headless_frontend::wait_until(double deadline, key_buffer&, bool) {
  if (auto end = stop_signal_end()) return end;
  // Nobody types here, so nothing can come before the deadline.
  if (deadline > max_seconds_) {
    now_ = max_seconds_;
    return run_end{"time-limit", 3};
  }
  if (deadline > now_) now_ = deadline;
  return std::nullopt;
}

}  // namespace kolvari
