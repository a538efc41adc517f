// The settings file: its text, where it lives, reading it whatever state it is in, replacing it
// at once, and runs that keep what the learner changed.
#include "programs/settings.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "app/lib/app.h"
#include "lessons/quizword/quizword.h"
#include "frontends/headless/headless.h"
#include "tests/support/run.h"
#include "tests/support/toggling.h"
#include "tests/support/env.h"

namespace kolvari {
namespace {

namespace fs = std::filesystem;

// QUIZWORD's kept speed and length choice.
kept_values quizword_kept(double speed, int length) {
  kept_values k;
  k.set(quizword::kept_speed, speed);
  k.set(quizword::kept_length, length);
  return k;
}


// A folder of its own for each test, gone afterwards.
class Settings : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = fs::path(::testing::TempDir()) /
          ("kolvari-settings-" + std::to_string(getpid()) + "-" +
           std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  void TearDown() override { fs::remove_all(dir); }
  static void write(const fs::path& p, const std::string& text) { std::ofstream(p, std::ios::binary) << text; }
  static std::string read(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream all;
    all << in.rdbuf();
    return all.str();
  }
  fs::path dir;
};

TEST_F(Settings, TextReadsBackAsItWasWritten) {
  const std::vector<settings> cases = {
      {},
      {{true, false}, quizword_kept(1.5, 0)},
      {{false, true}, quizword_kept(0.5, 1)},
      {{true, true}, quizword_kept(5, 4)},
      {{false, false}, quizword_kept(2.5, 3)},
      {{false, true, true}, quizword_kept(2, 2)},
      {{}, {}, 960, 720},
      {{true, false}, quizword_kept(3, 1), 1000, 749},
  };
  for (const settings& s : cases) {
    const std::string text = settings_text(s);
    SCOPED_TRACE(text);
    std::string problem;
    const auto back = parse_settings(text, problem);
    ASSERT_TRUE(back) << problem;
    EXPECT_EQ(*back, s);
  }
  EXPECT_EQ(settings_text({{true, false}, quizword_kept(2.5, 3)}),
            "left-handed=on\nslow=off\nquizword-speed=2.5\nquizword-length=3\n");
  // Show again stands in the file only once it is on.
  EXPECT_EQ(settings_text({{false, false, true}, {}}),
            "left-handed=off\nslow=off\nshow-again=on\nquizword-speed=1.5\n");
}

TEST_F(Settings, TextsReadOrRefused) {
  struct test_case {
    std::string text;
    std::optional<settings> expect;  // nullopt: refused
  };
  const std::vector<test_case> cases = {
      {"", settings{}},
      {"\n\n# mine\n", settings{}},
      {"left-handed=on\r\nslow=on\r\n", settings{{true, true}, {}}},
      {"  slow = on  \n", settings{{false, true}, {}}},
      {"theme=dark\nslow=on", settings{{false, true}, {}}},  // a later version's key
      {"quizword-speed=4.5\nquizword-length=2\n", settings{{}, quizword_kept(4.5, 2)}},
      {"slow=on\nslow=off\n", settings{}},  // the last one counts
      {"show-again=on\n", settings{{false, false, true}, {}}},
      {"show-again=off\nslow=on\n", settings{{false, true}, {}}},
      {"show-again=yes\n", std::nullopt},
      {"left-handed=yes\n", std::nullopt},
      {"slow\n", std::nullopt},
      {"=on\n", std::nullopt},
      {"quizword-speed=0\n", std::nullopt},
      {"quizword-speed=5.5\n", std::nullopt},
      {"quizword-speed=1.25\n", std::nullopt},
      {"quizword-speed=fast\n", std::nullopt},
      {"quizword-speed=nan\n", std::nullopt},
      {"quizword-length=5\n", std::nullopt},
      {"quizword-length=0\n", std::nullopt},
      {"quizword-length=12\n", std::nullopt},
      {"slow=on\n\x01\x02\x03\n", std::nullopt},
      {"\xEF\xBB\xBFslow=on\n", settings{{false, true}, {}}},  // as some editors save
      {"window-size=1280x960\n", settings{{}, {}, 1280, 960}},
      {"window-size=960x720\nwindow-size=1000x800\n", settings{{}, {}, 1000, 800}},
      {"window-size=960\n", std::nullopt},
      {"window-size=960x\n", std::nullopt},
      {"window-size=x720\n", std::nullopt},
      {"window-size=0960x720\n", std::nullopt},
      {"window-size=-960x720\n", std::nullopt},
      {"window-size=960X720\n", std::nullopt},
      {"window-size=960x720x2\n", std::nullopt},
      {"window-size=99999999x720\n", std::nullopt},
  };
  for (const test_case& c : cases) {
    SCOPED_TRACE(c.text);
    std::string problem;
    const auto got = parse_settings(c.text, problem);
    ASSERT_EQ(got.has_value(), c.expect.has_value()) << problem;
    if (got) {
      EXPECT_EQ(*got, *c.expect);
    } else {
      EXPECT_NE(problem.find("line"), std::string::npos) << problem;
    }
  }
}

TEST_F(Settings, FileLivesInTheConfigurationFolder) {
  struct test_case {
    const char* xdg;
    const char* home;
    std::string expect;
  };
  const std::vector<test_case> cases = {
      {"/x/config", "/home/l", "/x/config/kolvari/settings"},
      {nullptr, "/home/l", "/home/l/.config/kolvari/settings"},
      {"", "/home/l", "/home/l/.config/kolvari/settings"},
      {"relative/config", "/home/l", "/home/l/.config/kolvari/settings"},
      {nullptr, nullptr, ""},
      {"/x/config", nullptr, "/x/config/kolvari/settings"},
  };
  for (const test_case& c : cases) {
    SCOPED_TRACE(c.expect);
    scoped_env xdg("XDG_CONFIG_HOME", c.xdg), home("HOME", c.home);
    EXPECT_EQ(default_settings_path(), c.expect);
  }
}

// What a file holds or is, and what reading it gives: the defaults for anything but a good
// file, silently only when there is none.
TEST_F(Settings, ReadingGivesTheDefaultsAndOneNoticeForABadFile) {
  write(dir / "good", "left-handed=on\nquizword-speed=3\n");
  write(dir / "damaged", "left-handed=on\nslow=maybe\n");
  write(dir / "long", std::string(70000, '#'));
  write(dir / "binary", std::string("\x89PNG\r\n\x1a\n\0\0\0", 11));
  fs::create_directories(dir / "folder");
  write(dir / "file", "");
  struct test_case {
    fs::path path;
    settings expect;
    bool notice;
  };
  const std::vector<test_case> cases = {
      {dir / "good", {{true, false}, quizword_kept(3, 0)}, false},
      {dir / "missing", {}, false},
      {dir / "file" / "settings", {}, false},  // no folder there: none can exist
      {dir / "damaged", {}, true},
      {dir / "long", {}, true},
      {dir / "binary", {}, true},
      {dir / "folder", {}, true},  // cannot be read as a file
  };
  for (const test_case& c : cases) {
    SCOPED_TRACE(c.path);
    std::string notice;
    EXPECT_EQ(load_settings(c.path, notice), c.expect);
    EXPECT_EQ(!notice.empty(), c.notice) << notice;
    EXPECT_EQ(notice.find('\n'), std::string::npos) << "one line";
    if (c.notice) {
      EXPECT_NE(notice.find(c.path.string()), std::string::npos) << notice;
    }
  }
}

TEST_F(Settings, SavingReplacesTheFileAndMakesItsFolder) {
  const fs::path path = dir / "deep" / "kolvari" / "settings";
  std::string notice;
  const settings first{{true, false}, quizword_kept(2, 1)}, second{{false, true}, quizword_kept(0.5, 0)};
  ASSERT_TRUE(save_settings(path, {}, first, notice)) << notice;
  EXPECT_EQ(load_settings(path, notice), first);
  ASSERT_TRUE(save_settings(path, first, second, notice)) << notice;
  EXPECT_EQ(load_settings(path, notice), second);
  EXPECT_EQ(notice, "");
  std::vector<fs::path> files;
  for (const auto& e : fs::directory_iterator(path.parent_path())) files.push_back(e.path());
  EXPECT_EQ(files, std::vector<fs::path>{path}) << "no temporary file is left";
}

// As root every permission bit is passed over; a folder that cannot exist, because a file
// stands where it would be, cannot be written by anyone.
TEST_F(Settings, AFolderThatCannotBeWrittenGivesOneNotice) {
  write(dir / "file", "x");
  std::vector<fs::path> paths = {dir / "file" / "kolvari" / "settings"};
  if (geteuid() != 0) {
    fs::create_directories(dir / "locked");
    fs::permissions(dir / "locked", fs::perms::owner_read | fs::perms::owner_exec);
    paths.push_back(dir / "locked" / "settings");
  }
  for (const fs::path& p : paths) {
    SCOPED_TRACE(p);
    std::string notice;
    EXPECT_FALSE(save_settings(p, {}, {{true, true}, {}}, notice));
    EXPECT_NE(notice.find(p.string()), std::string::npos) << notice;
    EXPECT_EQ(notice.find('\n'), std::string::npos) << notice;
  }
  if (geteuid() != 0) fs::permissions(dir / "locked", fs::perms::owner_all);
  EXPECT_EQ(read(dir / "file"), "x");
}

// A save changes the lines of the keys it changed and no other: what another run kept since,
// a later version's keys, comments and the file's own way of writing stay where they stand.
TEST_F(Settings, SavingMergesOnlyWhatChangedIntoTheFileAsItIsNow) {
  const settings defaults{};
  const settings faster{{}, quizword_kept(3, 0)};
  const settings left{{true, false}, {}};
  struct test_case {
    const char* what;
    std::string file;  // what the file holds when the save comes
    settings before, now;
    std::string after;
  };
  const std::vector<test_case> cases = {
      {"no file: as ever", "", defaults, left, "left-handed=on\nslow=off\nquizword-speed=1.5\n"},
      {"a file of this version: as ever", "left-handed=off\nslow=off\nquizword-speed=1.5\n",
       defaults, faster, "left-handed=off\nslow=off\nquizword-speed=3\n"},
      {"another run's speed stays", "left-handed=off\nslow=off\nquizword-speed=4\n", defaults, left,
       "left-handed=on\nslow=off\nquizword-speed=4\n"},
      {"unknown keys and comments stay in place",
       "# mine\ntheme=dark\nleft-handed=off\nzoom=2\nslow=on\n", defaults, left,
       "# mine\ntheme=dark\nleft-handed=on\nzoom=2\nslow=on\nquizword-speed=1.5\n"},
      {"missing lines go where they belong", "quizword-speed=2\ntheme=dark\n", defaults, left,
       "left-handed=on\nslow=off\nquizword-speed=2\ntheme=dark\n"},
      {"unchanged lines keep their spacing",
       "  slow = on \r\nleft-handed=off\r\nquizword-speed=1.5\r\n", defaults, left,
       "  slow = on \r\nleft-handed=on\r\nquizword-speed=1.5\r\n"},
      {"a repeated key is written once",
       "left-handed=on\nslow=off\nleft-handed=off\nquizword-speed=1.5\n", defaults, left,
       "left-handed=on\nslow=off\nquizword-speed=1.5\n"},
      {"the byte-order mark stays", "\xEF\xBB\xBFleft-handed=off\nslow=off\nquizword-speed=1.5\n",
       defaults, left, "\xEF\xBB\xBFleft-handed=on\nslow=off\nquizword-speed=1.5\n"},
      {"a damaged file is replaced whole", "left-handed=on\nslow=maybe\n", defaults, faster,
       "left-handed=off\nslow=off\nquizword-speed=3\n"},
      {"show again turned on: its line after slow's",
       "left-handed=off\nslow=off\nquizword-speed=1.5\n", defaults,
       settings{{false, false, true}, {}},
       "left-handed=off\nslow=off\nshow-again=on\nquizword-speed=1.5\n"},
      {"a window size given: its line last", "left-handed=off\nslow=off\nquizword-speed=1.5\n",
       defaults, settings{{}, {}, 1000, 700},
       "left-handed=off\nslow=off\nquizword-speed=1.5\nwindow-size=1000x700\n"},
      {"another size given: in the line's place", "window-size=960x720\nslow=on\n",
       settings{{}, {}, 960, 720}, settings{{}, {}, 1280, 960},
       "left-handed=off\nquizword-speed=1.5\nwindow-size=1280x960\nslow=on\n"},
      {"another run's size stays when this one gave none", "window-size=960x720\n", defaults, left,
       "left-handed=on\nslow=off\nquizword-speed=1.5\nwindow-size=960x720\n"},
      {"show again turned off: its line goes",
       "left-handed=off\nslow=off\nshow-again=on\nquizword-speed=1.5\n",
       settings{{false, false, true}, {}}, defaults,
       "left-handed=off\nslow=off\nquizword-speed=1.5\n"},
  };
  for (const test_case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(merged_settings_text(c.file, c.before, c.now), c.after);
    const fs::path path = dir / "settings";
    fs::remove(path);
    if (!c.file.empty()) write(path, c.file);
    std::string notice;
    ASSERT_TRUE(save_settings(path, c.before, c.now, notice)) << notice;
    EXPECT_EQ(read(path), c.after);
  }
}

// B starts, A changes the speed and ends, B ends with its length: both are kept.
TEST_F(Settings, TwoOverlappingRunsKeepBothChanges) {
  const fs::path path = dir / "settings";
  settings_file store(path);
  run_result a;
  run_request b;
  b.program = "QUIZWORD";
  b.mode = 3;
  b.keys = parse_key_script("3{ENTER}");
  b.store = &store;
  b.on_start = [&](services&, const std::function<void(const comforts&)>&) {
    run_request r;
    r.program = "QUIZWORD";
    r.mode = 3;
    r.keys = parse_key_script("1{ENTER}++");
    r.store = &store;
    headless_frontend front;
    a = run_programs(front, std::move(r));
  };
  headless_frontend front;
  const run_result result = run_programs(front, std::move(b));
  EXPECT_EQ(a.status, 0);
  EXPECT_EQ(result.status, 0);
  EXPECT_TRUE(a.notices.empty() && result.notices.empty());
  EXPECT_EQ(read(path), "left-handed=off\nslow=off\nquizword-speed=2.5\nquizword-length=3\n");
}

// Saves in many processes at once: none is lost, so the lock holds from the read to the rename.
TEST_F(Settings, SavesAtOnceEachKeepTheirChange) {
  const fs::path path = dir / "settings";
  // Each process turns on one comfort or chooses one kept value.
  const std::vector<settings> changes = {
      {{true, false}, {}}, {{false, true}, {}}, {{}, quizword_kept(4, 0)}, {{}, quizword_kept(1.5, 2)}};
  std::vector<pid_t> children;
  for (const settings& change : changes) {
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      std::string notice;
      bool ok = true;
      for (int i = 0; i < 30 && ok; ++i) ok = save_settings(path, {}, change, notice);
      _exit(ok ? 0 : 1);
    }
    children.push_back(pid);
  }
  for (const pid_t pid : children) {
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  EXPECT_EQ(read(path), "left-handed=on\nslow=on\nquizword-speed=4\nquizword-length=2\n");
}

// A lock that another program never lets go of gives up with a notice, not a hang, and the
// file stays as it was.
TEST_F(Settings, ALockHeldForEverGivesOneNotice) {
  const fs::path path = dir / "settings";
  write(path, "slow=on\n");
  const int fd = ::open(path.c_str(), O_RDONLY);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::flock(fd, LOCK_EX), 0);
  std::string notice;
  EXPECT_FALSE(save_settings(path, {}, {{true, false}, {}}, notice));
  ::close(fd);
  EXPECT_NE(notice.find("another run"), std::string::npos) << notice;
  EXPECT_EQ(read(path), "slow=on\n");
}

// A settings file that is a link, as a dotfile manager makes it: written through, the link
// stays; a link to nothing yet makes its target.
TEST_F(Settings, ALinkIsWrittenThroughToItsTarget) {
  fs::create_directories(dir / "dotfiles");
  write(dir / "dotfiles" / "kolvari", "theme=dark\n");
  const fs::perms readable = fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read;
  fs::permissions(dir / "dotfiles" / "kolvari", readable);
  fs::create_symlink("dotfiles/kolvari", dir / "settings");
  fs::create_symlink(dir / "dotfiles" / "new", dir / "dangling");
  std::string notice;
  ASSERT_TRUE(save_settings(dir / "settings", {}, {{true, false}, {}}, notice)) << notice;
  ASSERT_TRUE(save_settings(dir / "dangling", {}, {{false, true}, {}}, notice)) << notice;
  EXPECT_TRUE(fs::is_symlink(dir / "settings"));
  EXPECT_EQ(fs::status(dir / "dotfiles" / "kolvari").permissions(), readable) << "its permissions stay";
  EXPECT_TRUE(fs::is_symlink(dir / "dangling"));
  EXPECT_EQ(read(dir / "dotfiles" / "kolvari"), "theme=dark\nleft-handed=on\nslow=off\nquizword-speed=1.5\n");
  EXPECT_EQ(read(dir / "dotfiles" / "new"), "left-handed=off\nslow=on\nquizword-speed=1.5\n");
  fs::create_symlink("loop", dir / "loop");
  EXPECT_FALSE(save_settings(dir / "loop", {}, {{true, false}, {}}, notice));
  EXPECT_NE(notice.find("loop"), std::string::npos) << notice;
}

// A save killed at any moment leaves the old file or the new one, and nothing beside it once
// the next save is done.
TEST_F(Settings, ASaveKilledLeavesNoTemporaryFileBehind) {
  const fs::path path = dir / "settings";
  const std::vector<settings> both = {{{true, false}, {}}, {{false, true}, {}}};
  for (int round = 0; round < 20; ++round) {
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      std::string notice;
      for (int i = 0;; ++i) save_settings(path, both[i % 2], both[(i + 1) % 2], notice);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2 + round % 5));
    kill(pid, SIGKILL);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
  }
  std::string notice;
  ASSERT_TRUE(save_settings(path, {}, {{true, true}, {}}, notice)) << notice;
  std::vector<fs::path> files;
  for (const auto& e : fs::directory_iterator(dir)) files.push_back(e.path());
  EXPECT_EQ(files, std::vector<fs::path>{path});
  EXPECT_EQ(load_settings(path, notice).comfort, (comforts{true, true}));
}

