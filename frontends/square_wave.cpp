#include "frontends/square_wave.h"

#include <algorithm>
#include <cmath>

namespace kolvari {

namespace {

// Smooths one step of the wave over the samples next to it (polynomial band-limited step),
// which takes away most of the aliasing a bare square wave has.
double blep(double t, double dt) {
  if (t < dt) {
    t /= dt;
    return t + t - t * t - 1;
  }
  if (t > 1 - dt) {
    t = (t - 1) / dt;
    return t * t + t + t + 1;
  }
  return 0;
}

}  // namespace

square_wave::square_wave(int sample_rate) : rate_(sample_rate) {}

double square_wave::queued_seconds() const {
  return static_cast<double>(end() - rendered_) / rate_;
}

std::int64_t square_wave::end() const {
  std::int64_t frames = rendered_ + left_;
  for (std::size_t i = next_; i < queue_.size(); ++i) frames += queue_[i].frames;
  return frames;
}

void square_wave::play(std::span<const note> notes) { play_from(notes, rendered_); }

void square_wave::play_at(std::span<const note> notes, double t, std::int64_t lead) {
  double total = 0;
  for (const note& n : notes)
    if (n.seconds > 0) total += n.seconds;
  const std::int64_t fresh = rendered_ + lead;
  std::int64_t start = fresh;
  if (anchored_) {
    const double late = t - program_end_;
    if (std::fabs(late) <= follow_window) start = stream_end_;
    else start = stream_end_ + static_cast<std::int64_t>(std::llround(late * rate_));
    // Written past it already, or so far ahead that the clocks may have drifted apart.
    if (start < rendered_ || start > fresh + static_cast<std::int64_t>(rate_)) start = fresh;
  }
  play_from(notes, start);
  anchored_ = true;
  program_end_ = t + total;
  stream_end_ = end();
}

void square_wave::play_from(std::span<const note> notes, std::int64_t start) {
  queue_.erase(queue_.begin(), queue_.begin() + static_cast<std::ptrdiff_t>(next_));
  next_ = 0;
  if (static_cast<double>(end() - start) > most_behind * rate_) {
    queue_.clear();
    // Fade out what sounds instead of cutting it.
    const auto ramp = static_cast<std::int64_t>(ramp_);
    if (left_ > ramp) {
      length_ = done_ + ramp;
      left_ = ramp;
    }
  }
  if (const std::int64_t silence = start - end(); silence > 0) queue_.push_back({0, silence});
  // Ends are rounded from the running total, so a tune is as long as its notes together.
  double total = 0;
  std::int64_t from = 0;
  for (const note& n : notes) {
    if (!(n.seconds > 0)) continue;
    total += n.seconds;
    const auto to = static_cast<std::int64_t>(std::llround(total * rate_));
    if (to > from) queue_.push_back({n.hz, to - from});
    from = to;
  }
}

void square_wave::begin_next() {
  const queued& q = queue_[next_++];
  // A pitch at or above half the sample rate cannot be made; it would only alias.
  step_ = q.hz > 0 && q.hz < rate_ / 2.0 ? q.hz / rate_ : 0;
  phase_ = 0;
  length_ = left_ = q.frames;
  done_ = 0;
  ramp_ = std::max(1.0, std::min(ramp_seconds * rate_, static_cast<double>(length_) / 2));
}

void square_wave::render(std::span<float> out) {
  for (float& sample : out) {
    if (left_ == 0 && next_ < queue_.size()) begin_next();
    if (left_ == 0) {
      sample = 0;
      ++rendered_;
      continue;
    }
    double v = 0;
    if (step_ > 0) {
      v = phase_ < 0.5 ? 1 : -1;
      v += blep(phase_, step_);
      double half = phase_ + 0.5;
      if (half >= 1) half -= 1;
      v -= blep(half, step_);
      const double centre = static_cast<double>(done_) + 0.5;
      const double envelope =
          std::min({1.0, centre / ramp_, (static_cast<double>(length_) - centre) / ramp_});
      v *= envelope * amplitude;
      phase_ += step_;
      if (phase_ >= 1) phase_ -= 1;
    }
    sample = static_cast<float>(v);
    ++rendered_;
    ++done_;
    --left_;
  }
}

}  // namespace kolvari
