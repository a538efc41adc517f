// The draw-macro interpreter against setting the same pixels from a precomputed list: the
// ratio of the two is the interpreter's overhead. And a whole lesson's signs as the programs
// draw them, through the run-time's draw, against the interpreter's own work on the same texts.
#include <benchmark/benchmark.h>

#include <chrono>
#include <deque>
#include <set>
#include <string>
#include <vector>

#include "lesson/engine.h"
#include "lessons/hearts/hearts.h"
#include "runtime/draw_macro.h"
#include "runtime/services.h"

namespace {

using namespace kolvari;

// Hand shapes of the kind the lessons draw, shown and erased at several scales and angles,
// on the screen and partly off it.
const char* const hands[] = {
    "U3H3U6E1R2D2G1L1H1F1R1E1U3E1R2D4G1L1H1F1R1E1U4E1R2D5G1L1H1F1R1E1U5E1R1F1D4G1L1H1F1R1E1F1H1U6R1F4D7G3D4",
    "U2  H3U5r2f2g1l1h1f1r1e1h2u2r2f2g1l1h1f1r1e1 h3H5U1E1R1F6U7E1R1F1D7 D1    F3  R1L2H4L1G1D2F3H3U2E1R1F4R2F1D4G2D2",
    "U3H2U12E1R1  D6U9E1R1  D7U9E1R1  D8U8E1R1F1D11   L3G1D1F1  R1F1 D2U2H1L1H1U1E1R4F1D7G1D5",
    "U1H1U3H4U2E2R1D1G1D1F1U2E2R1D1G1D2F1U3E3R1D2G1D2F1E3R2F2D1L3G1D2F1R1E1U2R2D3G3L1G2",
};
const char* const scales[] = {"S8", "S10", "S14", "S16", "S18"};
const char* const angles[] = {"TA0", "TA-45", "TA+45", "TA180", "TA-200", "TA120"};
const char* const places[] = {"M150,100", "M120,220", "M300,190", "M40,20", "M200,140"};

// The texts as the programs pass them: literals around a reference to a hand's shape string.
struct workload {
  std::vector<std::string> shapes;
  std::vector<std::string> literals;  // two per draw: before the hand and after it
  std::vector<macro_text> texts;
  long commands = 0;
  std::vector<std::uint32_t> pixels;
};

long commands_in(std::string_view text) {
  long n = 0;
  for (char c : text) n += (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
  return n;
}

const workload& realistic() {
  static const workload w = [] {
    workload out;
    out.shapes.assign(std::begin(hands), std::end(hands));
    // The texts keep views of these literals: no reallocation once they are made.
    out.literals.reserve(std::size(places) * std::size(scales) * std::size(angles) *
                         out.shapes.size() * 4);
    for (const char* place : places)
      for (const char* scale : scales)
        for (const char* angle : angles)
          for (const std::string& hand : out.shapes)
            for (const char* colour : {"C3", "C0"}) {
              const std::string& before =
                  out.literals.emplace_back(std::string("C0") + place + scale + angle + colour + "X");
              const std::string& after = out.literals.emplace_back("TA0");
              out.texts.push_back(
                  macro_text({std::string_view(before), hand, std::string_view(after)}));
              out.commands += commands_in(before) + commands_in(hand) + commands_in(after);
            }
    screen s;
    s.set_mode(screen_mode::graphics);
    pen p;
    for (const macro_text& t : out.texts) run_draw_macro(s, p, t, &out.pixels);
    return out;
  }();
  return w;
}

void report(benchmark::State& state, const workload& w) {
  state.counters["commands/s"] =
      benchmark::Counter(static_cast<double>(w.commands), benchmark::Counter::kIsIterationInvariantRate);
  state.counters["pixels/s"] = benchmark::Counter(static_cast<double>(w.pixels.size()),
                                                  benchmark::Counter::kIsIterationInvariantRate);
}

// Every command read and every line walked.
void interpret(benchmark::State& state) {
  const workload& w = realistic();
  screen s;
  s.set_mode(screen_mode::graphics);
  for (auto _ : state) {
    pen p;
    for (const macro_text& t : w.texts) run_draw_macro(s, p, t);
    benchmark::DoNotOptimize(s.pixels().data());
  }
  report(state, w);
}
BENCHMARK(interpret);

// As the programs draw: hand shapes remembered from their first drawing.
void interpret_remembering_shapes(benchmark::State& state) {
  const workload& w = realistic();
  screen s;
  s.set_mode(screen_mode::graphics);
  shape_cache cache;
  for (auto _ : state) {
    pen p;
    for (const macro_text& t : w.texts) run_draw_macro(s, p, t, nullptr, &cache);
    benchmark::DoNotOptimize(s.pixels().data());
  }
  report(state, w);
}
BENCHMARK(interpret_remembering_shapes);

// The same with nothing remembered at the start of each pass: each of the 120 hand, scale
// and angle pairs is learnt once in the pass.
void interpret_learning_shapes(benchmark::State& state) {
  const workload& w = realistic();
  screen s;
  s.set_mode(screen_mode::graphics);
  for (auto _ : state) {
    shape_cache cache;
    pen p;
    for (const macro_text& t : w.texts) run_draw_macro(s, p, t, nullptr, &cache);
    benchmark::DoNotOptimize(s.pixels().data());
  }
  report(state, w);
}
BENCHMARK(interpret_learning_shapes);

void set_precomputed_pixels(benchmark::State& state) {
  const workload& w = realistic();
  screen s;
  s.set_mode(screen_mode::graphics);
  for (auto _ : state) {
    auto& px = s.pixels_for_drawing();
    std::uint8_t colour = 3;
    for (std::uint32_t i : w.pixels) px[i] = colour;
    benchmark::DoNotOptimize(px.data());
  }
  state.counters["pixels/s"] = benchmark::Counter(static_cast<double>(w.pixels.size()),
                                                  benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(set_precomputed_pixels);

// A front end with a virtual clock that shows nothing: what is left is the run-time's own cost.
class unseen_frontend final : public frontend {
 public:
  double now() override { return now_; }
  double start_clock() const override { return 0; }
  double frame_period() const override { return 0; }
  void present(const screen&) override {}
  std::optional<run_end> wait_until(double deadline, key_buffer&, bool) override {
    now_ = std::max(now_, deadline);
    return std::nullopt;
  }
  void sound(std::span<const note>) override {}
  bool live_keyboard() const override { return false; }

 private:
  double now_ = 0;
};

void all_signs(services& rt, lesson_engine& lesson) {
  set_up_lesson_screen(rt);
  for (int k = 1; k <= hearts_lesson().word_count; ++k) {
    rt.clear_screen();
    rt.draw_macro({"S14"});
    lesson.run_sign(k);
  }
}

// The texts of a lesson's signs as they ran, with the shape strings' values of that moment
// kept, so that replaying them draws the same through the shape cache.
struct recorded_signs {
  std::deque<std::string> literals;
  std::set<std::string> shapes;
  std::deque<float> numbers;
  std::vector<macro_text> texts;

  void keep(const macro_text& text) {
    std::vector<macro_piece> pieces;
    for (const macro_piece& piece : text.pieces()) switch (piece.what()) {
        case macro_piece::kind::literal:
          pieces.emplace_back(std::string_view(literals.emplace_back(piece.literal())));
          break;
        case macro_piece::kind::shape: pieces.emplace_back(*shapes.insert(piece.shape()).first); break;
        case macro_piece::kind::number: pieces.emplace_back(numbers.emplace_back(piece.number())); break;
      }
    texts.emplace_back(std::move(pieces));
  }
};

// HEARTS's eight signs through services::draw_macro, pauses and all, against the same texts
// run by the interpreter alone (with its shape cache), timed in turn in the same run: `ratio`
// is what the run-time adds over the interpreter's own work (goal: at most 3).
void lesson_signs(benchmark::State& state) {
  unseen_frontend front;
  services rt(front);
  lesson_engine lesson(rt, hearts_lesson());
  recorded_signs signs;
  rt.on_draw = [&signs](const macro_text& text) { signs.keep(text); };
  all_signs(rt, lesson);
  rt.on_draw = nullptr;

  screen s;
  s.set_mode(screen_mode::graphics);
  shape_cache cache;
  using clock = std::chrono::steady_clock;
  clock::duration through_services{}, interpreter_alone{};
  for (auto _ : state) {
    const auto start = clock::now();
    all_signs(rt, lesson);
    const auto middle = clock::now();
    pen p;
    for (const macro_text& t : signs.texts) run_draw_macro(s, p, t, nullptr, &cache);
    benchmark::DoNotOptimize(s.pixels().data());
    const auto end = clock::now();
    through_services += middle - start;
    interpreter_alone += end - middle;
  }
  const auto us = [&state](clock::duration d) {
    return std::chrono::duration<double, std::micro>(d).count() / static_cast<double>(state.iterations());
  };
  state.counters["draws"] = static_cast<double>(signs.texts.size());
  state.counters["services_us"] = us(through_services);
  state.counters["interpreter_us"] = us(interpreter_alone);
  state.counters["ratio"] = us(through_services) / us(interpreter_alone);
}
BENCHMARK(lesson_signs)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