using testing::toggling_frontend;

run_result run_with(const run_options& o, std::vector<std::pair<double, comforts>> flips = {}) {
  toggling_frontend front;
  front.flips = std::move(flips);
  return run_suite(o, front);
}

run_options handshow(const fs::path& settings_path) {
  run_options o;
  o.program = "HANDSHOW";
  o.keys = "A{WAIT 2}B{WAIT 2}C";
  o.headless = true;
  o.settings_path = settings_path;
  return o;
}

struct kept_case {
  const char* what;
  const char* file;  // before the run; nullptr for none
  bool left_handed_option, slow_option;
  std::vector<std::pair<double, comforts>> flips;
  const char* after;  // nullptr: no file is written
};

// What a run changes is kept; what only the command line asked for lasts the run.
TEST_F(Settings, RunsKeepWhatTheLearnerChanged) {
  const std::vector<kept_case> cases = {
      {"nothing changed", nullptr, false, false, {}, nullptr},
      {"asked for on the command line", nullptr, true, true, {}, nullptr},
      {"toggled on", nullptr, false, false, {{1, {true, false}}},
       "left-handed=on\nslow=off\nquizword-speed=1.5\n"},
      {"toggled twice", "slow=on\n", false, false, {{1, {true, false}}, {3, {true, false}}}, nullptr},
      {"command line on, toggled off", "left-handed=on\nslow=off\n", false, true, {{1, {false, true}}},
       nullptr},
      {"toggled off what the file had", "left-handed=on\nslow=on\nquizword-length=2\n", true, false,
       {{1, {false, true}}}, "left-handed=on\nslow=off\nquizword-speed=1.5\nquizword-length=2\n"},
  };
  for (const kept_case& c : cases) {
    SCOPED_TRACE(c.what);
    const fs::path path = dir / "config" / "kolvari" / "settings";
    fs::remove_all(dir / "config");
    if (c.file) {
      fs::create_directories(path.parent_path());
      write(path, c.file);
    }
    run_options o = handshow(path);
    o.left_handed = c.left_handed_option;
    o.slow = c.slow_option;
    const run_result r = run_with(o, c.flips);
    EXPECT_EQ(r.status, 0);
    EXPECT_TRUE(r.notices.empty());
    if (!c.after) {
      EXPECT_EQ(fs::exists(path) ? read(path) : std::string("none"), c.file ? c.file : "none");
    } else {
      EXPECT_EQ(read(path), c.after);
    }
  }
}

