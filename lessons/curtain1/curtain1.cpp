/*
 * Builds the seven-word lesson CURTAIN1 as constant data: a builder function per sign returns its
 * shape and step tables, and curtain1_lesson joins them with the screen texts in one lesson kept
 * until the program ends. A sign shows a hand by drawing its shape in colour 3, pauses, then draws
 * the same shape at the same point in colour 0 to clear it before the next position. Colour, scale
 * and angle carry over from one draw text to the next, so the order of steps matters even where
 * two steps look independent.
 */
#include "lessons/curtain1/curtain1.h"

namespace kolvari {

namespace {

// Two fists, one above the other, shift sideways in opposite directions.
sign_script produce() {
  // M draws a line as it moves, so C0 comes before it and C3 after: the way to 160,130 is drawn in
  // colour 0 and only the fist in colour 3. Step 7 has no C0 because step 6 leaves colour 0 in
  // force. The upper fist goes from x 160 to 180, the lower from 190 to 170. HAND_B is HAND_A
  // mirrored stroke for stroke, so a change to one needs the mirrored change in the other.
  return {
      "PRODUCE",
      {
          {HAND_A, {"S10U6E5R10F1D1G1L5F4D1G1L1H3    D1G1D1G1L2D2"}},
          {HAND_B, {"S10U6H5L10G1D1F1R5G4D1F1R1E3    D1F1D1F1R2D2"}},
      },
      {
          /*  1 */ head(),
          /*  2 */ draw("C0M120,220C3X", TORSO),
          /*  3 */ draw("C0M160,130C3X", HAND_A),
          /*  4 */ draw("C0M190,150C3X", HAND_B),
          /*  5 */ pause(1),
          /*  6 */ draw("C0M160,130X", HAND_A),
          /*  7 */ draw("M190,150X", HAND_B),
          /*  8 */ draw("C0M180,130C3X", HAND_A),
          /*  9 */ draw("C0M170,150C3X", HAND_B),
          /* 10 */ pause(1),
          /* 11 */ draw("C0M180,130X", HAND_A),
          /* 12 */ draw("M170,150X", HAND_B),
      },
  };
}

// Two hands, one above the other, swap sides.
sign_script direct() {
  // Step 14 names steps by their place in this table, counted from 1, so a step added or removed
  // above it shifts the 4 and the 13. The range starts after the figure and the scale are set and
  // ends with both hands cleared, so a new pass begins with no hand left over. Each shape closes
  // with TA0, or its turn of -90 would carry over to whatever is drawn next.
  return {
      "DIRECT",
      {
          {HAND_A, {"TA-90U2E5U2H1L2D1G1L1H1U2E1R2F1D1R2E1U1H3L4G2F1H1U7H1L1G1D8G1D6F1D4TA0"}},
          {HAND_B, {"TA-90U2H5U2E1R2D1F1R1E1U2H1L2G1D1L2H1U1E3R4F2G1E1U7E1R1F1D8F1D6G1D4TA0"}},
      },
      {
          /*  1 */ draw("X", TORSO),
          /*  2 */ head(),
          /*  3 */ draw("S08"),
          /*  4 */ draw("C0M195,130C3X", HAND_A),
          /*  5 */ draw("C0M155,150C3X", HAND_B),
          /*  6 */ pause(1),
          /*  7 */ draw("C0M195,130X", HAND_A),
          /*  8 */ draw("M155,150X", HAND_B),
          /*  9 */ draw("C0M155,130C3X", HAND_A),
          /* 10 */ draw("C0M195,150C3X", HAND_B),
          /* 11 */ pause(1),
          /* 12 */ draw("C0M155,130X", HAND_A),
          /* 13 */ draw("M195,150X", HAND_B),
          /* 14 */ repeat(4, 13, 2),
      },
  };
}

// Two fists at the sides of the chest move alternately up and down.
sign_script theater() {
  // HAND_C is HAND_A followed by HAND_B in one text: the second part starts where the first part's
  // last stroke ends, so a change to HAND_A's strokes can shift all of HAND_B. HAND_D to HAND_F
  // build the mirrored fist in the same way. The shapes hold no scale of their own and rely on the
  // S10 of step 3.
  return {
      "THEATER",
      {
          {HAND_A, {"U3H3U6E1R2D2G1L1H1F1R1E1U3E1R2D4G1L1H1F1R1E1U4          E1R2D5G1L1H1F1R1E1"}},
          {HAND_B, {"U4H2R2D1 E1R1F1D3G1L1H1F1R1E1U1F2            D5G3D4"}},
          {HAND_C, {HAND_A, HAND_B}},
          {HAND_D, {"U3E3U6H1L2D2F1R1E1G1L1H1U3H1L2D4F1R1E1G1L1H1U4          H1L2D5F1R1E1G1L1H1"}},
          {HAND_E, {"U4E2L2D1 H1L1G1D3F1R1E1G1L1H1U1G2            D5F3D4"}},
          {HAND_F, {HAND_D, HAND_E}},
      },
      {
          /*  1 */ head(),
          /*  2 */ draw("C0M120,220C3X", TORSO),
          /*  3 */ draw("S10"),
          /*  4 */ draw("C0M135,130C3X", HAND_C),
          /*  5 */ draw("C0M215,150C3X", HAND_F),
          /*  6 */ pause(1),
          /*  7 */ draw("C0M135,130  X", HAND_C),
          /*  8 */ draw("M215,150X", HAND_F),
          /*  9 */ draw("C0M135,150C3X", HAND_C),
          /* 10 */ draw("C0M215,130C3X", HAND_F),
          /* 11 */ pause(1),
          /* 12 */ draw("C0M135,150  X", HAND_C),
          /* 13 */ draw("M215,130X", HAND_F),
          /* 14 */ repeat(4, 13, 2),
      },
  };
}

// A fist moves left above a flat hand held level, which stays through both frames.
sign_script stage() {
  // HAND_D is drawn at step 4 and cleared only at step 10, while HAND_C alone is cleared and drawn
  // again 40 further left, from x 175 to 135. Step 1 gives TORSO no position, colour or scale, so
  // these come from TORSO's own text or from what was in force before the sign.
  return {
      "STAGE",
      {
          {HAND_A, {"U3H3U6E1R2D2G1L1H1F1R1E1U3E1R2D4G1L1H1F1R1E1U4E1R2D5G1L1H1F1R1E1"}},
          {HAND_B, {"U4E1R1F1D3G1L1H1F1R1E1U1F2L7F2R1L1H2R7D4G3D3"}},
          {HAND_C, {HAND_A, HAND_B}},
          {HAND_D, {"L5H2L15D1F1R7L4D1F1R2F4R3R4"}},
      },
      {
          /*  1 */ draw("X", TORSO),
          /*  2 */ head(),
          /*  3 */ draw("S10C0M175,120C3X", HAND_C),
          /*  4 */ draw("C0M210,130S10C3X", HAND_D),
          /*  5 */ pause(1),
          /*  6 */ draw("C0M175,120X", HAND_C),
          /*  7 */ draw("S10C0M135,120C3X", HAND_C),
          /*  8 */ pause(1),
          /*  9 */ draw("C0M135,120X", HAND_C),
          /* 10 */ draw("M210,130X", HAND_D),
      },
  };
}

// As DIRECT, the upper hand turned and at scale 7; it leaves angle 0 and scale 8.
sign_script manage() {
  // The turn and the scale open in HAND_B and close in HAND_C, so the two work only when joined as
  // HAND_D: HAND_C's D4 is 7 pixels long at scale 7 (4 * 7 / 4), but would be 8 at scale 8. HAND_A
  // sets no scale and is drawn right after HAND_D, so it needs the S8 that HAND_D leaves behind.
  return {
      "MANAGE",
      {
          {HAND_A, {"U4E5U3F2D1L2R4F1D1L1R1F1D1L1R1F1D1L1R1F1D1G3L2G1"}},
          {HAND_B, {"TA-45S7U3E3U6H1L2D2F1R1E1G1L1H1U3H1L2D4F1R1E1G1L1H1U4H1L2D5F1R1E1G1L1H1"}},
          {HAND_C, {"U5H1L1G1D4F1R1E1G1L1H1G1E1U6H2L1G4D7F3D4TA0S8"}},
          {HAND_D, {HAND_B, HAND_C}},
      },
      {
          /*  1 */ draw("X", TORSO),
          /*  2 */ head(),
          /*  3 */ draw("S08"),
          /*  4 */ draw("C0M195,130C3X", HAND_D),
          /*  5 */ draw("C0M155,150C3X", HAND_A),
          /*  6 */ pause(1),
          /*  7 */ draw("C0M195,130X", HAND_D),
          /*  8 */ draw("M155,150X", HAND_A),
          /*  9 */ draw("C0M155,130C3X", HAND_D),
          /* 10 */ draw("C0M195,150C3X", HAND_A),
          /* 11 */ pause(1),
          /* 12 */ draw("C0M155,130X", HAND_D),
          /* 13 */ draw("M195,150X", HAND_A),
          /* 14 */ repeat(4, 13, 2),
      },
  };
}

// The fists of PRODUCE at the sides of the chest, moving as in THEATER.
sign_script performance() {
  // The fists keep their x, 135 and 215, and trade heights: 130 and 150 in the first frame, 150
  // and 130 in the second. A clearing step must repeat the position of the step that drew the
  // hand, so a moved frame means changing both, such as steps 4 and 7.
  return {
      "PERFORMANCE",
      {
          {HAND_A, {"S10U6E5R10F1D1G1L5F4D1G1L1H3    D1G1D1G1L2D2"}},
          {HAND_B, {"S10U6H5L10G1D1F1R5G4D1F1R1E3    D1F1D1F1R2D2"}},
      },
      {
          /*  1 */ head(),
          /*  2 */ draw("C0M120,220C3X", TORSO),
          /*  3 */ draw("S10"),
          /*  4 */ draw("C0M135,130C3X", HAND_A),
          /*  5 */ draw("C0M215,150C3X", HAND_B),
          /*  6 */ pause(1),
          /*  7 */ draw("C0M135,130  X", HAND_A),
          /*  8 */ draw("M215,150X", HAND_B),
          /*  9 */ draw("C0M135,150C3X", HAND_A),
          /* 10 */ draw("C0M215,130C3X", HAND_B),
          /* 11 */ pause(1),
          /* 12 */ draw("C0M135,150  X", HAND_A),
          /* 13 */ draw("M215,130X", HAND_B),
          /* 14 */ repeat(4, 13, 2),
      },
  };
}

// PERFORMANCE, then two upright open hands side by side.
sign_script performer() {
  // Steps 1 to 14 are those of PERFORMANCE. HAND_C and HAND_D get their values only at steps 15
  // and 16, because a set step names them, so no step before these may draw them. Both open hands
  // use the S10 still in force from the fists' texts.
  return {
      "PERFORMER",
      {
          {HAND_A, {"S10U6E5R10F1D1G1L5F4D1G1L1H3    D1G1D1G1L2D2"}},
          {HAND_B, {"S10U6H5L10G1D1F1R5G4D1F1R1E3    D1F1D1F1R2D2"}},
          {HAND_C,
           {"U3H2U12E1R1  D6U9E1R1  D7U9E1R1  D8U8E1R1F1D11   L3G1D1F1  R1F1 "
            "D2U2H1L1H1U1E1R4F1D7G1D5"}},
          {HAND_D,
           {"U3H2U12E1R1  D6U9E1R1  D7U8E1R1  D7U6E1R1F1D10                                  "
            "F3D7G1D4"}},
      },
      {
          /*  1 */ head(),
          /*  2 */ draw("C0M120,220C3X", TORSO),
          /*  3 */ draw("S10"),
          /*  4 */ draw("C0M135,130C3X", HAND_A),
          /*  5 */ draw("C0M215,150C3X", HAND_B),
          /*  6 */ pause(1),
          /*  7 */ draw("C0M135,130  X", HAND_A),
          /*  8 */ draw("M215,150X", HAND_B),
          /*  9 */ draw("C0M135,150C3X", HAND_A),
          /* 10 */ draw("C0M215,130C3X", HAND_B),
          /* 11 */ pause(1),
          /* 12 */ draw("C0M135,150  X", HAND_A),
          /* 13 */ draw("M215,130X", HAND_B),
          /* 14 */ repeat(4, 13, 2),
          /* 15 */ set({HAND_C}),
          /* 16 */ set({HAND_D}),
          /* 17 */ draw("C0M155,140C3X", HAND_D),
          /* 18 */ draw("C0M200,140C3X", HAND_C),
          /* 19 */ pause(1),
          /* 20 */ draw("C0M155,140X", HAND_D),
          /* 21 */ draw("C0M200,140X", HAND_C),
      },
  };
}

}  // namespace

// The tables are built on the first call and later calls return the same object, so a caller may
// keep the reference instead of copying the lesson.
const lesson_description& curtain1_lesson() {
  // A word's number is its place in three lists that must agree: 5 is MANAGE in the legend, the
  // fifth name in .words and the fifth entry of .signs. A new word also raises .word_count. The
  // named fields must stay in the order in which lesson_description declares them, or this does
  // not compile.
  static const lesson_description lesson{
      .name = "CURTAIN1",
      .word_count = 7,
      .words = " PRODUCE,DIRECT,THEATER,STAGE,MANAGE,PERFORMANCE,PERFORMER",
      .legend_lines = {
          {1, 1, "1=PRODUCE:2=DIRECT:3=THEATER:4=STAGE"},
          {3, 2, "5=MANAGE:6=PERFORMANCE:7=PERFORMER"},
      },
      .hint_line = "PRESS THE NUMBER        <ESC> FOR MENU",
      .signs = {produce(), direct(), theater(), stage(), manage(), performance(), performer()},
      .return_program = "FOYER",
      .retry_pause = 1,
      .practice_only = false,
      .draw_head = head_form::curtain,
      .circle = {},  // no circle
  };
  return lesson;
}

}  // namespace kolvari
