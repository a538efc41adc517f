// --help, --version and the manual page against the README and the suite's own programs.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <CLI/CLI.hpp>
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "app/lib/app.h"
#include "frontends/headless/headless.h"
#include "programs/option_parsing.h"
#include "programs/options.h"
#include "programs/registry.h"
#include "programs/teacher_lessons.h"
#include "progress/session.h"
#include "tests/support/env.h"

namespace kolvari {
namespace {

// Gives the whole file below the source folder as one string. A file that cannot be opened gives
// an empty string and no failure, so a test that loops over what it found here needs its own check
// that something was found.
std::string read_source(const std::string& relative) {
  std::ifstream in(std::string(KOLVARI_SOURCE_DIR) + "/" + relative);
  std::ostringstream all;
  all << in.rdbuf();
  return all.str();
}

struct command_output {
  // Stays -1 when the command could not be started or ended without an exit status. A real exit
  // status lies in 0 to 255, so -1 equals none that a test expects.
  int status = -1;
  std::string out;
};

// The command's standard output and status, `redirect` after its arguments.
command_output run_kolvari(const std::string& args, const std::string& redirect = " 2>/dev/null") {
  command_output r;
  // The line goes through the shell, so `args` may hold several words and quotes, as in "gallery
  // ''". The pipe carries standard output alone; a `redirect` of " 2>&1" brings the error messages
  // into it too.
  std::FILE* p = popen((std::string(KOLVARI_BINARY) + " " + args + redirect).c_str(), "r");
  if (!p) return r;
  char buf[4096];
  // Appends by length, so zero bytes are kept, and reads to the end before pclose, so the command
  // can write all it has.
  for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;) r.out.append(buf, n);
  const int w = pclose(p);
  // A command ended by a signal has no exit status to take out of `w`.
  r.status = WIFEXITED(w) ? WEXITSTATUS(w) : -1;
  return r;
}

// Splits at newlines and drops them. A newline at the very end adds no empty line: "a\n\nb\n"
// gives "a", "" and "b".
std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string l; std::getline(in, l);) out.push_back(l);
  return out;
}

// The lines of a section: from the line starting with `heading` to the next blank line.
std::vector<std::string> section(const std::string& text, const std::string& heading) {
  std::vector<std::string> out;
  bool in = false;
  for (const std::string& l : lines_of(text)) {
    if (!in && l.rfind(heading, 0) == 0)
      in = true;
    else if (in && l.empty())
      break;
    if (in) out.push_back(l);
  }
  return out;
}

// The lines after the line starting with `heading`, up to the next line starting with `next`.
std::vector<std::string> part(const std::string& text, const std::string& heading,
                              const std::string& next) {
  std::vector<std::string> out;
  bool in = false;
  for (const std::string& l : lines_of(text)) {
    if (in && l.rfind(next, 0) == 0) break;
    if (in) out.push_back(l);
    if (!in && l.rfind(heading, 0) == 0) in = true;
  }
  return out;
}

// Collects the matches of all lines in order, repeats included. Group 0 is the whole match, group
// 1 the first bracketed piece, for patterns that need the text around a name to find it.
std::vector<std::string> matches(const std::vector<std::string>& lines, const std::regex& re,
                                 int group = 0) {
  std::vector<std::string> out;
  for (const std::string& l : lines)
    for (std::sregex_iterator m(l.begin(), l.end(), re), end; m != end; ++m)
      out.push_back((*m)[group].str());
  return out;
}

// The exit statuses the README gives, "0", "2", ... as written there.
std::vector<std::string> readme_exit_statuses() {
  // The optional "+N" keeps a status such as "128+N" in one piece instead of cutting it to "128".
  return matches(section(read_source("README.md"), "Exit status:"), std::regex(R"(\b\d+(\+N)?\b)"));
}

// The options of the README's usage block.
std::vector<std::string> readme_options() {
  return matches(section(read_source("README.md"), "    kolvari ["),
                 std::regex(R"(--[a-z][a-z-]*)"));
}

// The key names of the README's key scripts, such as {ENTER} and {WAIT s}.
std::vector<std::string> readme_key_names() {
  // Runs from a brace after a backtick to the closing backtick, so the blank inside {WAIT s} is
  // kept. Group 1 leaves the backticks out.
  return matches(lines_of(read_source("README.md")), std::regex(R"(`(\{[^`]*)`)"), 1);
}

