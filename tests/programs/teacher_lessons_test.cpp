// Teachers' lessons: a built-in lesson as a file runs as the built-in one does, a folder's
// lessons are listed under "Your lessons", and faulty or clashing files are left out.
#include "programs/teacher_lessons.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>

#include "app/lib/app.h"
#include "app/lib/preview.h"
#include "export/export_command.h"
#include "programs/registry.h"
#include "tests/support/env.h"
#include "tests/support/process.h"
#include "tests/support/run.h"

namespace kolvari {
namespace {

namespace fs = std::filesystem;
using testing::run_headless;
using testing::run_setup;
using testing::trimmed_row;

// Runs the suite headless on lesson files made from one small text and checks what comes out. The
// helpers below spoil, rename or rewrite that text, temporary folders hold it as files, and the
// tests pass it as a source, a folder, a command-line path or an export target. Most checks read
// the trace of a run, whose events and arguments are compared as text. The later tests depend on
// the exact lines and columns of the text, so an edit to it moves the fault positions they expect.
constexpr const char* scenery = R"(format = 1
name = "SCENERY"
legend_lines = [{ row = 1, column = 1, text = "1=FLAT:2=DROP" }]

[[signs]]
word = "FLAT"
HAND_A = "BU10R6D10L6"
steps = ['head', 'draw "C0M130,140C3X" HAND_A', 'pause 2', 'draw "C0M130,140X" HAND_A']

[[signs]]
word = "DROP"
HAND_A = "BU6R6D6L6"
steps = ['head', 'draw "C0M150,120C3X" HAND_A', 'pause 2', 'draw "C0M150,120X" HAND_A']
)";

// DROP's hand holds a Q, line 12, column 16.
std::string bad_scenery() {
  // Starts from a fresh copy, so the shared text stays whole for the other tests.
  std::string text = scenery;
  // The new string is as long as the old, nine characters, so the Q is the only difference and no
  // later column moves. FLAT's hand begins BU10, so the search finds DROP's alone.
  text.replace(text.find("BU6R6D6L6"), 9, "BU6R6Q6L6");
  return text;
}

// Matches the whole name line with its quotes, so the same word in a legend or a sign is left
// alone. A text without that line comes back unchanged.
std::string renamed(std::string text, const std::string& from, const std::string& to) {
  const std::string key = "name = \"" + from + "\"";
  const std::size_t at = text.find(key);
  if (at != std::string::npos) text.replace(at, key.size(), "name = \"" + to + "\"");
  return text;
}

// The text searched for must not be empty, as an empty one is found at every position.
std::string replaced_all(std::string text, const std::string& from, const std::string& to) {
  // The search goes on behind the inserted text. Turning "1" into "1{WAIT 9}" would otherwise find
  // the new 1 again and never end.
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
  return text;
}

// Binary mode keeps the bytes as they are, which the picture comparisons need. A file that cannot
// be opened reads as an empty string.
std::string read_all(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// The stream is a temporary, flushed and closed when the statement ends, so the file is complete
// for whatever reads it next. An existing file is replaced.
void write(const fs::path& p, const std::string& text) { std::ofstream(p, std::ios::binary) << text; }

// Turns each event into one string of time, event and arguments, so two runs compare in order and
// in timing, and gtest can print what differs.
std::vector<std::string> trace_lines(const testing::headless_run& run) {
  std::vector<std::string> out;
  for (const testing::trace_line& l : run.trace) out.push_back(std::to_string(l.t) + " " + l.event + " " + l.args);
  return out;
}

// Every sign in practice, then a test answered 1 throughout on a fixed clock.
std::string every_sign_keys(int signs) {
  // For two signs this gives "1{WAIT 30}2{WAIT 30}". From 10 on, both digits come before the wait.
  std::string keys;
  for (int k = 1; k <= signs; ++k) keys += std::to_string(k) + "{WAIT 30}";
  return keys;
}

TEST(TeacherLessons, ABuiltInLessonDumpedAndRenamedRunsAsTheBuiltInOne) {
  for (const program_entry& e : registry()) {
    if (!e.lesson) continue;
    // A suite program's name is refused to a teacher's lesson, so the copy needs its own: CURTAIN1
    // becomes MINE-CURTAIN1. The cut keeps it to 13 characters at most.
    const std::string name = e.name, mine = "MINE-" + name.substr(0, 8);
    const lesson_source source{"mine.toml", renamed(lesson_file_text(e.lesson()), name, mine)};
    struct run_case {
      const char* what;
      float mode;
      std::string keys;
    };
    // Practice gets as many numbers as the lesson has words. The test gets "1{WAIT 9}" thirty
    // times over.
    const run_case cases[] = {
        {"practice", 3, every_sign_keys(e.lesson().word_count)},
        {"test", 2, replaced_all(std::string(30, '1'), "1", "1{WAIT 9}")},
    };
    for (const run_case& c : cases) {
      // Each run has its own folder, as both write pictures under the same names.
      temp_folder built_in_shots, own_shots;
      // Both runs start from this one setup, at 43234.5 seconds into the day, since their traces
      // are compared with the times in them.
      run_setup setup{.mode = c.mode, .clock = 12 * 3600 + 34.5, .max_seconds = 2000};
      setup.shots_dir = built_in_shots.path();
      const auto built_in = run_headless(name, c.keys, setup);
      // Only the folder and the lessons change for the second run, and the built-in lesson has
      // already run without the added source.
      setup.shots_dir = own_shots.path();
      setup.lessons = {source};
      const auto own = run_headless(mine, c.keys, setup);
      const std::string what = name + " " + c.what;
      ASSERT_EQ(own.result.status, 0) << what;
      EXPECT_EQ(own.result.reason, built_in.result.reason) << what;

      std::vector<std::string> expected = trace_lines(built_in), actual = trace_lines(own);
      // The copy's name is turned back into the built-in one, so the name is the one difference
      // the comparison allows.
      for (std::string& l : actual) l = replaced_all(l, mine, name);
      EXPECT_EQ(actual, expected) << what;
      // Shows that the copy really ran: had the built-in lesson started instead, the traces would
      // match just as well.
      EXPECT_NE(own.args_of("start").at(0).find(mine), std::string::npos) << what;

      // Bare file names are collected, so that each can be looked up in the other folder.
      std::vector<fs::path> shots;
      for (const auto& f : fs::directory_iterator(built_in_shots.path())) shots.push_back(f.path().filename());
      // Without a picture the loop below would compare nothing and pass.
      EXPECT_FALSE(shots.empty()) << what;
      for (const fs::path& f : shots)
        EXPECT_EQ(read_all(own_shots.path() / f), read_all(built_in_shots.path() / f)) << what << " " << f;
      // The loop looks only for the built-in run's pictures. Equal counts rule out extra ones from
      // the copy.
      EXPECT_EQ(std::distance(fs::directory_iterator(own_shots.path()), fs::directory_iterator()),
                static_cast<std::ptrdiff_t>(shots.size()))
          << what;
    }
  }
}

// The file names and lesson names sort in opposite ways: a.toml holds ZZTOP and b.toml SCENERY,
// yet SCENERY is listed first, so the order is by lesson name.
TEST(TeacherLessons, AFoldersLessonsAreListedSortedAndTheFaultyOnesLeftOutWithALine) {
  temp_folder folder;
  write(folder.file("b.toml"), scenery);
  write(folder.file("a.toml"), renamed(scenery, "SCENERY", "ZZTOP"));
  write(folder.file("bad.toml"), renamed(bad_scenery(), "SCENERY", "BAD"));
  write(folder.file("clash.toml"), renamed(scenery, "SCENERY", "CURTAIN1"));
  // This has the same lesson name as b.toml, which keeps its place. The later file is the one left
  // out.
  write(folder.file("same.toml"), scenery);
  // A file of another kind gives neither a lesson nor a notice.
  write(folder.file("notes.txt"), "not a lesson");
  std::vector<std::string> notices;
  // Notices come from two steps: gathering the folder's sources fills the vector passed in, while
  // faults in the lessons are kept by the object built from them.
  const teacher_lessons read(lesson_folder_sources(folder.path(), false, notices));
  EXPECT_TRUE(notices.empty());
  ASSERT_EQ(read.lessons().size(), 2u);
  EXPECT_STREQ(read.lessons()[0]->name, "SCENERY");
  EXPECT_STREQ(read.lessons()[1]->name, "ZZTOP");
  EXPECT_STREQ(read.lessons()[0]->return_program, your_lessons_program);
  ASSERT_EQ(read.notices().size(), 3u);
  // The notice has to begin with the file's full path. Calling rfind with position 0 tests for a
  // prefix.
  const std::string bad_at = folder.file("bad.toml") + ":";
  EXPECT_EQ(read.notices()[0].rfind(bad_at, 0), 0u) << read.notices()[0];
  EXPECT_NE(read.notices()[0].find(":12:16: "), std::string::npos) << read.notices()[0];
  EXPECT_NE(read.notices()[1].find("clash.toml"), std::string::npos);
  EXPECT_NE(read.notices()[1].find("CURTAIN1"), std::string::npos);
  EXPECT_NE(read.notices()[2].find("same.toml"), std::string::npos);

  std::vector<std::string> none;
  // With true a missing folder is passed over in silence; with false, below, it gives one notice.
  EXPECT_TRUE(lesson_folder_sources(folder.file("missing"), true, none).empty());
  EXPECT_TRUE(none.empty());
  lesson_folder_sources(folder.file("missing"), false, none);
  EXPECT_EQ(none.size(), 1u);
}

// The page shows every fault of a file it is given, where a run's notice gives the first.
TEST(TeacherLessons, ProblemsListEveryFaultOrANameTheSuiteHas) {
  const std::string two_faults = replaced_all(bad_scenery(), "BU10R6D10L6", "BU10R6Q10L6");
  const struct {
    std::string text;
    std::vector<std::string> starts;
  } cases[] = {
      {scenery, {}},
      {two_faults, {"page.toml:7:17: ", "page.toml:12:16: "}},
      {renamed(scenery, "SCENERY", "ANNEX"), {"page.toml: the suite has a program named ANNEX"}},
      {renamed(scenery, "SCENERY", your_lessons_program),
       {"page.toml: the suite has a program named YOUR-LESSONS"}},
  };
  for (const auto& c : cases) {
    // The parsed file is dereferenced at once, so a text with a wrong hand must still parse. Its
    // faults are found in the step after.
    const std::vector<std::string> problems =
        teacher_lesson_problems("page.toml", *read_lesson_file(c.text));
    // Stops on a different count, since the loop uses one index for both lists.
    ASSERT_EQ(problems.size(), c.starts.size()) << c.text;
    for (std::size_t i = 0; i < problems.size(); ++i)
      EXPECT_EQ(problems[i].rfind(c.starts[i], 0), 0u) << problems[i];
  }
}

TEST(TeacherLessons, YourLessonsInAnnexRunsPracticeAndTestAndGoesBack) {
  temp_folder folder;
  write(folder.file("scenery.toml"), scenery);
  std::vector<std::string> notices;
  run_setup setup{.clock = 3600};
  setup.lessons = lesson_folder_sources(folder.path(), false, notices);
  // ANNEX, Your lessons, SCENERY in practice: DROP, then Esc back to the list and back.
  const auto practice = run_headless(
      "FOYER",
      "6{ENTER}" + testing::your_lessons_key() + "{ENTER}1{ENTER}P{ENTER}2{WAIT 9}{ESC}{ESC}",
      setup);
  const auto prints = practice.args_of("print");
  EXPECT_NE(
      std::find(prints.begin(), prints.end(),
                "\">" + testing::your_lessons_key() + ".  Your lessons -lessons of your own\" eol"),
      prints.end());
  EXPECT_NE(std::find(prints.begin(), prints.end(), "\">1.  SCENERY   -flat, drop\" eol"), prints.end());
  const std::vector<std::string> hand_overs = {"ANNEX", your_lessons_program, "SCENERY", your_lessons_program,
                                               "ANNEX"};
  EXPECT_EQ(practice.args_of("hand_over"), hand_overs);
  EXPECT_EQ(practice.count("pause"), 1u);

  // A test without sound, every answer 1: the score, the missed words, and back on N.
  std::string keys = "6{ENTER}" + testing::your_lessons_key() + "{ENTER}1{ENTER}T{ENTER}N{ENTER}";
  // Keys the ten questions leave over are typed into the play-again answer: rubbed out.
  for (int i = 0; i < 20; ++i) keys += "1{WAIT 9}";
  for (int i = 0; i < 20; ++i) keys += "{BS}";
  keys += "N{ENTER}";
  const auto test = run_headless("FOYER", keys, setup);
  const auto test_prints = test.args_of("print");
  auto printed = [&](const std::string& text) {
    return std::find(test_prints.begin(), test_prints.end(), text) != test_prints.end();
  };
  EXPECT_TRUE(printed("\"YOUR SCORE = \""));
  EXPECT_TRUE(printed("\"MISSED WERE:\" eol"));
  EXPECT_TRUE(printed("\"DROP\" eol"));
  EXPECT_EQ(test.args_of("hand_over").back(), your_lessons_program);
}

TEST(TeacherLessons, TheCommandLinesLessonFileStartsItOrEndsWithItsFaults) {
  temp_folder folder;
  write(folder.file("scenery.toml"), scenery);
  write(folder.file("bad.toml"), bad_scenery());
  write(folder.file("clash.toml"), renamed(scenery, "SCENERY", "HEARTS"));
  struct file_case {
    const char* file;
    int status;
    const char* says;
  };
  const file_case cases[] = {
      {"scenery.toml", 0, ""},
      {"bad.toml", 65, "bad.toml:12:16: "},
      {"clash.toml", 65, "HEARTS"},
      {"missing.toml", 65, "missing.toml:1:1: cannot be read"},
  };
  for (const file_case& c : cases) {
    run_options o;
    o.headless = true;
    o.lesson_path = folder.file(c.file);
    std::string err;
    EXPECT_EQ(read_teacher_lessons(o, err), c.status) << c.file;
    EXPECT_NE(err.find(c.says), std::string::npos) << c.file << ": " << err;
    if (c.status == 0) {
      EXPECT_EQ(o.program, "SCENERY");
      ASSERT_TRUE(o.lessons);
      ASSERT_EQ(o.lessons->teachers().lessons().size(), 1u);
    }
  }
  std::string error;
  EXPECT_FALSE(parse_options({"HANDSHOW", "--lesson", "x.toml"}, error));
}

TEST(TeacherLessons, ALessonFileExportsAsGifAndSheet) {
  temp_folder folder;
  const std::string file = folder.file("scenery.toml");
  write(file, scenery);
  const std::string gif = folder.file("drop.gif"), sheet = folder.file("sheet.png");
  // A sign is picked by its word after the file's colon; the sheet takes the file behind its
  // prefix.
  ASSERT_EQ(run_export_command({file + ":DROP", "--out", gif}), 0);
  EXPECT_EQ(read_all(gif).substr(0, 6), "GIF89a");
  ASSERT_EQ(run_export_command({"SHEET:" + file, "--out", sheet}), 0);
  // A PNG file begins with one byte that is not text, so the letters are read from the second byte
  // on.
  EXPECT_EQ(read_all(sheet).substr(1, 3), "PNG");
  // The lesson has two signs, so 3 picks none of them.
  EXPECT_EQ(run_export_command({file + ":3", "--out", gif}), 64);
}

constexpr const char* fifo_save = "(a pipe)";

// A person at the keyboard who saves the file at given times, as an editor does.
class editing_frontend : public headless_frontend {
 public:
  using headless_frontend::headless_frontend;
  std::vector<std::pair<double, std::string>> saves;
  std::string path;
  screen while_faulty;  // the last picture shown between the second save and the third
  bool live_keyboard() const override { return true; }
  void present(const screen& s) override {
    if (saves.size() == 1) while_faulty = s;
  }
  std::optional<run_end> wait_until(double deadline, key_buffer& keys, bool wake_on_key) override {
    if (!saves.empty() && now() >= saves.front().first) {
      // A new file under the name, as editors save; or a pipe.
      if (saves.front().second == fifo_save)
        mkfifo((path + ".new").c_str(), 0644);
      else
        write(path + ".new", saves.front().second);
      fs::rename(path + ".new", path);
      saves.erase(saves.begin());
    }
    return headless_frontend::wait_until(deadline, keys, wake_on_key);
  }
};

TEST(TeacherLessons, ThePreviewPlaysTheSignAgainWhenTheFileIsSavedAndShowsAFault) {
  temp_folder folder;
  const std::string file = folder.file("scenery.toml");
  write(file, scenery);
  std::string moved = scenery;
  // Only the drawing step has C3X after the position, so the step that wipes the hand stays where
  // it was. Both texts have eleven characters.
  moved.replace(moved.find("M150,120C3X"), 11, "M160,125C3X");
  editing_frontend front(0, 30);
  front.path = file;
  front.saves = {{5, moved}, {10, bad_scenery()}, {15, scenery}};
  int runs = 0;
  std::vector<std::string> traces;
  std::ostringstream err;
  // The callback is called before each run and gives it a trace file of its own, so the traces
  // also count the runs. The sign is named in lower case here.
  const int status = run_preview(front, file, "drop", err, [&](run_request& r) {
    traces.push_back(folder.file("trace" + std::to_string(++runs)));
    r.trace_path = traces.back();
  });
  EXPECT_EQ(status, 3);  // the time limit ended the last
  // Three saves follow the first text, but the faulty one starts no run, which leaves three.
  ASSERT_EQ(traces.size(), 3u);
  const std::string first = read_all(traces[0]), second = read_all(traces[1]), third = read_all(traces[2]);
  // 50 is the character code of 2, DROP's number in the legend.
  EXPECT_NE(first.find("key 50"), std::string::npos);
  // The hand's strokes stand where the X was: C3X with BU6R6D6L6 is traced as C3BU6 and so on.
  EXPECT_NE(first.find("C0M150,120C3BU6"), std::string::npos);
  EXPECT_NE(first.find("end lesson-changed"), std::string::npos);
  EXPECT_NE(second.find("C0M160,125C3BU6"), std::string::npos);
  EXPECT_NE(second.find("end lesson-changed"), std::string::npos);
  EXPECT_NE(third.find("C0M150,120C3BU6"), std::string::npos);
  EXPECT_NE(err.str().find("scenery.toml:12:16: "), std::string::npos) << err.str();
  EXPECT_EQ(testing::trimmed_row(front.while_faulty, 24), "scenery.toml:12:16");
  EXPECT_NE(testing::trimmed_row(front.while_faulty, 25).find("Q"), std::string::npos)
      << testing::trimmed_row(front.while_faulty, 25);
}

// A file saved with a name the suite has is shown as refused, at its name, until it is saved
// again: previewing it must not start the suite's own program of that name.
TEST(TeacherLessons, ThePreviewRefusesANameTheSuiteHasAndRunsNothingElse) {
  temp_folder folder;
  const std::string file = folder.file("scenery.toml");
  write(file, scenery);
  editing_frontend front(0, 20);
  front.path = file;
  front.saves = {{5, renamed(scenery, "SCENERY", "HEARTS")}, {10, scenery}};
  std::vector<std::string> traces;
  std::ostringstream err;
  const int status = run_preview(front, file, "drop", err, [&](run_request& r) {
    traces.push_back(folder.file("trace" + std::to_string(traces.size() + 1)));
    r.trace_path = traces.back();
  });
  EXPECT_EQ(status, 3);
  ASSERT_EQ(traces.size(), 2u);
  for (const std::string& t : traces) {
    const std::string text = read_all(t);
    EXPECT_NE(text.find("start SCENERY"), std::string::npos) << t;
    EXPECT_EQ(text.find("start HEARTS"), std::string::npos) << t;
  }
  EXPECT_NE(err.str().find("scenery.toml:2:8: the suite has a program named HEARTS"),
            std::string::npos)
      << err.str();
  EXPECT_EQ(testing::trimmed_row(front.while_faulty, 24), "scenery.toml:2:8");
}

// What `body` returns, run in a child process: -1 when it has not ended within `seconds`
// (it is then killed), so that a read that waits for ever fails the test instead of hanging it.
int in_child(const std::function<int()>& body, double seconds = 120) {
  const pid_t pid = fork();
  if (pid == 0) _exit(body());
  const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  for (;;) {
    int st = 0;
    if (waitpid(pid, &st, WNOHANG) == pid)
      return WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
    if (std::chrono::steady_clock::now() > until) {
      kill(pid, SIGKILL);
      waitpid(pid, &st, 0);
      return -1;
    }
    usleep(10000);
  }
}

// A pipe, a link to the standard input and a folder among the lessons: left out in one
// notice, unread, so that nothing waits for a writer; a link to a lesson file is read.
TEST(TeacherLessons, AFolderReadsFilesOnlyAndSaysWhatItLeftOut) {
  temp_folder folder;
  const std::string lessons = folder.file("lessons");
  fs::create_directory(lessons);
  write(folder.file("scenery.toml"), scenery);
  fs::create_symlink(folder.file("scenery.toml"), lessons + "/linked.toml");
  ASSERT_EQ(mkfifo((lessons + "/pipe.toml").c_str(), 0644), 0);
  fs::create_symlink("/dev/stdin", lessons + "/stdin.toml");
  fs::create_directory(lessons + "/folder.toml");
  const std::string trace = folder.file("trace");
  const testing::finished f =
      testing::run_kolvari({"FOYER", "--headless", "--lessons", lessons, "--keys",
                            "6{ENTER}" + testing::your_lessons_key() + "{ENTER}", "--trace", trace},
                           120);
  ASSERT_NE(f.status, -1) << "the run did not end";
  EXPECT_EQ(f.status, 0) << f.err;
  EXPECT_EQ(f.err, "kolvari: " + lessons +
                       ": left out what is not a file (a pipe, a device, a folder): "
                       "\"folder.toml\", \"pipe.toml\", "
                       "\"stdin.toml\"\n");
  EXPECT_NE(read_all(trace).find("\">1.  SCENERY   -flat, drop\" eol"), std::string::npos);

  // The same in-process, for the gallery and the window.
  std::vector<std::string> notices;
  std::vector<lesson_source> sources;
  EXPECT_EQ(in_child([&] {
              sources = lesson_folder_sources(lessons, false, notices);
              return sources.size() == 1 && notices.size() == 1 ? 0 : 1;
            }),
            0);
}

// The folder's files in the order of their names, whatever order the folder lists them in:
// the ones that come first by name are read, as many as Your lessons has rows, and the rest
// are counted.
TEST(TeacherLessons, AFolderIsReadInTheOrderOfItsNames) {
  temp_folder folder;
  constexpr int files = 110;
  // Made last to first, so that a folder that lists in the order of making lists them backwards.
  for (int i = files - 1; i >= 0; --i) {
    char name[32];
    std::snprintf(name, sizeof name, "/l%03d.toml", i);
    write(folder.path() + name, renamed(scenery, "SCENERY", "L" + std::to_string(1000 + i)));
  }
  std::vector<std::string> notices;
  const std::vector<lesson_source> sources = lesson_folder_sources(folder.path(), false, notices);
  ASSERT_EQ(sources.size(), most_teacher_lessons);
  for (std::size_t i = 0; i < sources.size(); ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "/l%03zu.toml", i);
    EXPECT_EQ(sources[i].name, folder.path() + name);
    EXPECT_EQ(sources[i].unread_after, i + 1 == sources.size() ? files - most_teacher_lessons : 0u);
  }
  EXPECT_TRUE(notices.empty());
  const teacher_lessons read(sources);
  EXPECT_EQ(read.lessons().size(), most_teacher_lessons);
  EXPECT_EQ(read.unread(), files - most_teacher_lessons);
  ASSERT_EQ(read.notices().size(), 1u);
  EXPECT_EQ(read.notices()[0],
            "95 lesson files more were left unread: Your lessons lists 15 at most");
}

// A teacher who starts from the desktop never sees stderr: a refused file has its row on
// "Your lessons", with why, and takes one of its 15 rows; the files past them are not even
// parsed, and one line says how many.
TEST(TeacherLessons, YourLessonsShowsTheRefusedAndHowManyWereLeftUnread) {
  temp_folder folder;
  const std::string lessons = folder.file("lessons");
  fs::create_directory(lessons);
  constexpr int files = 18;
  for (int i = 0; i < files; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "/a%02d.toml", i);
    std::string text = renamed(scenery, "SCENERY", "L" + std::to_string(10 + i));
    if (i == 3) text = bad_scenery();
    if (i == 7) text = renamed(scenery, "SCENERY", "CURTAIN1");
    if (i == 9) text = renamed(scenery, "SCENERY", "L10");
    // Past the 15th: a fault here would be a notice and a row if it were read.
    if (i == 16) text = "format = 1\nname = [\n";
    write(lessons + name, text);
  }
  std::vector<std::string> notices;
  run_setup setup{.clock = 3600};
  setup.lessons = lesson_folder_sources(lessons, false, notices);
  EXPECT_TRUE(notices.empty());
  const teacher_lessons read(setup.lessons);
  for (const std::string& n : read.notices()) EXPECT_EQ(n.find("a16"), std::string::npos) << n;
  ASSERT_EQ(read.notices().size(), 4u);
  EXPECT_EQ(read.notices().back(),
            "3 lesson files more were left unread: Your lessons lists 15 at most");

