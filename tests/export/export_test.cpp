#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "export/catalogue.h"
#include "export/export_command.h"
#include "export/gif.h"
#include "export/images.h"
#include "export/sheet.h"
#include "runtime/font.h"
#include "runtime/headless/png.h"
#include "tests/export/gif_reading.h"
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
    ASSERT_EQ(run_export_command({c.what, "--out", gif_path, "--scale", "1", "--speed", c.speed}), 0);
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
      ASSERT_EQ(run_export_command({what, "--out", gif_path, "--scale", "1"}), 0);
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
    ASSERT_EQ(run_export_command({what, "--out", gif_path, "--scale", "1"}), 0);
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
  ASSERT_EQ(run_export_command({"CURTAIN1:3", "--out", one, "--scale", "1"}), 0);
  const decoded_gif small = read_gif(one);
  for (const scale_case& c : cases) {
    SCOPED_TRACE(std::string(c.scale) + (c.tall ? " tall" : ""));
    std::vector<std::string> args = {"CURTAIN1:3", "--out", big, "--scale", c.scale};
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
    ASSERT_EQ(run_export_command({c.what, "--out", path, "--scale", "1"}), 0);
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

TEST(Export, RefusesWhatDoesNotExistInOneLineNamingWhatDoes) {
  temp_dir dir, elsewhere;
  fs::create_directory(elsewhere.path / "folder.gif");
  const std::string out = (dir.path / "x.gif").string();
  struct error_case {
    std::string args;
    int status;
    const char* names;
  };
  const error_case cases[] = {
      {"export CURTAIN1:9 --out " + out, 64, "7 PERFORMER"},
      {"export CURTAIN1:0 --out " + out, 64, "1 PRODUCE"},
      {"export CURTAIN1:HAMLET --out " + out, 64, "2 DIRECT"},
      {"export CURTAIN9:1 --out " + out, 64, "CURTAIN1, CURTAIN2"},
      {"export LETTER:1 --out " + out, 64, "A to Z"},
      {"export LETTER:JJ --out " + out, 64, "A to Z"},
      {"export SPELL:HAM1ET --out " + out, 64, "A to Z"},
      {"export SHEET:NOPE --out " + out, 64, "HEARTS"},
      {"export PICTURE --out " + out, 64, "ALPHABET"},
      {"export ALPHABET --out " + out, 64, ".png"},
      {"export CURTAIN1:3 --out " + (dir.path / "x.jpg").string(), 64, ".gif or .png"},
      {"export CURTAIN1:3 --out " + out + " --scale 0", 64, "scale"},
      {"export SPELL:HAMLET --out " + out + " --speed 4", 64, "speed"},
      {"export CURTAIN1:3", 64, "--out"},
      {"export CURTAIN1:3 --out /nonexistent-folder/x.gif", 73, "cannot write /nonexistent-folder/x.gif: No such file"},
      {"export CURTAIN1:3 --out " + (elsewhere.path / "folder.gif").string(), 73, "folder.gif: Is a directory"},
      {"gallery /proc/kolvari-gallery", 73, "cannot write /proc/kolvari-gallery"},
  };
  for (const error_case& c : cases) {
    SCOPED_TRACE(c.args);
    std::string errors;
    EXPECT_EQ(run_binary(c.args, errors), c.status);
    EXPECT_NE(errors.find(c.names), std::string::npos) << errors;
    EXPECT_EQ(std::count(errors.begin(), errors.end(), '\n'), 1) << errors;
  }
  // Nothing is left behind, not even a temporary file.
  for (const auto& entry : fs::directory_iterator(dir.path)) ADD_FAILURE() << entry.path();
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
    EXPECT_EQ(errors, "kolvari: cannot write " + out + ": File too large\n");
    EXPECT_EQ(fs::file_size(out), size);
    std::size_t files = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(dir.path)) ++files;
    EXPECT_EQ(files, 1u);
  }
}

