#include "lessons/traits/traits.h"

namespace kolvari {

namespace {

// Closed hands at the shoulders open into spread hands beside the head; all four
// shapes are turned 45 degrees by their own TA.
sign_script brighter() {
  return {
      "BRIGHTER",
      {
          {HAND_A, {"TA+45U1H2U4E4R8F1D1G1L5G2F2E3R1F1D1G3D1G2D1TA0"}},
          {HAND_B, {"TA-45U1E2U4H4L8G1D1F1R5F2G2H3L1G1D1F3D1F2D1TA0"}},
          {HAND_C,
           {"TA-45U2E2U3 E3u2H1L1d1G3u1E2u4H1L1G1d2G2U9H1L1G1D7G1H1U8H1L1G1D11G2L2H1L3d1F4R2"
            "d1F2d2TA0"}},
          {HAND_D,
           {"TA+45U2H2U3 h3u2e1r1d1f3u1h2u4e1r1f1d2f2U9E1R1F1D7f1e1U8E1R1F1D11f2r2e1r3d1g4l2"
            "d1g2d2TA0"}},
      },
      {
          /* 1 */ draw("X", TORSO),
          /* 2 */ head(),
          /* 3 */ draw("S10C0M130,130C3X", HAND_A, "C0M230,130C3X", HAND_B),
          /* 4 */ pause(2),
          /* 5 */ draw("S10C0M130,130X", HAND_A, "M230,130X", HAND_B),
          /* 6 */ draw("S10C0M130,110C3X", HAND_D, "C0M230,110C3X", HAND_C),
          /* 7 */ pause(2),
          /* 8 */ draw("S10C0M130,110X", HAND_D, "M230,110X", HAND_C),
      },
  };
}

// Open hands beside the face, then crossed before it: the second frame sets the turn
// in the text before each X, and the shapes only end it.
sign_script darker() {
  return {
      "DARKER",
      {
          {HAND_A,
           {"U2E2U3 E3u2H1L1d1G3u1E2u4H1L1G1d2G2U9H1L1G1D7G1H1U8H1L1G1D11G2L2H1L3d1F4R2d1F2d2TA0"}},
          {HAND_B,
           {"U2H2U3 h3u2e1r1d1f3u1h2u4e1r1f1d2f2U9E1R1F1D7f1e1U8E1R1F1D11f2r2e1r3d1g4l2d1g2d2TA0"}},
      },
      {
          /* 1 */ draw("X", TORSO),
          /* 2 */ head(),
          /* 3 */ draw("S10C0M150,110C3X", HAND_A, "C0M210,110C3X", HAND_B),
          /* 4 */ pause(2),
          /* 5 */ draw("S10C0M150,110X", HAND_A, "M210,110X", HAND_B),
          /* 6 */ draw("S10C0M150,110C3ta-45x", HAND_A, "C0M210,110C3ta+45X", HAND_B, "ta0"),
          /* 7 */ pause(2),
          /* 8 */ draw("S10C0M150,110ta-45X", HAND_A, "M210,110ta+45x", HAND_B, "ta0"),
      },
  };
}

// Two pointing hands, then a closed hand and a fist. The first two frames draw one
// shape at both places; the last pair is assigned only after them.
sign_script faster() {
  return {
      "FASTER",
      {
          {HAND_A, {"U3 E2U3F2E1   E5R1F1D1G5E1F1D2U1F1D2U1F1D2G3"}},
          {HAND_B, {"U6E5 R2E2D2L3R9 F1D1G1L5F1D1G1D1G1D1G1L3D2"}},
          {HAND_C, {"U4E5U3F2D1L2R4F1D1L1R1F1D1L1R1F1D1L1R1F1D1G3L2G1"}},
          {HAND_D, {"TA-20U3E3U6H1L2D2F1R1E1G1L1H1U3H1L2D4F1R1E1G1L1H1U4H1L2D5F1R1E1G1L1H1"}},
          {HAND_E, {"U4H1L1G1D3F1R1E1G1L1H1U1G2R7G2L1R1E2L7D4F3D3TA0"}},
          {HAND_F, {HAND_D, HAND_E}},
      },
      {
          /*  1 */ head(),
          /*  2 */ draw("C0M120,220C3X", TORSO, "S8"),
          /*  3 */ draw("C0M160,150C3X", HAND_B, "C0M210,130C3X", HAND_B),
          /*  4 */ pause(2),
          /*  5 */ draw("C0M210,130  X", HAND_B, "M160,150X", HAND_B),
          /*  6 */ draw("C0M210,130C3X", HAND_A, "C0M160,150C3X", HAND_A),
          /*  7 */ pause(2),
          /*  8 */ draw("C0M160,150  X", HAND_A, "M210,130X", HAND_A),
          /*  9 */ set({HAND_C, HAND_D, HAND_E, HAND_F}),
          /* 10 */ draw("S08C0M150,140C3X", HAND_C, "TA0C0M200,140C3X", HAND_F),
          /* 11 */ pause(2),
          /* 12 */ draw("C0M150,140X", HAND_C, "TA0M200,140X", HAND_F),
      },
  };
}

// A flat hand slides once up along the turned hand beneath it, which stays to the end.
sign_script slower() {
  return {
      "SLOWER",
      {
          {HAND_A, {"TA120H5U5H5L1G1D1F2H6L1G1D1F4H5L1G1D1F4H4L1G1D1F4H3L1G1D1F9R2TA0"}},
          {HAND_B, {"      G13D1F1R1E4G5D1F1R1E5G5D1F1R1E6G5D1F1R1E6F1D2F1R1E1U5E3U5E2"}},
      },
      {
          /* 1 */ head(),
          /* 2 */ draw("C0M120,220C3X", TORSO),
          /* 3 */ draw("S8C0M145,130C3X", HAND_B, "C0M145,150C3X", HAND_A),
          /* 4 */ pause(2),
          /* 5 */ draw("C0M145,130X", HAND_B),
          /* 6 */ draw("C0M160,120C3X", HAND_B),
          /* 7 */ pause(2),
          /* 8 */ draw("C0M160,120X", HAND_B, "TA0M145,150X", HAND_A, "TA0"),
      },
  };
}

// A finger at the side of the head, then two spread hands, palms down, before the body.
sign_script louder() {
  return {
      "LOUDER",
      {
          {HAND_A, {"U3E4R1E5R1F1D1G5E1F1D2U1F1D2U1F1D2G3"}},
          {HAND_B, {"R7F7D1G1H3DD4G1L1H1U2D3G1L1H1U4 D3G1L1H1U3D2G1L1H1U4"}},
          {HAND_C, {"L7G7D1F1E3DD4F1R1E1U2D3F1R1E1U4 D3F1R1E1U3D2F1R1E1U4"}},
      },
      {
          /* 1 */ head(),
          /* 2 */ draw("C0M120,220C3X", TORSO, "S8"),
          /* 3 */ draw("C0M135,100C3X", HAND_A),
          /* 4 */ pause(2),
          /* 5 */ draw("C0M135,100X", HAND_A, "TA0"),
          /* 6 */ draw("C0M135,130C3X", HAND_B, "C0M220,130C3X", HAND_C),
          /* 7 */ pause(2),
          /* 8 */ draw("C0M135,130  X", HAND_B, "M220,130X", HAND_C),
      },
  };
}

// Two upright flat hands before the face move closer together, twice.
sign_script little() {
  return {
      "LITTLE",
      {
          {HAND_A,
           {"U3H2U12E1R1  D6U9E1R1  D7U8E1R1  D7U6E1R1F1D10                                  "
            "F3D7G1D4"}},
          {HAND_B,
           {"U3H2U12E1R1  D6U9E1R1  D7U9E1R1  D8U8E1R1F1D11   L3G1D1F1  R1F1 D2U2H1L1H1U1E1R4"
            "F1D7G1D5"}},
      },
      {
          /* 1 */ head(),
          /* 2 */ draw("C0M120,220C3X", TORSO, "S10"),
          /* 3 */ draw("C0M155,140C3X", HAND_A, "C0M200,140C3X", HAND_B),
          /* 4 */ pause(2),
          /* 5 */ draw("C0M155,140  X", HAND_A, "C0M200,140  X", HAND_B),
          /* 6 */ draw("C0M165,140C3X", HAND_A, "C0M190,140C3X", HAND_B),
          /* 7 */ pause(2),
          /* 8 */ draw("C0M165,140  X", HAND_A, "C0M190,140  X", HAND_B),
          /* 9 */ repeat(3, 8, 2),
      },
  };
}

// Two raised index fingers move apart from either side of the chin.
sign_script big() {
  return {
      "BIG",
      {
          {HAND_A, {"U3H3U6E1R2D2G1L1H1F1R1E1U3E1R2D4G1L1H1F1R1E1U4E1R2D5G1L1H1F1R1E1"}},
          {HAND_B, {"  U11E1R1F1D11F2R2E1R3D1G4L2d1g2d2"}},
          {HAND_C, {HAND_A, HAND_B}},
          {HAND_D, {"U3E3U6H1L2D2F1R1E1G1L1H1U3H1L2D4F1R1E1G1L1H1U4H1L2D5F1R1E1G1L1H1"}},
          {HAND_E, {"  U11H1L1G1D11G2L2H1L3D1F4R2d1F2d2"}},
          {HAND_F, {HAND_D, HAND_E}},
      },
      {
          /* 1 */ head(),
          /* 2 */ draw("C0M120,220C3X", TORSO, "S08"),
          /* 3 */ draw("C0M140,140C3X", HAND_C, "C0M220,140C3X", HAND_F),
          /* 4 */ pause(2),
          /* 5 */ draw("C0M140,140  X", HAND_C, "M220,140X", HAND_F),
          /* 6 */ draw("C0M120,140C3X", HAND_C, "C0M240,140C3X", HAND_F),
          /* 7 */ pause(2),
          /* 8 */ draw("C0M120,140  X", HAND_C, "M240,140X", HAND_F),
      },
  };
}

// A finger at the lips, then two crossed flat hands under the chin move down and apart.
sign_script quieter() {
  return {
      "QUIETER",
      {
          {HAND_A, {"U3E4R1E5R1F1D1G5E1F1D2U1F1D2U1F1D2G3"}},
          {HAND_B, {"  E15R11G3L4R4E2R4G3L4R6G2L4R4G2L6G3R3F2D2L6G2L3G1"}},
          {HAND_C, {"  H15L11F3R4L4H2L4F3R4L6F2R4L4F2R6F3L3G2D2R6F2R3F1"}},
      },
      {
          /*  1 */ head(),
          /*  2 */ draw("C0M120,220C3X", TORSO, "S8"),
          /*  3 */ draw("C0M157,115C3X", HAND_A),
          /*  4 */ pause(2),
          /*  5 */ draw("C0M157,115X", HAND_A, "TA0"),
          /*  6 */ draw("C0M135,130C3X", HAND_B, "C0M220,130C3X", HAND_C),
          /*  7 */ pause(2),
          /*  8 */ draw("C0M135,130  X", HAND_B, "M220,130X", HAND_C),
          /*  9 */ draw("C0M110,160C3X", HAND_B, "C0M245,160C3X", HAND_C),
          /* 10 */ pause(2),
          /* 11 */ draw("C0M110,160  X", HAND_B, "M245,160X", HAND_C),
      },
  };
}

}  // namespace

const lesson_description& traits_lesson() {
  static const lesson_description lesson{
      .name = "TRAITS",
      .word_count = 8,
      // Only a test reads the word list, and TRAITS never tests.
      .words = " BRIGHTER,DARKER,FASTER,SLOWER,LOUDER,LITTLE,BIG,QUIETER",
      .legend_lines = {
          {1, 1, "1=BRIGHTER:2=DARKER:3=FASTER:4=SLOWER"},
          {3, 3, "5=LOUDER:6=LITTLE:7=BIG:8=QUIETER"},
      },
      .hint_line = "PRESS A NUMBER          <ESC> FOR MENU",
      .signs = {brighter(), darker(), faster(), slower(), louder(), little(), big(), quieter()},
      .return_program = "ANNEX",
      .retry_pause = 0,        // no test, so no "TRY AGAIN."
      .practice_only = true,  // MODE 3 before anything else
      .draw_head = head_form::traits,
      .circle = {},
  };
  return lesson;
}

}  // namespace kolvari