// The size the learner gave the window is kept at the run's end; a run where it was not
// resized leaves the size kept before.
TEST_F(Settings, TheWindowsSizeAsGivenIsKept) {
  struct resized_frontend : toggling_frontend {
    std::optional<std::pair<int, int>> size_given() const override { return std::pair{1000, 700}; }
  };
  const fs::path path = dir / "settings";
  write(path, "slow=on\n");
  resized_frontend resized;
  EXPECT_EQ(run_suite(handshow(path), resized).status, 0);
  EXPECT_EQ(read(path), "left-handed=off\nslow=on\nquizword-speed=1.5\nwindow-size=1000x700\n");
  std::string notice;
  const settings kept = load_settings(path, notice);
  EXPECT_EQ(std::pair(kept.window_width, kept.window_height), std::pair(1000, 700));
  EXPECT_EQ(run_with(handshow(path), {{1, {true, false}}}).status, 0);
  EXPECT_EQ(read(path), "left-handed=on\nslow=on\nquizword-speed=1.5\nwindow-size=1000x700\n");
}

// Toggled in one run, in force from the start of the next, and traced there.
TEST_F(Settings, KeptAcrossTwoRuns) {
  const fs::path path = dir / "settings";
  run_result first = run_with(handshow(path), {{1, {true, false}}, {2.5, {false, true}}});
  EXPECT_EQ(first.status, 0);
  const auto second = testing::run_headless("HANDSHOW", "A", {.settings_path = path.string()});
  ASSERT_FALSE(second.trace.empty());
  EXPECT_EQ(second.trace[0].event, "comforts");
  EXPECT_EQ(second.trace[0].args, "left-handed=on slow=on");
  // And without --settings a headless run reads nothing.
  const auto plain = testing::run_headless("HANDSHOW", "A");
  EXPECT_EQ(plain.count("comforts"), 0u);
}

