#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "export/catalogue.h"
#include "export/export_command.h"
#include "export/gif.h"
#include "export/images.h"
#include "export/sheet.h"
#include "runtime/font.h"
#include "frontends/headless/png.h"
#include "runtime/whole_file.h"
#include "tests/export/gif_reading.h"
#include "tests/support/env.h"
#include "tests/support/process.h"
#include "tests/support/run.h"

namespace kolvari {
namespace {

namespace fs = std::filesystem;
using testing::decoded_gif;
using testing::read_gif;
using testing::same_pixels;

struct temp_dir {
  fs::path path;
  temp_dir() {
    char name[] = "/tmp/kolvari-export-XXXXXX";
    path = mkdtemp(name);
  }
  ~temp_dir() {
    std::error_code ignored;
    fs::remove_all(path, ignored);
  }
};

// The shots of a headless run's holds, in order.
std::vector<indexed_image> read_shots(const fs::path& dir) {
  std::vector<indexed_image> shots;
  for (int i = 1;; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "%04d.png", i);
    if (!fs::exists(dir / name)) return shots;
    shots.push_back(read_png((dir / name).string()));
  }
}

struct sign_case {
  const char* what;
  const char* speed;
  const char* program;
  float mode;
  const char* keys;
};

const sign_case sign_cases[] = {
    {"CURTAIN1:3", "1", "CURTAIN1", 3, "3"},                           // holds
    {"curtain2:role", "1", "CURTAIN2", 3, "3"},                        // a circle without holds
    {"LETTER:J", "1", "HANDSHOW", 0, "J"},                             // a letter in motion
    {"SPELL:HAMLET", "2", "WORDHAND", 0, "2{ENTER}HAMLET{ENTER}"},     // counting delays
};

// What the headless suite shows for the same keys, against the GIF frame by frame.
TEST(Export, GifShowsEveryHoldAsTheHeadlessShotsAndLastsTheSignsTime) {
  for (const sign_case& c : sign_cases) {
    SCOPED_TRACE(c.what);
    temp_dir dir;
    const std::string gif_path = (dir.path / "sign.gif").string();
    ASSERT_EQ(run_export_command({c.what, "--out", gif_path, "--scale", "1", "--speed", c.speed, "--screen-text"}), 0);
    const decoded_gif gif = read_gif(gif_path);
    ASSERT_EQ(gif.width, 320);
    ASSERT_EQ(gif.height, 200);
    ASSERT_FALSE(gif.frames.empty());
    EXPECT_TRUE(gif.loops);
    for (std::size_t i = 1; i < gif.frames.size(); ++i)
      EXPECT_FALSE(same_pixels(gif.frames[i - 1], gif.frames[i])) << "frames " << i - 1 << " and " << i;

    testing::run_setup setup;
    setup.mode = c.mode;
    setup.shots_dir = (dir.path / "shots").string();
    const auto run = testing::run_headless(c.program, c.keys, setup);
    // The sign runs from the key that selects it to the end of the keys.
    std::size_t selecting = 0, holds_before = 0, holds = 0, delays = 0;
    for (std::size_t i = 0; i < run.trace.size(); ++i)
      if (run.trace[i].event == "key" || run.trace[i].event == "input") selecting = i;
    for (std::size_t i = 0; i < run.trace.size(); ++i) {
      const bool hold = run.trace[i].event == "pause" || run.trace[i].event == "hold";
      if (i < selecting) holds_before += hold;
      else holds += hold, delays += run.trace[i].event == "delay";
    }
    const double length = run.trace.back().t - run.trace[selecting].t;
    std::vector<indexed_image> shots = read_shots(setup.shots_dir);
    ASSERT_EQ(shots.size(), holds_before + holds);
    shots.erase(shots.begin(), shots.begin() + static_cast<std::ptrdiff_t>(holds_before));

    // Each hold's picture is a frame of its own, in order, standing at least as long as the hold.
    std::size_t at = 0;
    for (std::size_t h = 0; h < shots.size(); ++h) {
      while (at < gif.frames.size() && !same_pixels(gif.frames[at], shots[h])) ++at;
      ASSERT_LT(at, gif.frames.size()) << "hold " << h + 1 << " is not in the GIF after the one before";
      ++at;
    }
    double total = 0;
    for (int d : gif.delays) total += d / 100.0;
    const std::size_t standing = holds + delays;
    ASSERT_GE(gif.frames.size(), standing);
    const double positions_without_hold = static_cast<double>(gif.frames.size() - standing);
    EXPECT_NEAR(total, length + 0.02 * positions_without_hold, 0.0101)
        << "length " << length << ", " << gif.frames.size() << " frames";
    for (int d : gif.delays) EXPECT_GE(d, shortest_delay);
  }
}

// Every sign of every lesson: its holds' pictures in order, nothing shown twice in a row,
// and at least its holds' time.
TEST(Export, EverySignOfEveryLessonShowsItsHoldsInOrder) {
  for (const lesson_description* lesson : export_lessons())
    for (int k = 1; k <= lesson->word_count; ++k) {
      const std::string what = std::string(lesson->name) + ":" + std::to_string(k);
      SCOPED_TRACE(what);
      temp_dir dir;
      const std::string gif_path = (dir.path / "sign.gif").string();
      ASSERT_EQ(run_export_command({what, "--out", gif_path, "--scale", "1", "--screen-text"}), 0);
      const decoded_gif gif = read_gif(gif_path);
      ASSERT_FALSE(gif.frames.empty());
      for (std::size_t i = 1; i < gif.frames.size(); ++i)
        EXPECT_FALSE(same_pixels(gif.frames[i - 1], gif.frames[i])) << "frames " << i - 1 << " and " << i;
      testing::run_setup setup;
      setup.mode = 3;
      setup.shots_dir = (dir.path / "shots").string();
      const auto run = testing::run_headless(lesson->name, std::to_string(k), setup);
      double held = 0;
      for (const auto& line : run.trace)
        if (line.event == "pause") held += std::stod(line.args);
      std::vector<indexed_image> shots = read_shots(setup.shots_dir);
      ASSERT_FALSE(shots.empty());
      std::size_t at = 0;
      for (std::size_t h = 0; h < shots.size(); ++h) {
        // A hold that shows what the one before showed is the same picture, standing longer.
        if (h > 0 && same_pixels(shots[h - 1], shots[h])) continue;
        while (at < gif.frames.size() && !same_pixels(gif.frames[at], shots[h])) ++at;
        ASSERT_LT(at, gif.frames.size()) << "hold " << h + 1;
        ++at;
      }
      int total = 0;
      for (int d : gif.delays) total += d;
      EXPECT_GE(total + 1, std::lround(held * 100));
    }
}

TEST(Export, CurtainTwosRoleShowsEveryPositionOfTheCircle) {
  temp_dir dir;
  const std::string gif_path = (dir.path / "role.gif").string();
  ASSERT_EQ(run_export_command({"CURTAIN2:ROLE", "--out", gif_path, "--scale", "1"}), 0);
  const decoded_gif gif = read_gif(gif_path);
  // The circle's places, from the trace: a move in colour 0, then colour 3 and the hand.
  testing::run_setup setup;
  setup.mode = 3;
  const auto run = testing::run_headless("CURTAIN2", "3", setup);
  std::vector<std::string> places;
  int pauses = 0;
  for (std::size_t i = 1; i < run.trace.size(); ++i) {
    pauses += run.trace[i].event == "pause";
    if (pauses == 1 && run.trace[i].args == "\"C3\"" && run.trace[i - 1].event == "draw" &&
        (places.empty() || places.back() != run.trace[i - 1].args))
      places.push_back(run.trace[i - 1].args);
  }
  ASSERT_GE(places.size(), 8u);
  std::vector<std::size_t> holds;
  for (std::size_t i = 0; i < gif.delays.size(); ++i)
    if (gif.delays[i] == 100) holds.push_back(i);
  ASSERT_EQ(holds.size(), 2u);
  // Every place but the last, where the hand then rests, is a picture of the shortest delay.
  EXPECT_GE(holds[1] - holds[0] - 1, places.size() - 1);
  for (std::size_t i = holds[0] + 1; i < holds[1]; ++i) EXPECT_EQ(gif.delays[i], shortest_delay);
}

// Each frame after the first is stored as the smallest rectangle holding what changed.
TEST(Export, FramesAfterTheFirstAreTheChangedRectangle) {
  for (const char* what : {"LETTER:J", "CURTAIN2:ROLE"}) {
    SCOPED_TRACE(what);
    temp_dir dir;
    const std::string gif_path = (dir.path / "sign.gif").string();
    ASSERT_EQ(run_export_command({what, "--out", gif_path, "--scale", "1", "--screen-text"}), 0);
    const decoded_gif composed = read_gif(gif_path);
    int error = 0;
    GifFileType* gif = DGifOpenFileName(gif_path.c_str(), &error);
    ASSERT_NE(gif, nullptr);
    ASSERT_EQ(DGifSlurp(gif), GIF_OK);
    ASSERT_GT(gif->ImageCount, 1);
    EXPECT_EQ(gif->SavedImages[0].ImageDesc.Width, 320);
    EXPECT_EQ(gif->SavedImages[0].ImageDesc.Height, 200);
    EXPECT_EQ(gif->SColorMap->ColorCount, 4);
    for (int i = 1; i < gif->ImageCount; ++i) {
      const auto& a = composed.frames[static_cast<std::size_t>(i - 1)].index;
      const auto& b = composed.frames[static_cast<std::size_t>(i)].index;
      int x0 = 320, y0 = 200, x1 = -1, y1 = -1;
      for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 320; ++x)
          if (a[static_cast<std::size_t>(y) * 320 + x] != b[static_cast<std::size_t>(y) * 320 + x])
            x0 = std::min(x0, x), x1 = std::max(x1, x), y0 = std::min(y0, y), y1 = std::max(y1, y);
      const GifImageDesc& d = gif->SavedImages[i].ImageDesc;
      EXPECT_EQ(d.Left, x0) << "frame " << i;
      EXPECT_EQ(d.Top, y0) << "frame " << i;
      EXPECT_EQ(d.Width, x1 - x0 + 1) << "frame " << i;
      EXPECT_EQ(d.Height, y1 - y0 + 1) << "frame " << i;
    }
    DGifCloseFile(gif, &error);
  }
}

