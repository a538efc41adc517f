#pragma once
// The speaker: notes as band-limited square waves, each for its exact number of samples, with
// short ramps at its edges so that no note clicks. No SDL here; the caller locks.
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "runtime/frontend.h"

namespace kolvari {

class square_wave {
 public:
  static constexpr double amplitude = 0.25;
  static constexpr double ramp_seconds = 0.003;
  // Sound that is further behind the program than this is dropped, so it cannot lag for ever.
  static constexpr double most_behind = 0.1;

  explicit square_wave(int sample_rate);

  // Queues the notes after whatever still sounds.
  void play(std::span<const note> notes);
  // Writes the next samples, silence when nothing is queued.
  void render(std::span<float> out);

  bool idle() const { return next_ == queue_.size() && left_ == 0; }
  double queued_seconds() const;
  int sample_rate() const { return rate_; }

 private:
  struct queued {
    double hz;
    std::int64_t frames;
  };
  void begin_next();

  int rate_;
  std::vector<queued> queue_;
  std::size_t next_ = 0;
  // The note that sounds.
  double step_ = 0;  // cycles per sample; 0 for a rest
  double phase_ = 0;
  std::int64_t length_ = 0, done_ = 0, left_ = 0;
  double ramp_ = 1;
};

}  // namespace kolvari
