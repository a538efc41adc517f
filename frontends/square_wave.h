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

  // Notes that start within this of where the notes before them end, by the program's
  // clock, follow them without a gap: the program's own wakeups and drawing are that late.
  static constexpr double follow_window = 0.02;

  // Queues the notes after whatever still sounds.
  void play(std::span<const note> notes);
  // Queues the notes from sample `start` on (silence up to it), but after whatever still
  // sounds.
  void play_from(std::span<const note> notes, std::int64_t start);
  // Schedules notes that the program starts at `t` seconds on its clock, on the stream's
  // own clock: where they follow the notes it started before (within follow_window) they
  // come right after them, else as far from them as the program's clock says, and where
  // the sound has nothing to follow `lead` samples after what has been written, which must
  // be enough for the program's next notes to come before the sound is written up to them.
  void play_at(std::span<const note> notes, double t, std::int64_t lead);
  // Writes the next samples, silence when nothing is queued.
  void render(std::span<float> out);

  bool idle() const { return next_ == queue_.size() && left_ == 0; }
  double queued_seconds() const;
  int sample_rate() const { return rate_; }
  // Samples written so far, and the sample at which the queued notes end.
  std::int64_t rendered() const { return rendered_; }
  std::int64_t end() const;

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
  std::int64_t rendered_ = 0;
  // The program's time at which the last notes end, and the sample they end at.
  bool anchored_ = false;
  double program_end_ = 0;
  std::int64_t stream_end_ = 0;
};

}  // namespace kolvari