TEST(Export, ScaleAndTallRepeatWholePixels) {
  temp_dir dir;
  const std::string one = (dir.path / "one.gif").string(), big = (dir.path / "big.gif").string();
  struct scale_case {
    const char* scale;
    bool tall;
    int width, height;
  };
  const scale_case cases[] = {{"3", false, 960, 600}, {"3", true, 960, 720}, {"1", true, 320, 240}, {"5", true, 1600, 1200}};
  ASSERT_EQ(run_export_command({"CURTAIN1:3", "--out", one, "--scale", "1", "--screen-text"}), 0);
  const decoded_gif small = read_gif(one);
  for (const scale_case& c : cases) {
    SCOPED_TRACE(std::string(c.scale) + (c.tall ? " tall" : ""));
    std::vector<std::string> args = {"CURTAIN1:3", "--out", big, "--scale", c.scale, "--screen-text"};
    if (c.tall) args.push_back("--tall");
    ASSERT_EQ(run_export_command(args), 0);
    const decoded_gif g = read_gif(big);
    ASSERT_EQ(g.width, c.width);
    ASSERT_EQ(g.height, c.height);
    ASSERT_EQ(g.frames.size(), small.frames.size());
    const int n = c.width / 320;
    for (std::size_t f = 0; f < g.frames.size(); ++f) {
      int wrong = 0;
      for (int y = 0; y < c.height; ++y) {
        // The screen row nearest to this row's centre.
        const int sy = static_cast<int>(std::floor((y + 0.5) * 200.0 / c.height));
        for (int x = 0; x < c.width; ++x)
          wrong += g.frames[f].index[static_cast<std::size_t>(y) * c.width + x] !=
                   small.frames[f].index[static_cast<std::size_t>(sy) * 320 + x / n];
      }
      EXPECT_EQ(wrong, 0) << "frame " << f;
    }
  }
}

TEST(Export, DelaysCarryTheRoundingErrorAndGiveMomentsTheShortestDelay) {
  struct delay_case {
    std::vector<double> seconds;
    std::vector<int> delays;
  };
  const delay_case cases[] = {
      {{1, 1, 1}, {100, 100, 100}},
      {{0.333, 0.333, 0.334}, {33, 34, 33}},
      {{0, 0, 0.05}, {2, 2, 5}},
      {{0.701, 0.701, 0.701}, {70, 70, 70}},
      {{0.005, 0.5}, {2, 49}},
  };
  for (const delay_case& c : cases) {
    recording r;
    for (double s : c.seconds) r.frames.push_back(recorded_frame{{}, 0, s, false, 0});
    EXPECT_EQ(gif_delays(r), c.delays);
  }
}

TEST(Export, StripShowsEachHoldSideBySideWithTheWordUnder) {
  struct strip_case {
    const char* what;
    std::size_t pictures;
    const char* word;
  };
  // THEATER holds four times, J three, a still letter stands once.
  const strip_case cases[] = {{"CURTAIN1:3", 4, "THEATER"}, {"LETTER:J", 3, "J"}, {"LETTER:A", 1, "A"}};
  for (const strip_case& c : cases) {
    SCOPED_TRACE(c.what);
    temp_dir dir;
    const std::string path = (dir.path / "strip.png").string();
    ASSERT_EQ(run_export_command({c.what, "--out", path, "--scale", "1", "--screen-text"}), 0);
    const indexed_image strip = read_png(path);
    const int gap = 8;
    ASSERT_EQ(strip.height, 200 + 8 + 3 * gap);
    ASSERT_EQ(strip.width, std::max<int>(static_cast<int>(c.pictures) * (320 + gap) + gap,
                                         static_cast<int>(std::string(c.word).size()) * 8 + 2 * gap));
    // The word in the font, centred under the pictures.
    const int word_w = static_cast<int>(std::string(c.word).size()) * 8;
    const int x0 = (strip.width - word_w) / 2, y0 = 200 + 2 * gap;
    int wrong = 0;
    for (int i = 0; c.word[i]; ++i)
      for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) {
          const bool on = (glyph(c.word[i])[static_cast<std::size_t>(y)] >> (7 - x)) & 1;
          wrong += (strip.index[static_cast<std::size_t>(y0 + y) * strip.width + x0 + i * 8 + x] == 3) != on;
        }
    EXPECT_EQ(wrong, 0);
  }
}

