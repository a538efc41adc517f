// Left-handed and slow runs against plain ones: the same programs, mirrored strokes, text
// where it was, waits twice as long.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "alphabet/letters.h"
#include "programs/registry.h"
#include "frontends/headless/png.h"
#include "runtime/pixels.h"
#include "tests/support/run.h"

namespace kolvari {
namespace {

using testing::headless_run;
using testing::run_headless;
using testing::trace_line;

// A trace argument in quotes back as the text it quotes.
std::string unquote(std::string_view q) {
  std::string out;
  for (std::size_t i = 1; i + 1 < q.size(); ++i) {
    if (q[i] != '\\') {
      out += q[i];
    } else if (q[i + 1] == 'x') {
      out += static_cast<char>(std::stoi(std::string(q.substr(i + 2, 2)), nullptr, 16));
      i += 3;
    } else {
      out += q[++i];
    }
  }
  return out;
}

// Which 8 x 8 cells of the graphics screen hold text, as a mask of pixels.
using text_mask = std::vector<bool>;

// The cells the programs printed in, from the trace: the printing is done again on a screen
// of its own, every character a W, so that a printed blank counts as text too.
class text_cells {
 public:
  void take(const trace_line& l) {
    const std::string& e = l.event;
    const bool eol = l.args.size() >= 4 && l.args.compare(l.args.size() - 4, 4, " eol") == 0;
    if (e == "screen_mode") s_.set_mode(l.args == "text" ? screen_mode::text : screen_mode::graphics);
    else if (e == "clear_screen") s_.clear();
    else if (e == "locate") {
      int row = 0, column = 0;
      std::sscanf(l.args.c_str(), "%d %d", &row, &column);
      s_.locate(row, column);
    } else if (e == "tab") {
      const int column = std::stoi(l.args);
      if (s_.column() > column) s_.end_line();
      s_.locate(s_.row(), column);
    } else if (e == "print" || e == "print_number") {
      const std::string text =
          e == "print" ? unquote(eol ? l.args.substr(0, l.args.size() - 4) : l.args)
                       : l.args.substr(0, l.args.find(' '));
      s_.put_text(std::string(text.size(), 'W'));
      if (eol) s_.end_line();
    }
  }
  text_mask mask() const {
    text_mask m(screen::width * screen::height, false);
    if (s_.mode() != screen_mode::graphics) return m;
    for (int row = 1; row <= screen::rows; ++row) {
      const std::string text = s_.row_text(row);
      for (int column = 0; column < screen::graphics_columns; ++column) {
        if (text[static_cast<std::size_t>(column)] == ' ') continue;
        for (int y = (row - 1) * 8; y < row * 8; ++y)
          for (int x = column * 8; x < column * 8 + 8; ++x) m[static_cast<std::size_t>(y * screen::width + x)] = true;
      }
    }
    return m;
  }

