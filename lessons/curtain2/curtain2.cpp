/*
 * Builds the seven-word lesson CURTAIN2 as constant data, with a shape table and a step table per
 * sign, gathered by curtain2_lesson into one object. Several signs hold one hand still while the
 * other is drawn in colour 3, cleared in colour 0 and drawn again elsewhere; others move both
 * hands in the same step. Colour, scale and angle stay in force between draw texts, so a text
 * often depends on the one before it. ROLE also needs the circle settings, which are kept with the
 * lesson and not with the sign.
 */
#include "lessons/curtain2/curtain2.h"

namespace kolvari {

namespace {

// One hand stays at (200,160) while the other is shown at (150,150), then at (170,150).
sign_script improvise() {
  // The S10 in step 2 stands after TORSO, so it scales the hands and not the torso. HAND_D is
  // drawn before the repeated steps 4 to 9 and cleared after them, which keeps it in view through
  // the passes. In step 11 the one C0 serves both hands, since neither shape's text changes the
  // colour.
  return {
      "IMPROVISE",
      {
          {HAND_A, {"U3H3U10E1R1F1D4E1R2D4G1L1H1U2D2F1R1E1U4E1R2D5G1L1H1F1R1E1"}},
          {HAND_B, {"U4E1R1F1D3G1L1H1F1R1E1U1F2L7F2R1L1H2R7D4G3D2"}},
          {HAND_C, {HAND_A, HAND_B}},
          {HAND_D, {"U6H5L10G1D1F1R5G1D1F1D1F1D1F1R3D2"}},
      },
      {
          /*  1 */ head(),
          /*  2 */ draw("C0M120,220C3X", TORSO, "S10"),
          /*  3 */ draw("C0M200,160C3X", HAND_D),
          /*  4 */ draw("C0M150,150C3X", HAND_C),
          /*  5 */ pause(1),
          /*  6 */ draw("C0M150,150X", HAND_C),
          /*  7 */ draw("C0M170,150C3X", HAND_C),
          /*  8 */ pause(1),
          /*  9 */ draw("C0M170,150X", HAND_C),
          /* 10 */ repeat(4, 9, 2),
          /* 11 */ draw("C0M170,150X", HAND_C, "M200,160X", HAND_D),
      },
  };
}

// A turned hand stays at (200,120) while the other moves down from (150,120) to (150,140).
sign_script scene() {
  // HAND_B must end with TA0: HAND_A sets no angle, so at step 5 it would otherwise come out
  // turned by -200 as well. The pause at step 4 shows the still hand alone for a second before the
  // moving one appears.
  return {
      "SCENE",
      {
          {HAND_A, {"R7    E4R4F1R1G1U1D1G1L3R4F1D1G1L3R4F1D1G1L3R3F1D1G1L1G2L7"}},
          {HAND_B, {"TA-200R2E4R3H2L1D2U8H1L1D7U7H1L1D6U6H1L1D5U5H1L1G1D5G5D3TA0"}},
      },
      {
          /*  1 */ head(),
          /*  2 */ draw("C0M120,220C3X", TORSO, "S10"),
          /*  3 */ draw("C0M200,120C3X", HAND_B),
          /*  4 */ pause(1),
          /*  5 */ draw("C0M150,120C3X", HAND_A),
          /*  6 */ pause(1),
          /*  7 */ draw("C0M150,120X", HAND_A),
          /*  8 */ draw("C0M150,140C3X", HAND_A),
          /*  9 */ pause(1),
          /* 10 */ draw("C0M150,140X", HAND_A),
          /* 11 */ draw("C0M200,120X", HAND_B),
      },
  };
}

// An upright hand stays at (210,145); the other goes once round the circle, then rests.
sign_script role() {
  // Step 5 gives only the shape to move; radius and step come from the lesson's .circle. Step 6
  // then draws the same hand at (160,140) so that it can be held for a second and cleared by step
  // 8. HAND_B sets its own angle but no scale, so it counts on the S10 given by step 2 and HAND_A.
  return {
      "ROLE",
      {
          {HAND_A,
           {"S10U3E2U12H1L1  D6U9H1L1  D7U8H1L1  D7U6H1L1G1D10 U3H1L1G1D4"
            "                         D7F1D4"}},
          {HAND_B,
           {"TA-45U2l1H3U5r2f2g1l1h1f1r1e1h2u2r2f2g1l1h1f1r1e1h5u1e1r1f1u2e1r1f1d4h2f6l3g1d1f1r2"
            "l2h1u1e1r4f1d4g2d3TA0"}},
      },
      {
          /* 1 */ head(),
          /* 2 */ draw("C0M120,220C3X", TORSO, "S10"),
          /* 3 */ draw("C0M210,145C3X", HAND_A),
          /* 4 */ pause(1),
          /* 5 */ circle(HAND_B),
          /* 6 */ draw("C0M160,140C3X", HAND_B),
          /* 7 */ pause(1),
          /* 8 */ draw("C0M210,145X", HAND_A, "M160,140X", HAND_B),
      },
  };
}

// A hand moves down beside an upright one; then the figure is drawn again (the head twice)
// for hands held together and then side by side.
sign_script script() {
  // The first pair of hands is cleared by step 11, before steps 12 to 14 assign the shapes of the
  // second part. That part is drawn at scale 8, so its clearing texts repeat S08: at another scale
  // they would miss the strokes. HAND_D and HAND_E are mirror images with one starting point,
  // (180,130). Their first three strokes, U7, a diagonal of 3 and a side stroke of 6, lead to
  // (162,110) and (198,110), which puts the hands side by side.
  return {
      "SCRIPT",
      {
          {HAND_A, {"U2H2U12E1R1  D6U9E1R1  D7U8E1R1  D7U6E1R1F1D17F1"}},
          {HAND_B, {"R7    E4R4F1R1G1U1D1G1L3R4F1D1G1L3R4F1D1G1L3R3F1D1G1L1G2L7"}},
          {HAND_C,
           {"U2H5U3E5R1F1D1G4E4R1F1D1G3E3R1F1D1G2E2R1F1D1 G2 F2 D2U2 H2    E2F2   G2E2H2U1E1R1F2"
            "H2U1E1R1F3H3U1E1R1F4H4U1E1R1  F5D3G5D2"}},
          {HAND_D, {" U7 H3   L6  D1F2  R2G5D1F1   E3G4 D1F1   E3G3 D1F1   E2G2 D1F1   E6R1"}},
          {HAND_E, {" U7 E3   R6  D1G2  L2F5D1G1   H3F4 D1G1   H3F3 D1G1   H2F2 D1G1   H6L1"}},
      },
      {
          /*  1 */ draw("X", TORSO),
          /*  2 */ head(),
          /*  3 */ draw("S10C0M190,160C3X", HAND_A),
          /*  4 */ pause(1),
          /*  5 */ draw("C0M155,140S10C3X", HAND_B),
          /*  6 */ pause(1),
          /*  7 */ draw("C0M155,140X", HAND_B),
          /*  8 */ draw("C0M155,160S10C3X", HAND_B),
          /*  9 */ pause(1),
          /* 10 */ draw("C0M155,160X", HAND_B),
          /* 11 */ draw("C0M190,160  X", HAND_A),
          /* 12 */ set({HAND_C}),
          /* 13 */ set({HAND_D}),
          /* 14 */ set({HAND_E}),
          /* 15 */ draw("X", TORSO),
          /* 16 */ head(),
          /* 17 */ head(),
          /* 18 */ draw("C0S08M160,150C3X", HAND_C),
          /* 19 */ pause(1),
          /* 20 */ draw("C0S08M160,150  X", HAND_C),
          /* 21 */ draw("C0S08M180,130C3X", HAND_D, "C0M180,130C3X", HAND_E),
          /* 22 */ pause(1),
          /* 23 */ draw("C0S08M180,130  X", HAND_D, "C0M180,130 X", HAND_E),
      },
  };
}

// Two hands move down the chest from y 150 to y 170.
sign_script costume() {
  // Both hands are drawn in one step, so no pause can fall between them and they move together.
  // Step 3 sets S10 once for all later texts. HAND_B mirrors HAND_A stroke for stroke, so edit
  // them as a pair.
  return {
      "COSTUME",
      {
          {HAND_A, {"U7E4U3H1L1G1D2L2H1U5E1R4E1U1H1L5G5D9F2"}},
          {HAND_B, {"U7H4U3E1R1F1D2R2E1U5H1L4H1U1E1R5F5D9G2"}},
      },
      {
          /* 1 */ head(),
          /* 2 */ draw("X", TORSO),
          /* 3 */ draw("S10C0M160,150C3X", HAND_A, "C0M200,150C3X", HAND_B),
          /* 4 */ pause(1),
          /* 5 */ draw("C0M160,150X", HAND_A, "C0M200,150X", HAND_B),
          /* 6 */ draw("C0M160,170C3X", HAND_A, "C0M200,170C3X", HAND_B),
          /* 7 */ pause(1),
          /* 8 */ draw("C0M160,170X", HAND_A, "C0M200,170X", HAND_B),
      },
  };
}

// Two turned hands beside the face move alternately up and down.
sign_script make_up() {
  // The hands mirror each other in angle as well as in strokes, +45 against -45. Each shape sets
  // scale 8 and its angle itself, so it comes out the same in every pass whatever was drawn
  // before. With both hands in one text a pass takes six steps, 3 to 8, and ends with both
  // cleared.
  return {
      "MAKE UP",
      {
          {HAND_A,
           {"TA+45S08E3U4E5R14F7D1G1L1H6F5D1G1L1H7F6  G1L2H7F5  G1L2G2E2H6F3  G1L2H3G1TA0"}},
          {HAND_B,
           {"TA-45S08H3U4H5L14G7D1F1R1E6G5D1F1R1E7G6  F1R2E7G5  F1R2F2H2E6G3  F1R2E3F1TA0"}},
      },
      {
          /* 1 */ draw("X", TORSO),
          /* 2 */ head(),
          /* 3 */ draw("C0M130,120C3X", HAND_A, "C0M230,140C3X", HAND_B),
          /* 4 */ pause(1),
          /* 5 */ draw("C0M130,120  X", HAND_A, "C0M230,140  X", HAND_B),
          /* 6 */ draw("C0M130,140C3X", HAND_A, "C0M230,120C3X", HAND_B),
          /* 7 */ pause(1),
          /* 8 */ draw("C0M130,140  X", HAND_A, "C0M230,120  X", HAND_B),
          /* 9 */ repeat(3, 8, 2),
      },
  };
}

// One hand stays at (200,160) while a hand turned one way, then the other, is shown at
// (150,150) and at (170,150).
sign_script rehearse() {
  // HAND_A and HAND_B hold the same strokes and differ only in the angle, +15 against -15, so the
  // hand seems to turn by 30 degrees between frames; a change to the strokes belongs in both.
  // Small and capital letters mean the same in a draw text. HAND_C is drawn before the repeated
  // steps 4 to 9 and stays through them.
  return {
      "REHEARSE",
      {
          {HAND_A,
           {"TA+15U2l1H3U5r2f2g1l1h1f1r1e1h2u2r2f2g1l1h1f1r1e1h5u1e1r1f1u2e1r1f1d4h2f6l3g1d1f1r2"
            "l2h1u1e1r4f1d4g2d3TA0"}},
          {HAND_B,
           {"TA-15U2l1H3U5r2f2g1l1h1f1r1e1h2u2r2f2g1l1h1f1r1e1h5u1e1r1f1u2e1r1f1d4h2f6l3g1d1f1r2"
            "l2h1u1e1r4f1d4g2d3TA0"}},
          {HAND_C, {"U6H5L10G1D1F1R5G1D1F1D1F1D1F1R3D2"}},
      },
      {
          /*  1 */ head(),
          /*  2 */ draw("C0M120,220C3X", TORSO, "S10"),
          /*  3 */ draw("C0M200,160C3X", HAND_C),
          /*  4 */ draw("C0M150,150C3X", HAND_A),
          /*  5 */ pause(1),
          /*  6 */ draw("C0M150,150X", HAND_A),
          /*  7 */ draw("C0M170,150C3X", HAND_B),
          /*  8 */ pause(1),
          /*  9 */ draw("C0M170,150X", HAND_B),
          /* 10 */ repeat(4, 9, 2),
          /* 11 */ draw("C0M170,150X", HAND_A, "M200,160X", HAND_C),
      },
  };
}

}  // namespace

// The first call runs the seven builders; after that the same lesson is returned without building
// anything again.
const lesson_description& curtain2_lesson() {
  // Commas part the names in .words, which is why MAKE UP can hold a blank. It is the sixth name,
  // 6 in the legend and the sixth entry of .signs, and these places must stay in step. There is
  // one .circle for the whole lesson, so another sign with a circle step would share ROLE's radius
  // of 10.
  static const lesson_description lesson{
      .name = "CURTAIN2",
      .word_count = 7,
      .words = " IMPROVISE,SCENE,ROLE,SCRIPT,COSTUME,MAKE UP,REHEARSE",
      .legend_lines = {
          {1, 3, "1=IMPROVISE:2=SCENE:3=ROLE:4=SCRIPT"},
          {3, 5, "5=COSTUME:6=MAKE UP:7=REHEARSE"},
      },
      .hint_line = "PRESS THE NUMBER        <ESC> FOR MENU",
      .signs = {improvise(), scene(), role(), script(), costume(), make_up(), rehearse()},
      .return_program = "FOYER",
      .retry_pause = 1,
      .practice_only = false,
      .draw_head = head_form::curtain,
      .circle = {.radius = 10, .step = 5, .hold = 0, .three_texts = true},  // ROLE's circle
  };
  // Returned by reference to an object that lasts until the program ends, so callers have nothing
  // to free.
  return lesson;
}

}  // namespace kolvari
