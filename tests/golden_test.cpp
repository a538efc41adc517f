// Every letter of HANDSHOW and every sign of every lesson, replayed and compared with its
// record in tests/golden/: its data as written, the events from the key that picks it to the
// wait for the next key, a picture at each pause and hold, and the screen left at that wait.
//
// To write the records anew (then review every changed file before it is committed):
//   KOLVARI_REGENERATE_GOLDEN=1 build/default/kolvari_tests --gtest_filter='Golden.*'
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "alphabet/letters.h"
#include "programs/registry.h"
#include "frontends/headless/png.h"
#include "runtime/pixels.h"
#include "runtime/trace.h"
#include "tests/support/run.h"

namespace kolvari {
namespace {

namespace fs = std::filesystem;

// Works through one case at a time in the test at the end: all_cases lists the runs, make_record
// replays one and gathers its tables, events and pictures in memory, and compare reads the stored
// files and returns a report that is empty when nothing differs. Without the environment variable
// a report becomes a test failure; with it, write_record replaces that case's files. The output
// folder is emptied once before the first case, and compare then fills it. The test also starts
// from the set of files found in the record folder and strikes off those the cases claim, so that
// leftovers come to light.
const fs::path golden_dir = fs::path(KOLVARI_SOURCE_DIR) / "tests" / "golden";
const fs::path output_dir = KOLVARI_GOLDEN_OUTPUT;
constexpr const char* regenerate_command =
    "KOLVARI_REGENERATE_GOLDEN=1 kolvari_tests --gtest_filter='Golden.*'";

// The key is both what is typed into the run and the stem of the file names: HANDSHOW with key A
// has its events in handshow/A.events under the record folder.
struct golden_case {
  std::string program;
  std::string key;                             // the one key that picks the sign
  const lesson_description* lesson = nullptr;  // HANDSHOW: none