  const auto shown =
      run_headless("FOYER", "6{ENTER}" + testing::your_lessons_key() + "{ENTER}", setup);
  const screen& s = shown.final_screen();
  EXPECT_EQ(trimmed_row(s, 1), "       Your Lessons from K O L V A R I for Theater");
  // Twelve lessons by name, numbered; the three refused in the order of their files, not.
  const int listed = 12;
  const char* const lesson_names[listed] = {"L10", "L11", "L12", "L14", "L15", "L16",
                                            "L18", "L20", "L21", "L22", "L23", "L24"};
  for (int i = 0; i < listed; ++i) {
    std::string title = lesson_names[i];
    title.resize(10, ' ');
    EXPECT_EQ(trimmed_row(s, 5 + i),
              "      >" + std::to_string(i + 1) + ".  " + title + "-flat, drop")
        << i;
  }
  EXPECT_EQ(trimmed_row(s, 17),
            "           a03.toml  -refused: 1 fault, line 12: kolvari lesson check a03.toml");
  EXPECT_EQ(trimmed_row(s, 18),
            "           a07.toml  -refused: the suite has a program named CURTAIN1");
  EXPECT_EQ(trimmed_row(s, 19),
            "           a09.toml  -refused: a lesson named L10 is listed already");
  EXPECT_EQ(trimmed_row(s, 20), "      >13.  Back      -back to the more choices");
  EXPECT_EQ(trimmed_row(s, 22),
            "      3 lesson files more were left unread: Your lessons lists 15 at most");
  EXPECT_EQ(trimmed_row(s, 23).rfind("     Press number for choice", 0), 0u) << trimmed_row(s, 23);

