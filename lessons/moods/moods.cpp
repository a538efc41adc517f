/*
 * Builds eight signs of feeling as pen texts with steps that show a hand in colour 3, hold it, and
 * wipe it by retracing it in colour 0. A wipe works only at the place and scale of its show, and
 * the scale carries over from one text to the next until another S changes it. Several signs
 * change the hand's size, so where each S stands matters more than the strokes do. moods_lesson()
 * collects the signs in the order of their words and numbers.
 */
#include "lessons/moods/moods.h"

namespace kolvari {

namespace {

// Open hands beside the face rise by 20 pixels, twice. An erase text's C0 holds for
// its second hand too.
sign_script embarrassed() {
  // HAND_B mirrors HAND_A and stands 60 pixels to its right and 20 lower. The left hand goes from
  // y 125 to 105, the right from 145 to 125. The S10 of step 3 comes after the torso, so it leaves
  // the torso's size alone, and it holds through step 8 because the later texts name no scale.
  return {
      "EMBARRASSED",
      {
          {HAND_A,
           {"U2E2U3 E3u2H1L1d1G3u1E2u4H1L1G1d2G2U9H1L1G1D7G1H1U8H1L1G1D11G2L2H1L3d1F4R2d1F2d2"}},
          {HAND_B,
           {"U2H2U3 h3u2e1r1d1f3u1h2u4e1r1f1d2f2U9E1R1F1D7f1e1U8E1R1F1D11f2r2e1r3d1g4l2d1g2d2"}},
      },
      {
          /* 1 */ head(),
          /* 2 */ draw("X", TORSO),
          /* 3 */ draw("S10C0M150,125C3X", HAND_A, "C0M210,145C3X", HAND_B),
          /* 4 */ pause(2),
          /* 5 */ draw("   C0M150,125  X", HAND_A, "M210,145X", HAND_B),
          /* 6 */ draw("   C0M150,105C3X", HAND_A, "C0M210,125C3X", HAND_B),
          /* 7 */ pause(2),
          /* 8 */ draw("   C0M150,105  X", HAND_A, "C0M210,125  X", HAND_B),
          /* 9 */ repeat(3, 8, 2),
      },
  };
}

// Two flat hands across the body, then both smaller and the upper one higher; the
// last text puts scale 14 back.
sign_script relieved() {
  // The lower hand stays at y 180 while the upper one goes from 140 to 130. Going from scale 10 to
  // 8 takes a unit from 2.5 to 2 pixels, so the R15 edge of HAND_A shrinks from about 37 pixels to
  // 30. The closing s14 must follow both wipes: placed before them, it would make them retrace at
  // the wrong size.
  return {
      "RELIEVED",
      {
          {HAND_A, {"U5E6R15D1G1L7R4D1G1L2G4L3D4"}},
          {HAND_B, {"U5H6L15D1F1R7L4D1F1R2F4R3D4"}},
      },
      {
          /* 1 */ draw("X", TORSO),
          /* 2 */ head(),
          /* 3 */ draw("C0S10M210,180C3X", HAND_B, "C0M140,140C3X", HAND_A),
          /* 4 */ pause(2),
          /* 5 */ draw("C0S10M210,180  X", HAND_B, "C0M140,140  X", HAND_A),
          /* 6 */ draw("C0S 8M210,180C3X", HAND_B, "C0M140,130C3X", HAND_A),
          /* 7 */ pause(2),
          /* 8 */ draw("C0S 8M210,180  X", HAND_B, "C0M140,130  X", HAND_A, "s14"),
      },
  };
}

// One finger at the corner of the mouth, then upright beside the face.
sign_script jealous() {
  // HAND_C joins two texts into one stroke, so HAND_B depends on where HAND_A's pen ends. The
  // first view stands at 150,120 and is wiped in step 5 before the second appears at 140,100. Both
  // views use scale 8, and the wipes inherit it from their shows.
  return {
      "JEALOUS",
      {
          {HAND_A, {"E3U3E10R1F1D1G4R1F2G4L1H1U1E2G2D1F1R1E4R1F2G5L1H1U1D1F1R1"}},
          {HAND_B, {"E4R1F1D1G3L1H1U1D1F1R1E1D3H6D3F1H1U3F6G3L2G1"}},
          {HAND_C, {HAND_A, HAND_B}},
          {HAND_D, {"U2E2U3  U 7H1L1G1D5U3H1L1G1D2U3H1L1G1D3U3H1L1G1D3G1D4F3D3"}},
      },
      {
          /* 1 */ draw("X", TORSO),
          /* 2 */ head(),
          /* 3 */ draw("S08C0M150,120C3X", HAND_C),
          /* 4 */ pause(2),
          /* 5 */ draw("C0M150,120  X", HAND_C),
          /* 6 */ draw("S08C0M140,100C3X", HAND_D),
          /* 7 */ pause(2),
          /* 8 */ draw("C0M140,100  X", HAND_D),
      },
  };
}

// Both hands in the O shape beside the face, then in the L shape a little further out.
sign_script surprised() {
  // HAND_D, HAND_E and HAND_H are HAND_A, HAND_B and HAND_G with left and right exchanged, so edit
  // them in pairs. The first frame uses HAND_G and HAND_H at x 140 and 220, the second HAND_C and
  // HAND_F at 130 and 230: each hand ends 10 pixels further out, at the same height and scale.
  return {
      "SURPRISED",
      {
          {HAND_A, {"U3H3U6E1R2D2G1L1H1F1R1E1U3E1R2D4G1L1H1F1R1E1U4E1R2D5G1L1H1F1R1E1"}},
          {HAND_B, {"  U11E1R1F1D11F2R2E1R3D1G4L2d1g2d2"}},
          {HAND_C, {HAND_A, HAND_B}},
          {HAND_D, {"U3E3U6H1L2D2F1R1E1G1L1H1U3H1L2D4F1R1E1G1L1H1U4H1L2D5F1R1E1G1L1H1"}},
          {HAND_E, {"  U11H1L1G1D11G2L2H1L3D1F4R2d1F2d2"}},
          {HAND_F, {HAND_D, HAND_E}},
          {HAND_G,
           {"U3H3U6E2R2F2D1G1H1F1E1U1H2U1E1R1F2D1G1E1U1H2E1R1F3D2G1L1H1F1R1E1U2H1F0R1F2D1 D2"
            "L2U1H1G1L1G1D2r1f1r1e1u2r1f1d3g3d3"}},
          {HAND_H,
           {"U3E3U6H2L2G2D1F1E1G1H1U1E2U1H1L1G2D1F1H1U1E2H1L1G3D2F1R1E1G1L1H1U2E1G0L1G2D1 D2"
            "R2U1E1F1R1F1D2L1G1L1H1u2L1G1d3F3d3"}},
      },
      {
          /* 1 */ draw("X", TORSO),
          /* 2 */ head(),
          /* 3 */ draw("C0S08M140,100C3X", HAND_G, "C0M220,100C3X", HAND_H),
          /* 4 */ pause(2),
          /* 5 */ draw("C0S08M140,100  X", HAND_G, "C0M220,100  X", HAND_H),
          /* 6 */ draw("C0S08M130,100C3X", HAND_C, "C0M230,100C3X", HAND_F),
          /* 7 */ pause(2),
          /* 8 */ draw("C0S08M130,100  X", HAND_C, "C0M230,100  X", HAND_F),
      },
  };
}

// Two flat hands slide past each other, twice; HAND_C leaves scale 10 for HAND_D.
sign_script enthusiastic() {
  // HAND_A opens with S08 and HAND_B closes with S10, so a scale written before HAND_C has no
  // effect on it, and both hands come out the same size when shown and when wiped. HAND_C goes
  // from x 175 to 200 and HAND_D from 230 to 185, so HAND_C starts 55 pixels to the left of HAND_D
  // and ends 15 to its right.
  return {
      "ENTHUSIASTIC",
      {
          {HAND_A, {"S08L3G3L12H1U1E1R6L9H1U1E1R7L9H1U1E1R8L8H1U1E1R10"}},
          {HAND_B, {"U3D5E2U1R 3L3D1G2U5E2R4F3R4S10"}},
          {HAND_C, {HAND_A, HAND_B}},
          {HAND_D, {"L8H5L5G1D1F1R2L8G1D1F1R4L5G1D1F1R4L4G1D1F1R4L3G1D1F1R12E2"}},
      },
      {
          /* 1 */ head(),
          /* 2 */ draw("C0M120,220C3X", TORSO, "S10"),
          /* 3 */ draw("C0M175,140C3X", HAND_C, "C0M230,130C3   X", HAND_D, "S10"),
          /* 4 */ pause(2),
          /* 5 */ draw("C0M175,140  X", HAND_C, "C0M230,130     X", HAND_D, "S10"),
          /* 6 */ draw("C0M200,140C3X", HAND_C, "C0M185,130C3   X", HAND_D, "S10"),
          /* 7 */ pause(2),
          /* 8 */ draw("C0M200,140  X", HAND_C, "C0M185,130   X", HAND_D),
          /* 9 */ repeat(3, 8, 2),
      },
  };
}

// A pinching hand at the throat in two views, twice; the first erase keeps the scale 12
// its show set.
sign_script curious() {
  // HAND_B is the first view and HAND_A the second. Step 6 leaves scale 10, so the S12 in step 3
  // is needed again on the second pass; without it HAND_B would return smaller. It stands after C3
  // and before X, in time for the hand's strokes.
  return {
      "CURIOUS",
      {
          {HAND_A, {"    F2G2E2R2E1U2E1R1F1D4F1R1E1U5E1R1F1D9G4L10H5"}},
          {HAND_B, {"U1H2U4E3D2G1D1  E3H1U2F3D1G1 E1F1D2U1F1D2U1F1D2G2"}},
      },
      {
          /* 1 */ draw("X", TORSO),
          /* 2 */ head(),
          /* 3 */ draw("C0M175,140C3S12X", HAND_B),
          /* 4 */ pause(2),
          /* 5 */ draw("C0M175,140     X", HAND_B),
          /* 6 */ draw("C0M160,110C3S10X", HAND_A),
          /* 7 */ pause(2),
          /* 8 */ draw("C0M160,110  S10X", HAND_A),
          /* 9 */ repeat(3, 8, 2),
      },
  };
}

// Both hands slant inward at the upper chest, then lower; the torso and the first
// frame are one text.
sign_script discouraged() {
  // Both hand texts set S08 at their start and S14 at their end, so to resize a hand, change its
  // text: an S in the step's prefix is overridden before the first stroke. The hands keep x 130
  // and 230 and go from y 140 to 170, 30 pixels lower.
  return {
      "DISCOURAGED",
      {
          {HAND_A, {"S08E5U5E5R1F1D1G2E6R1F1D1G4 E2R1F1D1 G2E4R1F1D1G4E3R1F1D1G9L2S14"}},
          {HAND_B, {"S08H5U5H5L1G1D1F2H6L1G1D1F4 H2L1G1D1 F2H4L1G1D1F4H3L1G1D1F9R2S14"}},
      },
      {
          /* 1 */ head(),
          /* 2 */ draw("C0M120,220C3X", TORSO, "C0M130,140C3X", HAND_A, "S14C0M230,140C3X", HAND_B),
          /* 3 */ pause(2),
          /* 4 */ draw("C0M130,140  X", HAND_A, "S08C0M230,140X", HAND_B),
          /* 5 */ draw("C0M130,170C3X", HAND_A, "C0M230,170C3X", HAND_B),
          /* 6 */ pause(2),
          /* 7 */ draw("C0M130,170  X", HAND_A, "C0M230,170  X", HAND_B),
      },
  };
}

// A flat hand before the face: small, large, small again.
sign_script frustrated() {
  // At scale 8 a unit is 2 pixels and at scale 12 it is 3, so the U12 stroke of HAND_A grows from
  // 24 to 36 pixels. The starting point shifts from 165,110 to 160,120 with the size. The third
  // show is written out because repeating steps 3 to 8 would end on the large hand.
  return {
      "FRUSTRATED",
      {
          {HAND_A, {"U3H3U12E1R1F1D6U9E1R1F1D7U9E1R1F1D8U8E1R1F1D10"}},
          {HAND_B, {"R3L5F2R1D3U3L1H2R5F2D4G3D4"}},
          {HAND_C, {HAND_A, HAND_B}},
      },
      {
          /*  1 */ draw("X", TORSO),
          /*  2 */ head(),
          /*  3 */ draw("C0S08M165,110C3X", HAND_C),
          /*  4 */ pause(2),
          /*  5 */ draw("C0S08M165,110  X", HAND_C),
          /*  6 */ draw("C0S12M160,120C3X", HAND_C),
          /*  7 */ pause(2),
          /*  8 */ draw("C0S12M160,120  X", HAND_C),
          /*  9 */ draw("C0S08M165,110C3X", HAND_C),
          /* 10 */ pause(2),
          /* 11 */ draw("C0S08M165,110  X", HAND_C),
      },
  };
}

}  // namespace

// The first call runs the eight sign functions; later calls hand back the same object, so
// references and pointers to it stay good for the rest of the program.
const lesson_description& moods_lesson() {
  // Words, legend numbers and signs follow one order: ENTHUSIASTIC is fifth in words, 5 in the
  // legend and fifth in signs. The legend is split over three entries, so inserting a sign means
  // renumbering across them as well as raising word_count.
  static const lesson_description lesson{
      .name = "MOODS",
      .word_count = 8,
      .words = " EMBARRASSED,RELIEVED,JEALOUS,SURPRISED,ENTHUSIASTIC,CURIOUS,DISCOURAGED,FRUSTRATED",
      .legend_lines = {
          {1, 3, "1=EMBARRASSED:2=RELIEVED:3=JEALOUS"},
          {2, 6, "4=SURPRISED:5=ENTHUSIASTIC:"},
          {3, 2, "6=CURIOUS:7=DISCOURAGED:8=FRUSTRATED"},
      },
      .hint_line = "PRESS THE NUMBER        <ESC> FOR MENU",
      .signs = {embarrassed(), relieved(), jealous(), surprised(), enthusiastic(), curious(), discouraged(),
       frustrated()},
      .return_program = "ANNEX",
      .retry_pause = 2,
      .practice_only = false,
      .draw_head = head_form::moods,  // leaves scale 14
      .circle = {},
  };
  return lesson;
}

}  // namespace kolvari