  std::string folder() const {
    std::string f = program;
    // std::tolower is undefined for negative values other than EOF, hence the cast to unsigned
    // char first.
    for (char& c : f) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return f;
  }
  std::string name() const { return folder() + "/" + key; }
  fs::path golden(const std::string& suffix) const {
    return golden_dir / folder() / (key + suffix);
  }
  // The output folder is flat, so the program's name goes into the file name; without it key 1 of
  // two lessons would write the same file.
  fs::path output(const std::string& suffix) const {
    return output_dir / (folder() + "-" + key + suffix);
  }
  // Holds count from 1 and without padding, so the second is ".2.png". The pictures a run writes
  // are named differently, with four digits.
  static std::string hold_suffix(std::size_t n) { return "." + std::to_string(n) + ".png"; }
};

// The cases keep the address of what e.lesson() returns, so that lesson has to outlive this
// function. A word count of 5 gives six cases, keys 0 to 5; std::to_string(k) is a single
// character up to 9.
std::vector<golden_case> all_cases() {
  std::vector<golden_case> cases;
  for (char c = 'A'; c <= 'Z'; ++c) cases.push_back({"HANDSHOW", std::string(1, c)});
  // Every lesson of the registry. Practice takes 0 (no sign, the legend again) to the word
  // count, one key each.
  for (const program_entry& e : registry())
    if (e.lesson)
      for (int k = 0; k <= e.lesson().word_count; ++k)
        cases.push_back({e.name, std::to_string(k), &e.lesson()});
  return cases;
}

// The sign's data as the program writes it, in the order of its tables: what the events
// cannot show, such as the X before a reference in either case, or a sign's word.
const char* const shape_names[] = {
    "HEAD",   "TORSO",  "HEAD_ANGRY", "HEAD_SAD", "TORSO_HIGH",   "TORSO_MID", "HAND_A",
    "HAND_B", "HAND_C", "HAND_D",     "HAND_E",   "HAND_F",       "HAND_G",    "HAND_H",
    "HAND_I", "HAND_J", "HAND_K",     "HAND_L",   "CIRCLE_SHAPE",
    "LETTER_A", "LETTER_B", "LETTER_C", "LETTER_D", "LETTER_E", "LETTER_F", "LETTER_G", "LETTER_H", "LETTER_I", "LETTER_J", "LETTER_K", "LETTER_L", "LETTER_M", "LETTER_N", "LETTER_O", "LETTER_P", "LETTER_Q", "LETTER_R", "LETTER_S", "LETTER_T", "LETTER_U", "LETTER_V", "LETTER_W", "LETTER_X", "LETTER_Y", "LETTER_Z",
};
// The table is indexed by the value of a shape_name, so its order has to be that of the enum. This
// check compares the counts alone: two names swapped would still compile and would mislabel the
// records.
static_assert(std::size(shape_names) == shape_name_count);

std::string parts_text(const std::vector<text_part>& parts) {
  // A part with a null literal is a reference to a shape and is written as its bare name; literals
  // go through quoted().
  std::string out;
  for (const text_part& p : parts)
    out += (out.empty() ? "" : " ") + (p.literal ? quoted(p.literal) : shape_names[p.shape]);
  return out;
}

// k is the sign's number as printed, counted from 1, and not an index into the lesson's signs.
// Step rows count from 1 too.
std::vector<std::string> sign_tables(const sign_script& s, int k) {
  std::vector<std::string> out = {"sign " + std::to_string(k) + ": " + s.word};
  for (const shape_entry& e : s.shapes)
    out.push_back(std::string("shape ") + shape_names[e.name] + " " + parts_text(e.value));
  int n = 0;
  for (const step& st : s.steps) {
    std::string row = "step " + std::to_string(++n) + " ";
    // There is no default: an action without a case here would leave a row with its number and
    // nothing after it, so a new action needs its own text.
    switch (st.what) {
      case action::draw:
        row += "draw " + parts_text(st.text);
        break;
      case action::head:
        row += "head";
        break;
      case action::pause:
        row += "pause " + number_text(st.seconds);
        break;
      case action::set:
      case action::circle:
        row += st.what == action::set ? "set" : "circle";
        for (shape_name name : st.shapes) row += std::string(" ") + shape_names[name];
        break;
      // first and last are written as the script stores them, with no shift towards the row
      // numbers above.
      case action::repeat:
        row += "repeat steps " + std::to_string(st.first) + "-" + std::to_string(st.last) + ", " +
               std::to_string(st.passes) + " passes";
        break;
    }
    out.push_back(row);
  }
  return out;
}

// k counts from 1 for A. A null palm is written as none, without the quoting a palm text gets. In
// the steps, whatever is not a draw is written as a pause.
std::vector<std::string> letter_tables(int k) {
  const hand_shape& h = letter_shape(k);
  const std::string shape = std::string("LETTER_") + h.letter;
  std::vector<std::string> out = {"letter " + std::to_string(h.index) + ": " + h.letter,
                                  "finger " + quoted(h.finger),
                                  std::string("palm ") + (h.palm ? quoted(h.palm) : "none")};
  int n = 0;
  for (const motion_step& st : letter_steps(k))
    out.push_back(
        "step " + std::to_string(++n) +
        (st.action == motion_action::draw ? " draw " + quoted(st.text) + " " + shape : " pause"));
  return out;
}

// Key 0 of a lesson has no sign and so no tables.
std::vector<std::string> tables_of(const golden_case& c) {
  // 'A' is 65, so the letters give 1 to 26. A lesson's key is a decimal number already.
  const int k = c.lesson ? std::stoi(c.key) : c.key[0] - 64;
  if (!c.lesson) return letter_tables(k);
  // Also covers a lesson whose word count is larger than its number of signs; compare accepts a
  // missing .tables file as long as this list is empty.
  if (k < 1 || k > static_cast<int>(c.lesson->signs.size())) return {};
  return sign_tables(c.lesson->signs[static_cast<std::size_t>(k - 1)], k);
}

// Skips the time before the first blank, then looks for the event's name with a blank after it:
// "0.250 pause 0.5" counts, "0.250 pause" does not. The header line of the events does not match
// either.
bool is_hold(const std::string& line) {
  const auto space = line.find(' ');
  if (space == std::string::npos) return false;
  const std::string rest = line.substr(space + 1);
  return rest.rfind("pause ", 0) == 0 || rest.rfind("hold ", 0) == 0;
}

struct record {
  std::vector<std::string> tables;  // the lines of the .tables file
  std::vector<std::string> events;  // the lines of the .events file
  std::vector<indexed_image> holds;
  indexed_image end;
  std::string error;  // a run that could not be recorded
};

// Whole milliseconds as seconds with three decimals: 1500 gives "1.500".
std::string time_text(long ms) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.3f", static_cast<double>(ms) / 1000.0);
  return buf;
}

record make_record(const golden_case& c) {
  record r;
  r.tables = tables_of(c);
  // mkdtemp writes the folder's final name over the X's, so it needs this string's own writable
  // buffer.
  std::string dir_name = (fs::temp_directory_path() / "kolvari-golden-XXXXXX").string();
  if (!mkdtemp(dir_name.data())) {
    r.error = "cannot make a folder for the pictures";
    return r;
  }
  const fs::path shots = dir_name;
  const auto run =
      testing::run_headless(c.program, c.key, {.mode = 3, .shots_dir = shots.string()});

