/*
 * Builds seven signs as data: named pen texts for the hands, and numbered steps that show, hold
 * and wipe them. A hand is shown in colour 3 and wiped by running the same text from the same
 * point at the same scale in colour 0, so a show and its wipe must be changed together. The C0
 * before a move hides the line the pen would otherwise draw on its way. curtain3_lesson() gathers
 * the signs into one description, with words, legend and signs in the same order.
 */
#include "lessons/curtain3/curtain3.h"

namespace kolvari {

namespace {

// Two fists before the chest move alternately up and down.
sign_script act() {
  // HAND_C runs HAND_A and then HAND_B, so HAND_B starts where HAND_A's pen stops. HAND_D to
  // HAND_F are the same strokes with left and right exchanged, so a change on one side needs its
  // mirror on the other. The left hand goes from y 130 to 150 while the right goes from 150 to
  // 130. In step 5 the second hand needs no C0, because the first one's colour still holds.
  return {
      "ACT",
      {
          {HAND_A, {"U3H3U6E1R2D2G1L1H1F1R1E1U3E1R2D4G1L1H1F1R1E1U4E1R2D5G1L1H1F1R1E1"}},
          {HAND_B, {"U5E1R1F1D4G1L1H1F1R1E1F1H1U6R1F4D7G3D4"}},
          {HAND_C, {HAND_A, HAND_B}},
          {HAND_D, {"U3E3U6H1L2D2F1R1E1G1L1H1U3H1L2D4F1R1E1G1L1H1U4H1L2D5F1R1E1G1L1H1"}},
          {HAND_E, {"U5H1L1G1D4F1R1E1G1L1H1G1E1U6L1G4D7F3D4"}},
          {HAND_F, {HAND_D, HAND_E}},
      },
      {
          /* 1 */ head(),
          /* 2 */ draw("C0M120,220C3X", TORSO, "S10"),
          /* 3 */ draw("C0M135,130C3X", HAND_C, "C0M215,150C3X", HAND_F),
          /* 4 */ pause(1),
          /* 5 */ draw("C0M135,130  X", HAND_C, "M215,150X", HAND_F),
          /* 6 */ draw("C0M135,150C3X", HAND_C, "C0M215,130C3X", HAND_F),
          /* 7 */ pause(1),
          /* 8 */ draw("C0M135,150  X", HAND_C, "M215,130X", HAND_F),
          /* 9 */ repeat(3, 8, 2),
      },
  };
}

// As ACT, with the hands closer together.
sign_script drama() {
  // The hands start at x 150 and 200, 50 pixels apart where ACT has 80, and trade the heights 130
  // and 150. S10 follows TORSO in step 2, so it sets the scale for the hands; it can stay outside
  // the repeated steps because nothing in them changes the scale.
  return {
      "DRAMA",
      {
          {HAND_A, {"U2E5U2H1L2D1G1L1H1U2E1R2F1D1R2E1U1H3L4G2F1H1U7H1L1G1D8G1D6F1D4"}},
          {HAND_B, {"U2H5U2E1R2D1F1R1E1U2H1L2G1D1L2H1U1E3R4F2G1E1U7E1R1F1D8F1D6G1D4"}},
      },
      {
          /* 1 */ head(),
          /* 2 */ draw("C0M120,220C3X", TORSO, "S10"),
          /* 3 */ draw("C0M150,130C3X", HAND_A, "C0M200,150C3X", HAND_B),
          /* 4 */ pause(1),
          /* 5 */ draw("C0M150,130  X", HAND_A, "M200,150X", HAND_B),
          /* 6 */ draw("C0M150,150C3X", HAND_A, "C0M200,130C3X", HAND_B),
          /* 7 */ pause(1),
          /* 8 */ draw("C0M150,150  X", HAND_A, "M200,130X", HAND_B),
          /* 9 */ repeat(3, 8, 2),
      },
  };
}

// Two small hands beside the mouth move apart and up.
sign_script comedy() {
  // Between the frames each hand moves 15 pixels outward and 10 up: x goes from 170 to 155 and
  // from 190 to 205, y from 120 to 110. The scale counts quarters of a pixel, so at S08 a unit is
  // 2 pixels, against 2.5 at S10.
  return {
      "COMEDY",
      {
          {HAND_A, {"U7E4U3H1L1G1D2L2H1U5E1R4E1U1H1L5G5D9F2"}},
          {HAND_B, {"U7H4U3E1R1F1D2R2E1U5H1L4H1U1E1R5F5D9G2"}},
      },
      {
          /* 1 */ head(),
          /* 2 */ draw("C0M120,220C3X", TORSO, "S08"),
          /* 3 */ draw("C0M170,120C3X", HAND_A, "C0M190,120C3X", HAND_B),
          /* 4 */ pause(1),
          /* 5 */ draw("C0M170,120  X", HAND_A, "M190,120X", HAND_B),
          /* 6 */ draw("C0M155,110C3X", HAND_A, "C0M205,110C3X", HAND_B),
          /* 7 */ pause(1),
          /* 8 */ draw("C0M155,110  X", HAND_A, "M205,110X", HAND_B),
          /* 9 */ repeat(3, 8, 2),
      },
  };
}

// Both hands, held up before the face, move down once.
sign_script tragedy() {
  // Both hands keep their x and go from y 110 to 130. A repeat step would bring them back up and
  // turn the single movement into two. Blanks inside a text draw nothing: without them HAND_A is
  // the same stroke as ACT's HAND_A.
  return {
      "TRAGEDY",
      {
          {HAND_A, {"U3H3U6E1R2D2G1L1H1F1R1E1U3E1R2D4G1L1H1F1R1E1U4          E1R2D5G1L1H1F1R1E1"}},
          {HAND_B, {"U4H2R2D1 E1R1F1D3G1L1H1F1R1E1U1F2            D5G3D4"}},
          {HAND_C, {HAND_A, HAND_B}},
          {HAND_D, {"U3E3U6H1L2D2F1R1E1G1L1H1U3H1L2D4F1R1E1G1L1H1U4          H1L2D5F1R1E1G1L1H1"}},
          {HAND_E, {"U4E2L2D1 H1L1G1D3F1R1E1G1L1H1U1G2            D5F3D4"}},
          {HAND_F, {HAND_D, HAND_E}},
      },
      {
          /* 1 */ head(),
          /* 2 */ draw("C0M120,220C3X", TORSO, "S10"),
          /* 3 */ draw("C0M150,110C3X", HAND_C, "C0M210,110C3X", HAND_F),
          /* 4 */ pause(1),
          /* 5 */ draw("C0M150,110  X", HAND_C, "M210,110X", HAND_F),
          /* 6 */ draw("C0M150,130C3X", HAND_C, "C0M210,130C3X", HAND_F),
          /* 7 */ pause(1),
          /* 8 */ draw("C0M150,130  X", HAND_C, "M210,130X", HAND_F),
      },
  };
}

// No figure: a hand slides down one side of an upright flat hand, then down the other.
sign_script program_sign() {
  // With no torso step to set the scale, the hand texts begin with S10 themselves. HAND_A stands
  // from step 1 until step 14 wipes it. HAND_B slides at x 125 and HAND_C at x 195, both from y
  // 110 to 130, and step 7 wipes HAND_B before HAND_C appears.
  return {
      "PROGRAM",
      {
          {HAND_A,
           {"S10U3E2U12H1L1  D6U9H1L1  D7U8H1L1  D7U6H1L1G1D10 U3H1L1G1D4"
            "                         D7F1D4"}},
          {HAND_B, {"S10U6E5R10F1D1G1L5F4D1G1L1H3    D1G1D1G1L2D2"}},
          {HAND_C, {"S10U6 H3L5D1F1R2L2H1U1R5H2 L10G1D1F1R5G4D1F1R1E3    D1F1D1F1R2D2"}},
      },
      {
          /*  1 */ draw("C0M165,120C3X", HAND_A),
          /*  2 */ draw("C0M125,110C3X", HAND_B),
          /*  3 */ pause(1),
          /*  4 */ draw("C0M125,110X", HAND_B),
          /*  5 */ draw("C0M125,130C3X", HAND_B),
          /*  6 */ pause(1),
          /*  7 */ draw("C0M125,130X", HAND_B),
          /*  8 */ draw("C0M195,110C3X", HAND_C),
          /*  9 */ pause(1),
          /* 10 */ draw("C0M195,110X", HAND_C),
          /* 11 */ draw("C0M195,130C3X", HAND_C),
          /* 12 */ pause(1),
          /* 13 */ draw("C0M195,130X", HAND_C),
          /* 14 */ draw("C0M165,120  X", HAND_A),
      },
  };
}

// Two spread hands low before the body at scale 14, then higher and closer at scale 10. The
// torso is a text of its own, so its prefix carries the pen straight from the head.
sign_script audience() {
  // Step 5 names no scale and relies on the S14 from step 3; S10 may come only after that wipe, or
  // the smaller stroke would miss the larger hand's pixels. The hands go from x 135 and 205 to 155
  // and 195, so the gap shrinks from 70 to 40 pixels while they rise by 20.
  return {
      "AUDIENCE",
      {
          {HAND_A,
           {"      L6G2D2F1E1U1E1R1G2D2F1E1U1E2R1G3D3F1E2U1E2R1  G2D2F1  "
            "E2U1E2R1F1D1G2R2E3U3H1E1U1"}},
          {HAND_B,
           {"      R6F2D2G1H1U1H1L1F2D2G1H1U1H2L1F3D3G1H2U1H2L1  F2D2G1  "
            "H2U1H2L1G1D1F2L2H3U3E1H1U1"}},
      },
      {
          /* 1 */ head(),
          /* 2 */ draw(TORSO),
          /* 3 */ draw("C0S14M135,150C3X", HAND_A, "C0M205,150C3X", HAND_B),
          /* 4 */ pause(1),
          /* 5 */ draw("C0M135,150  X", HAND_A, "M205,150X", HAND_B),
          /* 6 */ draw("C0S10M155,130C3X", HAND_A, "C0M195,130C3X", HAND_B),
          /* 7 */ pause(1),
          /* 8 */ draw("C0M155,130  X", HAND_A, "M195,130X", HAND_B),
      },
  };
}

// A flat hand lies palm up (drawn with the torso); above it the other hand alternates
// between two shapes, the second turned fingers down.
sign_script ballet() {
  // HAND_A lies outside the repeated steps 3 to 8, so it stands through both passes until step 10.
  // Its S10 also serves HAND_B and HAND_C. HAND_C turns the pen by 180 degrees, which makes its U
  // strokes run down the screen, and must end with TA0 or whatever is drawn next would be turned
  // too.
  return {
      "BALLET",
      {
          {HAND_A, {"      G13D1F1R1E4G5D1F1R1E5G5D1F1R1E6G5D1F1R1E6F1D2F1R1E1U5E3U5E2"}},
          {HAND_B, {"D2G3D4F1R1D1F1R1G3D1F1R1E3R1F3R1E1U1H3  E3U3H2U3"}},
          {HAND_C, {"TA180U2  H3U4E1R1 u1E1R1      h3u1e1r1f2D3u6e1r1f1d5  f2  r2f1d4g2d3TA0"}},
      },
      {
          /*  1 */ head(),
          /*  2 */ draw("C0M120,220C3X", TORSO, "C0M170,140C3S10X", HAND_A),
          /*  3 */ draw("C0M155,130C3X", HAND_B),
          /*  4 */ pause(1),
          /*  5 */ draw("C0M155,130X", HAND_B),
          /*  6 */ draw("C0M155,110C3X", HAND_C),
          /*  7 */ pause(1),
          /*  8 */ draw("C0M155,110X", HAND_C),
          /*  9 */ repeat(3, 8, 2),
          /* 10 */ draw("C0M170,140X", HAND_A),
      },
  };
}

}  // namespace

// The description is built on the first call and lives until the program ends, so a caller may
// keep its address; later calls return the same object without running the sign functions again.
const lesson_description& curtain3_lesson() {
  // A sign's number is its place in the lists: PROGRAM is fifth in words, 5 in the legend and
  // fifth in signs. Adding or moving a sign means changing these together, and word_count with
  // them. The circle settings stay empty because no sign here has a circle step.
  static const lesson_description lesson{
      .name = "CURTAIN3",
      .word_count = 7,
      .words = " ACT,DRAMA,COMEDY,TRAGEDY,PROGRAM,AUDIENCE,BALLET",
      .legend_lines = {
          {1, 5, "1=ACT:2=DRAMA:3=COMEDY:4=TRAGEDY"},
          {3, 7, "5=PROGRAM:6=AUDIENCE:7=BALLET"},
      },
      .hint_line = "PRESS THE NUMBER        <ESC> FOR MENU",
      .signs = {act(), drama(), comedy(), tragedy(), program_sign(), audience(), ballet()},
      .return_program = "FOYER",
      .retry_pause = 1,
      .practice_only = false,
      .draw_head = head_form::curtain,
      .circle = {},
  };
  return lesson;
}

}  // namespace kolvari