// The keys of the README's Keys section.
std::vector<std::string> readme_keys() {
  return matches(part(read_source("README.md"), "## Keys", "## "),
                 std::regex(R"(\b(?:Alt\+\w+|Ctrl\+\w+|F\d+|Enter|Backspace|Esc)\b)"));
}

std::vector<std::string> suite_names() {
  headless_frontend front;
  services rt(front);
  suite programs(rt);
  progress::store none;
  progress::session learner{none, 0};
  add_programs(programs, learner);
  // "Your lessons" is ANNEX's list of a teacher's lessons, no program of the registry's.
  std::vector<std::string> names = programs.names();
  std::erase(names, your_lessons_program);
  return names;
}

TEST(Help, ReadmeListsWhatTheTestsCompareWith) {
  // Without these the tests below would pass on an empty list.
  EXPECT_GE(readme_exit_statuses().size(), 4u);
  EXPECT_GE(readme_options().size(), 10u);
  EXPECT_GE(readme_key_names().size(), 10u);
  EXPECT_GE(readme_keys().size(), 5u);
  EXPECT_GE(suite_names().size(), 10u);
}

TEST(Help, ListsEveryProgramOfTheRegistryAndEveryExitStatusTheReadmeLists) {
  const command_output help = run_kolvari("--help");
  EXPECT_EQ(help.status, 0);
  // Ties the binary to the library: what other tests find out about help_text() then holds for the
  // printed help too.
  EXPECT_EQ(help.out, help_text(program_summaries()));

  const std::vector<std::string> programs = section(help.out, "Programs");
  for (const std::string& name : suite_names()) {
    // The whole line must match: two blanks, the name, one or more blanks, then some text. A
    // longer name that merely begins with this one is not counted, and a count of exactly 1 finds
    // both a missing row and a doubled one.
    const std::regex row("  " + name + " +\\S.*");
    int rows = 0;
    for (const std::string& l : programs) rows += std::regex_match(l, row);
    EXPECT_EQ(rows, 1) << name << " in\n" << help.out;
  }
  const std::vector<std::string> statuses = section(help.out, "Exit status:");
  for (const std::string& code : readme_exit_statuses()) {
    // The plus is escaped first. Unescaped, "128+N" would mean one or more eights followed by N,
    // and would not match its own row.
    const std::regex row("  " + std::regex_replace(code, std::regex(R"(\+)"), R"(\+)") + " +\\S.*");
    int rows = 0;
    for (const std::string& l : statuses) rows += std::regex_match(l, row);
    EXPECT_EQ(rows, 1) << "status " << code << " in\n" << help.out;
  }
  for (const std::string& option : readme_options())
    EXPECT_NE(help.out.find("  " + option), std::string::npos) << option;
  for (const std::string& key : readme_key_names())
    EXPECT_NE(help.out.find(key), std::string::npos) << key;
}

TEST(Help, ProgramsAreTheRegistrysInItsOrderAndEveryLineFitsEightyColumns) {
  std::vector<std::string> listed;
  for (const program_summary& p : program_summaries()) {
    listed.emplace_back(p.name);
    EXPECT_FALSE(p.teaches.empty()) << p.name;
  }
  EXPECT_EQ(listed, suite_names());
  // Long lists of words wrap under their own column; no word is lost on the way.
  const std::string help = help_text(program_summaries());
  for (const std::string& l : lines_of(help)) EXPECT_LE(l.size(), 80u) << l;
  const std::vector<program_summary> long_one = {
      {"A",
       "one two three four five six seven eight nine ten eleven twelve thirteen fourteen "
       "fifteen sixteen seventeen eighteen nineteen twenty"},
      {"LONGER", "x"}};
  const std::vector<std::string> programs = section(help_text(long_one), "Programs");
  ASSERT_EQ(programs.size(), 4u) << help_text(long_one);
  EXPECT_EQ(programs[1].substr(0, 10), "  A       ");
  EXPECT_TRUE(std::regex_match(programs[2], std::regex(" {10}\\S.*"))) << programs[2];
  EXPECT_EQ(programs[3], "  LONGER  x");
  std::string words;
  for (std::size_t i = 1; i < 3; ++i) words += programs[i].substr(10) + " ";
  words.pop_back();
  EXPECT_EQ(words, long_one[0].teaches);
}