  r.events.push_back("# kolvari " + c.program + " --headless --mode 3 --keys \"" + c.key + "\"");
  // Pictures are numbered over the whole run, so those taken before the key have to be counted.
  // With 2 before it and 3 after it, the loop below reads 0003.png to 0005.png, which become holds
  // 1 to 3. first keeps the trace's size if no key event is found.
  std::size_t holds_before = 0, first = run.trace.size();
  for (std::size_t i = 0; i < run.trace.size(); ++i) {
    const std::string& e = run.trace[i].event;
    if (e == "key") {
      first = i;
      break;
    }
    if (e == "pause" || e == "hold") ++holds_before;
  }
  if (first == run.trace.size()) r.error = "the key was never read";
  std::size_t holds = 0;
  // Both times are rounded to milliseconds before they are subtracted, and the key's own event
  // stands at 0.000. A key at 12.3456 s and an event at 12.8456 s become 12346 and 12846, written
  // 0.500.
  const long start_ms = first < run.trace.size() ? std::lround(run.trace[first].t * 1000) : 0;
  for (std::size_t i = first; i < run.trace.size(); ++i) {
    const testing::trace_line& l = run.trace[i];
    // The key that picks the sign is kept by i > first; the next key, or the end of the run,
    // closes the record and is left out.
    if (i > first && (l.event == "key" || l.event == "end")) break;
    if (l.event == "pause" || l.event == "hold") ++holds;
    r.events.push_back(time_text(std::lround(l.t * 1000) - start_ms) + " " + l.event +
                       (l.args.empty() ? "" : " " + l.args));
  }
  if (run.result.reason != "keys-exhausted")
    r.error = "the run ended with " + run.result.reason + ", not waiting for a key";

