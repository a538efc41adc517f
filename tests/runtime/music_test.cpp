/*
 * Parses music strings with parse_music and checks the pitch and length of the notes it returns.
 * Pitches are mostly compared as ratios, so few tests depend on exact frequencies. Malformed or
 * huge numbers must still yield usable notes, not an error.
 */
#include "runtime/music.h"

#include <gtest/gtest.h>

#include <cmath>

namespace kolvari {
namespace {

// Drops the pauses, which have a frequency of 0, so that indexes count only notes that are heard.
std::vector<note> sounding(const std::vector<note>& notes) {
  std::vector<note> out;
  for (const note& n : notes)
    if (n.hz > 0) out.push_back(n);
  return out;
}

TEST(Music, TheRightAnswerTuneIsEightRisingNotesCToC) {
  const auto notes = sounding(parse_music("L64O3CDEFGAB>C"));
  ASSERT_EQ(notes.size(), 8u);
  for (std::size_t i = 1; i < notes.size(); ++i) EXPECT_GT(notes[i].hz, notes[i - 1].hz);
  EXPECT_NEAR(notes.back().hz / notes.front().hz, 2.0, 1e-9);  // an octave
  const int steps[] = {0, 2, 4, 5, 7, 9, 11, 12};              // the major scale
  // Twelve times the base-2 logarithm of a frequency ratio is the distance in semitones: 12 for a
  // doubling, 7 from C up to G.
  for (std::size_t i = 0; i < 8; ++i)
    EXPECT_NEAR(12 * std::log2(notes[i].hz / notes[0].hz), steps[i], 1e-9);
  for (const note& n : notes) EXPECT_NEAR(n.seconds, notes[0].seconds, 1e-12);
}

double total(const std::vector<note>& notes) {
  double t = 0;
  for (const note& n : notes) t += n.seconds;
  return t;
}

TEST(Music, LengthsDotsTempoAndPauses) {
  struct c {
    const char* music;
    double seconds;
  };
  // At T120 a quarter note lasts 60 / 120 = 0.5 seconds, and a dot makes it 0.75. In the last case
  // the semicolon and Z add no time, leaving two quarters.
  for (const c& t : {c{"T120L4C", 0.5}, c{"T120C8", 0.25}, c{"T120C4.", 0.75}, c{"T60L2C", 2.0},
                     c{"T120P4", 0.5}, c{"T120L8CDP8", 0.75}, c{"T120 C4 ; Z C4", 1.0}}) {
    EXPECT_NEAR(total(parse_music(t.music)), t.seconds, 1e-9) << t.music;
  }
}

TEST(Music, SharpsFlatsAndOctaveCommands) {
  // The > raises the octave for n[3] and the < brings it back for n[4]; O4 then reaches the same C
  // as n[3].
  const auto n = sounding(parse_music("O3C C# D- > C < C O4C"));
  ASSERT_EQ(n.size(), 6u);
  EXPECT_NEAR(n[1].hz, n[2].hz, 1e-9);  // C# is D flat
  EXPECT_NEAR(n[3].hz / n[0].hz, 2.0, 1e-9);
  EXPECT_NEAR(n[4].hz, n[0].hz, 1e-9);
  EXPECT_NEAR(n[5].hz, n[3].hz, 1e-9);
  const auto flat_c = sounding(parse_music("O3C-B"));
  EXPECT_NEAR(flat_c[0].hz, flat_c[1].hz / 2, 1e-9) << "C flat is the B below";
}

TEST(Music, NonsenseIsIgnoredNotFatal) {
  EXPECT_TRUE(parse_music("").empty());
  EXPECT_TRUE(sounding(parse_music("XYZ!?;L0O99T0")).empty());
  // The length does not fit in 32 bits, yet the note must not be lost.
  EXPECT_EQ(sounding(parse_music("L99999999999C")).size(), 1u);
}

TEST(Music, EveryNoteStaysAudibleWhateverTheNumbers) {
  for (const char* music : {"N99999", "N84", "N1", "O6B#", "O0C-", "O99999>>>>C", "O0<<<<C-",
                            "N2147483648", "L99999T99999N99999", "L0T0C"}) {
    const auto notes = parse_music(music);
    ASSERT_FALSE(notes.empty()) << music;
    for (const note& n : notes) {
      EXPECT_TRUE(std::isfinite(n.seconds) && n.seconds > 0) << music;
      // A pause may appear among the results; it needs a valid length but has no pitch to check.
      if (n.hz != 0) {
        EXPECT_TRUE(n.hz >= 20 && n.hz <= 20000) << music << " gives " << n.hz << " Hz";
      }
    }
  }
  // Past the seven octaves a note number is the highest note.
  EXPECT_DOUBLE_EQ(sounding(parse_music("N99999")).at(0).hz, sounding(parse_music("N84")).at(0).hz);
  // Note numbers count from 1, twelve to an octave: 84 - 1 = 6 * 12 + 11, the last note of octave
  // 6.
  EXPECT_DOUBLE_EQ(sounding(parse_music("N84")).at(0).hz, note_hz(6, 11));
}

}  // namespace
}  // namespace kolvari