TEST(Version, IsTheProjectsVersionAndTheCommit) {
  std::smatch m;
  const std::string cmake = read_source("CMakeLists.txt");
  ASSERT_TRUE(
      std::regex_search(cmake, m, std::regex(R"(project\(kolvari VERSION (\d+\.\d+\.\d+))")));
  const std::string project_version = m[1];
  const command_output v = run_kolvari("--version");
  EXPECT_EQ(v.status, 0);
  EXPECT_TRUE(std::regex_match(
      v.out,
      std::regex("kolvari " + std::regex_replace(project_version, std::regex(R"(\.)"), R"(\.)") +
                 R"( \(commit ([0-9a-f]{7,}|unknown)\)\n)")))
      << v.out;
}

TEST(Help, WrongArgumentsStillGiveStatus64AndNoHelpOnStdout) {
  const std::vector<std::string> cases = {"--no-such-option", "--mode", "--mode x",
                                          "FOYER HANDSHOW"};
  for (const std::string& args : cases) {
    const command_output r = run_kolvari(args);
    EXPECT_EQ(r.status, 64) << args;
    EXPECT_EQ(r.out, "") << args;
  }
}

TEST(Help, WriteFailureIsNotReportedAsSuccess) {
  const std::vector<std::string> cases = {"--help", "--version"};
  for (const std::string& args : cases) {
    // Every write to /dev/full fails for want of space. Output this short may stay in a buffer
    // until the flush at the end, so the program has to notice a failed flush too.
    const int w = std::system((std::string(KOLVARI_BINARY) + " " + args + " >/dev/full").c_str());
    ASSERT_TRUE(WIFEXITED(w)) << args;
    EXPECT_EQ(WEXITSTATUS(w), 73) << args;
  }
}

// The manual page in roff, with its escaped hyphens and blanks as plain ones and no font
// changes.
std::string manual_page() {
  std::string text =
      with_program_entries(with_option_tables(read_source("packaging/kolvari.1.in")));
  text = std::regex_replace(text, std::regex(R"(\\-)"), "-");
  text = std::regex_replace(text, std::regex(R"(\\ )"), " ");
  return std::regex_replace(text, std::regex(R"(\\f[BIRP])"), "");
}

TEST(ManualPage, HasEveryOptionKeyProgramAndExitStatus) {
  const std::string man = manual_page();
  ASSERT_FALSE(man.empty());
  std::set<std::string> wanted;
  for (const auto& list : {readme_options(), readme_key_names(), readme_keys(), suite_names()})
    wanted.insert(list.begin(), list.end());
  wanted.insert({"--help", "--version"});
  for (const std::string& w : wanted) EXPECT_NE(man.find(w), std::string::npos) << w;
  const std::vector<std::string> exit_section = part(man, ".SH EXIT STATUS", ".SH");
  std::set<std::string> man_statuses, help_statuses;
  for (std::size_t i = 0; i + 1 < exit_section.size(); ++i)
    if (exit_section[i] == ".TP" && exit_section[i + 1].rfind(".B ", 0) == 0)
      man_statuses.insert(exit_section[i + 1].substr(3));
  for (const std::string& l : section(help_text(program_summaries()), "Exit status:"))
    if (l.rfind("  ", 0) == 0) help_statuses.insert(l.substr(2, l.find(' ', 2) - 2));
  for (const std::string& code : readme_exit_statuses())
    EXPECT_TRUE(man_statuses.count(code)) << code;
  EXPECT_EQ(man_statuses, help_statuses);
}