  for (std::size_t n = holds_before + 1; n <= holds_before + holds; ++n) {
    char name[32];
    std::snprintf(name, sizeof name, "%04zu.png", n);
    r.holds.push_back(read_png((shots / name).string()));
    if (r.holds.back().index.empty()) r.error = std::string("no picture ") + name + " of a hold";
  }
  // The pictures are in memory by now, so the folder can be removed; a failure to remove it does
  // not fail the case.
  r.end = screen_image(run.final_screen());
  std::error_code ignored;
  fs::remove_all(shots, ignored);
  return r;
}

// Palettes count as well: the same indices shown in other colours are a difference.
bool same_image(const indexed_image& a, const indexed_image& b) {
  if (a.width != b.width || a.height != b.height || a.index != b.index) return false;
  if (a.palette.size() != b.palette.size()) return false;
  for (std::size_t i = 0; i < a.palette.size(); ++i)
    if (a.palette[i].r != b.palette[i].r || a.palette[i].g != b.palette[i].g ||
        a.palette[i].b != b.palette[i].b)
      return false;
  return true;
}

// Black where both are background, grey where both agree on ink, red where the record has ink
// the run lacks (or other ink), green where the run has ink on the record's background.
indexed_image diff_image(const indexed_image& expected, const indexed_image& actual,
                         std::size_t& differing, std::string& first) {
  // Both images must have the same size, since actual is read at the positions of expected;
  // compare checks that before it calls this.
  indexed_image d;
  d.width = expected.width;
  d.height = expected.height;
  d.palette = {{0, 0, 0}, {96, 96, 96}, {255, 40, 40}, {40, 255, 40}};
  d.index.resize(expected.index.size());
  differing = 0;
  for (std::size_t i = 0; i < expected.index.size(); ++i) {
    const std::uint8_t e = expected.index[i], a = actual.index[i];
    d.index[i] = e == a ? (e == 0 ? 0 : 1) : (e == 0 ? 3 : 2);
    // The increment runs for each differing pixel, but the position is kept for the first alone.
    // At a width of 320, pixel 645 is "(5,2)". If just the palettes differ, differing stays 0 and
    // first is left as it was.
    if (e != a && differing++ == 0)
      first =
          "(" + std::to_string(i % expected.width) + "," + std::to_string(i / expected.width) + ")";
  }
  return d;
}

// found tells a file that cannot be opened from an empty one, as both give no lines.
std::vector<std::string> read_lines(const fs::path& path, bool& found) {
  std::vector<std::string> lines;
  std::ifstream in(path);
  found = static_cast<bool>(in);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

void write_lines(const fs::path& path, const std::vector<std::string>& lines) {
  std::ofstream out(path);
  for (const std::string& l : lines) out << l << '\n';
}

// What differs between the record and the run, or "" when nothing does; writes the run's
// events and pictures to the output folder beside copies of the recorded ones.
std::string compare(const golden_case& c, const record& actual) {
  std::string report;
  bool found = false;
  const std::vector<std::string> expected = read_lines(c.golden(".events"), found);
  // Nothing is left to compare without the events, and this non-empty report is also what makes a
  // regenerating run write a new case.
  if (!found)
    return "no record " + c.golden(".events").string() + "; make the records with " +
           regenerate_command;
  std::error_code ignored;
  fs::create_directories(output_dir, ignored);

  auto lines = [&](const std::string& suffix, const std::vector<std::string>& recorded,
                   const std::vector<std::string>& now, const char* what) {
    for (std::size_t i = 0; i < std::max(recorded.size(), now.size()); ++i) {
      const std::string e = i < recorded.size() ? recorded[i] : "(the record ends)";
      const std::string a = i < now.size() ? now[i] : "(the run ends)";
      if (e == a) continue;
      write_lines(c.output(".actual" + suffix), now);
      report += std::string("first differing ") + what + " at line " + std::to_string(i + 1) +
                " of " + c.golden(suffix).string() + "\n  expected: " + e + "\n  actual:   " + a +
                "\n  (the run's: " + c.output(".actual" + suffix).string() + ")\n";
      return;
    }
  };
  lines(".events", expected, actual.events, "event");
  bool tables_found = false;
  const std::vector<std::string> tables = read_lines(c.golden(".tables"), tables_found);
  if (!tables_found && !actual.tables.empty())
    report += "no record " + c.golden(".tables").string() + "\n";
  else
    lines(".tables", tables, actual.tables, "table row");

  // The run's holds are numbered by its own events, the record's by the record's.
  std::vector<std::string> hold_lines;
  // These lines label the pictures below by position, so is_hold has to find as many of them as
  // make_record counted holds.
  for (std::size_t i = 0; i < actual.events.size(); ++i)
    if (is_hold(actual.events[i]))
      hold_lines.push_back("line " + std::to_string(i + 1) + " `" + actual.events[i] + "`");
  const auto recorded_holds =
      static_cast<std::size_t>(std::count_if(expected.begin(), expected.end(), is_hold));
  // The loop over pictures follows the run's holds, so recorded ones beyond those show up here and
  // not there.
  if (recorded_holds != actual.holds.size())
    report += std::to_string(actual.holds.size()) + " pictures of holds, the record has " +
              std::to_string(recorded_holds) + "\n";

  auto picture = [&](const std::string& suffix, const indexed_image& a, const std::string& where) {
    const indexed_image e = read_png(c.golden(suffix).string());
    if (same_image(e, a)) return;
    // Drops ".png", so that ".2.png" leads to names such as ".2.actual.png" and ".2.diff.png".
    const std::string stem = suffix.substr(0, suffix.size() - 4);
    write_png(a, c.output(stem + ".actual.png").string());
    // An empty index stands for a record picture that could not be read; there is nothing to copy
    // or to diff then.
    if (e.index.empty()) {
      report += "picture " + c.golden(suffix).string() + " (" + where +
                ") is missing; the run's: " + c.output(stem + ".actual.png").string() + "\n";
      return;
    }
    fs::copy_file(c.golden(suffix), c.output(stem + ".expected.png"),
                  fs::copy_options::overwrite_existing, ignored);
    // Has to come before diff_image, which would read past the end of a smaller picture.
    if (e.width != a.width || e.height != a.height) {
      report += "picture " + c.key + suffix + " (" + where + ") is " + std::to_string(a.width) +
                "x" + std::to_string(a.height) + ", the record's " + std::to_string(e.width) + "x" +
                std::to_string(e.height) + "\n";
      return;
    }
    std::size_t differing = 0;
    std::string first;
    // This call also sets differing and first, so it has to stay ahead of the report that prints
    // them.
    write_png(diff_image(e, a, differing, first), c.output(stem + ".diff.png").string());
    report += "picture " + c.key + suffix + " (" + where + ") differs in " +
              std::to_string(differing) + " pixels" +
              (differing ? ", first at " + first : std::string(", in its palette")) + "; see " +
              c.output(stem + ".{actual,expected,diff}.png").string() + "\n";
  };
  for (std::size_t n = 1; n <= actual.holds.size(); ++n)
    picture(golden_case::hold_suffix(n), actual.holds[n - 1], hold_lines[n - 1]);
  picture(".end.png", actual.end, "waiting for the next key");
  return report;
}

// The ASSERT macros return from the function they stand in, which must therefore be void; after a
// failed write the caller still goes on to the next case.
void write_record(const golden_case& c, const record& r) {
  fs::create_directories(c.golden(".events").parent_path());
  write_lines(c.golden(".events"), r.events);
  if (!r.tables.empty()) write_lines(c.golden(".tables"), r.tables);
  for (std::size_t n = 1; n <= r.holds.size(); ++n)
    ASSERT_TRUE(write_png(r.holds[n - 1], c.golden(golden_case::hold_suffix(n)).string()))
        << c.name();
  ASSERT_TRUE(write_png(r.end, c.golden(".end.png").string())) << c.name();
}

bool regenerating() {
  const char* v = std::getenv("KOLVARI_REGENERATE_GOLDEN");
  return v && std::string(v) == "1";
}

// The record files, without the folder's README.
std::set<fs::path> recorded_files() {
  std::set<fs::path> files;
  std::error_code ignored;
  // The iterator below would throw on a folder that does not exist, as before the first records
  // are made.
  if (!fs::is_directory(golden_dir, ignored)) return files;
  for (const auto& e : fs::recursive_directory_iterator(golden_dir))
    if (e.is_regular_file() && e.path().filename() != "README.md") files.insert(e.path());
  return files;
}

TEST(Golden, EveryLetterAndSignAsRecorded) {
  const std::vector<golden_case> cases = all_cases();
  std::error_code ignored;
  // Whatever is in the output folder afterwards comes from this run, not from an earlier failure.
  fs::remove_all(output_dir, ignored);

  // Regenerating writes the records that differ or are missing, and removes those of cases
  // that are gone; a record that compares the same keeps its bytes.
  std::set<fs::path> unclaimed = recorded_files();
  std::size_t written = 0;
  for (const golden_case& c : cases) {
    const record r = make_record(c);
    EXPECT_EQ(r.error, "") << c.name();
    const std::string report = compare(c, r);
    if (!report.empty()) {
      if (!regenerating()) {
        ADD_FAILURE() << c.name() << ": " << report;
      } else {
        // The EXPECT above lets the other cases go on; here the test stops, so that a run that
        // failed is not stored as the record.
        ASSERT_EQ(r.error, "") << c.name();
        // Its files of before, whatever holds they had.
        for (const fs::path& f : recorded_files())
          if (f.parent_path() == c.golden("").parent_path() &&
              f.filename().string().rfind(c.key + ".", 0) == 0)
            fs::remove(f);
        // The old files have to be gone first: a sign that went from 4 holds to 3 would otherwise
        // keep its .4.png. The dot in the prefix compared above keeps key 1 from matching files of
        // a key 10.
        write_record(c, r);
        ++written;
      }
    }
    // Claimed whether or not the comparison passed, so a differing record is not reported again as
    // belonging to nothing. Tables and holds are claimed as this run has them, which leaves
    // surplus ones in the set.
    unclaimed.erase(c.golden(".events"));
    if (!r.tables.empty()) unclaimed.erase(c.golden(".tables"));
    unclaimed.erase(c.golden(".end.png"));
    for (std::size_t n = 1; n <= r.holds.size(); ++n)
      unclaimed.erase(c.golden(golden_case::hold_suffix(n)));
  }
  // May still name files already removed with their case's old record; fs::remove returns false
  // for those and does not throw, though they do count in the number printed below.
  for (const fs::path& f : unclaimed) {
    if (regenerating())
      fs::remove(f);
    else
      ADD_FAILURE() << f.string()
                    << " belongs to no letter or sign (a record of one that is gone?)";
  }
  if (regenerating())
    std::printf("wrote the records of %zu of %zu cases to %s, removed %zu files of none\n", written,
                cases.size(), golden_dir.string().c_str(), unclaimed.size());
}

}  // namespace
}  // namespace kolvari