// Runs a command; its status, and what it wrote to stderr.
int run_shell(const std::string& command_line, std::string& errors) {
  const std::string command = command_line + " 2>&1 >/dev/null";
  std::FILE* p = popen(command.c_str(), "r");
  if (!p) return -1;
  char buf[512];
  errors.clear();
  while (std::fgets(buf, sizeof buf, p)) errors += buf;
  const int status = pclose(p);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

int run_binary(const std::string& args, std::string& errors) {
  return run_shell(std::string(KOLVARI_BINARY) + " " + args, errors);
}

TEST(Export, RefusesWhatDoesNotExistInOneLineNamingWhatIsAccepted) {
  temp_dir dir, elsewhere;
  fs::create_directory(elsewhere.path / "folder.gif");
  const std::string out = (dir.path / "x.gif").string(), png = (dir.path / "x.png").string();
  const std::string folder = (elsewhere.path / "folder.gif").string();
  const std::string curtain1 = "1 PRODUCE, 2 DIRECT, 3 THEATER, 4 STAGE, 5 MANAGE, 6 PERFORMANCE, 7 PERFORMER";
  std::string lessons;
  for (const lesson_description* l : built_in_lessons())
    lessons += (lessons.empty() ? "" : ", ") + std::string(l->name);
  EXPECT_EQ(lessons.rfind("CURTAIN1, CURTAIN2, CURTAIN3, TRAITS, MOODS, HEARTS", 0), 0u);
  struct error_case {
    std::string args;
    int status;
    std::string message;
  };
  const error_case cases[] = {
      {"export CURTAIN1:9 --out " + out, 64,
       "\"9\": CURTAIN1 has no sign of this number or word; its signs are " + curtain1},
      {"export CURTAIN1:HAMLET --out " + out, 64,
       "\"HAMLET\": CURTAIN1 has no sign of this number or word; its signs are " + curtain1},
      {"export CURTAIN9:1 --out " + out, 64,
       "\"CURTAIN9\": no lesson has this name; the lessons are " + lessons +
           "; or name LETTER:A to Z, SPELL:WORD, ALPHABET or SHEET:LESSON"},
      {"export LETTER:1 --out " + out, 64, "\"1\": a letter to show is one of the letters A to Z"},
      {"export LETTER:JJ --out " + out, 64, "\"JJ\": a letter to show is one of the letters A to Z"},
      {"export SPELL:HAM-LET --out " + out, 64, "\"HAM-LET\": a word to spell may have only the letters A to Z and blanks"},
      {"export 'SPELL:  ' --out " + out, 64, "\"  \": a word to spell needs at least one letter"},
      {"export SPELL:list --out " + out, 64, "\"list\": the fingerspeller takes LIST as asking again, so it cannot spell it"},
      {"export SHEET:NOPE --out " + out, 64, "\"NOPE\": no lesson has this name; the lessons are " + lessons},
      {"export PICTURE --out " + out, 64,
       "\"PICTURE\": name a lesson's sign (CURTAIN1:3 or CURTAIN1:DIRECT), LETTER:A to Z, SPELL:WORD, ALPHABET or "
       "SHEET:LESSON"},
      {"export ALPHABET --out " + out, 64, "\"" + out + "\": a sheet is a picture to print; name a .png file"},
      {"export CURTAIN1:3 --out " + (dir.path / "x.jpg").string(), 64,
       "\"" + (dir.path / "x.jpg").string() +
           "\": name a .gif file for the sign as it moves or a .png file for its pictures at each hold"},
      {"export CURTAIN1:3 --out " + out + " --scale 0", 64, "--scale \"0\": the scale is a whole number from 1 to 16"},
      {"export CURTAIN1:3 --out " + out + " --scale 2x", 64, "--scale \"2x\": the scale is a whole number from 1 to 16"},
      {"export SPELL:HAMLET --out " + out + " --speed 4", 64, "--speed \"4\": the speed is a whole number from 1 to 3"},
      {"export CURTAIN1:3 --out " + out + " --colours pink", 64,
       "--colours \"pink\": the colours are print (dark lines on white) or screen (as the suite shows them)"},
      {"export SHEET:MOODS --out " + png + " --paper a5", 64, "--paper \"a5\": the papers are a4 and letter"},
      // What does not apply to a sheet is refused, not ignored.
      {"export ALPHABET --out " + png + " --scale 4", 64,
       "--scale does not apply to a sheet: its pictures are sized to fill the page's width"},
      {"export SHEET:MOODS --out " + png + " --screen-text", 64,
       "--screen-text does not apply to a sheet: a sheet shows the hands, each under its own label"},
      {"export SHEET:MOODS --out " + png + " --speed 2", 64,
       "--speed does not apply to a sheet: it shows the positions, not the pace"},
      {"export CURTAIN1:3 --out " + out + " --paper letter", 64,
       "--paper applies only to a sheet (ALPHABET or SHEET:LESSON)"},
      {"export CURTAIN1:3 --out /nonexistent-folder/x.gif", 73,
       "cannot write \"/nonexistent-folder/x.gif\": No such file or directory"},
      {"export CURTAIN1:3 --out " + folder, 73, "cannot write \"" + folder + "\": Is a directory"},
      {"gallery /proc/kolvari-gallery", 73, "cannot write \"/proc/kolvari-gallery\": No such file or directory"},
      {"gallery ''", 64, "\"\": name the folder to write the gallery into"},
      {"gallery " + (dir.path / "g").string() + " --scale 17", 64, "--scale \"17\": the scale is a whole number from 1 to 16"},
  };
  for (const error_case& c : cases) {
    SCOPED_TRACE(c.args);
    std::string errors;
    EXPECT_EQ(run_binary(c.args, errors), c.status);
    EXPECT_EQ(errors, "kolvari: " + c.message + "\n");
  }
  // What the parser itself refuses is one line too.
  std::string errors;
  EXPECT_EQ(run_binary("export CURTAIN1:3", errors), 64);
  EXPECT_EQ(errors, "kolvari export: --out is required\n");
  // Nothing is left behind, not even a temporary file.
  for (const auto& entry : fs::directory_iterator(dir.path)) ADD_FAILURE() << entry.path();
}

// Input echoed in a message is escaped and cut short, so that it stays one harmless line.
TEST(Export, EchoedInputIsEscapedAndCutShort) {
  temp_dir dir;
  const std::string out = (dir.path / "x.gif").string();
  struct echo_case {
    std::string what;
    std::string message;
  };
  const std::string long_word(10000, 'A');
  const echo_case cases[] = {
      {"SPELL:\x1b]0;X\x07", "\"\\x1B]0;X\\x07\": a word to spell may have only the letters A to Z and blanks"},
      {"SPELL:HAM\nLET", "\"HAM\\x0ALET\": a word to spell may have only the letters A to Z and blanks"},
      {"SPELL:" + long_word, "\"" + std::string(60, 'A') + "...\": a word to spell may have at most 255 letters and blanks"},
      {"CURTAIN1:\x1b[2J", "\"\\x1B[2J\": CURTAIN1 has no sign of this number or word; its signs are 1 PRODUCE, "
                           "2 DIRECT, 3 THEATER, 4 STAGE, 5 MANAGE, 6 PERFORMANCE, 7 PERFORMER"},
  };
  for (const echo_case& c : cases) {
    SCOPED_TRACE(c.message);
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(run_export_command({c.what, "--out", out}), 64);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "kolvari: " + c.message + "\n");
  }
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(run_export_command({"CURTAIN1:3", "--out", (dir.path / "a\nb\x1b.jpg").string()}), 64);
  const std::string shown = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(shown, "kolvari: \"" + dir.path.string() +
                       "/a\\x0Ab\\x1B.jpg\": name a .gif file for the sign as it moves or a .png file for its "
                       "pictures at each hold\n");
}

// A write that fails part way (here at a file size limit) names the reason and leaves the
// file that was there as it was, with no temporary file beside it.
TEST(Export, AFailedWriteKeepsTheOldFile) {
  for (const char* name : {"sign.gif", "sign.png"}) {
    SCOPED_TRACE(name);
    temp_dir dir;
    const std::string out = (dir.path / name).string();
    ASSERT_EQ(run_export_command({"CURTAIN1:3", "--out", out, "--scale", "1"}), 0);
    const auto size = fs::file_size(out);
    struct stat st {};
    ASSERT_EQ(stat(out.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0644u);
    std::string errors;
    // Ignored, the size limit's signal becomes a failed write.
    EXPECT_EQ(run_shell("trap '' XFSZ; ulimit -f 2; " + std::string(KOLVARI_BINARY) + " export CURTAIN1:3 --scale 4 --out " + out,
                        errors),
              73);
    EXPECT_EQ(errors, "kolvari: cannot write \"" + out + "\": File too large\n");
    EXPECT_EQ(fs::file_size(out), size);
    std::size_t files = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(dir.path)) ++files;
    EXPECT_EQ(files, 1u);
  }
}