// The manual page's programs are the registry's entries, in its order, each with its own
// paragraph; entries of one paragraph share one entry.
TEST(ManualPage, ListsTheRegistrysProgramsWithTheirParagraphsInItsOrder) {
  std::string missing;
  const std::string page = with_program_entries(read_source("packaging/kolvari.1.in"), &missing);
  EXPECT_EQ(missing, "");
  const std::vector<std::string> lines = part(page, ".SH PROGRAMS", ".SH");
  std::vector<std::string> named;
  for (std::size_t i = 0; i + 1 < lines.size(); ++i) {
    if (lines[i] != ".TP") continue;
    // ".B NAME" or ".BR A ", " B ", " C"
    std::string heading = std::regex_replace(lines[i + 1], std::regex(R"(^\.BR? |"|,)"), "");
    std::istringstream words(heading);
    for (std::string w; words >> w;) named.push_back(w);
  }
  std::vector<std::string> registry_names;
  for (const program_entry& e : registry()) {
    registry_names.emplace_back(e.name);
    EXPECT_NE(std::string(e.manual), "") << e.name;
    EXPECT_NE(page.find(std::string(e.manual) + "\n"), std::string::npos) << e.name;
  }
  EXPECT_EQ(named, registry_names);
  EXPECT_NE(page.find(".BR CURTAIN1 \", \" CURTAIN2 \", \" CURTAIN3\n"), std::string::npos);
  with_program_entries(".TH X 1\n", &missing);
  EXPECT_EQ(missing, programs_marker);
}

// The README's list of options and the page's URL names are the table's, no more, no less.
TEST(Options, TheReadmeListsTheTablesOptionsAndUrlNames) {
  std::set<std::string> table, urls = {std::string(program_url_name)};
  for (const option_row& r : run_option_rows()) {
    // A row whose first name has no dashes is not an option to compare, but its URL name still
    // counts.
    if (first_name(r).starts_with("--")) table.insert(std::string(first_name(r)));
    if (!r.url.empty()) urls.insert(std::string(r.url));
  }
  const std::string readme = read_source("README.md");
  std::vector<std::string> bullets;
  for (const std::string& l : part(readme, "## Options", "### "))
    if (l.rfind("    ", 0) != 0) bullets.push_back(l);  // the usage block also has the export's
  const std::vector<std::string> listed = matches(bullets, std::regex("`(--[a-z][a-z-]*)"), 1);
  EXPECT_EQ(std::set<std::string>(listed.begin(), listed.end()), table);
  // A URL name is written in backticks after its "?" or "&"; only the name is captured.
  const std::vector<std::string> in_url =
      matches(part(readme, "## In a browser", "## "), std::regex("`[?&]([a-z][a-z-]*)"), 1);
  EXPECT_EQ(std::set<std::string>(in_url.begin(), in_url.end()), urls);
}

// The command line takes the table's options, and only those.
TEST(Options, TheCommandLineTakesTheTablesOptions) {
  CLI::App app;
  run_options o;
  add_run_options(app, o);
  std::set<std::string> taken, table;
  // CLI11 gives a new App a --help of its own, which is among these options unless
  // add_run_options() removes it. get_lnames() returns long names without dashes, so they are put
  // back.
  for (const CLI::Option* opt : app.get_options())
    for (const std::string& name : opt->get_lnames()) taken.insert("--" + name);
  for (const option_row& r : run_option_rows())
    if (first_name(r).starts_with("--")) table.insert(std::string(first_name(r)));
  EXPECT_EQ(taken, table);
}

// Each command's parser is its rows: every row a command takes puts what it is given where
// the row says, a verb names itself, and a row that reads its value refuses a wrong one in its
// own name. A row of some verbs only is given after each of them and refused by the others.
template <class T>
void rows_bind(std::string_view command) {
  std::vector<std::string> verbs;
  for (const option_block& b : option_blocks())
    for (const option_row& r : b.rows)
      if (const auto* to = std::get_if<bound_to<T>>(&r.bind); to && to->verb && takes(r, command))
        verbs.emplace_back(first_name(r));
  for (const option_block& b : option_blocks())
    for (const option_row& r : b.rows) {
      const auto* to = std::get_if<bound_to<T>>(&r.bind);
      if (!to || !takes(r, command)) continue;
      const std::string name(first_name(r));
      const bool operand = !name.starts_with("-");
      const std::vector<std::string> choices =
          to->one_of_argument ? argument_choices(r) : std::vector<std::string>{};
      const std::string value = !choices.empty()          ? choices.back()
                                : name == "--mode"        ? "3"
                                : name == "--clock"       ? "01:02:03"
                                : name == "--max-seconds" ? "5"
                                : name == "--date"        ? "2026-01-02"
                                : name == "--wait"        ? "2.5"
                                                          : "given-value";
      // What the command (and the verb) needs besides, as its other rows say.
      auto parse = [&](const std::string& verb, const std::string& given) {
        CLI::App app;
        T into;
        add_option_rows(app, command, into);
        std::vector<std::string> args;
        if (!verb.empty()) args.push_back(verb);
        for (const option_block& ob : option_blocks())
          for (const option_row& other : ob.rows) {
            const auto* other_to = std::get_if<bound_to<T>>(&other.bind);
            if (&other == &r || !takes(other, command) || !other_to || other_to->verb) continue;
            if (other.usage == in_usage::required || required_by(other, verb)) {
              const std::string other_name(first_name(other));
              if (other_name.starts_with("-")) args.push_back(other_name);
              if (!other_to->flag) args.push_back("x");
            }
          }
        if (!operand && !to->verb) args.push_back(name);
        if (!to->flag && !to->verb) args.push_back(given);
        std::vector<std::string> reversed(args.rbegin(), args.rend());
        app.parse(reversed);
        return into;
      };
      if (to->verb) {
        SCOPED_TRACE(std::string(command) + " " + name);
        EXPECT_EQ(parse(name, "").*(to->verb), name);
        continue;
      }
      for (const std::string& verb : verbs.empty() ? std::vector<std::string>{""} : verbs) {
        SCOPED_TRACE(std::string(command) + " " + verb + " " + name);
        if (!verb_takes(r, verb)) {
          EXPECT_THROW(parse(verb, value), CLI::ParseError);
          continue;
        }
        if (to->flag) {
          EXPECT_TRUE(parse(verb, "").*(to->flag));
        } else if (to->text) {
          EXPECT_EQ(parse(verb, value).*(to->text), value);
          if (!choices.empty()) {
            EXPECT_THROW(parse(verb, "none-of-them"), CLI::ValidationError);
          }
        } else if (to->texts) {
          EXPECT_EQ(parse(verb, value).*(to->texts), std::vector<std::string>{value});
        } else {
          EXPECT_NO_THROW(parse(verb, value));
          try {
            parse(verb, "x");
            ADD_FAILURE() << "took x";
          } catch (const CLI::ValidationError& e) {
            EXPECT_TRUE(std::string(e.what()).starts_with(name + ": ")) << e.what();
          }
        }
        // A verb that cannot go without it refuses to go without it.
        if (required_by(r, verb)) {
          CLI::App app;
          T into;
          add_option_rows(app, command, into);
          std::vector<std::string> args = {verb};
          for (const option_block& ob : option_blocks())
            for (const option_row& other : ob.rows)
              if (&other != &r && takes(other, command) && required_by(other, verb)) {
                args.emplace_back(first_name(other));
                args.emplace_back("x");
              }
          std::vector<std::string> reversed(args.rbegin(), args.rend());
          EXPECT_THROW(app.parse(reversed), CLI::RequiredError);
        }
      }
    }
}

TEST(Options, EveryCommandsRowsPutWhatTheyAreGivenWhereTheySay) {
  // Every row is parsed from the table but the lesson command's verbs, which it reads itself.
  for (const option_block& b : option_blocks())
    for (const option_row& r : b.rows)
      if (!takes(r, "lesson")) {
        EXPECT_FALSE(std::holds_alternative<std::monostate>(r.bind)) << r.names;
      }
  rows_bind<run_options>("");
  rows_bind<picture_choices>("export");
  rows_bind<picture_choices>("gallery");
  rows_bind<progress_choices>("progress");
  rows_bind<class_choices>("class");
  // The run's flags and texts land where the run looks for them.
  std::string error;
  const auto o = parse_options({"CURTAIN2", "--mode", "3", "--slow", "--trace", "t.txt",
                                "--renderer", "software", "--date", "1970-01-03"},
                               error);
  ASSERT_TRUE(o) << error;
  EXPECT_EQ(o->program, "CURTAIN2");
  EXPECT_EQ(o->mode, 3.0f);
  EXPECT_TRUE(o->slow);
  EXPECT_FALSE(o->left_handed);
  EXPECT_EQ(o->trace_path, "t.txt");
  EXPECT_EQ(o->renderer, "software");
  EXPECT_EQ(o->date, 2);
  // Either keys, never both.
  EXPECT_FALSE(parse_options({"--keys", "a", "--keys-file", "f"}, error));
  EXPECT_NE(error.find("excludes"), std::string::npos) << error;
}

TEST(Options, TheManualPageHasTheTablesEntriesInPlaceOfItsMarkers) {
  std::string missing;
  const std::string page = with_option_tables(read_source("packaging/kolvari.1.in"), &missing);
  EXPECT_EQ(missing, "");
  EXPECT_EQ(page.find("from the table of options"), std::string::npos);
  const std::size_t options = page.find(".SH OPTIONS\n"), pictures = page.find(".SH PICTURES"),
                    lessons = page.find(".SH LESSON FILES");
  ASSERT_NE(options, std::string::npos);
  EXPECT_LT(options, pictures);
  EXPECT_LT(pictures, lessons);
  // Each entry must stand in the page exactly as the table has it.
  for (const option_block& b : option_blocks())
    for (const option_row& r : b.rows) EXPECT_NE(page.find(r.manual), std::string::npos) << r.names;
  std::string lacking;
  // A page without any marker has to be reported, or the empty `missing` above would prove
  // nothing.
  with_option_tables(".TH X 1\n", &lacking);
  EXPECT_EQ(lacking, synopsis_marker);
}

// The usage's words, one command a string, blanks made single.
std::vector<std::string> usage_commands(const std::string& usage) {
  std::vector<std::string> out;
  std::istringstream in(usage);
  for (std::string word; in >> word;) {
    if (word == "usage:") continue;
    if (word == "kolvari")
      out.emplace_back("kolvari");
    else
      out.back() += " " + word;
  }
  return out;
}

// The SYNOPSIS says what the usage says, word for word, in roff.
TEST(Options, TheManualPagesSynopsisIsTheUsage) {
  const std::string page =
      with_program_entries(with_option_tables(read_source("packaging/kolvari.1.in")));
  std::string words;
  for (const std::string& l : part(page, ".SH SYNOPSIS", ".SH")) {
    if (l == ".br") continue;
    if (l.front() != '.') {
      words += " " + l;
      continue;
    }
    const std::string macro = l.substr(0, l.find(' '));
    std::string text = l.substr(macro.size() + 1);
    ASSERT_TRUE(macro == ".B" || macro == ".I" || macro == ".IR" || macro == ".RI" ||
                macro == ".RB" || macro == ".BR")
        << l;
    // Alternating fonts join their arguments without a blank; "\ " is a blank all the same.
    text = std::regex_replace(text, std::regex(R"(\\ )"), "\x01");
    if (macro.size() == 3)
      text =
          std::regex_replace(std::regex_replace(text, std::regex(" "), ""), std::regex("\"\""), "");
    text = std::regex_replace(text, std::regex("\x01"), " ");
    text = std::regex_replace(text, std::regex(R"(\\[&%])"), "");
    words += " " + std::regex_replace(text, std::regex(R"(\\-)"), "-");
  }
  EXPECT_EQ(usage_commands(words), usage_commands(usage_text()));
  const std::vector<std::string> synopsis = part(page, ".SH SYNOPSIS", ".SH");
  EXPECT_EQ(std::count(synopsis.begin(), synopsis.end(), ".br") + 1,
            static_cast<std::ptrdiff_t>(usage_commands(usage_text()).size()));
}

// The SYNOPSIS as roff has it, nothing rewritten: a bare "-" is a hyphen, which groff may
// break a line at and sets as U+2010, so that a name copied from the page is no option.
TEST(ManualPage, TheSynopsisEscapesEveryMinusSign) {
  const std::string page =
      with_program_entries(with_option_tables(read_source("packaging/kolvari.1.in")));
  const std::vector<std::string> synopsis = part(page, ".SH SYNOPSIS", ".SH");
  ASSERT_FALSE(synopsis.empty());
  for (const std::string& l : synopsis)
    for (std::size_t i = l.find('-'); i != std::string::npos; i = l.find('-', i + 1))
      EXPECT_TRUE(i > 0 && l[i - 1] == '\\') << "a bare - at " << i << ": " << l;
}

// The SYNOPSIS as `man` shows it, set by groff at the usual width and at a narrow one: its
// words are the usage's, each whole on its line and in plain ASCII.
TEST(ManualPage, GroffSetsTheSynopsisAsTheUsageWithNoWordBroken) {
  if (std::system("command -v groff >/dev/null 2>&1") != 0)
    GTEST_SKIP() << "groff is not installed (Debian's groff-base)";
  const temp_folder dir;
  const std::string source = dir.file("kolvari.1");
  std::ofstream(source) << with_program_entries(
      with_option_tables(read_source("packaging/kolvari.1.in")));
  for (const char* width : {"78n", "60n", "45n"}) {
    SCOPED_TRACE(width);
    const std::string set = dir.file("kolvari.txt");
    const std::string command = std::string("GROFF_NO_SGR=1 groff -man -Tutf8 -P-cbou -rLL=") +
                                width + " " + source + " >" + set + " 2>/dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    std::ifstream in(set);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::string words;
    for (const std::string& l : part(text, "SYNOPSIS", "DESCRIPTION")) {
      EXPECT_TRUE(std::all_of(l.begin(), l.end(), [](unsigned char c) { return c < 0x80; }))
          << "not ASCII: " << l;
      words += " " + l;
    }
    EXPECT_EQ(usage_commands(words), usage_commands(usage_text()));
  }
}

// The README's usage block is --help's, set in as a code block.
TEST(Options, TheReadmesUsageBlockIsTheUsage) {
  std::string expected;
  // Cuts the seven characters of "usage: ", or the indent as wide below it, and sets in four
  // blanks instead. Each usage line must be at least seven characters long, or substr() throws.
  for (const std::string& l : lines_of(usage_text())) expected += "    " + l.substr(7) + "\n";
  std::string block;
  for (const std::string& l : section(read_source("README.md"), "    kolvari [")) block += l + "\n";
  EXPECT_EQ(block, expected);
}

// Every row of the export, gallery and lesson commands is in the README and on their command
// line.
TEST(Options, TheOtherCommandsTakeAndTheReadmeTellsTheirRows) {
  const std::string readme = read_source("README.md");
  const std::vector<std::string> pictures = part(readme, "## Pictures for teachers", "## "),
                                 lessons = part(readme, "## Lesson files for teachers", "## "),
                                 progress = part(readme, "## Progress that stays", "## "),
                                 klass = part(readme, "## A class's record store", "## ");
  auto mentions = [](const std::vector<std::string>& lines, const std::string& what) {
    return std::any_of(lines.begin(), lines.end(),
                       [&](const std::string& l) { return l.find(what) != std::string::npos; });
  };
  int rows = 0;
  for (const option_block& b : option_blocks().subspan(1))
    for (const option_row& r : b.rows) {
      ++rows;
      const std::string name(first_name(r));
      if (takes(r, "lesson")) {
        EXPECT_TRUE(mentions(lessons, "`lesson " + name)) << name;
        continue;
      }
      if (takes(r, "progress")) {
        EXPECT_TRUE(mentions(progress, "`" + name)) << name;
        continue;
      }
      if (takes(r, "class")) {
        EXPECT_TRUE(mentions(klass, name.starts_with("--") ? "`" + name : "`kolvari class " + name))
            << name;
        continue;
      }
      EXPECT_TRUE(mentions(pictures, "`" + std::string(r.label.empty() ? r.names : r.label)))
          << name;
      if (!name.starts_with("--")) continue;
      // A value each takes, so that only an option the parser does not know fails there.
      const std::string value = r.argument.empty()    ? ""
                                : name == "--colours" ? " print"
                                : name == "--paper"   ? " a4"
                                                      : " 1";
      for (const std::string command : {"export", "gallery"}) {
        if (!takes(r, command)) continue;
        const std::string before = command == "gallery" ? "gallery ''"
                                   : name == "--out"    ? "export NO:SUCH"
                                                        : "export NO:SUCH --out x.gif";
        const command_output out = run_kolvari(before + " " + name + value, " 2>&1");
        EXPECT_EQ(out.status, 64) << command << " " << name;
        EXPECT_EQ(out.out.find(name), std::string::npos)
            << command << " " << name << ": " << out.out;
      }
    }
  EXPECT_GT(rows, 0);
}

}  // namespace
}  // namespace kolvari