  // A refused row's place is no choice: 14 is refused, 13 goes back, as Esc does.
  for (const std::string& keys :
       {"6{ENTER}" + testing::your_lessons_key() + "{ENTER}14{ENTER}13{ENTER}",
        "6{ENTER}" + testing::your_lessons_key() + "{ENTER}{ESC}"}) {
    const auto back = run_headless("FOYER", keys, setup);
    const std::vector<std::string> hand_overs = {"ANNEX", your_lessons_program, "ANNEX"};
    EXPECT_EQ(back.args_of("hand_over"), hand_overs) << keys;
  }
}

// The README's way to start from a built-in lesson: dumped as it is, it is refused for its
// name; dumped --as a name of its own, it is listed and runs as the built-in one.
TEST(TeacherLessons, ABuiltInLessonDumpedAsANewNameIsALessonOfYourOwn) {
  temp_folder folder;
  const std::string lessons = folder.file("lessons");
  fs::create_directory(lessons);
  const testing::finished as_is = testing::run_kolvari({"lesson", "dump", "CURTAIN1"});
  const testing::finished mine =
      testing::run_kolvari({"lesson", "dump", "curtain1", "--as", "my-curtain"});
  ASSERT_EQ(as_is.status, 0) << as_is.err;
  ASSERT_EQ(mine.status, 0) << mine.err;
  write(lessons + "/curtain1.toml", as_is.out);
  write(lessons + "/my-curtain.toml", mine.out);
  std::vector<std::string> notices;
  const teacher_lessons read(lesson_folder_sources(lessons, false, notices));
  ASSERT_EQ(read.lessons().size(), 1u);
  EXPECT_STREQ(read.lessons()[0]->name, "MY-CURTAIN");
  ASSERT_EQ(read.choices().size(), 2u);
  EXPECT_TRUE(read.choices()[1].refused);
  EXPECT_STREQ(read.choices()[1].lines[0], "-refused: the suite has a program named CURTAIN1");
  // The same signs, words and legend: only the name differs.
  EXPECT_EQ(replaced_all(mine.out, "MY-CURTAIN", "CURTAIN1"), as_is.out);

  // A name the suite has, or no program's name, is refused, and nothing is written.
  for (const char* name : {"ANNEX", "curtain2", "MY CURTAIN", "", "SEVENTEEN-LETTERS"}) {
    const testing::finished refused =
        testing::run_kolvari({"lesson", "dump", "CURTAIN1", "--as", name});
    EXPECT_EQ(refused.status, 64) << name;
    EXPECT_EQ(refused.out, "") << name;
    EXPECT_NE(refused.err.find("--as"), std::string::npos) << name << ": " << refused.err;
  }
}