bool glyph_on(char c, int x, int y) { return (glyph(c)[static_cast<std::size_t>(y)] >> (7 - x)) & 1; }

// Pixels of `text` written at (x, y) in `scale` that differ from the font: lit where the
// glyph is, not lit where it is not.
int wrong_text_pixels(const indexed_image& image, int x0, int y0, std::string_view text, int scale,
                      std::uint8_t lit) {
  int wrong = 0;
  for (std::size_t i = 0; i < text.size(); ++i)
    for (int y = 0; y < 8 * scale; ++y)
      for (int x = 0; x < 8 * scale; ++x) {
        const std::uint8_t v =
            image.index[static_cast<std::size_t>(y0 + y) * image.width + x0 + static_cast<int>(i) * 8 * scale + x];
        wrong += (v == lit) != glyph_on(text[i], x / scale, y / scale);
      }
  return wrong;
}

int brightness(const rgb& c) { return c.r + c.g + c.b; }

// A sheet for the printer: the page's size at 300 dpi, white, little ink, the grid as wide
// as the printable width, each tile labelled in large type, and the same as built here.
TEST(Export, SheetsFillThePrintableWidthOfThePaperInPrintColours) {
  temp_dir dir;
  struct sheet_case {
    const char* what;
    const char* paper;
    std::size_t entries;
    paper_size size;
  };
  const sheet_case cases[] = {{"ALPHABET", "a4", 26, a4_paper},
                              {"SHEET:MOODS", "letter", 8, letter_paper},
                              {"sheet:curtain1", "a4", 7, a4_paper}};
  for (const sheet_case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string out = (dir.path / "sheet.png").string();
    ASSERT_EQ(run_export_command({c.what, "--out", out, "--paper", c.paper}), 0);
    const indexed_image png = read_png(out);
    ASSERT_EQ(png.width, c.size.width);
    ASSERT_EQ(png.height, c.size.height);
    std::size_t inked = 0;
    for (const std::uint8_t v : png.index) inked += brightness(png.palette[v]) != 3 * 255;
    EXPECT_LT(static_cast<double>(inked) / static_cast<double>(png.index.size()), 0.10);
    for (const int corner : {0, png.width - 1, (png.height - 1) * png.width})
      EXPECT_EQ(brightness(png.palette[png.index[static_cast<std::size_t>(corner)]]), 3 * 255);

    std::string error;
    const auto target = parse_target(c.what, 1, error);
    ASSERT_TRUE(target) << error;
    const sheet_options o{c.size, colours::print, false};
    const sheet s = target->kind == export_kind::alphabet
                        ? alphabet_sheet(record_letters(), o)
                        : lesson_sheet(*target->lesson, *record_lesson(*target->lesson), o);
    ASSERT_EQ(s.entries.size(), c.entries);
    // Colour for colour: the file names each colour once where that takes fewer bits.
    ASSERT_EQ(png.index.size(), s.image.index.size());
    std::size_t differ = 0;
    for (std::size_t i = 0; i < png.index.size(); ++i) {
      const rgb &a = png.palette[png.index[i]], &b = s.image.palette[s.image.index[i]];
      differ += a.r != b.r || a.g != b.g || a.b != b.b;
    }
    EXPECT_EQ(differ, 0u);
    const int printable = c.size.width - 2 * sheet_margin;
    int left = c.size.width, right = 0;
    for (const placed_entry& e : s.entries) {
      SCOPED_TRACE(e.label);
      left = std::min(left, e.x), right = std::max(right, e.x + e.width);
      EXPECT_GE(e.label_scale, 3);
      EXPECT_EQ(wrong_text_pixels(s.image, e.label_x, e.label_y, e.label, e.label_scale, ink), 0);
      EXPECT_LE(e.label_y + 8 * e.label_scale, c.size.height - sheet_margin);
    }
    EXPECT_GE(left, sheet_margin);
    EXPECT_LE(right, c.size.width - sheet_margin);
    EXPECT_GE(right - left, printable * 9 / 10);
  }
  // --tall is honoured: the tiles as the window shows the screen, 6/5 as tall.
  const std::vector<recording> letters = record_letters();
  const sheet plain = alphabet_sheet(letters), tall = alphabet_sheet(letters, {a4_paper, colours::print, true});
  EXPECT_NEAR(tall.entries[0].height * plain.entries[0].width, plain.entries[0].height * tall.entries[0].width * 6 / 5,
              tall.entries[0].width * 2);
  // The screen's colours when asked for.
  const std::string out = (dir.path / "screen.png").string();
  ASSERT_EQ(run_export_command({"ALPHABET", "--out", out, "--colours", "screen"}), 0);
  const indexed_image png = read_png(out);
  const indexed_image shown = screen_image(testing::run_headless("HANDSHOW", "A", {}).final_screen());
  EXPECT_EQ(brightness(png.palette[0]), brightness(shown.palette[0]));
}

// A still letter's tile is its hand as HANDSHOW draws it; a moving one (J) shows each of its
// positions apart, side by side, and no more tiles than the alphabet has letters.
TEST(Export, AlphabetTilesShowTheHandsAndAMovingLettersPositionsSideBySide) {
  const sheet s = alphabet_sheet(record_letters());
  ASSERT_EQ(s.entries.size(), 26u);
  for (const char letter : {'A', 'B', 'Y'}) {
    SCOPED_TRACE(std::string(1, letter));
    const placed_entry& e = s.entries[static_cast<std::size_t>(letter - 'A')];
    const indexed_image want = screen_image(testing::run_headless("HANDSHOW", std::string(1, letter), {}).final_screen());
    int differ = 0, lit = 0;
    for (int y = 0; y < e.height; ++y) {
      const int sy = e.crop.y + y * e.crop.height / e.height;
      if (sy >= 19 * 8) continue;  // the letter HANDSHOW prints under the hand
      for (int x = 0; x < e.width; ++x) {
        const int sx = e.crop.x + x * e.crop.width / e.width;
        const std::uint8_t v = want.index[static_cast<std::size_t>(sy) * 320 + sx];
        lit += v != 0;
        differ += s.image.index[static_cast<std::size_t>(e.y + y) * s.image.width + e.x + x] != v;
      }
    }
    EXPECT_GT(lit, 0);
    EXPECT_EQ(differ, 0);
    EXPECT_TRUE(e.positions.empty());
  }
  const placed_entry& j = s.entries['J' - 'A'];
  ASSERT_EQ(j.positions.size(), 3u);
  // Columns of the tile with ink, in runs: one run a position, blank columns between.
  std::vector<std::pair<int, int>> runs;
  for (int x = j.x; x < j.x + j.width; ++x) {
    bool inked = false;
    for (int y = j.y; y < j.y + j.height && !inked; ++y)
      inked = s.image.index[static_cast<std::size_t>(y) * s.image.width + x] != 0;
    if (!inked) continue;
    if (runs.empty() || runs.back().second != x) runs.push_back({x, x});
    runs.back().second = x + 1;
  }
  ASSERT_EQ(runs.size(), 3u);
  for (std::size_t k = 0; k < runs.size(); ++k) {
    EXPECT_GE(runs[k].first, j.positions[k].x);
    EXPECT_LE(runs[k].second, j.positions[k].x + j.positions[k].width);
  }
}

