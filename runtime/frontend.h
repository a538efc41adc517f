#pragma once
// What the core needs of a front end: show this screen, wait until a deadline or a key, tell
// the time, sound these notes. A front end holds no rule of the machine: when to show, how
// typed-ahead keys come and when no key can come any more are the core's.
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "runtime/comforts.h"
#include "runtime/keyboard.h"
#include "runtime/screen.h"

namespace kolvari {

struct note {
  double hz;  // 0 for a rest
  double seconds;
};

// How a run was ended from outside the programs: the reason the trace's end line gives, and
// the exit status.
struct run_end {
  std::string reason;
  int status;
};

// How a sound is seen where the learner asked to see sounds: the frame around the picture
// flashes (the wrong-answer sweep), or a mark stands at the screen's edge (a tune, a beep).
// The screen's own pixels never show it.
enum class sound_seen { frame_flash, edge_mark };

// How the running program reads keys: one at a time without echo, or a typed line.
enum class key_reading { poll, line };

// The keys a program takes in each way it reads them, in key-script words ("{BS}"), so that
// a front end without a keyboard can offer them; Enter and Esc it takes always.
struct program_keys {
  std::string_view poll;
  std::string_view line;
  std::string_view read(key_reading how) const { return how == key_reading::poll ? poll : line; }
};

// For a program that says nothing of its keys: every key it might take.
inline constexpr program_keys any_keys = {"1234567890qwertyuiopasdfghjklzxcvbnm {BS}+-",
                                          "1234567890qwertyuiopasdfghjklzxcvbnm {BS}+-"};

class frontend {
 public:
  virtual ~frontend() = default;

  // Seconds since the run began. Never blocks.
  virtual double now() = 0;
  // The time of day at which the run began, in seconds since midnight. Never blocks.
  virtual double start_clock() const = 0;
  // How long a picture once presented stays in sight at least (a display frame); 0 where
  // nobody watches. Never blocks.
  virtual double frame_period() const = 0;
  // Shows the screen as it is now: the front end turns it into pixels with screen_image() and
  // draws the text cursor itself. Never sleeps; a display may hold it up to one frame.
  virtual void present(const screen& s) = 0;
  // Blocks until `deadline` (seconds since the run began) or, when `wake_on_key`, until a key
  // is typed, and no longer; typed keys go into `keys`. Returns how the run ended when it was
  // ended from outside (a closed window, a time limit, a signal): the core then unwinds.
  // May also return early, with nothing, when the learner toggled a comfort.
  virtual std::optional<run_end> wait_until(double deadline, key_buffer& keys,
                                            bool wake_on_key) = 0;
  // Starts the notes one after another from now, each following the last without a gap.
  // Never blocks.
  virtual void sound(std::span<const note> notes) = 0;
  // True where a person can type. Where nobody can, a used-up key script means that no key
  // can come any more. Never blocks.
  virtual bool live_keyboard() const = 0;
  // What the window or page title should say. Never blocks.
  virtual void set_title(std::string_view /*title*/) {}
  // The comforts the learner wants, given those in effect: a front end that lets them be
  // toggled (the window's F2 and F3) applies what was toggled since it was last asked.
  // Never blocks.
  virtual comforts comforts_wanted(comforts in_effect) { return in_effect; }
  // The running program reads keys this way now and takes `keys` (as program_keys spells
  // them), so that a front end without a keyboard can offer them. Told at every read.
  // Never blocks.
  virtual void keys_read(std::string_view /*keys*/, key_reading /*how*/) {}
  // A test's question starts or stops waiting for its answer, so that what a front end says
  // of the picture gives nothing away. Never blocks.
  virtual void question_waits(bool /*waiting*/) {}
  // A sound starting now, of `seconds`, to be seen as `how`: shown from the same frame the
  // sound starts in. Told only while the learner asks to see sounds. Never blocks.
  virtual void show_sound(sound_seen /*how*/, double /*seconds*/) {}
  // The window's size as the learner last gave it by resizing, width and height, to open at
  // the next time; none where it was not resized. Never blocks.
  virtual std::optional<std::pair<int, int>> size_given() const { return std::nullopt; }
};

}  // namespace kolvari
