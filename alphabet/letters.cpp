#include "alphabet/letters.h"

#include <array>
#include <functional>
#include <span>

#include "runtime/draw_reader.h"

namespace kolvari {

namespace {

constexpr const char* none = nullptr;

// Index, letter; finger part; palm part. Blanks and small letters are part of the texts:
// D's palm part is ten blanks and W's is empty, so both draw only their finger parts.
// clang-format off
constexpr hand_shape LETTER_A{1, 'A',
    "U3H3U6E1R2D2G1L1H1F1R1E1U3E1R2D4G1L1H1F1R1E1U4E1R2D5G1L1H1F1R1E1",
    "U5E1R1F1D4G1L1H1F1R1E1F1H1U6R1F4D7G3D4"};
constexpr hand_shape LETTER_B{2, 'B',
    "U3H3U12E1R1F1D6U9E1R1F1D7U9E1R1F1D8U8E1R1F1D10",
    "R3L5F2R1D3U3L1H2R5F2D4G3D4"};
constexpr hand_shape LETTER_C{3, 'C',
    "U3H3U6E2R2F2D1G1H1F1E1U1H2U1E1R1F2D1G1E1U1H2E1R1F3D2G1L1H1F1R1E1U2H1F0R1F2D1L2G1L1G1D2",
    "R1F1R1E1U2R1F1D3G3D3"};
constexpr hand_shape LETTER_D{4, 'D',
    "U2H5U2E1R2D1F1R1E1U2H1L2G1D1L2H1U1E3R4F2G1E1U7E1R1F1D8F1D6G1D4",
    "          "};
constexpr hand_shape LETTER_E{5, 'E',
    "U3H3U6E1R2D2G1L1H1F1R1E1U3E1R2D4G1L1H1F1R1E1U4E1R2D5G1L1H1F1R1E1",
    "U5E1R1F1D4G1L1H1F1R1E1F2L7F2R1L1H2R7D4G3D3"};
constexpr hand_shape LETTER_F{6, 'F',
    "U1H1U3H4U2E2R1D1G1D1F1U2E2R1D1G1D2F1U3E3R1D2G1D2F1E3R2F2D1L3G1D2F1R1",
    "E1U2R2D3G3L1G2"};
constexpr hand_shape LETTER_G{7, 'G',
    "U2H2U1H1L3H1U2R4E1U1H1L4H1U2R9  F6D3G2D3",
    none};
constexpr hand_shape LETTER_H{8, 'H',
    "U3H3R2E1U1L3D2U2R3E1U2L5D1F2H1R2L2U1U1L5H1U1R8L7H1U1E1R11F5G1L5G1D2F1R2L2H1U2E1R5E1F2D3G2D2",
    none};
constexpr hand_shape LETTER_I{9, 'I',
    "U3H3U10E1R1F1D4E1R2D4G1L1H1U2D2F1R1E1U4E1R2D5G1L1H1F1R1E1",
    "U4E1R1F1D3G1L1H1F1R1E1U1F2L7F2R1L1H2R7D4G3D2"};
constexpr hand_shape LETTER_J{10, 'J',
    "U3H3U10E1R1F1D4E1R2D4G1L1H1U2D2F1R1E1U4E1R2D5G1L1H1F1R1E1",
    "U4E1R1F1D3G1L1H1F1R1E1U1F2L7F2R1L1H2R7D4G3D2"};
constexpr hand_shape LETTER_K{11, 'K',
    "U2  H3U5r2f2g1l1h1f1r1e1h2u2r2f2g1l1h1f1r1e1 h3H5U1E1R1F6U7E1R1F1D7 D1    F3  R1L2H4L1G1D2F3H3U2E1R1F4R2F1D4G2D2",
    none};
constexpr hand_shape LETTER_L{12, 'L',
    "U3H3U6E1R2D2G1L1H1F1R1E1U3E1R2D4G1L1H1F1R1E1U4E1R2D5G1L1H1F1R1E1",
    "  U11E1R1F1D11F2R2E1R3D1G4L2d1g2d2"};
constexpr hand_shape LETTER_M{13, 'M',
    "U3H3U6E1R2L1 H1R2D1D2G1L1H1F1R1E1U3E1R2D4G1L1H1F1R1E1U4E1R2D5G1L1H1F1R1E1",
    "U5E1R1F1D4G1L1H1F1R1E1U3R2F2D3G2D2G3D3"};
constexpr hand_shape LETTER_N{14, 'N',
    "U3H3U6E1R2       D2G1L1H1F1R1E1U3E1R2D4G1L1H1     F1R1E1 U1H2  R2D2U3E1R2D6G1L1H1U2D2F1R1E1",
    "U5E1R1F1D4G1L1H1F1R1E1U3R2F2D3G2D1G2D3"};
constexpr hand_shape LETTER_O{15, 'O',
    "U3H3U6E2R2F2D1G1H1F1E1U1H2U1E1R1F2D1G1E1U1H2E1R1F3D2G1L1H1F1R1E1U2H1F0R1F2D1 D2L2U1H1G1L1G1D2",
    "R1F1R1E1U2R1F1D3G3D3"};
constexpr hand_shape LETTER_P{16, 'P',
    "U3L1H3R2E1U1L3D2U2R3E1U2L5D1F2H1R2L2U1U1G5L1H1U1 E6R3L11H1U1E1R16F3L11F3R4F2H2L4H3R12F4D4G3D2",
    none};
constexpr hand_shape LETTER_Q{17, 'Q',
    "U4  H2E2G2L2G1D2G1L1H1U4H1L1G1D5G1L1H1U9E4R10F5D10",
    none};
constexpr hand_shape LETTER_R{18, 'R',
    "U2l1H3U5r2f2g1l1h1f1r1e1h2u2r2f2g1l1h1f1r1e1h5u1e1r1f1u2e1r1f1d4h2f6l3g1d1f1r2l2h1u1e1r4f1d4g2d3",
    none};
constexpr hand_shape LETTER_S{19, 'S',
    "U3H3U6E1R2D2G1L1H1F1R1E1U3E1R2D4G1L1H1F1R1E1U4E1R2D5G1L1H1F1R1E1",
    "U4E1R1F1D3G1L1H1F1R1E1U1F2L7F2R1L1H2R7D4G3D3"};
constexpr hand_shape LETTER_T{20, 'T',
    "U3H3U6E1R2D2G1L1H1F1R1E1U3E1R2D4G1L1H1F1R1E1U4          E1R2D5G1L1H1F1R1E1",
    "U4H2R2D1 E1R1F1D3G1L1H1F1R1E1U1F2            D5G3D4"};
constexpr hand_shape LETTER_U{21, 'U',
    "U2  H3U5r2f2g1l1h1f1r1e1h2u2r2f2g1l1h1f1r1e1 h3U7E1R1F1D7U6e1r1f1d6  F3  l3g1d1f1r2l2h1u1e1r4f1d5g2d2",
    none};
constexpr hand_shape LETTER_V{22, 'V',
    "U2  H3U5r2f2g1l1h1f1r1e1h2u2r2f2g1l1h1f1r1e1 h3H5U1E1R1F6E6R1F1D1G5D1    F2  l4g1d1f1r2l2h1u1e1r5f1d3g3d3",
    none};
constexpr hand_shape LETTER_W{23, 'W',
    "U2  H3U5r2f2g1l1h1f1r1e1h2          E1H4U1E1R1F4U5E1R1F1D5E5R1F1D1G5              F1  l3g1d1f1r2l2h1u1e1r4f1d5g2d2",
    ""};
constexpr hand_shape LETTER_X{24, 'X',
    "U2  H3U5r2f2g1l1h1f1r1e1h2u2r2f2g1l1h1f1r1e1h2 u1e1r1f2d1g1l1h1f1r1e1u1u7e1r1f1 d1g1l1h1f1r1e1d6F2  l3g1d1f1r2l2h1u1e1r4f1d5g2d2",
    none};
constexpr hand_shape LETTER_Y{25, 'Y',
    "U3H3U10E1R1F1D4E1R2D4G1L1H1U2D2F1R1E1U4E1R2D5G1L1H1F1R1E1",
    "U4E1R1F1D3G1L1H1F1R1E1U1F1r1u2e1r1f1d5g4d3"};
constexpr hand_shape LETTER_Z{26, 'Z',
    "U2  H3U5r2f2g1l1h1f1r1e1h2u2r2f2g1l1h1f1r1e1h2 u1e1r1f2d1g1l1h1f1r1e1u1u7e1r1f1               d7F2  l3g1d1f1r2l2h1u1e1r4f1d5g2d2",
    none};
// clang-format on

constexpr std::array<const hand_shape*, letter_count> letters = {
    &LETTER_A, &LETTER_B, &LETTER_C, &LETTER_D, &LETTER_E, &LETTER_F, &LETTER_G,
    &LETTER_H, &LETTER_I, &LETTER_J, &LETTER_K, &LETTER_L, &LETTER_M, &LETTER_N,
    &LETTER_O, &LETTER_P, &LETTER_Q, &LETTER_R, &LETTER_S, &LETTER_T, &LETTER_U,
    &LETTER_V, &LETTER_W, &LETTER_X, &LETTER_Y, &LETTER_Z,
};

constexpr motion_action draw = motion_action::draw;
constexpr motion_action pause = motion_action::pause;

// The hands that stand still: from the centre, where clearing left the pen; I from (150,100).
constexpr motion_step still_hand[] = {{draw, "C3X"}};
constexpr motion_step i_hand[] = {{draw, "C0M 150,100C3X"}};

// The moving letters, step by step. An erasing text ("C0M...X") leaves colour 0 in force, so
// the "M" of the next one carries the pen to the next place without a visible line.
constexpr motion_step j_motion[] = {
    {draw, "C0M150,100C3X"},  // 1
    {pause},                  // 2
    {draw, "C0M150,100X"},    // 3
    {draw, "M 150,150C3X"},   // 4
    {pause},                  // 5
    {draw, "C0M 150,150X"},   // 6
    {draw, "M 200,150C3X"},   // 7
    {pause},                  // 8
    {draw, "C0M 200,150X"},   // 9
    {draw, "M150,100C3X"},    // 10
};

constexpr motion_step z_motion[] = {
    {draw, "C0M150,100C3X"},  // 1
    {pause},                  // 2
    {draw, "C0M150,100X"},    // 3
    {draw, "M100,100C3X"},    // 4
    {pause},                  // 5
    {draw, "C0M100,100X"},    // 6
    {draw, "M150,150C3X"},    // 7
    {pause},                  // 8
    {draw, "C0M150,150X"},    // 9
    {draw, "M100,150C3X"},    // 10
    {pause},                  // 11
    {draw, "C0M100,150X"},    // 12
    {draw, "M150,100C3X"},    // 13
    {pause},                  // 14
};

// The text moved dx pixels to the right: the x of every "M" plus dx, and a text that draws
// from where clearing left the pen carried first from the centre by an unseen line. The text
// itself when dx is 0, so that an unmoved letter is drawn by the table's own texts.
std::string moved_right(std::string_view text, int dx) {
  if (dx == 0) return std::string(text);
  std::string out;
  std::size_t from = 0;
  draw_reader r(text);
  for (draw_command c; r.next(c);) {
    if (c.op != draw_op::line_to) continue;
    out.append(text.substr(from, c.number.from.at - from));
    out += std::to_string(static_cast<long>(c.x) + dx);
    from = c.number.to.at;
  }
  if (from == 0) return "C0M" + std::to_string(160 + dx) + ",100" + std::string(text);
  return out.append(text.substr(from));
}

void draw_moved(services& rt, std::string_view text, const std::string& shape, int dx) {
  const std::string moved = moved_right(text, dx);
  rt.draw_macro({std::string_view(moved), shape});
}

void run_motion(services& rt, std::span<const motion_step> steps, const std::string& shape,
                const std::function<bool()>& hold, int x_offset) {
  for (const motion_step& s : steps) {
    if (s.action == draw) {
      draw_moved(rt, s.text, shape, x_offset);
      continue;
    }
    if (!hold()) return;
  }
}

}  // namespace

const hand_shape& letter_shape(int k) {
  return *letters.at(static_cast<std::size_t>(k - 1));
}

std::span<const motion_step> letter_steps(int k) {
  switch (letter_shape(k).letter) {
    case 'I':
      return i_hand;
    case 'J':
      return j_motion;
    case 'Z':
      return z_motion;
    default:
      return still_hand;
  }
}

void show_letter(services& rt, int k, std::string_view letter_text, double letter_hold,
                 const std::function<void()>& at_each_hold, int x_offset) {
  rt.clear_screen();
  rt.draw_macro({"S14"});
  rt.locate(20, 22);
  rt.print_text(letter_text, line::end);
  draw_letter(
      rt, k,
      [&] {
        if (at_each_hold) at_each_hold();
        rt.pause_seconds(letter_hold);
        return true;
      },
      x_offset);
}

void draw_letter(services& rt, int k, const std::function<bool()>& hold, int x_offset) {
  if (k < 1 || k > letter_count) return;
  run_motion(rt, letter_steps(k), letter_shape(k).joined(), hold, x_offset);
}

}  // namespace kolvari