TEST(Export, GalleryLinksEveryFileItMakesAndItsPageIsValidHtml) {
  temp_dir dir;
  const std::string gallery = (dir.path / "gallery").string();
  std::string errors;
  // Not a terminal: no progress line.
  ASSERT_EQ(run_binary("gallery " + gallery, errors), 0);
  EXPECT_EQ(errors, "");
  std::size_t files = 0;
  for (const auto& entry : fs::directory_iterator(gallery)) {
    ++files;
    struct stat st {};
    ASSERT_EQ(stat(entry.path().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0644u) << entry.path();
  }
  std::size_t signs = 0;
  for (const lesson_description* l : export_lessons()) signs += static_cast<std::size_t>(l->word_count);
  // A GIF and a PNG per sign and letter, a sheet per lesson, the alphabet, the page.
  EXPECT_EQ(files, 2 * (signs + 26) + export_lessons().size() + 2);
  const std::string check = std::string("python3 ") + KOLVARI_SOURCE_DIR + "/tests/export/check_gallery.py " + gallery;
  EXPECT_EQ(run_shell(check, errors), 0) << errors;
}

// On a terminal, a line that counts the files and names the one being written.
TEST(Export, GalleryShowsItsProgressOnATerminal) {
  temp_dir dir;
  const std::string command = "script -qec '" + std::string(KOLVARI_BINARY) + " gallery " +
                              (dir.path / "gallery").string() + "' /dev/null";
  std::FILE* p = popen(command.c_str(), "r");
  ASSERT_NE(p, nullptr);
  std::string shown;
  char buf[4096];
  while (std::size_t n = std::fread(buf, 1, sizeof buf, p)) shown.append(buf, n);
  ASSERT_EQ(pclose(p), 0);
  std::size_t files = 0;
  for ([[maybe_unused]] const auto& entry : fs::directory_iterator(dir.path / "gallery")) ++files;
  const std::string total = std::to_string(files);
  EXPECT_NE(shown.find("\r0/" + total + " curtain1-1-produce.gif"), std::string::npos);
  EXPECT_NE(shown.find("/" + total + " index.html"), std::string::npos);
  EXPECT_NE(shown.find("\r" + total + "/" + total + " done"), std::string::npos);
}

}  // namespace
}  // namespace kolvari

namespace kolvari {
namespace {

// Left-handed pictures are the plain ones mirrored where the hands are; the texts above and
// below them are never mirrored.
TEST(Export, LeftHandedPicturesAreThePlainOnesMirrored) {
  for (const char* what : {"CURTAIN1:3", "LETTER:J"}) {
    SCOPED_TRACE(what);
    std::string error;
    auto target = parse_target(what, 1, error);
    ASSERT_TRUE(target) << error;
    const auto plain = record_sign(request_for(*target));
    target->left_handed = true;
    const auto mirrored = record_sign(request_for(*target));
    ASSERT_TRUE(plain && mirrored);
    ASSERT_EQ(plain->frames.size(), mirrored->frames.size());
    for (std::size_t f = 0; f < plain->frames.size(); ++f) {
      const indexed_image& a = plain->frames[f].image;
      const indexed_image& b = mirrored->frames[f].image;
      bool differs = false;
      // Rows 5 to 19 of the text grid hold no text in these signs, only the hands.
      for (int y = 4 * 8; y < 19 * 8; ++y)
        for (int x = 0; x < 320; ++x) {
          ASSERT_EQ(a.index[y * 320 + x], b.index[y * 320 + 319 - x]) << "frame " << f << " at " << x << "," << y;
          differs = differs || a.index[y * 320 + x] != b.index[y * 320 + x];
        }
      EXPECT_TRUE(differs) << "frame " << f << " looks the same both ways";
    }
  }
}

}  // namespace
}  // namespace kolvari

namespace kolvari {
namespace {

// The rows of the text grid that hold the program's words at the end of a headless run.
std::vector<int> text_rows(const screen& s) {
  std::vector<int> rows;
  for (int row = 1; row <= screen::rows; ++row) {
    const std::string text = s.row_text(row);
    const auto letters = std::count_if(text.begin(), text.end(), [](char c) { return std::isalnum(static_cast<unsigned char>(c)); });
    // A drawing over a cell reads as '?': such rows hold the figure.
    if (letters >= 3 && text.find('?') == std::string::npos) rows.push_back(row);
  }
  return rows;
}

// By default a sign's picture is the figure and, under it, its word: no legend, hint or
// prompt; the loop begins with the whole figure; the delays last the sign's time.
TEST(Export, SignPicturesShowTheFigureAndItsWordWithoutTheProgramsTexts) {
  for (const sign_case& c : sign_cases) {
    SCOPED_TRACE(c.what);
    temp_dir dir;
    const std::string gif_path = (dir.path / "sign.gif").string();
    ASSERT_EQ(run_export_command({c.what, "--out", gif_path, "--scale", "1", "--speed", c.speed}), 0);
    const decoded_gif gif = read_gif(gif_path);
    std::string error;
    const auto target = parse_target(c.what, 1, error);
    ASSERT_TRUE(target) << error;
    const std::string word = target->word;
    ASSERT_EQ(gif.width, 320);
    ASSERT_EQ(gif.height, 200 + word_band_height(word));
    ASSERT_GT(gif.frames.size(), 1u);

    testing::run_setup setup;
    setup.mode = c.mode;
    const auto run = testing::run_headless(c.program, c.keys, setup);
    const std::vector<int> rows = text_rows(run.final_screen());
    ASSERT_FALSE(rows.empty());
    const int x0 = (320 - 8 * static_cast<int>(word.size())) / 2, y0 = 200 + word_band_top;
    std::vector<int> picked;
    for (std::size_t f = 0; f < gif.frames.size(); ++f) {
      SCOPED_TRACE("frame " + std::to_string(f));
      const indexed_image& frame = gif.frames[f];
      int lit = 0;
      for (const int row : rows)
        for (int y = (row - 1) * 8; y < row * 8; ++y)
          for (int x = 0; x < 320; ++x) lit += frame.index[static_cast<std::size_t>(y) * 320 + x] != 0;
      EXPECT_EQ(lit, 0) << "in the program's text rows";
      if (target->kind != export_kind::spell) {
        EXPECT_EQ(wrong_text_pixels(frame, x0, y0, word, 1, 3), 0);
        continue;
      }
      // A spelled word: every letter from the font, the one being shown in colour 3.
      int shown = -1, wrong = 0;
      for (std::size_t i = 0; i < word.size(); ++i) {
        const int x = x0 + static_cast<int>(i) * 8;
        const bool bright = wrong_text_pixels(frame, x, y0, word.substr(i, 1), 1, 3) == 0;
        if (bright) shown = static_cast<int>(i);
        else wrong += wrong_text_pixels(frame, x, y0, word.substr(i, 1), 1, 1);
      }
      EXPECT_EQ(wrong, 0);
      ASSERT_GE(shown, 0);
      picked.push_back(shown);
    }
    if (target->kind == export_kind::spell) {
      ASSERT_FALSE(picked.empty());
      EXPECT_TRUE(std::is_sorted(picked.begin(), picked.end()));
      EXPECT_EQ(picked.front(), 0);
      EXPECT_EQ(picked.back(), static_cast<int>(word.size()) - 1);
    }
    std::size_t selecting = 0;
    for (std::size_t i = 0; i < run.trace.size(); ++i)
      if (run.trace[i].event == "key" || run.trace[i].event == "input") selecting = i;
    const double length = run.trace.back().t - run.trace[selecting].t;
    double total = 0, moments = 0;
    for (int d : gif.delays) total += d / 100.0, moments += d == shortest_delay;
    EXPECT_GE(total, length - 0.011);
    EXPECT_LE(total, length + 0.02 * moments + 0.011);
    // Whatever every later picture shows of the figure, the first shows too; each letter of
    // a spelled word is a figure of its own.
    if (target->kind == export_kind::spell) continue;
    std::size_t missing = 0;
    for (std::size_t i = 0; i < 320 * 200; ++i) {
      bool everywhere = true;
      for (std::size_t f = 1; f < gif.frames.size(); ++f) everywhere = everywhere && gif.frames[f].index[i] != 0;
      missing += everywhere && gif.frames[0].index[i] == 0;
    }
    EXPECT_EQ(missing, 0u);
  }
}

bool only_entry(const fs::path& dir, const std::string& name) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
  return names == std::vector<std::string>{name};
}

// A stop signal while a file is being written ends the process with 128 + the signal and
// leaves no temporary file.
TEST(Export, AStopWhileWritingRemovesTheTemporaryFile) {
  for (const int sig : {SIGINT, SIGTERM, SIGHUP}) {
    SCOPED_TRACE(sig);
    temp_dir dir;
    const std::string path = (dir.path / "sign.gif").string();
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      remove_temporary_on_stop();
      std::string reason;
      write_file(path, [&](std::FILE* f, std::string&) {
        std::fputs("GIF89a", f);
        std::fflush(f);
        raise(sig);
        return true;
      }, reason);
      _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 128 + sig);
    for (const auto& e : fs::directory_iterator(dir.path)) ADD_FAILURE() << e.path();
  }
}

