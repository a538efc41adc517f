/*
 * Turns a music-macro string into a list of tones and silences, each a frequency in hertz and a
 * length in seconds, with 0 Hz for silence. parse_music takes one command letter at a time from
 * music_reader. Octave, default length, tempo and articulation are running state, so a command
 * changes only what follows it.
 */
#include "runtime/music.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace kolvari {

double note_hz(int octave, int semitone) {
  // 261.63 Hz is middle C; A above it is 440 Hz.
  return 440.0 * std::pow(2.0, (octave - 3) + (semitone - 9) / 12.0);
}

namespace {

class music_reader {
 public:
  explicit music_reader(std::string_view s) : s_(s) {}
  bool done() {
    while (i_ < s_.size() && s_[i_] == ' ') ++i_;
    return i_ >= s_.size();
  }
  // Reads without a bounds check, so done() must have returned false just before.
  char next() {
    const char c = s_[i_++];
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c;
  }
  bool take(char c) {
    if (i_ < s_.size() && s_[i_] == c) return ++i_, true;
    return false;
  }
  // Gives the fallback when no digit stands here. The cap at 100000 keeps a long run of digits
  // from overflowing while still consuming all of it.
  int number(int fallback) {
    if (i_ >= s_.size() || s_[i_] < '0' || s_[i_] > '9') return fallback;
    long n = 0;
    while (i_ < s_.size() && s_[i_] >= '0' && s_[i_] <= '9') n = std::min(100000L, n * 10 + (s_[i_++] - '0'));
    return static_cast<int>(n);
  }
  int dots() {
    int n = 0;
    while (take('.')) ++n;
    return n;
  }

 private:
  std::string_view s_;
  std::size_t i_ = 0;
};

}  // namespace

std::vector<note> parse_music(std::string_view music) {
  constexpr int semitones[] = {9, 11, 0, 2, 4, 5, 7};  // A B C D E F G
  int octave = 4, length = 4, tempo = 120;
  double articulation = 7.0 / 8.0;
  std::vector<note> out;
  music_reader r(music);
  // A note of 1/len at tempo (quarter notes a minute), with dots adding half again each.
  auto duration = [&](int len, int dots) {
    // At tempo 120 a quarter note lasts 240 / 120 / 4 = 0.5 s; one dot makes it 0.75 and two
    // 0.875. A length of 0 counts as 1.
    double d = 240.0 / tempo / std::max(1, len);
    for (double add = d / 2; dots > 0; --dots, add /= 2) d += add;
    return d;
  };
  auto play = [&](int semitone, int len, int dots) {
    int oct = octave;  // C flat and B sharp reach into the next octave
    if (semitone < 0) semitone += 12, --oct;
    if (semitone > 11) semitone -= 12, ++oct;
    const double d = duration(len, dots);
    out.push_back({note_hz(oct, semitone), d * articulation});
    // The silence fills up what articulation cuts off, so the pair still lasts d and the beat
    // holds.
    if (articulation < 1.0) out.push_back({0.0, d * (1.0 - articulation)});
  };
  while (!r.done()) {
    const char c = r.next();
    if (c >= 'A' && c <= 'G') {
      int semi = semitones[c - 'A'];
      // The sign must touch its letter: in "C #" the blank stops the match, and the # is later
      // ignored as an unknown command.
      if (r.take('#') || r.take('+')) ++semi;
      else if (r.take('-')) --semi;
      const int len = r.number(length);
      play(semi, len, r.dots());
    } else if (c == 'N') {
      // Notes 1 to 84 are the seven octaves; a higher number is the highest note.
      const int n = std::min(r.number(0), 84);
      if (n == 0) out.push_back({0.0, duration(length, 0)});
      else {
        const int saved = octave;
        // The octave is borrowed for this one note and put back. N40 gives 39 / 12 = 3 and 39 % 12
        // = 3, the D sharp above middle C.
        octave = (n - 1) / 12;
        play((n - 1) % 12, length, r.dots());
        octave = saved;
      }
    } else if (c == 'L') {
      length = std::clamp(r.number(length), 1, 64);
    } else if (c == 'O') {
      octave = std::clamp(r.number(octave), 0, 6);
    } else if (c == 'T') {
      tempo = std::clamp(r.number(tempo), 32, 255);
    } else if (c == '>') {
      octave = std::min(6, octave + 1);
    } else if (c == '<') {
      octave = std::max(0, octave - 1);
    } else if (c == 'P' || c == 'R') {
      const int len = r.number(length);
      out.push_back({0.0, duration(len, r.dots())});
    } else if (c == 'M') {
      // An M at the very end has no letter to read. Any letter other than N, L or S is consumed
      // without effect.
      if (r.done()) break;
      const char m = r.next();
      if (m == 'N') articulation = 7.0 / 8.0;
      else if (m == 'L') articulation = 1.0;
      else if (m == 'S') articulation = 3.0 / 4.0;
    }
  }
  return out;
}

}  // namespace kolvari