 private:
  screen s_;
};

struct held_pictures {
  headless_run run;
  std::vector<indexed_image> pictures;  // at every pause and hold, then at the end
  std::vector<text_mask> masks;
};

held_pictures pictures_of(const std::string& program, const std::string& keys, float mode,
                          bool left_handed) {
  // A folder of its own: tests run side by side, and one must not remove another's shots.
  std::string dir = ::testing::TempDir() + "kolvari-mirror-" + program + (left_handed ? "-l" : "-r") + "-XXXXXX";
  if (!mkdtemp(dir.data())) ADD_FAILURE() << "cannot make " << dir;
  held_pictures h;
  h.run = run_headless(program, keys, {.mode = mode, .shots_dir = dir, .left_handed = left_handed});
  text_cells cells;
  int shot = 0;
  for (const trace_line& l : h.run.trace) {
    EXPECT_NE(l.event, "input") << "a line typed in is not followed here";
    cells.take(l);
    if (l.event != "pause" && l.event != "hold") continue;
    char name[32];
    std::snprintf(name, sizeof name, "/%04d.png", ++shot);
    h.pictures.push_back(read_png(dir + name));
    h.masks.push_back(cells.mask());
  }
  h.pictures.push_back(screen_image(h.run.final_screen()));
  h.masks.push_back(cells.mask());
  std::filesystem::remove_all(dir);
  return h;
}

// The events of a run without its comforts line.
std::vector<std::string> events_of(const headless_run& r) {
  std::vector<std::string> out;
  for (const trace_line& l : r.trace)
    if (l.event != "comforts") out.push_back(l.event + " " + l.args);
  return out;
}

struct shown {
  std::string program, keys, what;
  float mode;
};

std::vector<shown> every_letter_and_sign() {
  std::vector<shown> out;
  for (int k = 1; k <= letter_count; ++k) {
    const std::string letter(1, letter_shape(k).letter);
    out.push_back({"HANDSHOW", letter, "letter " + letter, 0});
  }
  int lessons = 0;
  for (const program_entry& e : registry()) {
    if (!e.lesson) continue;
    ++lessons;
    for (int k = 1; k <= e.lesson().word_count; ++k)
      out.push_back({e.name, std::string(1, static_cast<char>('0' + k)),
                     std::string(e.name) + " sign " + std::to_string(k), 3});
  }
  EXPECT_GE(lessons, 6);
  return out;
}

// Every picture a letter or sign holds, left-handed, is the mirror image of the plain one
// wherever neither it nor its mirror place is a text cell; and the programs do the same.
TEST(LeftHanded, EveryHeldPictureIsTheMirrorImageOutsideTheText) {
  long compared_lit = 0, differing = 0;
  for (const shown& c : every_letter_and_sign()) {
    SCOPED_TRACE(c.what);
    const held_pictures plain = pictures_of(c.program, c.keys, c.mode, false);
    const held_pictures mirrored = pictures_of(c.program, c.keys, c.mode, true);
    EXPECT_EQ(events_of(mirrored.run), events_of(plain.run));
    EXPECT_EQ(mirrored.run.args_of("comforts"), std::vector<std::string>{"left-handed=on slow=off"});
    EXPECT_EQ(plain.run.count("comforts"), 0u);
    ASSERT_EQ(mirrored.pictures.size(), plain.pictures.size());
    for (std::size_t i = 0; i < plain.pictures.size(); ++i) {
      const indexed_image& p = plain.pictures[i];
      const indexed_image& m = mirrored.pictures[i];
      ASSERT_EQ(p.width, screen::width) << "picture " << i;
      ASSERT_EQ(m.width, screen::width) << "picture " << i;
      ASSERT_EQ(p.height, screen::height);
      ASSERT_EQ(m.height, screen::height);
      EXPECT_EQ(mirrored.masks[i], plain.masks[i]) << "picture " << i;
      const text_mask& text = plain.masks[i];
      int wrong = 0;
      for (int y = 0; y < screen::height; ++y)
        for (int x = 0; x < screen::width; ++x) {
          const auto at = static_cast<std::size_t>(y * screen::width + x);
          const auto mirror_at = static_cast<std::size_t>(y * screen::width + screen::width - 1 - x);
          if (text[at] || text[mirror_at]) continue;
          wrong += m.index[at] != p.index[mirror_at];
          compared_lit += p.index[mirror_at] != 0;
          differing += m.index[at] != p.index[at];
        }
      EXPECT_EQ(wrong, 0) << "picture " << i;
      // The text itself stands where it stood, unmirrored, where no stroke touches it.
      int text_cells_same = 0;
      for (std::size_t at = 0; at < text.size(); ++at) text_cells_same += text[at] && m.index[at] == p.index[at];
      if (i + 1 == plain.pictures.size()) {
        EXPECT_GT(text_cells_same, 0) << "the last picture has text";
      }
    }
  }
  EXPECT_GT(compared_lit, 50000);
  EXPECT_GT(differing, 100000) << "pictures their own mirror images prove nothing";
}

struct slow_case {
  std::string program, keys;
  float mode;
  bool whole;  // else up to where the test's next pick, seeded from the clock, may differ
};

// With slow replay every pause, hold and counting delay lasts twice as long, in the trace's
// arguments and in its times; nothing else changes, tones included.
TEST(Slow, PausesHoldsAndDelaysLastTwiceAsLong) {
  const std::vector<slow_case> cases = {
      {"CURTAIN1", "3", 3, true}, {"CURTAIN2", "4", 3, true}, {"HEARTS", "1", 3, true},
      {"HEARTS", "4", 3, true},   {"HANDSHOW", "J", 0, true}, {"HANDSHOW", "Z", 0, true},
      {"QUIZABC", "ABC", 1, false}, {"TRAITS", "123", 3, true},
      {"CURTAIN1", "1234567", 1, false}, {"MOODS", "777", 2, false},
  };
  for (const slow_case& c : cases) {
    SCOPED_TRACE(c.program + " " + c.keys);
    const headless_run plain = run_headless(c.program, c.keys, {.mode = c.mode});
    const headless_run slow = run_headless(c.program, c.keys, {.mode = c.mode, .slow = true});
    ASSERT_FALSE(slow.trace.empty());
    EXPECT_EQ(slow.trace[0].event + " " + slow.trace[0].args, "comforts left-handed=off slow=on");
    const std::vector<trace_line> s(slow.trace.begin() + 1, slow.trace.end());
    std::size_t n = 0;
    while (n < plain.trace.size() && n < s.size() && s[n].event == plain.trace[n].event &&
           (s[n].args == plain.trace[n].args || s[n].event == "pause" || s[n].event == "hold" ||
            s[n].event == "delay"))
      ++n;
    if (c.whole) {
      EXPECT_EQ(n, plain.trace.size()) << "the same run";
      EXPECT_EQ(s.size(), plain.trace.size());
    }
    std::map<std::string, int> waits;
    int sounds = 0;
    for (std::size_t i = 0; i < n; ++i) {
      const trace_line& p = plain.trace[i];
      const trace_line& q = s[i];
      const bool wait = p.event == "pause" || p.event == "hold" || p.event == "delay";
      if (wait) {
        ++waits[p.event];
        EXPECT_EQ(std::stod(q.args), 2 * std::stod(p.args)) << p.event << " " << p.args;
      }
      sounds += p.event == "tone" || p.event == "tune";
      if (i + 1 == n) break;
      const double plain_gap = plain.trace[i + 1].t - p.t, slow_gap = s[i + 1].t - q.t;
      const double seconds = !wait ? 0 : p.event == "delay" ? std::stod(p.args) * 0.001 : std::stod(p.args);
      EXPECT_NEAR(slow_gap, plain_gap + seconds, 0.0015) << p.event << " " << p.args;
    }
    if (c.whole) {
      EXPECT_GT(waits["pause"] + waits["hold"], 0);
    } else {
      EXPECT_GT(waits["delay"], 0) << "the first answer's delay is compared";
    }
    if (c.mode == 1) {
      EXPECT_GT(sounds, 0) << "a test with sound plays";
    }
  }
}

}  // namespace
}  // namespace kolvari