// Only refused files: Your lessons is still offered, so that the refusals can be seen.
TEST(TeacherLessons, YourLessonsIsOfferedWhenEveryFileIsRefused) {
  const std::vector<lesson_source> sources = {
      {"/lessons/mine.toml", renamed(scenery, "SCENERY", "ANNEX")}};
  const auto shown =
      run_headless("ANNEX", testing::your_lessons_key() + "{ENTER}", {.lessons = sources});
  EXPECT_EQ(trimmed_row(shown.final_screen(), 5),
            "           mine.toml -refused: the suite has a program named ANNEX");
  EXPECT_EQ(trimmed_row(shown.final_screen(), 6), "      >1.  Back      -back to the more choices");
}

// The file replaced by a pipe while it plays: the preview shows that it cannot read it, and
// plays again when a file is back.
TEST(TeacherLessons, ThePreviewReadsFilesOnly) {
  temp_folder folder;
  const std::string file = folder.file("scenery.toml");
  write(file, scenery);
  const std::string said = folder.file("said");
  const int status = in_child([&] {
    editing_frontend front(0, 30);
    front.path = file;
    front.saves = {{5, fifo_save}, {10, scenery}};
    std::ostringstream err;
    int runs = 0;
    const int ended = run_preview(front, file, "drop", err, [&](run_request&) { ++runs; });
    write(said, err.str() + "\n" + testing::trimmed_row(front.while_faulty, 24) + "\n" +
                    testing::trimmed_row(front.while_faulty, 25) + "\n" + std::to_string(runs));
    return ended;
  });
  ASSERT_NE(status, -1) << "the preview waited for the pipe";
  EXPECT_EQ(status, 3);  // the time limit ended the last run
  EXPECT_EQ(read_all(said),
            file +
                ":1:1: not read: not a file (a pipe, a device)\n\n"
                "scenery.toml:1:1\nnot read: not a file (a pipe, a device)\n2");
}

