// --help, --version and the manual page against the README and the suite's own programs.
#include <gtest/gtest.h>

#include <CLI/CLI.hpp>
#include <sys/wait.h>

#include <cstdio>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "app/lib/app.h"
#include "programs/registry.h"
#include "programs/options.h"
#include "runtime/headless/headless.h"

namespace kolvari {
namespace {

std::string read_source(const std::string& relative) {
  std::ifstream in(std::string(KOLVARI_SOURCE_DIR) + "/" + relative);
  std::ostringstream all;
  all << in.rdbuf();
  return all.str();
}

struct command_output {
  int status = -1;
  std::string out;
};

command_output run_kolvari(const std::string& args) {
  command_output r;
  std::FILE* p = popen((std::string(KOLVARI_BINARY) + " " + args + " 2>/dev/null").c_str(), "r");
  if (!p) return r;
  char buf[4096];
  for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;) r.out.append(buf, n);
  const int w = pclose(p);
  r.status = WIFEXITED(w) ? WEXITSTATUS(w) : -1;
  return r;
}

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
    if (!in && l.rfind(heading, 0) == 0) in = true;
    else if (in && l.empty()) break;
    if (in) out.push_back(l);
  }
  return out;
}

// The lines after the line starting with `heading`, up to the next line starting with `next`.
std::vector<std::string> part(const std::string& text, const std::string& heading, const std::string& next) {
  std::vector<std::string> out;
  bool in = false;
  for (const std::string& l : lines_of(text)) {
    if (in && l.rfind(next, 0) == 0) break;
    if (in) out.push_back(l);
    if (!in && l.rfind(heading, 0) == 0) in = true;
  }
  return out;
}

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
  return matches(section(read_source("README.md"), "Exit status:"), std::regex(R"(\b\d+(\+N)?\b)"));
}

// The options of the README's usage block.
std::vector<std::string> readme_options() {
  return matches(section(read_source("README.md"), "    kolvari ["), std::regex(R"(--[a-z][a-z-]*)"));
}

// The key names of the README's key scripts, such as {ENTER} and {WAIT s}.
std::vector<std::string> readme_key_names() {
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
  add_programs(programs);
  return programs.names();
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
  EXPECT_EQ(help.out, help_text(program_summaries()));

  const std::vector<std::string> programs = section(help.out, "Programs");
  for (const std::string& name : suite_names()) {
    const std::regex row("  " + name + " +\\S.*");
    int rows = 0;
    for (const std::string& l : programs) rows += std::regex_match(l, row);
    EXPECT_EQ(rows, 1) << name << " in\n" << help.out;
  }
  const std::vector<std::string> statuses = section(help.out, "Exit status:");
  for (const std::string& code : readme_exit_statuses()) {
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
      {"A", "one two three four five six seven eight nine ten eleven twelve thirteen fourteen "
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
  ASSERT_TRUE(std::regex_search(cmake, m, std::regex(R"(project\(kolvari VERSION (\d+\.\d+\.\d+))")));
  const std::string project_version = m[1];
  const command_output v = run_kolvari("--version");
  EXPECT_EQ(v.status, 0);
  EXPECT_TRUE(std::regex_match(
      v.out, std::regex("kolvari " + std::regex_replace(project_version, std::regex(R"(\.)"), R"(\.)") +
                        R"( \(commit ([0-9a-f]{7,}|unknown)\)\n)")))
      << v.out;
}

TEST(Help, WrongArgumentsStillGiveStatus64AndNoHelpOnStdout) {
  const std::vector<std::string> cases = {"--no-such-option", "--mode", "--mode x", "FOYER HANDSHOW"};
  for (const std::string& args : cases) {
    const command_output r = run_kolvari(args);
    EXPECT_EQ(r.status, 64) << args;
    EXPECT_EQ(r.out, "") << args;
  }
}

TEST(Help, WriteFailureIsNotReportedAsSuccess) {
  const std::vector<std::string> cases = {"--help", "--version"};
  for (const std::string& args : cases) {
    const int w = std::system((std::string(KOLVARI_BINARY) + " " + args + " >/dev/full").c_str());
    ASSERT_TRUE(WIFEXITED(w)) << args;
    EXPECT_EQ(WEXITSTATUS(w), 73) << args;
  }
}

// The manual page in roff, with its escaped hyphens and blanks as plain ones and no font
// changes.
std::string manual_page() {
  std::string text = with_options_section(read_source("packaging/kolvari.1.in"));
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
  for (const std::string& code : readme_exit_statuses()) EXPECT_TRUE(man_statuses.count(code)) << code;
  EXPECT_EQ(man_statuses, help_statuses);
}

// The README's list of options and the page's URL names are the table's, no more, no less.
TEST(Options, TheReadmeListsTheTablesOptionsAndUrlNames) {
  std::set<std::string> table, urls = {std::string(program_url_name)};
  for (const option_row& r : run_option_rows()) {
    table.insert(std::string(r.names.substr(0, r.names.find(','))));
    if (!r.url.empty()) urls.insert(std::string(r.url));
  }
  const std::string readme = read_source("README.md");
  std::vector<std::string> bullets;
  for (const std::string& l : part(readme, "## Options", "### "))
    if (l.rfind("    ", 0) != 0) bullets.push_back(l);  // the usage block also has the export's
  const std::vector<std::string> listed = matches(bullets, std::regex("`(--[a-z][a-z-]*)"), 1);
  EXPECT_EQ(std::set<std::string>(listed.begin(), listed.end()), table);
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
  for (const CLI::Option* opt : app.get_options())
    for (const std::string& name : opt->get_lnames()) taken.insert("--" + name);
  for (const option_row& r : run_option_rows()) table.insert(std::string(r.names.substr(0, r.names.find(','))));
  EXPECT_EQ(taken, table);
}

TEST(Options, TheManualPageHasTheTablesSectionInPlaceOfItsMarker) {
  const std::string page = with_options_section(read_source("packaging/kolvari.1.in"));
  EXPECT_EQ(page.find(options_marker), std::string::npos);
  const std::size_t options = page.find(".SH OPTIONS\n"), pictures = page.find(".SH PICTURES");
  ASSERT_NE(options, std::string::npos);
  EXPECT_LT(options, pictures);
  for (const option_row& r : run_option_rows()) EXPECT_NE(page.find(r.manual), std::string::npos) << r.names;
}

}  // namespace
}  // namespace kolvari
