#pragma once
// What the core needs of a front end: show this screen, wait until a deadline or a key,
// tell the time, sound these tones. A front end holds no rule of the machine.
#include <span>
#include <string_view>

#include "runtime/keyboard.h"
#include "runtime/screen.h"

namespace kolvari {

struct note {
  double hz;  // 0 for a rest
  double seconds;
};

class frontend {
 public:
  virtual ~frontend() = default;

  // Seconds since the run began.
  virtual double now() = 0;
  // The time of day at which the run began, in seconds since midnight.
  virtual double start_clock() const = 0;
  // Waits until `deadline` (seconds since the run began), handing typed keys to `keys` as
  // they come; returns early when a key arrives if `wake_on_key`.
  virtual void wait_until(double deadline, key_buffer& keys, bool wake_on_key) = 0;
  // The screen may have changed; every change must become visible.
  virtual void show(const screen& s) = 0;
  // Starts sounding the notes one after another, from now.
  virtual void sound(std::span<const note> notes) = 0;
  // True when no key can come any more (a used-up key script): a program that waits for one
  // would wait for ever.
  virtual bool keys_exhausted() const = 0;
  virtual void program_started(std::string_view /*name*/) {}
};

// Unwinds the run from wherever it is; the app reports `reason` and exits with `status`.
struct run_ended {
  const char* reason;
  int status;
};

}  // namespace kolvari