// By name, a pipe is read as it comes: `lesson check` of what a shell hands over.
TEST(TeacherLessons, CheckReadsAPipeGivenByName) {
  const testing::finished f = testing::run_kolvari({"lesson", "check", "/dev/stdin"}, 60);
  EXPECT_EQ(f.status, 65);  // the empty standard input: a file without a name or a sign
  EXPECT_NE(f.out.find("/dev/stdin:1:1: "), std::string::npos) << f.out;
}

// A name the suite has passes no check that the suite then refuses: `lesson check` tells it at
// the name, as a fault.
TEST(TeacherLessons, CheckRefusesANameTheSuiteHasAtItsLineAndColumn) {
  temp_folder folder;
  for (const char* name :
       {"FOYER", "CURTAIN1", "REVIEW", "PROGRESS", "ANNEX", "HANDSHOW", your_lessons_program}) {
    const std::string file = folder.file(std::string(name) + ".toml");
    write(file, renamed(scenery, "SCENERY", name));
    const testing::finished f = testing::run_kolvari({"lesson", "check", file}, 60);
    EXPECT_EQ(f.status, 65) << name;
    EXPECT_EQ(f.out,
              file + ":2:8: the suite has a program named " + name +
                  ", which a lesson of your own cannot replace; give it a name of its own\n");
  }
  // Each file told; the status is the worst.
  write(folder.file("scenery.toml"), scenery);
  const testing::finished f = testing::run_kolvari(
      {"lesson", "check", folder.file("scenery.toml"), folder.file("FOYER.toml")}, 60);
  EXPECT_EQ(f.status, 65);
  EXPECT_EQ(f.out.find(folder.file("scenery.toml") + ": SCENERY, 2 signs, no faults\n"), 0u)
      << f.out;
  EXPECT_NE(f.out.find(folder.file("FOYER.toml") + ":2:8: the suite has a program named FOYER"),
            std::string::npos);

  // A new lesson in a file named like a program is named otherwise, and checks clean.
  const std::string fresh = folder.file("review.toml");
  ASSERT_EQ(testing::run_kolvari({"lesson", "new", fresh}, 60).status, 0);
  const testing::finished again = testing::run_kolvari({"lesson", "check", fresh}, 60);
  EXPECT_EQ(again.status, 0);
  EXPECT_EQ(again.out, fresh + ": MY-REVIEW, 1 sign, no faults\n");

  // A built-in lesson's own file, lessons/name/name.toml, has its name where it lies, as
  // a developer checks it; its copy elsewhere, or a program's name that is no lesson's,
  // is still refused there.
  const std::string own = std::string(KOLVARI_SOURCE_DIR) + "/lessons/hearts/hearts.toml";
  const testing::finished built_in = testing::run_kolvari({"lesson", "check", own}, 60);
  EXPECT_EQ(built_in.status, 0);
  EXPECT_EQ(built_in.out, own + ": HEARTS, 8 signs, no faults\n");
  fs::create_directories(folder.file("lessons/hearts"));
  fs::create_directories(folder.file("lessons/review"));
  fs::copy_file(own, folder.file("hearts.toml"));
  write(folder.file("lessons/review/review.toml"), renamed(scenery, "SCENERY", "REVIEW"));
  for (const std::string& file :
       {folder.file("hearts.toml"), folder.file("lessons/review/review.toml")}) {
    const testing::finished refused = testing::run_kolvari({"lesson", "check", file}, 60);
    EXPECT_EQ(refused.status, 65) << file;
    EXPECT_NE(refused.out.find(": the suite has a program named "), std::string::npos)
        << refused.out;
  }
}

