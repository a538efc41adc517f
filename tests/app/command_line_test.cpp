// The command line as a user meets it: each wrong value ends at once with status 64 and one
// line that names the option; right values run.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "app/lib/app.h"
#include "tests/support/process.h"

namespace kolvari {
namespace {

// A folder of its own for one test: the constructor makes it and file() fills it. Paths taken from
// it are good only while the object lives, so a test keeps it in scope until its last child
// process has ended.
struct temp_dir {
  std::string path;
  temp_dir() {
    // mkdtemp writes the chosen name over the X's, so the template has to be a writable array and
    // not a pointer to a literal.
    char t[] = "/tmp/kolvari-cli-XXXXXX";
    path = mkdtemp(t) ? t : "/tmp";
  }
  ~temp_dir() { std::system(("rm -rf '" + path + "'").c_str()); }
  std::string file(const std::string& name, const std::string& content) const {
    const std::string p = path + "/" + name;
    // The stream is a temporary, closed at the end of this statement, so the content is written
    // out before a child process gets the path. Binary mode keeps the bytes as given.
    std::ofstream(p, std::ios::binary) << content;
    return p;
  }
};

// Each row runs the real binary in a process of its own, then has its status and the start of its
// stderr compared. A failed row is reported and the loop goes on.
TEST(CommandLine, EachWrongValueIsAUsageErrorNamingTheOption) {
  temp_dir dir;
  const std::string long_script = dir.file("long", std::string(most_script_bytes + 1, 'a'));
  // The two scripts stand on either side of the limit. This one is also one byte over it in all,
  // yet its row below expects status 0: the newline at the end does not count.
  const std::string longest_script = dir.file("longest", std::string(most_script_bytes, 'a') + "\n");
  struct c {
    std::vector<std::string> args;
    int status;
    std::string starts;  // stderr's first words; "" for a run without a word on stderr
  };
  // Rows give only as much of a message as they check. The numbers probe ranges: 1e40 is finite as
  // a double but too large for a float, which ends near 3.4e38, so --mode refuses it and takes
  // -3.4e38; 1e999 overflows even a double, while --max-seconds takes 1e300.
  const std::vector<c> cases = {
      {{"--clock", "00:00:nan"}, 64, "kolvari: --clock: must be HH:MM:SS"},
      {{"--clock", "1:2:3"}, 64, "kolvari: --clock: must be HH:MM:SS"},
      {{"--clock", "00:00:0x1f"}, 64, "kolvari: --clock: must be HH:MM:SS"},
      {{"--clock", "00:00:1e1"}, 64, "kolvari: --clock: must be HH:MM:SS"},
      {{"--clock", "24:00:00"}, 64, "kolvari: --clock: must be HH:MM:SS"},
      {{"--clock", "12:00:00.5"}, 64, "kolvari: --clock: must be HH:MM:SS"},
      {{"--clock", " 12:00:00"}, 64, "kolvari: --clock: must be HH:MM:SS"},
      {{"--max-seconds", "nan"}, 64, "kolvari: --max-seconds: needs a finite number"},
      {{"--max-seconds", "inf"}, 64, "kolvari: --max-seconds: needs a finite number"},
      {{"--max-seconds", "-1"}, 64, "kolvari: --max-seconds: needs a finite number"},
      {{"--max-seconds", "0"}, 64, "kolvari: --max-seconds: needs a finite number"},
      {{"--max-seconds", "1e999"}, 64, "kolvari: --max-seconds: needs a finite number"},
      {{"--mode", "nan"}, 64, "kolvari: --mode: needs a finite number"},
      {{"--mode", "inf"}, 64, "kolvari: --mode: needs a finite number"},
      {{"--mode", "-inf"}, 64, "kolvari: --mode: needs a finite number"},
      {{"--mode", "1e40"}, 64, "kolvari: --mode: needs a finite number"},
      {{"--mode", "0x1f"}, 64, "kolvari: --mode: needs a finite number"},
      {{"--mode", "3x"}, 64, "kolvari: --mode: needs a finite number"},
      {{"--mode", ""}, 64, "kolvari: --mode: needs a finite number"},
      {{"--mode"}, 64, "kolvari: --mode"},
      {{"NOSUCH"}, 64, "kolvari: no program \"NOSUCH\"; the programs are FOYER HANDSHOW"},
      {{"FOYER", "HEARTS"}, 64, "kolvari: The following argument was not expected: HEARTS"},
      {{"--nosuch"}, 64, "kolvari: The following argument was not expected: --nosuch"},
      {{"--keys", "a", "--keys-file", "/dev/null"}, 64, "kolvari: --keys excludes --keys-file"},
      {{"--keys-file", "/dev/zero"}, 64, "kolvari: --keys-file: \"/dev/zero\" is longer than 1 MB"},
      {{"--keys-file", long_script},
       64,
       "kolvari: --keys-file: \"" + long_script + "\" is longer than 1 MB"},
      {{"--keys-file", dir.path},
       64,
       "kolvari: --keys-file: cannot read \"" + dir.path + "\": Is a directory"},
      {{"--keys-file", dir.path + "/none"}, 64, "kolvari: --keys-file: cannot read"},
      {{"--keys", "{NOPE}"}, 64, "kolvari: --keys: key script: unknown key \"NOPE\""},
      {{"--keys", "{WAIT nan}"}, 64, "kolvari: --keys: key script: bad wait"},
      {{"--keys", "{WAIT 0x10}"}, 64, "kolvari: --keys: key script: bad wait"},
      {{"--keys", "ab{ENTER"}, 64, "kolvari: --keys: key script: unclosed {"},
      {{"--date", "1969-12-31"},
       64,
       "kolvari: --date: needs a day of the calendar from 1970-01-01 to 9999-12-31, not "
       "\"1969-12-31\""},
      {{"--date", "2026-02-30"},
       64,
       "kolvari: --date: needs a day of the calendar from 1970-01-01 to 9999-12-31"},
      {{"--date", "2026-1-30"}, 64, "kolvari: --date: needs a date YYYY-MM-DD, not \"2026-1-30\""},
      {{"--date", "+2026-01-3"}, 64, "kolvari: --date: needs a date YYYY-MM-DD"},
      // Right values run: 7 and 2.5 are tests without sound, -0 is 0.
      {{"--mode", "7", "--keys", "7{ENTER}"}, 0, ""},
      {{"--mode", "2.5", "--keys", "7{ENTER}"}, 0, ""},
      {{"--mode", "-0", "--keys", "7{ENTER}"}, 0, ""},
      {{"--mode", "-3.4e38", "--keys", "7{ENTER}"}, 0, ""},
      {{"--clock", "23:59:59.99", "--max-seconds", "0.5", "--keys", "{WAIT 10}7{ENTER}"}, 3, ""},
      {{"--max-seconds", "1e300", "--keys", "7{ENTER}"}, 0, ""},
      {{"--keys-file", longest_script}, 0, ""},
      {{"--date", "1970-01-01", "--keys", "7{ENTER}"}, 0, ""},
      {{"--date", "9999-12-31", "--keys", "7{ENTER}"}, 0, ""},
      {{"hearts", "--keys", "{ESC}{ESC}7{ENTER}"}, 0, ""},
  };
  for (const c& t : cases) {
    std::vector<std::string> args = t.args;
    // Added to a copy, so that failure messages show the row alone. In the row with a bare --mode,
    // this is the word that follows the option.
    args.push_back("--headless");
    const auto r = testing::run_kolvari(args);
    std::string shown;
    for (const auto& a : t.args) shown += a + " ";
    EXPECT_EQ(r.status, t.status) << shown << r.err;
    // Silence needs a branch of its own: a prefix of no characters would match whatever was
    // written.
    if (t.starts.empty()) {
      EXPECT_EQ(r.err, "") << shown;
    } else {
      EXPECT_EQ(r.err.substr(0, t.starts.size()), t.starts) << shown;
      // The first newline must also be the last character, which makes it exactly one line. On an
      // empty stderr both sides would be npos and agree; the prefix check above catches that case.
      EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << shown << ": not one line: " << r.err;
    }
  }
}

TEST(CommandLine, HelpGoesToStandardOutput) {
  for (const char* flag : {"--help", "-h"}) {
    const auto r = testing::run_kolvari({flag});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out.substr(0, 14), "usage: kolvari");
  }
}

// -0 and 0 compare equal, so only the sign bit can tell them apart.
TEST(CommandLine, MinusZeroModeReadsAsZero) {
  std::string error;
  const auto o = parse_options({"--mode", "-0"}, error);
  ASSERT_TRUE(o) << error;
  EXPECT_FALSE(std::signbit(o->mode));
}

TEST(CommandLine, KeyFilesComeThroughPipes) {
  // The <( ) form is bash's, not plain sh's, hence the shell named here. It hands over a path to a
  // pipe, which has no size to ask for beforehand and cannot be rewound. The trace goes to
  // standard output, where the checks below look for it.
  const auto r = testing::child({"-c", std::string("'") + KOLVARI_BINARY +
                                           "' HANDSHOW --headless --trace - --keys-file <(printf 'B{ESC}7{ENTER}\\n')"},
                                "/bin/bash")
                     .wait();
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find(" key 66\n"), std::string::npos) << r.out;  // B
  EXPECT_NE(r.out.find(" end program-ended\n"), std::string::npos) << r.out;
}