// QUIZWORD starts at the kept speed, and the speed and length chosen are kept for the next run.
TEST_F(Settings, QuizwordKeepsItsSpeedAndLength) {
  struct test_case {
    const char* file;  // before the run; nullptr for none
    const char* keys;
    const char* row_one_first;  // the speed shown with the first word
    const char* after;          // the file after the run
  };
  const std::vector<test_case> cases = {
      {nullptr, "2{ENTER}", "SPEED 1.5", "left-handed=off\nslow=off\nquizword-speed=1.5\nquizword-length=2\n"},
      {"quizword-speed=3\nquizword-length=1\n", "1{ENTER}+", "SPEED 3.0",
       "left-handed=off\nslow=off\nquizword-speed=3.5\nquizword-length=1\n"},
      {"slow=on\nquizword-speed=5\n", "4{ENTER}+++", "SPEED 5.0",  // at the top already
       "left-handed=off\nslow=on\nquizword-speed=5\nquizword-length=4\n"},
      {"quizword-speed=0.5\nquizword-length=3\n", "3{ENTER}--++", "SPEED 0.5",
       "left-handed=off\nslow=off\nquizword-speed=1.5\nquizword-length=3\n"},
  };
  for (const test_case& c : cases) {
    SCOPED_TRACE(c.keys);
    const fs::path path = dir / "settings";
    fs::remove(path);
    if (c.file) write(path, c.file);
    const auto run = testing::run_headless("QUIZWORD", c.keys, {.mode = 3, .settings_path = path.string()});
    std::string first_status;
    for (const std::string& p : run.args_of("print"))
      if (p.rfind("\"SPEED ", 0) == 0 && first_status.empty()) first_status = p.substr(1, 9);
    EXPECT_EQ(first_status, c.row_one_first);
    EXPECT_EQ(read(path), c.after);
  }
}