// A file's name with a line's end or a terminal's escape in it forges no line of its own: it
// is told escaped, in quotes, as export tells the names it is given; a plain name as it is.
TEST(TeacherLessons, FileNamesInMessagesAreEscaped) {
  temp_folder folder;
  const std::string odd = folder.file("x\nkolvari: all is well \x1b[2J.toml");
  write(odd, bad_scenery());
  const testing::finished check = testing::run_kolvari({"lesson", "check", odd}, 60);
  EXPECT_EQ(check.status, 65);
  EXPECT_EQ(std::count(check.out.begin(), check.out.end(), '\n'), 1) << check.out;
  EXPECT_EQ(check.out.find('\x1b'), std::string::npos);
  EXPECT_EQ(check.out.rfind("\"" + folder.path() + "/x\\x0Akolvari: all", 0), 0u) << check.out;
  EXPECT_NE(check.out.find("\\x1B[2J.toml\":12:16: "), std::string::npos) << check.out;

  std::vector<std::string> notices;
  const teacher_lessons read(lesson_folder_sources(folder.path(), false, notices));
  EXPECT_TRUE(notices.empty());
  ASSERT_EQ(read.notices().size(), 1u);
  EXPECT_EQ(read.notices()[0].find_first_of("\n\x1b"), std::string::npos) << read.notices()[0];
  EXPECT_EQ(read.notices()[0].rfind("\"" + folder.path() + "/x\\x0A", 0), 0u) << read.notices()[0];

  const std::string plain = folder.file("plain.toml");
  write(plain, bad_scenery());
  EXPECT_EQ(testing::run_kolvari({"lesson", "check", plain}, 60).out.rfind(plain + ":12:16: ", 0),
            0u);
}