// An error quotes a short piece of what was wrong, with its control bytes escaped, however
// long the text.
TEST(CommandLine, MessagesQuoteAShortEscapedPiece) {
  struct c {
    std::string keys;
    std::string starts;
  };
  // Positions count from 0: the 100000 letters fill 0 to 99999, so the brace is at 100000. An
  // escaped control byte takes four characters, as \x1B does.
  const std::vector<c> cases = {
      {std::string(100000, 'a') + "{" + std::string(500000, '\x1b'), "key script: unclosed { at position 100000: \"{\\x1B"},
      {"{" + std::string(500000, 'x') + "}", "key script: unknown key \"xxx"},
      {"{WAIT \x07" + std::string(500000, '9') + "}", "key script: bad wait \"WAIT \\x07999"},
  };
  for (const c& t : cases) {
    try {
      // Called directly, since Linux usually limits a single argument to 128 KB and these scripts
      // are far longer.
      parse_key_script(t.keys);
      // Reached only when nothing was thrown.
      ADD_FAILURE() << t.starts << ": taken";
    } catch (const std::invalid_argument& e) {
      const std::string m = e.what();
      EXPECT_EQ(m.substr(0, t.starts.size()), t.starts);
      EXPECT_LT(m.size(), 300u) << t.starts;
      // Printable ASCII is 32 to 126, so a raw 7, 27 or newline fails here, and so does a byte
      // from 128 up, whether char is signed or not.
      for (const char ch : m) EXPECT_TRUE(ch >= 32 && ch < 127) << t.starts;
    }
  }
}

}  // namespace
}  // namespace kolvari