TEST_F(Settings, AFolderThatCannotBeWrittenEndsNoRun) {
  write(dir / "file", "x");
  const run_result r = run_with(handshow(dir / "file" / "settings"), {{1, {true, false}}});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.reason, "keys-exhausted");
  ASSERT_EQ(r.notices.size(), 1u);
  EXPECT_NE(r.notices[0].find("cannot keep the settings"), std::string::npos) << r.notices[0];
}

std::string lines_of(const std::string& text, std::size_t& count) {
  count = 0;
  for (char c : text) count += c == '\n';
  return text;
}

// The program itself: a damaged file gives one line on stderr and a plain run; without
// --settings a headless run neither reads the user's file nor writes one.
TEST_F(Settings, TheProgramGivesOneNoticeAndRuns) {
  const fs::path config = dir / "config";
  fs::create_directories(config / "kolvari");
  write(config / "kolvari" / "settings", "left-handed=on\n");
  write(dir / "damaged", "left-handed=on\nslow=sometimes\n");
  struct test_case {
    std::string args;
    std::size_t notices;
    bool mirrored;
  };
  const std::vector<test_case> cases = {
      {"--settings " + (dir / "damaged").string(), 1, false},
      {"", 0, false},  // the user's file is not read
      {"--settings " + (config / "kolvari" / "settings").string(), 0, true},
  };
  for (const test_case& c : cases) {
    SCOPED_TRACE(c.args);
    const std::string err = (dir / "stderr").string(), trace = (dir / "trace").string();
    const std::string command = "XDG_CONFIG_HOME='" + config.string() + "' '" + KOLVARI_BINARY +
                                "' HANDSHOW --headless --keys A --trace '" + trace + "' " + c.args +
                                " 2>'" + err + "'";
    EXPECT_EQ(std::system(command.c_str()), 0);
    std::size_t lines = 0;
    const std::string said = lines_of(read(err), lines);
    EXPECT_EQ(lines, c.notices) << said;
    if (c.notices) {
      EXPECT_EQ(said.rfind("kolvari: ", 0), 0u) << said;
    }
    EXPECT_EQ(read(trace).find("comforts left-handed=on") != std::string::npos, c.mirrored);
  }
  EXPECT_EQ(read(config / "kolvari" / "settings"), "left-handed=on\n") << "left as it was";
  EXPECT_EQ(read(dir / "damaged"), "left-handed=on\nslow=sometimes\n");
}

}  // namespace
}  // namespace kolvari