// A gallery stopped at any moment, as a user stops it, leaves its files whole and no
// temporary: at moments spread over its run, one a few milliseconds after the other.
TEST(Export, AGalleryStoppedAtAnyMomentLeavesNoTemporaryFile) {
  for (int i = 0; i < 30; ++i) {
    SCOPED_TRACE(i);
    temp_dir dir;
    const std::string gallery = (dir.path / "gallery").string();
    testing::child c({"gallery", gallery});
    usleep(static_cast<useconds_t>(50000 + i * 23000));
    c.signal(SIGINT);
    const testing::finished f = c.wait(120);
    EXPECT_TRUE(f.status == 0 || f.status == 128 + SIGINT) << f.status << f.err;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(gallery, ec))
      EXPECT_FALSE(e.path().extension() == ".tmp") << e.path();
  }
}

// A temporary of the file's own name that no writer holds is removed; one still being
// written, and those of other names, are left.
TEST(Export, AWriterRemovesStaleTemporariesOfItsOwnName) {
  temp_dir dir;
  auto make = [&](const std::string& name) {
    const int fd = open((dir.path / name).c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0600);
    EXPECT_GE(fd, 0);
    return fd;
  };
  close(make(".sign.gif.AbC123.tmp"));
  close(make(".sign.gif.zzzzzz.tmp"));
  close(make(".other.gif.AbC123.tmp"));
  close(make(".sign.gif.AbC123.tmp.keep"));
  const int held = make(".sign.gif.Held00.tmp");
  ASSERT_EQ(flock(held, LOCK_EX), 0);
  ASSERT_EQ(run_export_command({"LETTER:A", "--out", (dir.path / "sign.gif").string()}), 0);
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir.path)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{".other.gif.AbC123.tmp", ".sign.gif.AbC123.tmp.keep",
                                             ".sign.gif.Held00.tmp", "sign.gif"}));
  close(held);
}

// The temporary name fits wherever the final one does.
TEST(Export, NamesAsLongAsTheFolderTakesAreWritten) {
  temp_dir dir;
  for (const std::size_t length : {243u, 244u, 250u, 255u}) {
    SCOPED_TRACE(length);
    const std::string name = std::string(length - 4, 'n') + ".png";
    ASSERT_EQ(run_export_command({"LETTER:A", "--out", (dir.path / name).string()}), 0);
    EXPECT_TRUE(only_entry(dir.path, name));
    fs::remove(dir.path / name);
  }
  std::string errors;
  const std::string too_long = (dir.path / (std::string(252, 'n') + ".png")).string();
  EXPECT_EQ(run_binary("export LETTER:A --out " + too_long, errors), 73);
  EXPECT_EQ(errors, "kolvari: cannot write " + excerpt(too_long) + ": File name too long\n");
  for (const auto& e : fs::directory_iterator(dir.path)) ADD_FAILURE() << e.path();
}

// Like --screen: a pipe, or a link to one, is written into, not replaced by a file.
TEST(Export, APipeOrALinkToOneIsWrittenIntoNotReplaced) {
  temp_dir dir;
  const fs::path fifo = dir.path / "pipe.gif";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  std::string errors;
  const std::string read_back = (dir.path / "read.gif").string();
  // The reader gives up in time if the pipe was replaced and nobody writes into it.
  EXPECT_EQ(run_shell("timeout 60 cat " + fifo.string() + " > " + read_back + " & " + KOLVARI_BINARY + " export LETTER:J --out " +
                          fifo.string() + "; status=$?; wait; exit $status",
                      errors),
            0)
      << errors;
  EXPECT_TRUE(fs::is_fifo(fs::symlink_status(fifo)));
  EXPECT_FALSE(read_gif(read_back).frames.empty());

  const fs::path link = dir.path / "out.png";
  fs::create_symlink("/proc/self/fd/1", link);
  const std::string strip = (dir.path / "strip.png").string();
  EXPECT_EQ(run_shell("sh -c '" + std::string(KOLVARI_BINARY) + " export LETTER:J --out " + link.string() + " | cat > " + strip + "'",
                      errors),
            0)
      << errors;
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_GT(read_png(strip).width, 0);
}

// No picture passes what image tools open: a strip wraps into rows, and a scale that would
// still be too large is refused with the largest that fits.
TEST(Export, NoPicturePassesSixteenThousandPixelsASide) {
  temp_dir dir;
  const std::string out = (dir.path / "strip.png").string();
  ASSERT_EQ(run_export_command({"HEARTS:2", "--out", out, "--scale", "4"}), 0);
  std::string errors;
  // Too large for the suite's own reader: ImageMagick's word for the size.
  std::FILE* p = popen(("identify -format '%w %h' " + out).c_str(), "r");
  ASSERT_NE(p, nullptr);
  int width = 0, height = 0;
  EXPECT_EQ(std::fscanf(p, "%d %d", &width, &height), 2);
  pclose(p);
  EXPECT_LE(width, largest_side);
  EXPECT_LE(height, largest_side);
  EXPECT_GT(height, 2 * 200 * 4) << "more than one row";
  EXPECT_EQ(run_binary("export HEARTS:2 --scale 16 --tall --out " + out, errors), 64);
  EXPECT_EQ(errors.rfind("kolvari: --scale 16 makes a picture of ", 0), 0u) << errors;
  EXPECT_NE(errors.find(" px, more than image tools open (16384 px a side); take --scale "), std::string::npos) << errors;
  EXPECT_EQ(std::count(errors.begin(), errors.end(), '\n'), 1);
  // Help that cannot be written is a failure.
  EXPECT_EQ(run_shell("sh -c '" + std::string(KOLVARI_BINARY) + " export --help >/dev/full'", errors), 73);
  EXPECT_EQ(errors, "kolvari: cannot write the help: No space left on device\n");
}

