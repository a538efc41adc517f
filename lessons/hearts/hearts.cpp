#include "lessons/hearts/hearts.h"

namespace kolvari {

namespace {

// Fists crossed over the chest. Nothing is erased: they stay until the screen is cleared.
sign_script love() {
  return {
      "LOVE",
      {
          {HAND_A, {"E9U4E5U3F2D1L2R4F1D1L1R1F1D1L1R1F1D1L1R1F1D1G3L2G1"}},
          {HAND_B, {"H9U4H5U3G2D1R2L4G1D1R1L1G1D1R1L1G1D1R1L1G1D1F3R2F1"}},
      },
      {
          /* 1 */ draw("S08C0M160,110C3X", HAND_B, "C0M135,110C3X", HAND_A),
          /* 2 */ draw("X", TORSO_HIGH),
          /* 3 */ pause(2),
      },
  };
}

// The angry face, large and without a torso, and a clawed hand circling before the chin
// at scale 12.
sign_script angry() {
  return {
      "ANGRY",
      {
          {HAND_A,
           {"U1H1U3H4U2E2R1D1G1D1F1U2E2R1D1G1D2F1U3E3R1D2G1D2F1  u2e2r1  d2g1d2f1r1e1u2f2d3g3"
            "l1d1g1"}},
      },
      {
          /* 1 */ draw("S18C0M150,100C3X", HEAD_ANGRY, "S12"),
          /* 2 */ circle(HAND_A),
      },
  };
}

// The sad face with open hands before it that move 30 pixels down. Step 5 still draws in
// colour 0 up to its C3.
sign_script sad() {
  return {
      "SAD",
      {
          {HAND_A,
           {"U2H2U3 h3u2e1r1d1f3u1h2u4e1r1f1d2f2U9E1R1F1D7f1e1U8E1R1F1D11f2r2e1r3d1g4l2d1g2d2"}},
          {HAND_B,
           {"U2E2U3 E3u2H1L1d1G3u1E2u4H1L1G1d2G2U9H1L1G1D7G1H1U8H1L1G1D11G2L2H1L3d1F4R2d1F2d2"}},
      },
      {
          /* 1 */ draw("S18C0M150,100C3X", HEAD_SAD),
          /* 2 */ draw("S10C0M135,120C3X", HAND_B, "C0M165,120C3X", HAND_A),
          /* 3 */ pause(2),
          /* 4 */ draw("C0M135,120X", HAND_B, "M165,120X", HAND_A),
          /* 5 */ draw("M135,150C3X", HAND_B, "C0M165,150C3X", HAND_A),
          /* 6 */ pause(2),
          /* 7 */ draw("C0M135,150X", HAND_B, "C0M165,150X", HAND_A),
      },
  };
}

// A flat hand brushes up the chest, three times; one text erases it and shows the
// edge-on view.
sign_script happy() {
  return {
      "HAPPY",
      {
          {HAND_A, {"U5E5R1F1D1G2E6R1F1D1G4E5R1F1D1G4E4R1F1D1G4E3R1F1D1G9L2"}},
          {HAND_B, {"U2R4E1L1R2E1L1R2E1L1R5E1U1H1L09H2E2U3L1G10D5"}},
      },
      {
          /* 1 */ draw("X", TORSO_HIGH),
          /* 2 */ draw("S10C0M120,120C3X", HAND_A),
          /* 3 */ pause(2),
          /* 4 */ draw("C0M120,120X", HAND_A, "M130,100C3X", HAND_B),
          /* 5 */ pause(2),
          /* 6 */ draw("C0M130,100X", HAND_B),
          /* 7 */ repeat(2, 6, 3),
      },
  };
}

// Two index fingers jab closer, three times, at the scale 14 the engine left; no figure.
sign_script hurt() {
  return {
      "HURT",
      {
          {HAND_A, {"U6E5R10F1D1G1L5F1D1G1D1G1D1G1L3D2"}},
          {HAND_B, {"U6H5L10G1D1F1R5G1D1F1D1F1D1F1R3D2"}},
      },
      {
          /* 1 */ draw("C0M 90,120C3X", HAND_A, "C0M220,120C3X", HAND_B),
          /* 2 */ pause(2),
          /* 3 */ draw("C0M 90,120  X", HAND_A, "C0M220,120  X", HAND_B),
          /* 4 */ draw("C0M100,120C3X", HAND_A, "C0M210,120C3X", HAND_B),
          /* 5 */ pause(2),
          /* 6 */ draw("C0M100,120  X", HAND_A, "C0M210,120  X", HAND_B),
          /* 7 */ repeat(1, 6, 3),
      },
  };
}

// A thumb-up fist rises 30 pixels up the chest.
sign_script proud() {
  return {
      "PROUD",
      {
          {HAND_A, {"E5U4E5U3F2D1L2R4F1D1L1R1F1D1L1R1F1D1L1R1F1D1G3L2G1"}},
      },
      {
          /* 1 */ draw("X", TORSO_HIGH),
          /* 2 */ draw("S11C0M120,130C3X", HAND_A),
          /* 3 */ pause(2),
          /* 4 */ draw("C0M120,130X", HAND_A),
          /* 5 */ draw("C0M120,100C3X", HAND_A),
          /* 6 */ pause(2),
          /* 7 */ draw("C0M120,100  X", HAND_A),
      },
  };
}

// Bent hands meet before the chest, a second pair takes their place, then moves apart
// and lower.
sign_script afraid() {
  return {
      "AFRAID",
      {
          {HAND_A, {"E5U5E5R1F1D1G2E6R1F1D1G4E5R1F1D1G4E4R1F1D1G4E3R1F1D1G9L2"}},
          {HAND_B, {"H5U5H5L1G1D1F2H6L1G1D1F4H5L1G1D1F4H4L1G1D1F4H3L1G1D1F9R2"}},
          {HAND_C, {"S8E7U3E5R8D3G3E4D3G3E4D3G3E3D3G3E3D3G3L5G5"}},
          {HAND_D, {"S8H7U3H5L8D3F3H4D3F3H4D3F3H3D3F3H3D3F3R5F5"}},
      },
      {
          /*  1 */ draw("C3X", TORSO_HIGH, "S10"),
          /*  2 */ draw("C0M140,100C3 X", HAND_A, "C0M150,100C3 X", HAND_B),
          /*  3 */ pause(2),
          /*  4 */ draw("C0M140,100   X", HAND_A, "C0M150,100   X", HAND_B),
          /*  5 */ set({HAND_C, HAND_D}),
          /*  6 */ draw("C0M140,100C3X", HAND_C, "C0M150,100C3X", HAND_D),
          /*  7 */ pause(2),
          /*  8 */ draw("C0M140,100  X", HAND_C, "C0M150,100  X", HAND_D),
          /*  9 */ draw("C0M 90,130C3X", HAND_C, "C0M220,130C3X", HAND_D),
          /* 10 */ pause(2),
          /* 11 */ draw("C0M 90,130  X", HAND_C, "C0M220,130  X", HAND_D),
      },
  };
}

// A fist circles once on the chest at scale 9.
sign_script sorry() {
  return {
      "SORRY",
      {
          {HAND_A, {"E5U4E5U3F2D1L2R4F1D1L1R1F1D1L1R1F1D1L1R1F1D1G3L2G1"}},
      },
      {
          /* 1 */ draw("X", TORSO_MID, "S09"),
          /* 2 */ circle(HAND_A),
      },
  };
}

}  // namespace

const lesson_description& hearts_lesson() {
  static const lesson_description lesson{
      .name = "HEARTS",
      .word_count = 8,
      .words = " LOVE,ANGRY,SAD,HAPPY,HURT,PROUD,AFRAID,SORRY",
      .legend_lines = {
          {1, 7, "1=LOVE:2=ANGRY:3=SAD:4=HAPPY"},
          {3, 6, "5=HURT:6=PROUD:7=AFRAID:8=SORRY"},
      },
      .hint_line = "PRESS THE NUMBER        <ESC> FOR MENU",
      .signs = {love(), angry(), sad(), happy(), hurt(), proud(), afraid(), sorry()},
      .return_program = "ANNEX",
      .retry_pause = 2,
      .practice_only = false,
      .draw_head = head_form::none,  // the faces and torsos are steps of the signs
      .circle = {.radius = 5, .step = 1, .hold = 0.05, .three_texts = false},  // ANGRY's and SORRY's circle
  };
  return lesson;
}

}  // namespace kolvari
