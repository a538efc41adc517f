/*
 * Checks running programs without a display, from the keys typed to the pictures written. A key
 * script is parsed into keys with times, which a key source hands to the key buffer as the clock
 * reaches them. Whole runs are judged by their result and by their trace, the list of timed events
 * that the services write to a sink. The suite tests follow one program handing over to another,
 * and the picture tests write screens and small images as PNG files and compare what is read back.
 */
#include "frontends/headless/headless.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>

#include "frontends/headless/png.h"
#include "runtime/suite.h"
#include "tests/support/env.h"
#include "tests/support/process.h"
#include "tests/support/run.h"

namespace kolvari {
namespace {

TEST(KeyScript, ParsesKeysBracesAndWaits) {
  // A wait types nothing but moves the keys after it, and waits add up: the escape comes at 1.5 +
  // 2 = 3.5. A doubled brace types one brace.
  const auto keys = parse_key_script("a{ENTER}{WAIT 1.5}{{b{F10}{WAIT 2}{ESC}");
  const std::vector<scripted_key> expected = {
      {0, "a"}, {0, "\r"}, {1.5, "{"}, {1.5, "b"}, {1.5, keys::extended(68)}, {3.5, "\x1b"}};
  // Stops here on a wrong count, since the loop runs to the size of keys and would index past the
  // end of expected.
  ASSERT_EQ(keys.size(), expected.size());
  for (std::size_t i = 0; i < keys.size(); ++i) {
    EXPECT_EQ(keys[i].key, expected[i].key) << i;
    EXPECT_DOUBLE_EQ(keys[i].at, expected[i].at) << i;
  }
}

TEST(KeyScript, RefusesWhatItDoesNotKnow) {
  for (const char* bad : {"{NOPE}", "{WAIT}", "{WAIT x}", "{WAIT -1}", "abc{ENTER", "{F11}"})
    EXPECT_THROW(parse_key_script(bad), std::invalid_argument) << bad;
}

TEST(Clock, ParsesTimesOfDay) {
  EXPECT_DOUBLE_EQ(parse_clock("00:00:00"), 0);
  // Times are seconds since midnight, so 12:30:05 is 12 * 3600 + 30 * 60 + 5 = 45005. This one is
  // compared with a tolerance because 86399.99 has no exact binary value.
  EXPECT_NEAR(parse_clock("23:59:59.99"), 86399.99, 1e-9);
  EXPECT_DOUBLE_EQ(parse_clock("12:30:05"), 45005);
  for (const char* bad : {"24:00:00", "12:60:00", "1:2", "noon", "12:00:00x"})
    EXPECT_THROW(parse_clock(bad), std::invalid_argument) << bad;
}

TEST(KeySource, KeysOfOneInstantQueueBehindAFullBuffer) {
  // All forty k's are due at time 0; those the buffer has no room for must stay in the source, in
  // front of the z due at 2.
  key_source typed(parse_key_script(std::string(40, 'k') + "{WAIT 2}z"));
  key_buffer b;
  typed.deliver(0, b);
  EXPECT_EQ(b.size(), key_buffer::capacity);
  int taken = 0;
  while (!b.empty()) {
    b.pop();
    ++taken;
    // Delivering again at the same instant fills the place the pop has freed. Without it the loop
    // would end once the first bufferful was taken.
    typed.deliver(0, b);
  }
  EXPECT_EQ(taken, 40);
  EXPECT_FALSE(typed.used_up());
  EXPECT_EQ(typed.next_at(), 2);
  typed.deliver(2, b);
  EXPECT_EQ(b.pop(), "z");
  EXPECT_TRUE(typed.used_up());
}

TEST(Headless, TimeLimitEndsARunawayRun) {
  // The script's first key comes at 100 seconds, past the limit of 50, so the limit has to end the
  // run while the program still waits.
  const auto run = testing::run_headless("FOYER", "{WAIT 100}7{ENTER}", {.max_seconds = 50});
  EXPECT_EQ(run.result.status, 3);
  EXPECT_EQ(run.result.reason, "time-limit");
  EXPECT_EQ(run.trace.back().event, "end");
  EXPECT_EQ(run.trace.back().args, "time-limit");
}

TEST(Headless, OneScriptGivesOneTrace) {
  auto flatten = [](const testing::headless_run& r) {
    std::string s;
    for (const auto& l : r.trace) s += std::to_string(l.t) + l.event + l.args + "\n";
    return s;
  };
  const char* keys = "9{ENTER}2{ENTER}T{ENTER}Y{ENTER}{WAIT 3}1{ENTER}";
  const auto a = testing::run_headless("FOYER", keys);
  const auto b = testing::run_headless("FOYER", keys);
  // Two runs that broke off at once would match as well, so the trace must first be long enough to
  // mean something.
  EXPECT_GT(a.trace.size(), 50u);
  EXPECT_EQ(flatten(a), flatten(b));
}

// A program that hands over to a name no program has: one line says so, two seconds pass
// and FOYER starts.
TEST(Suite, FailedHandOverSaysSoWaitsAndStartsFoyer) {
  struct handing_over : program {
    services& rt;
    explicit handing_over(services& r) : rt(r) {}
    void run() override { rt.hand_over("NOSUCH"); }
  };
  // Takes FOYER's place and ends at once, which leaves the trace short enough to check line by
  // line.
  struct ending : program {
    services& rt;
    explicit ending(services& r) : rt(r) {}
    void run() override { rt.end_program(); }
  };
  std::FILE* f = std::tmpfile();
  ASSERT_NE(f, nullptr);
  trace_sink sink(f);
  // The front end and the sink are declared before the services that use them, and the services
  // before the suite, so each outlives its user.
  headless_frontend front(0, 3600);
  services rt(front, &sink);
  suite s(rt);
  s.add("FIRST", [](services& r) { return std::make_unique<handing_over>(r); });
  s.add("FOYER", [](services& r) { return std::make_unique<ending>(r); });
  s.run("FIRST");
  // Lines the sink still holds must reach the file before it is read from the start.
  sink.flush();
  std::rewind(f);
  std::string text;
  // c is an int so that EOF stays distinct from every byte value.
  for (int c; (c = std::fgetc(f)) != EOF;) text += static_cast<char>(c);
  std::fclose(f);
  std::istringstream in(text);
  const auto trace = testing::parse_trace(in);
  ASSERT_EQ(trace.size(), 6u) << text;
  EXPECT_EQ(trace[1].event, "hand_over");
  EXPECT_EQ(trace[1].args, "NOSUCH");
  EXPECT_EQ(trace[2].event, "print");
  EXPECT_EQ(trace[2].args, "\"PROGRAM NOSUCH IS NOT AVAILABLE.\" eol");
  EXPECT_EQ(trace[3].event, "pause");
  EXPECT_EQ(trace[3].args, "2");
  EXPECT_EQ(trace[4].event, "start");
  EXPECT_EQ(trace[4].args, "FOYER mode=0");
  // Only the pause moves the clock here, so FOYER starts at exactly two seconds.
  EXPECT_DOUBLE_EQ(trace[4].t, 2.0);
  EXPECT_EQ(trace[5].event, "end_program");
}

TEST(Suite, NamesIgnoreCaseAndModeCarriesOver) {
  const auto run = testing::run_headless("foyer", "", {.mode = 2});
  EXPECT_EQ(run.args_of("start").at(0), "FOYER mode=2");
  EXPECT_FLOAT_EQ(run.result.mode, 2);
}

TEST(Png, WritesIndexedScreens) {
  screen s;
  s.set_mode(screen_mode::graphics);
  s.set_colours(1, 7, -1);
  s.set_pixel(10, 20, 3);
  s.set_pixel(319, 199, 2);
  const std::string path = temp_path("g.png");
  ASSERT_TRUE(write_png(screen_image(s), path));
  const indexed_image g = read_png(path);
  ASSERT_EQ(g.width, 320);
  ASSERT_EQ(g.height, 200);
  // Indices are stored row by row, pixel (x, y) at y * width + x. The second point is the last of
  // the picture, at 199 * 320 + 319 = 63999.
  EXPECT_EQ(g.index[20 * 320 + 10], 3);
  EXPECT_EQ(g.index[199 * 320 + 319], 2);
  EXPECT_EQ(g.index[0], 0);
  ASSERT_EQ(g.palette.size(), 4u);
  EXPECT_EQ(g.palette[0].b, 0xaa);  // background blue

  screen t;
  t.set_colours(14, 1, 9);
  t.clear();
  t.locate(2, 3);
  t.put_text("_");
  ASSERT_TRUE(write_png(screen_image(t), path));
  const indexed_image ti = read_png(path);
  ASSERT_EQ(ti.width, 640);
  EXPECT_EQ(ti.index[0], 1);
  bool underscore = false;
  // locate counts from 1, so row 2, column 3 is the cell at x 16 to 23 and y 8 to 15. The
  // underscore is looked for in the cell's bottom line, 8 + 7 = 15.
  for (int x = 16; x < 24; ++x) underscore |= ti.index[(8 + 7) * 640 + x] == 14;
  EXPECT_TRUE(underscore);
}

// Each picture at the fewest bits a pixel that tell its palette's colours apart, rows of any
// width packed and read back; a palette that names colours twice (as a sheet's print greys
// and tones do) is written with each colour once when that takes fewer bits.
TEST(Png, EachPictureAtTheFewestBitsItsColoursNeed) {
  struct depth_case {
    const char* what;
    std::vector<rgb> palette;
    int depth;
    bool same_indices;
  };
  // The n colours all differ as long as n is at most 256, since i has to fit a byte.
  auto greys = [](int n) {
    std::vector<rgb> p;
    for (int i = 0; i < n; ++i)
      p.push_back({static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(i), 0});
    return p;
  };
  const rgb white{255, 255, 255}, black{0, 0, 0}, grey{150, 150, 150};
  // Palette pictures in PNG have 1, 2, 4 or 8 bits a pixel, so seventeen colours, which need five
  // bits, take 8. Eleven entries would take 4, but their three different colours fit in 2.
  const depth_case cases[] = {
      {"two colours", greys(2), 1, true},
      {"a screen's four", greys(4), 2, true},
      {"five", greys(5), 4, true},
      {"a text screen's sixteen", greys(16), 4, true},
      {"seventeen", greys(17), 8, true},
      {"255", greys(255), 8, true},
      {"eleven entries, three colours",
       {white, grey, black, white, black, grey, white, black, grey, white, black},
       2,
       false},
      {"six entries, two colours", {white, black, white, black, white, black}, 1, false},
  };
  for (const depth_case& c : cases) {
    SCOPED_TRACE(c.what);
    indexed_image image;
    image.width = 13;  // rows that end inside a byte at every depth below 8
    image.height = 7;
    image.palette = c.palette;
    // The remainder keeps each index inside the palette: with five colours, pixel 14 gets (98 + 1)
    // % 5 = 4.
    for (int i = 0; i < image.width * image.height; ++i)
      image.index.push_back(
          static_cast<std::uint8_t>((i * 7 + i / 13) % static_cast<int>(c.palette.size())));
    const std::string path = temp_path("depth.png");
    ASSERT_TRUE(write_png(image, path));
    std::string bytes;
    {
      std::ifstream in(path, std::ios::binary);
      bytes.assign(std::istreambuf_iterator<char>(in), {});
    }
    ASSERT_GT(bytes.size(), 26u);
    // The depth is byte 24: 8 bytes of signature, 4 of length, 4 of chunk type and 4 each for
    // width and height come first. The colour type follows it.
    EXPECT_EQ(bytes[24], c.depth) << "IHDR's bit depth";
    EXPECT_EQ(bytes[25], 3) << "a palette picture";
    const indexed_image back = read_png(path);
    ASSERT_EQ(back.width, image.width);
    ASSERT_EQ(back.height, image.height);
    // Merging repeated colours renumbers them, so indices are compared only where the palette has
    // no repeats; the colours are compared below in either case.
    if (c.same_indices) {
      EXPECT_EQ(back.index, image.index);
      EXPECT_EQ(back.palette.size(), image.palette.size());
    }
    // Read by another decoder too, so that a packing fault the reader mirrors still shows.
    const testing::finished decoded =
        testing::child({path, "-depth", "8", "rgb:-"}, "/usr/bin/convert").wait();
    ASSERT_EQ(decoded.status, 0) << decoded.err;
    // The decoder was asked for bare RGB, three bytes a pixel without a header: 13 * 7 * 3 = 273.
    // The loop relies on that size when it indexes the output.
    ASSERT_EQ(decoded.out.size(), image.index.size() * 3);
    for (std::size_t i = 0; i < image.index.size(); ++i) {
      const rgb want = image.palette[image.index[i]], got = back.palette.at(back.index[i]);
      ASSERT_TRUE(want.r == got.r && want.g == got.g && want.b == got.b) << "pixel " << i;
      // Read as unsigned bytes, because where char is signed a 255 would come out as -1 and match
      // no colour.
      const auto* other = reinterpret_cast<const std::uint8_t*>(decoded.out.data() + 3 * i);
      ASSERT_TRUE(want.r == other[0] && want.g == other[1] && want.b == other[2])
          << "pixel " << i << " as decoded";
    }
  }
}

}  // namespace
}  // namespace kolvari