// A teacher's lesson drawn in the screen's colours 1, 2 and 3, as its picture and its sheet
// print: the lighter grey for 1, the darker for 2, black for 3, on white.
TEST(Export, PrintColoursAreWhiteTwoGreysAndBlackInTheScreensOrder) {
  temp_dir dir;
  const std::string lesson = (dir.path / "greys.toml").string();
  {
    std::ofstream(lesson)
        << "format = 1\nname = \"GREYS\"\nword_count = 1\n"
           "legend_lines = [{ row = 1, column = 1, text = \"1=LINES\" }]\n"
           "draw_head = \"none\"\n\n[[signs]]\nword = \"LINES\"\n"
           "steps = ['draw \"C0M20,20C1R200C0M20,40C2R200C0M20,60C3R200\"', 'pause 1']\n";
  }
  for (const std::string& what : {lesson + ":1", "SHEET:" + lesson}) {
    SCOPED_TRACE(what);
    const std::string out = (dir.path / "greys.png").string();
    ASSERT_EQ(run_export_command({what, "--out", out, "--colours", "print"}), 0);
    const indexed_image png = read_png(out);
    ASSERT_GT(png.width, 0);
    // The rows each colour is on, from the top; a sheet's title is in black above the lines.
    std::map<int, std::vector<int>> rows;
    for (int y = 0; y < png.height; ++y)
      for (int x = 0; x < png.width; ++x) {
        const rgb& c = png.palette[png.index[static_cast<std::size_t>(y) * png.width + x]];
        EXPECT_TRUE(c.r == c.g && c.g == c.b) << "not grey";
        auto& on = rows[c.r];
        if (on.empty() || on.back() != y) on.push_back(y);
      }
    ASSERT_EQ(rows.size(), 4u) << "colours of the picture";
    ASSERT_TRUE(rows.count(255) && rows.count(150) && rows.count(85) && rows.count(0));
    EXPECT_LT(rows[150].front(), rows[85].front()) << "colour 1 is the lighter grey";
    EXPECT_TRUE(std::any_of(rows[0].begin(), rows[0].end(), [&](int y) {
      return y > rows[85].back();
    })) << "colour 3 is black, under colour 2";
  }
}

// A moving sign's positions are each drawn as a still one is, in the picture's own four
// colours, black on paper and the screen's colours when asked for: no shades of a smear.
TEST(Export, AMovingSignsPositionsAreInThePicturesOwnColours) {
  const std::vector<recording> letters = record_letters();
  for (const colours palette : {colours::print, colours::screen}) {
    SCOPED_TRACE(palette == colours::print ? "print" : "screen");
    const sheet s = alphabet_sheet(letters, {a4_paper, palette, false});
    ASSERT_EQ(s.image.palette.size(), 6u) << "the four colours, the paper and the ink";
    const std::vector<rgb> own =
        palette == colours::print ? print_palette() : letters[0].frames[0].image.palette;
    for (std::size_t c = 0; c < 4; ++c)
      EXPECT_EQ(brightness(s.image.palette[c]), brightness(own[c])) << "colour " << c;
    for (const char letter : {'J', 'Z'}) {
      SCOPED_TRACE(std::string(1, letter));
      const placed_entry& e = s.entries[static_cast<std::size_t>(letter - 'A')];
      ASSERT_GE(e.positions.size(), 2u);
      for (const crop_box& b : e.positions) {
        std::set<std::uint8_t> used;
        for (int y = b.y; y < b.y + b.height; ++y)
          for (int x = b.x; x < b.x + b.width; ++x)
            used.insert(s.image.index[static_cast<std::size_t>(y) * s.image.width + x]);
        EXPECT_TRUE(used.count(3)) << "the hand's line";
        EXPECT_LE(*used.rbegin(), 3) << "a colour that is not the picture's";
      }
    }
  }
}

// Tiles stand 40 pixels apart (3.4 mm at 300 dpi), side by side and row under row, and
// nothing is drawn between them.
TEST(Export, SheetTilesAreFortyPixelsApartWithNothingBetween) {
  const std::string what[] = {"ALPHABET", "SHEET:CURTAIN1", "SHEET:HEARTS"};
  for (const std::string& w : what) {
    SCOPED_TRACE(w);
    std::string error;
    const auto target = parse_target(w, 1, error);
    ASSERT_TRUE(target) << error;
    const sheet s = target->kind == export_kind::alphabet
                        ? alphabet_sheet(record_letters())
                        : lesson_sheet(*target->lesson, *record_lesson(*target->lesson));
    ASSERT_GE(s.columns, 2);
    ASSERT_GT(s.entries.size(), static_cast<std::size_t>(s.columns));
    for (std::size_t i = 0; i + 1 < s.entries.size(); ++i) {
      const placed_entry &a = s.entries[i], &b = s.entries[i + 1];
      if (b.y != a.y) continue;  // the next row
      EXPECT_EQ(b.x - (a.x + a.width), 40) << a.label << " and " << b.label;
      for (int y = a.y; y < a.y + a.height; ++y)
        for (int x = a.x + a.width; x < b.x; ++x)
          ASSERT_EQ(s.image.index[static_cast<std::size_t>(y) * s.image.width + x], paper)
              << "drawn between " << a.label << " and " << b.label << " at " << x << "," << y;
    }
    const auto columns = static_cast<std::size_t>(s.columns);
    for (std::size_t i = 0; i + columns < s.entries.size(); ++i) {
      const placed_entry &above = s.entries[i], &below = s.entries[i + columns];
      EXPECT_EQ(below.x, above.x);
      EXPECT_GE(below.y - (above.label_y + 8 * above.label_scale), 40)
          << above.label << " over " << below.label;
    }
  }
}

}  // namespace
}  // namespace kolvari

