// When the core presents: at waits, and before a draw would change drawn pixels nobody saw.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "runtime/services.h"

namespace kolvari {
namespace {

// A front end with a virtual clock that remembers what it was asked to show, and when.
class watched_frontend : public frontend {
 public:
  explicit watched_frontend(double frame) : frame_(frame) {}
  double now() override { return now_; }
  double start_clock() const override { return 0; }
  double frame_period() const override { return frame_; }
  void present(const screen& s) override { shown.push_back({now_, lit(s)}); }
  std::optional<run_end> wait_until(double deadline, key_buffer&, bool) override {
    now_ = std::max(now_, deadline);
    return std::nullopt;
  }
  void sound(std::span<const note>) override {}
  bool live_keyboard() const override { return false; }

  struct picture_at {
    double t;
    long lit;  // pixels not in the background colour
  };
  std::vector<picture_at> shown;

 private:
  static long lit(const screen& s) {
    return static_cast<long>(
        std::count_if(s.pixels().begin(), s.pixels().end(), [](auto p) { return p != 0; }));
  }
  double frame_;
  double now_ = 0;
};

constexpr const char* hand = "U6R6D6L6";

void draw_at(services& rt, int x, bool erase) {
  // As the lessons move: a line in the background colour, then the hand in colour 3 or 0.
  const std::string text = "C0M" + std::to_string(x) + ",100" + (erase ? "X" : "C3X");
  const std::string shape = hand;
  rt.draw_macro({std::string_view(text), shape});
}

TEST(Presenting, EveryPositionIsSeenAndNoErasedStateAlone) {
  struct motion_case {
    const char* name;
    double hold;  // 0: no hold between positions, as ROLE's circle
  };
  for (const motion_case c : {motion_case{"with holds", 0.05}, motion_case{"without holds", 0}}) {
    SCOPED_TRACE(c.name);
    watched_frontend front(1.0 / 60);
    std::FILE* trace_file = std::tmpfile();
    trace_sink sink(trace_file);
    services rt(front, &sink);
    rt.set_screen_mode(screen_mode::graphics);
    constexpr int positions = 10;
    for (int i = 0; i < positions; ++i) {
      draw_at(rt, 100 + 10 * i, false);
      if (c.hold > 0) rt.hold_seconds(c.hold);
      draw_at(rt, 100 + 10 * i, true);
    }
    rt.pause_seconds(1);
    // Each position once with its hand in sight, then the empty screen at the pause.
    ASSERT_EQ(front.shown.size(), positions + 1u);
    for (int i = 0; i < positions; ++i) EXPECT_GT(front.shown[i].lit, 0) << "position " << i;
    EXPECT_EQ(front.shown.back().lit, 0);
    // Holds set the pace; a position without one stands one frame.
    const double each = c.hold > 0 ? c.hold : 1.0 / 60;
    EXPECT_NEAR(front.shown.back().t, positions * each, 1e-9);
    // Each present is in the trace when somebody watches.
    std::rewind(trace_file);
    int traced = 0;
    for (char line[256]; std::fgets(line, sizeof line, trace_file);)
      if (std::string(line).find(" present") != std::string::npos) ++traced;
    EXPECT_EQ(traced, positions + 1);
    std::fclose(trace_file);
  }
}

TEST(Presenting, NothingWaitsAndNothingIsTracedWhereNobodyWatches) {
  watched_frontend front(0);
  std::FILE* trace_file = std::tmpfile();
  trace_sink sink(trace_file);
  services rt(front, &sink);
  rt.set_screen_mode(screen_mode::graphics);
  for (int i = 0; i < 5; ++i) {
    draw_at(rt, 100 + 10 * i, false);
    draw_at(rt, 100 + 10 * i, true);
  }
  EXPECT_EQ(front.now(), 0);
  EXPECT_EQ(front.shown.size(), 5u);  // an exporter still sees every position
  std::rewind(trace_file);
  for (char line[256]; std::fgets(line, sizeof line, trace_file);)
    EXPECT_EQ(std::string(line).find(" present"), std::string::npos) << line;
  std::fclose(trace_file);
}

}  // namespace
}  // namespace kolvari
