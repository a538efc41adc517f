#pragma once
// Records what the suite presents while it shows one sign: the exporter's front end runs the
// real programs on a virtual clock with a key script, and keeps every presented picture.
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "programs/teacher_lessons.h"
#include "runtime/frontend.h"
#include "runtime/pixels.h"

namespace kolvari {

// One presented picture of the graphics screen and how long it stood on the clock.
struct recorded_frame {
  indexed_image image;  // 320 x 200, index = graphics colour 0-3
  double at = 0;        // seconds since the run began
  double seconds = 0;   // until the next picture or the sign's end
  bool held = false;    // shown for a pause or a hold
  std::uint64_t trace_offset = 0;
  int part = 0;         // screens cleared since the sign began: a spelled word's letter
};

struct recording {
  std::string word;      // what is written under the pictures
  bool spelled = false;  // a word spelled letter by letter: each picture picks out its letter
  double start = 0, end = 0;
  std::vector<recorded_frame> frames;
};

// The front end: a virtual clock that jumps to each deadline, nobody at the keyboard, and a
// copy of every presented screen.
class export_frontend : public frontend {
 public:
  double now() override { return now_; }
  double start_clock() const override { return 0; }
  double frame_period() const override { return 0; }
  void present(const screen& s) override;
  std::optional<run_end> wait_until(double deadline, key_buffer& keys, bool wake_on_key) override;
  void sound(std::span<const note>) override {}
  bool live_keyboard() const override { return false; }

  // The trace being written, so that each picture can be placed among its events.
  void set_trace_file(std::FILE* trace) { trace_ = trace; }
  // The last presented picture is the one a pause or hold shows.
  void mark_hold();
  std::vector<recorded_frame>& frames() { return frames_; }

 private:
  static constexpr double time_limit = 600;
  double now_ = 0;
  std::FILE* trace_ = nullptr;
  bool last_recorded_ = false;
  std::vector<recorded_frame> frames_;
};

// What is run to show one sign: a program, MODE, the keys that select the sign, and the word.
struct sign_request {
  std::string program;
  float mode = 0;
  std::string keys;
  std::string word;
  bool left_handed = false;  // mirrored as a left-handed learner sees it
  bool screen_text = false;  // the program's texts on the pictures, as the screen shows them
  bool spelled = false;
  std::shared_ptr<const lesson_library> lessons;  // a teacher's lesson that `program` may name
};

// Runs the suite and cuts the recording from the first picture after the selecting key (the
// last key or typed line of the script) to the sign's end: the screen being cleared after the
// sign's last drawing, or the program waiting for a key that cannot come. Neighbouring
// pictures that are the same are merged, and the pictures that stood no time before the
// first that stood are left out, so that a loop begins with the whole figure. nullopt when
// the run shows nothing.
std::optional<recording> record_sign(const sign_request& request);

}  // namespace kolvari