// Sheets and galleries of lessons that others wrote: any drawing a clean lesson makes is
// drawn whole on its page, and any word makes files and a page whose links all work.
namespace kolvari {
namespace shared_lesson_tests {

// One tall line, as thin as a line is.
constexpr const char* tall_line = R"(format = 1
name = "LINE"
legend_lines = [ { row = 1, column = 1, text = "1=LINE" } ]
draw_head = "none"
[[signs]]
word = "LINE"
steps = ['draw "C3M160,20D170"', 'pause 1']
)";

std::string with(std::string text, const std::string& from, const std::string& to) {
  for (std::size_t at = text.find(from); at != std::string::npos;
       at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
  return text;
}

void write(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

// What check_gallery.py says of the folder; "" when all is well.
std::string gallery_faults(const std::string& folder) {
  const std::string command = "python3 " + std::string(KOLVARI_SOURCE_DIR) +
                              "/tests/export/check_gallery.py '" + folder + "' 2>&1";
  std::FILE* p = popen(command.c_str(), "r");
  if (!p) return "cannot run " + command;
  std::string out;
  char buf[4096];
  while (std::size_t n = std::fread(buf, 1, sizeof buf, p)) out.append(buf, n);
  const int status = pclose(p);
  return status == 0 ? out : out + "(status " + std::to_string(status) + ")";
}

indexed_image screen_with(const std::vector<std::pair<int, int>>& pixels) {
  indexed_image s;
  s.width = screen::width, s.height = screen::height;
  s.index.assign(static_cast<std::size_t>(s.width) * s.height, 0);
  s.palette = {{0, 0, 0}, {0, 170, 170}, {170, 0, 170}, {170, 170, 170}};
  for (const auto& [x, y] : pixels) s.index[static_cast<std::size_t>(y) * s.width + x] = 3;
  return s;
}

indexed_image vertical(int x, int from, int to) {
  std::vector<std::pair<int, int>> pixels;
  for (int y = from; y <= to; ++y) pixels.push_back({x, y});
  return screen_with(pixels);
}

// Each tile inside the page's margins and apart from the others, the drawing's shape kept, and
// all of the drawing in it: its first and last inked rows where the crop puts them.
TEST(SharedLessons, SheetDrawsEveryDrawingWholeInATileOnThePage) {
  struct sheet_case {
    const char* what;
    indexed_image screen;
    int entries;
    sheet_options options;
  };
  const sheet_case cases[] = {
      {"a lesson's tall line", vertical(160, 20, 189), 1, {}},
      {"nine tall lines", vertical(160, 20, 189), 9, {}},
      {"the alphabet's count of them, tall pixels, on letter paper",
       vertical(160, 20, 189),
       26,
       {letter_paper, colours::print, true}},
      {"the screen's whole height at its edge",
       vertical(0, 0, 199),
       9,
       {a4_paper, colours::screen, true}},
      {"one dot", screen_with({{100, 100}}), 3, {}},
  };
  for (const sheet_case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<sheet_entry> entries;
    for (int i = 0; i < c.entries; ++i)
      entries.push_back({std::to_string(i + 1) + " LINE", {c.screen}});
    const sheet s = make_sheet("LINE", entries, c.options);
    ASSERT_EQ(s.entries.size(), entries.size());
    const paper_size& page = c.options.size;
    const int aspect = c.options.tall ? 6 : 5;
    for (std::size_t i = 0; i < s.entries.size(); ++i) {
      const placed_entry& e = s.entries[i];
      SCOPED_TRACE(i);
      EXPECT_GE(e.x, sheet_margin);
      EXPECT_LE(e.x + e.width, page.width - sheet_margin);
      EXPECT_GE(e.y, sheet_margin);
      EXPECT_LE(e.label_y + 8 * e.label_scale, page.height - sheet_margin);
      EXPECT_GT(e.width, 0);
      EXPECT_NEAR(e.height,
                  static_cast<double>(e.width) * s.crop.height * aspect / (5.0 * s.crop.width),
                  1.0);
      for (std::size_t j = 0; j < i; ++j) {
        const placed_entry& o = s.entries[j];
        EXPECT_TRUE(e.x >= o.x + o.width || o.x >= e.x + e.width ||
                    e.label_y + 8 * e.label_scale <= o.y || o.label_y + 8 * o.label_scale <= e.y)
            << "tiles " << j << " and " << i << " meet";
      }
      int first = -1, last = -1;
      for (int y = 0; y < e.height; ++y)
        for (int x = 0; x < e.width; ++x)
          if (s.image.index[static_cast<std::size_t>(e.y + y) * s.image.width + e.x + x] == 3) {
            if (first < 0) first = y;
            last = y;
          }
      ASSERT_GE(first, 0) << "nothing drawn";
      // The drawing's rows in the crop, from drawn_area.
      const crop_box drawn = drawn_area(entries[i]);
      int top = screen::height, bottom = -1;
      for (int y = 0; y < screen::height; ++y)
        for (int x = 0; x < screen::width; ++x)
          if (c.screen.index[static_cast<std::size_t>(y) * screen::width + x] != 0)
            top = std::min(top, y), bottom = std::max(bottom, y);
      const double per_row = static_cast<double>(e.height) / s.crop.height;
      EXPECT_NEAR(first, (top - e.crop.y) * per_row, per_row + 1);
      EXPECT_NEAR(last, (bottom - e.crop.y + 1) * per_row - 1, per_row + 1);
      EXPECT_LE(e.crop.y, drawn.y);
    }
  }
}

// The lessons that ended export and gallery with SIGSEGV: a tall line, and a line that runs off
// the screen at the largest scale.
TEST(SharedLessons, TallDrawingsMakeASheetAndAGallery) {
  temp_folder dir;
  const std::string lessons = dir.file("lessons");
  std::filesystem::create_directory(lessons);
  write(lessons + "/line.toml", tall_line);
  write(lessons + "/big.toml",
        with(with(tall_line, "C3M160,20D170", "S255C3U999999999R999999999"), "LINE", "BIG"));
  for (const char* name : {"line", "big"}) {
    SCOPED_TRACE(name);
    const std::string out = dir.file(std::string(name) + ".png");
    const testing::finished f = testing::run_kolvari(
        {"export", "SHEET:" + lessons + "/" + name + ".toml", "--out", out}, 120);
    ASSERT_EQ(f.status, 0) << f.err;
    const indexed_image png = read_png(out);
    ASSERT_EQ(png.width, a4_paper.width);
    ASSERT_EQ(png.height, a4_paper.height);
    // Ink below the title and inside the margins: the tile and its label.
    std::size_t inked = 0, outside = 0;
    for (int y = 0; y < png.height; ++y)
      for (int x = 0; x < png.width; ++x) {
        if (png.palette[png.index[static_cast<std::size_t>(y) * png.width + x]].r == 255) continue;
        ++inked;
        outside +=
            x < sheet_margin || x >= png.width - sheet_margin || y >= png.height - sheet_margin;
      }
    EXPECT_GT(inked, 10000u);
    EXPECT_EQ(outside, 0u);
  }
  const std::string gallery = dir.file("gallery");
  const testing::finished f = testing::run_kolvari({"gallery", gallery, "--lessons", lessons}, 300);
  ASSERT_EQ(f.status, 0) << f.err;
  EXPECT_EQ(f.err, "");
  EXPECT_EQ(gallery_faults(gallery), "");
}

TEST(SharedLessons, FileWordsAreSmallLettersDigitsAndDashes) {
  const std::pair<const char*, const char*> cases[] = {
      {"MAKE UP", "make-up"},
      {"CURTAIN1", "curtain1"},
      {"MY_STAGE", "my-stage"},
      {"../A/B", "a-b"},
      {"\"ONERROR=\"DOCUMENT.TITLE=NAME", "onerror-document-title-name"},
      {"<B>&AMP; #1?X%20", "b-amp-1-x-20"},
      {"??", ""},
      {"A\n\x1b[2JB\xc3\xa9", "a-2jb"},
  };
  for (const auto& [word, name] : cases) EXPECT_EQ(file_word(word), name) << word;
  EXPECT_EQ(file_word(std::string(100, 'A')), std::string(60, 'a'));
  EXPECT_EQ(html_text("\"<a href='x'>&</a>"), "&quot;&lt;a href=&#39;x&#39;&gt;&amp;&lt;/a&gt;");
}

// Words with every character that means something in an address or in markup, and two
// lessons whose names make the same file names: every file in the folder, named plainly, each
// linked where a browser finds it, and no text taken for markup.
TEST(SharedLessons, GalleryOfAnyWordsLinksEveryFileAndRunsNoScript) {
  const std::string words[] = {
      "\"ONERROR=\"DOCUMENT.TITLE=NAME", "../A/B", "<B>&AMP; #1?X%20", "??", "%2E%2E/X", "/"};
  std::string text =
      "format = 1\nname = \"MY_STAGE\"\n"
      "legend_lines = [ { row = 1, column = 1, text = \"1 TO 6\" } ]\ndraw_head = \"none\"\n";
  for (const std::string& w : words) {
    std::string quoted;
    for (const char c : w) quoted += c == '"' ? std::string("\\\"") : std::string(1, c);
    text += "[[signs]]\nword = \"" + quoted + "\"\nsteps = ['draw \"C3M100,100R50\"', 'pause 1']\n";
  }
  temp_folder dir;
  const std::string lessons = dir.file("lessons");
  std::filesystem::create_directory(lessons);
  write(lessons + "/one.toml", text);
  write(lessons + "/two.toml", with(text, "MY_STAGE", "MY-STAGE"));
  const std::string gallery = dir.file("gallery");
  const testing::finished f = testing::run_kolvari({"gallery", gallery, "--lessons", lessons}, 300);
  ASSERT_EQ(f.status, 0) << f.err;
  EXPECT_EQ(f.err, "");
  EXPECT_EQ(gallery_faults(gallery), "");
  std::ifstream in(gallery + "/index.html");
  const std::string page((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(page.find("\"ONERROR="), std::string::npos);
  EXPECT_NE(page.find("The sign for &quot;ONERROR=&quot;DOCUMENT.TITLE=NAME\""), std::string::npos);
  EXPECT_NE(page.find("<h2>MY_STAGE</h2>"), std::string::npos);
  EXPECT_NE(page.find("<h2>MY-STAGE</h2>"), std::string::npos);
  std::size_t files = 0;
  for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(gallery)) ++files;
  // Nothing written over: two files a sign, a sheet a lesson, as many as without them.
  std::size_t built_in = 0;
  {
    const std::string plain = dir.file("plain");
    ASSERT_EQ(testing::run_kolvari({"gallery", plain}, 300).status, 0);
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(plain)) ++built_in;
  }
  EXPECT_EQ(files, built_in + 2 * (2 * std::size(words) + 1));
}

}  // namespace shared_lesson_tests
}  // namespace kolvari