// Each cell of the alphabet holds the hand as HANDSHOW shows it, under it its letter.
TEST(Export, AlphabetSheetHasTwentySixLabelledHandsAsTheScreenShowsThem) {
  const sheet s = alphabet_sheet();
  EXPECT_EQ(s.image.width, sheet_width);
  EXPECT_EQ(s.image.height, sheet_height);
  ASSERT_EQ(s.entries.size(), 26u);
  for (int k = 0; k < 26; ++k) {
    const char letter = static_cast<char>('A' + k);
    SCOPED_TRACE(std::string(1, letter));
    const placed_entry& e = s.entries[static_cast<std::size_t>(k)];
    EXPECT_EQ(e.label, std::string(1, letter));
    int wrong = 0;
    for (int y = 0; y < 8 * e.label_scale; ++y)
      for (int x = 0; x < 8 * e.label_scale; ++x) {
        const bool on = (glyph(letter)[static_cast<std::size_t>(y / e.label_scale)] >> (7 - x / e.label_scale)) & 1;
        wrong += (s.image.index[static_cast<std::size_t>(e.label_y + y) * s.image.width + e.label_x + x] == ink) != on;
      }
    EXPECT_EQ(wrong, 0) << "label";

    temp_dir dir;
    testing::run_setup setup;
    setup.shots_dir = (dir.path / "shots").string();
    const auto run = testing::run_headless("HANDSHOW", std::string(1, letter), setup);
    // J and Z at each hold; the others as they stand.
    std::vector<indexed_image> screens = read_shots(setup.shots_dir);
    if (screens.empty()) screens.push_back(screen_image(run.final_screen()));
    ASSERT_EQ(e.pictures.size(), screens.size());
    for (const placed_picture& p : e.pictures) {
      const indexed_image& want = screens[p.screen];
      int outside = 0, differ = 0;
      for (int y = 0; y < 19 * 8; ++y)
        for (int x = 0; x < 320; ++x) {
          const std::uint8_t v = want.index[static_cast<std::size_t>(y) * 320 + x];
          const bool inside = x >= s.crop.x && x < s.crop.x + s.crop.width && y >= s.crop.y && y < s.crop.y + s.crop.height;
          if (!inside) {
            outside += v != 0;
            continue;
          }
          for (int dy = 0; dy < s.scale; ++dy)
            for (int dx = 0; dx < s.scale; ++dx) {
              const int sx = p.x + (x - s.crop.x) * s.scale + dx, sy = p.y + (y - s.crop.y) * s.scale + dy;
              differ += s.image.index[static_cast<std::size_t>(sy) * s.image.width + sx] != v;
            }
        }
      EXPECT_EQ(outside, 0) << "hand pixels outside the cell";
      EXPECT_EQ(differ, 0);
    }
    for (int c = 0; c < 4; ++c) {
      EXPECT_EQ(s.image.palette[c].r, screens[0].palette[c].r);
      EXPECT_EQ(s.image.palette[c].b, screens[0].palette[c].b);
    }
  }
}

TEST(Export, SheetsAreWrittenForPrintingAtThreeHundredDots) {
  temp_dir dir;
  struct sheet_case {
    const char* what;
    std::size_t entries;
  };
  const sheet_case cases[] = {{"ALPHABET", 26}, {"SHEET:MOODS", 8}, {"sheet:curtain1", 7}};
  for (const sheet_case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string out = (dir.path / "sheet.png").string();
    ASSERT_EQ(run_export_command({c.what, "--out", out}), 0);
    const indexed_image png = read_png(out);
    EXPECT_EQ(png.width, sheet_width);
    EXPECT_GE(png.height, sheet_height);
    // Under each entry its label, as the sheet of that name lays it out.
    std::string error;
    const auto target = parse_target(c.what, 1, error);
    ASSERT_TRUE(target);
    const sheet s = target->kind == export_kind::alphabet ? alphabet_sheet() : *lesson_sheet(*target->lesson);
    EXPECT_EQ(s.entries.size(), c.entries);
    EXPECT_EQ(png.index, s.image.index);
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
