#pragma once
// The music-macro language of play_tune: notes A-G with # + -, lengths, dots, octaves,
// tempo, > and <, pauses; anything else is ignored.
#include <string_view>
#include <vector>

#include "runtime/frontend.h"

namespace kolvari {

std::vector<note> parse_music(std::string_view music);

// The pitch of note `semitone` (0 = C ... 11 = B) in `octave`; octave 3 starts at middle C.
double note_hz(int octave, int semitone);

}  // namespace kolvari
