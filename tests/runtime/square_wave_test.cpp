#include "frontends/square_wave.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <utility>
#include <vector>

namespace {

using kolvari::note;
using kolvari::square_wave;

constexpr int rate = 48000;
constexpr double amp = square_wave::amplitude;

// Renders in odd-sized pieces, as an audio callback would, until the wave falls silent.
std::vector<float> render_all(square_wave& w) {
  std::vector<float> out;
  float piece[37];
  while (!w.idle()) {
    w.render(piece);
    out.insert(out.end(), piece, piece + 37);
  }
  return out;
}

double magnitude_at(const std::vector<float>& x, double hz) {
  double re = 0, im = 0;
  for (std::size_t n = 0; n < x.size(); ++n) {
    const double a = 2 * std::numbers::pi * hz * static_cast<double>(n) / rate;
    re += x[n] * std::cos(a);
    im -= x[n] * std::sin(a);
  }
  return std::hypot(re, im) * 2 / static_cast<double>(x.size());
}

TEST(SquareWave, NotesKeepTheirExactLengthsAndEdgesDoNotClick) {
  struct test_case {
    const char* name;
    std::vector<note> notes;
  };
  const std::vector<test_case> cases = {
      {"one tone", {{440, 0.1}}},
      {"tone, rest, tone", {{523.25, 0.0311}, {0, 0.0123}, {659.26, 0.0311}}},
      // Eight short notes whose lengths are no whole number of samples.
      {"rising tune",
       {{130.8, 0.0234375}, {146.8, 0.0234375}, {164.8, 0.0234375}, {174.6, 0.0234375},
        {196.0, 0.0234375}, {220.0, 0.0234375}, {246.9, 0.0234375}, {261.6, 0.0234375}}},
      {"rest first", {{0, 0.02}, {1000, 0.05}}},
  };
  for (const test_case& c : cases) {
    SCOPED_TRACE(c.name);
    square_wave w(rate);
    w.play(c.notes);
    const std::vector<float> out = render_all(w);
    double total = 0;
    long start = 0;
    for (std::size_t i = 0; i < c.notes.size(); ++i) {
      SCOPED_TRACE("note " + std::to_string(i));
      total += c.notes[i].seconds;
      const long end = std::lround(total * rate);
      ASSERT_LE(end, static_cast<long>(out.size()));
      if (c.notes[i].hz == 0) {
        for (long n = start; n < end; ++n) ASSERT_EQ(out[n], 0.0f) << "sample " << n;
      } else {
        EXPECT_LT(std::fabs(out[start]), 0.1 * amp) << "the note starts with a click";
        EXPECT_LT(std::fabs(out[end - 1]), 0.1 * amp) << "the note ends with a click";
        float peak = 0;
        for (long n = start; n < end; ++n) peak = std::max(peak, std::fabs(out[n]));
        EXPECT_GT(peak, 0.8 * amp);
        EXPECT_LE(peak, 1.2 * amp);
      }
      start = end;
    }
    // Silence after the last note, and the wave ended in the piece that held it.
    for (std::size_t n = start; n < out.size(); ++n) ASSERT_EQ(out[n], 0.0f);
    EXPECT_LT(out.size() - static_cast<std::size_t>(start), 37u);
  }
}

TEST(SquareWave, SquareWaveIsBandLimited) {
  // Whole numbers of cycles in a 0.1 s window, so every component falls on a 10 Hz bin.
  for (const double hz : {440.0, 2090.0, 3510.0, 5230.0}) {
    SCOPED_TRACE(hz);
    square_wave w(rate);
    const note n{hz, 1.0};
    w.play({&n, 1});
    std::vector<float> all(rate / 2);
    w.render(all);
    const std::vector<float> window(all.begin() + 12000, all.begin() + 12000 + rate / 10);
    const double fundamental = magnitude_at(window, hz);
    EXPECT_NEAR(fundamental, 4 / std::numbers::pi * amp, 0.05 * amp);
    double worst = 0, worst_hz = 0;
    for (double f = 10; f < 10000; f += 10) {
      const double k = f / hz;
      const bool harmonic = std::fabs(k - std::round(k)) < 1e-9 && std::lround(k) % 2 == 1;
      if (harmonic) continue;
      const double m = magnitude_at(window, f);
      if (m > worst) worst = m, worst_hz = f;
    }
    // A bare square wave folds its harmonics back as loud as -20 dB at these pitches.
    EXPECT_LT(20 * std::log10(worst / fundamental), -40) << "alias at " << worst_hz << " Hz";
  }
}

TEST(SquareWave, PitchesThatCannotSoundAreSilentForTheirLength) {
  for (const double hz : {0.0, -100.0, 24000.0, 30000.0}) {
    SCOPED_TRACE(hz);
    square_wave w(rate);
    const note n{hz, 0.05};
    w.play({&n, 1});
    std::vector<float> out(2400);
    w.render(out);
    for (float s : out) ASSERT_EQ(s, 0.0f);
    EXPECT_TRUE(w.idle());
  }
}

TEST(SquareWave, NewNotesFollowOnUnlessTheSoundHasFallenBehind) {
  struct test_case {
    double first, played, second;
    double expect_queued;
  };
  const std::vector<test_case> cases = {
      // The next tone of a sweep comes a little before the last has ended: no gap, no cut.
      {0.1, 0.09, 0.1, 0.01 + 0.1},
      // Far behind the program: the old note fades out at once and the new one follows.
      {1.0, 0.1, 0.1, square_wave::ramp_seconds + 0.1},
  };
  for (const test_case& c : cases) {
    SCOPED_TRACE(c.first);
    square_wave w(rate);
    const note a{440, c.first}, b{660, c.second};
    w.play({&a, 1});
    std::vector<float> out(static_cast<std::size_t>(std::lround(c.played * rate)));
    w.render(out);
    w.play({&b, 1});
    EXPECT_NEAR(w.queued_seconds(), c.expect_queued, 2.0 / rate);
  }
}

// The runs of sound in `out` as [first, last) samples, split where at least `silence`
// samples in a row are exactly 0.
std::vector<std::pair<long, long>> sounding(const std::vector<float>& out, long silence) {
  std::vector<std::pair<long, long>> runs;
  long zeros = 0;
  for (long i = 0; i < static_cast<long>(out.size()); ++i) {
    if (out[static_cast<std::size_t>(i)] != 0) {
      if (runs.empty() || zeros >= silence) runs.push_back({i, i + 1});
      else runs.back().second = i + 1;
      zeros = 0;
    } else {
      ++zeros;
    }
  }
  return runs;
}

TEST(SquareWave, NotesFollowOnTheStreamsClockAsTheProgramStartsThem) {
  constexpr int chunk = 480;  // what a device takes at a time
  constexpr std::int64_t lead = 2 * chunk + rate / 200;
  const double tone = 2 / 18.2;
  struct call {
    double late;  // after the end of the notes before, by the program's clock
    double seconds;
  };
  struct test_case {
    const char* name;
    std::vector<call> calls;
    std::vector<double> gaps;  // the silences expected between the runs of sound, seconds
  };
  const std::vector<test_case> cases = {
      {"a sweep, each tone a little late", {{0, tone}, {0.0004, tone}, {0.003, tone}, {0.012, tone}}, {}},
      {"a sweep, a tone a little early", {{0, tone}, {-0.004, tone}, {0.0001, tone}, {0, tone}}, {}},
      {"a rest the program makes is kept", {{0, tone}, {0.1, tone}, {0, tone}}, {0.1}},
      {"and a long one", {{0, tone}, {3, tone}}, {3}},
  };
  for (const test_case& c : cases) {
    SCOPED_TRACE(c.name);
    square_wave w(rate);
    std::vector<float> out;
    std::vector<float> piece(chunk);
    // The device takes a chunk whenever it has less than one ahead of the clock.
    auto run_until = [&](double t) {
      while (w.rendered() < std::llround(t * rate) + chunk) {
        w.render(piece);
        out.insert(out.end(), piece.begin(), piece.end());
      }
    };
    double t = 0.05, expect_total = 0;
    for (const call& k : c.calls) {
      t += k.late;
      run_until(t);
      const note n{200, k.seconds};
      w.play_at({&n, 1}, t, lead);
      t += k.seconds;
      expect_total += k.seconds;
    }
    run_until(t + 1);
    while (!w.idle()) run_until(static_cast<double>(w.rendered()) / rate + 1);
    const auto runs = sounding(out, 3);
    ASSERT_EQ(runs.size(), c.gaps.size() + 1);
    double sounded = 0;
    for (std::size_t i = 0; i < runs.size(); ++i) {
      sounded += static_cast<double>(runs[i].second - runs[i].first) / rate;
      if (i > 0) {
        EXPECT_NEAR(static_cast<double>(runs[i].first - runs[i - 1].second) / rate, c.gaps[i - 1], 0.002);
      }
    }
    // Every note for its length: none cut short, none overlapping another.
    EXPECT_NEAR(sounded, expect_total, 0.001 * static_cast<double>(c.calls.size()));
  }
}

}  // namespace