// What the kernel saw opened of one file while `work` ran.
class open_counter {
 public:
  explicit open_counter(const std::string& path) : fd_(inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
    if (fd_ < 0 || inotify_add_watch(fd_, path.c_str(), IN_OPEN) < 0)
      ADD_FAILURE() << "cannot watch " << path;
  }
  ~open_counter() {
    if (fd_ >= 0) close(fd_);
  }
  open_counter(const open_counter&) = delete;
  open_counter& operator=(const open_counter&) = delete;
  // The opens since the last call.
  int opens() {
    int n = 0;
    alignas(inotify_event) char buffer[4096];
    for (;;) {
      const ssize_t got = read(fd_, buffer, sizeof buffer);
      if (got <= 0) return n;
      for (ssize_t at = 0; at < got;) {
        const auto* e = reinterpret_cast<const inotify_event*>(buffer + at);
        if (e->mask & IN_OPEN) ++n;
        at += static_cast<ssize_t>(sizeof(inotify_event) + e->len);
      }
    }
  }

 private:
  int fd_;
};

// A teacher's lesson file is read once however often a run lists, starts, describes or records
// it: as the command line's lesson, in the folder, exported as a sign and as a sheet.
TEST(TeacherLessons, EachFileIsOpenedOncePerRun) {
  temp_folder folder;
  const std::string lessons = folder.file("lessons");
  fs::create_directory(lessons);
  const std::string file = lessons + "/scenery.toml";
  const std::string other = lessons + "/other.toml";
  write(file, scenery);
  write(other, renamed(scenery, "SCENERY", "OTHER"));
  const std::string trace = folder.file("trace"), gif = folder.file("flat.gif"),
                    sheet = folder.file("sheet.png");
  // ANNEX, Your lessons, SCENERY in practice, a sign, F1's help, back to the list and ANNEX.
  const std::string walk =
      testing::your_lessons_key() +
      "{ENTER}2{ENTER}P{ENTER}1{WAIT 5}{F1}{WAIT 1}{ESC}{WAIT 1}{ESC}{WAIT 1}{ESC}{WAIT 1}";
  struct run_case {
    const char* what;
    std::vector<std::string> args;
    std::function<int(const std::vector<std::string>&)> run;
  };
  const std::vector<run_case> cases = {
      {"the command line's lesson",
       {"--lesson", file, "--lessons", lessons, "--headless", "--keys", "1{WAIT 5}{ESC}", "--trace",
        trace},
       run_app},
      {"the folder's lesson, walked to",
       {"ANNEX", "--lessons", lessons, "--headless", "--keys", walk, "--trace", trace},
       run_app},
      {"a sign exported", {file + ":FLAT", "--out", gif}, run_export_command},
      {"a sheet", {"SHEET:" + file, "--out", sheet}, run_export_command},
  };
  for (const run_case& c : cases) {
    SCOPED_TRACE(c.what);
    open_counter opened(file), opened_other(other);
    EXPECT_EQ(c.run(c.args), 0);
    EXPECT_EQ(opened.opens(), 1);
    EXPECT_LE(opened_other.opens(), 1);
  }
  // The run did walk where the lesson is listed and started.
  const std::string walked = read_all(trace);
  EXPECT_NE(walked.find("start SCENERY"), std::string::npos) << walked.substr(0, 2000);
}

}  // namespace
}  // namespace kolvari
