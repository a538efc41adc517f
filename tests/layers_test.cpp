// Every source file keeps to the layer table of docs/architecture.md: it includes only its
// own layer and those the table lets it, and only the layer that owns a system header
// includes it.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Entries of may_include are compared whole with layer names, so they must be spelled as in the
// first cell, slash included. Entries of owns are beginnings of header names: SDL covers SDL.h and
// SDL_syswm.h alike.
struct layer_rule {
  std::vector<std::string> may_include;
  std::vector<std::string> owns;  // system headers only it includes, by how their names begin
};
using layer_table = std::map<std::string, layer_rule>;

// Only text between backticks counts, so commas, blanks and prose fall away. A cell with none
// gives an empty list: that layer may include no other layer, or owns no system header.
std::vector<std::string> backticked(const std::string& cell) {
  std::vector<std::string> out;
  static const std::regex item("`([^`]+)`");
  for (auto it = std::sregex_iterator(cell.begin(), cell.end(), item); it != std::sregex_iterator(); ++it)
    out.push_back((*it)[1]);
  return out;
}

// The rows of the table whose header is "| layer | may include | only it includes |".
layer_table read_table(std::istream& doc) {
  layer_table table;
  std::string line;
  bool in_table = false;
  while (std::getline(doc, line)) {
    if (line.rfind("| layer | may include | only it includes |", 0) == 0) {
      in_table = true;
      continue;
    }
    if (!in_table) continue;
    // The first line that does not begin with a bar ends the reading, so a later table of the
    // document adds no rows.
    if (line.empty() || line[0] != '|') break;
    std::vector<std::string> cells;
    // The leading bar is cut off so that cells[0] is the layer. A closing bar yields no further
    // cell: the lesson/ row of small_table splits into exactly three, the last a lone blank.
    std::stringstream s(line.substr(1));
    for (std::string cell; std::getline(s, cell, '|');) cells.push_back(cell);
    if (cells.size() < 3 || cells[0].find("---") != std::string::npos) continue;
    const auto names = backticked(cells[0]);
    if (names.size() != 1) continue;
    table[names[0]] = {backticked(cells[1]), backticked(cells[2])};
  }
  return table;
}

// The deepest layer a path lies in.
std::optional<std::string> layer_of(const layer_table& table, const std::string& path) {
  // The longest matching name wins, whatever the map's order: had the table both frontends/ and
  // frontends/window/, a file in the second would belong there. The closing slash keeps lesson/
  // from matching a folder such as lessons/.
  std::optional<std::string> best;
  for (const auto& [layer, rule] : table)
    if (path.rfind(layer, 0) == 0 && (!best || layer.size() > best->size())) best = layer;
  return best;
}

struct include_line {
  int number;
  std::string name;
  bool system;
};

std::vector<include_line> includes_of(const fs::path& file) {
  std::vector<include_line> out;
  std::ifstream in(file);
  // The pattern is tied to the start of the line, so an include behind // does not match. Group 1
  // is the opening mark, group 2 the name without its marks.
  static const std::regex include(R"(^\s*#\s*include\s*([<"])([^>"]+)[>"])");
  std::string line;
  for (int number = 1; std::getline(in, line); ++number) {
    std::smatch m;
    if (std::regex_search(line, m, include)) out.push_back({number, m[2], m[1] == "<"});
  }
  return out;
}

// What is wrong with one file's includes, one line each: "file:line: includes X: why".
std::vector<std::string> problems_of(const layer_table& table, const std::string& path,
                                     const std::vector<include_line>& includes) {
  std::vector<std::string> out;
  const auto own = layer_of(table, path);
  if (!own) return {path + ": its folder is in no layer of the table"};
  const layer_rule& rule = table.at(*own);
  for (const include_line& inc : includes) {
    const std::string where = path + ":" + std::to_string(inc.number) + ": includes " + inc.name;
    if (inc.system) {
      // A system header is checked against the claims of the other layers, not against
      // may_include. One that nobody claims, such as vector in the cases below, is open to all.
      for (const auto& [layer, other] : table)
        if (layer != *own)
          for (const std::string& prefix : other.owns)
            if (inc.name.rfind(prefix, 0) == 0) out.push_back(where + ": only " + layer + " includes it");
      continue;
    }
    if (inc.name.find('/') == std::string::npos) continue;  // beside the file itself
    const auto target = layer_of(table, inc.name);
    if (!target) {
      out.push_back(where + ": in no layer of the table");
      continue;
    }
    if (*target == *own) continue;
    // Permission is not inherited: app/ has to list runtime/ itself even though lesson/, which it
    // may include, lists it too.
    if (std::find(rule.may_include.begin(), rule.may_include.end(), *target) == rule.may_include.end())
      out.push_back(where + ": " + *own + " may not include " + *target);
  }
  return out;
}

layer_table read_table_of(const std::string& text) {
  std::istringstream in(text);
  return read_table(in);
}

// The cases below depend on this table alone, not on the real document. Its last row stands after
// a blank line and must add no layer.
const char* const small_table =
    "| layer | may include | only it includes |\n"
    "|---|---|---|\n"
    "| `runtime/` | | |\n"
    "| `frontends/window/` | `runtime/` | `SDL` |\n"
    "| `lesson/` | `runtime/` | |\n"
    "| `app/` | `lesson/`, `runtime/`, `frontends/window/` | |\n"
    "\n"
    "| not | this | one |\n";

TEST(Layers, TheCheckNamesEveryBrokenRule) {
  const layer_table table = read_table_of(small_table);
  ASSERT_EQ(table.size(), 4u);
  struct check_case {
    const char* path;
    std::vector<include_line> includes;
    std::vector<std::string> problems;
  };
  const std::vector<check_case> cases = {
      {"runtime/screen.cpp", {{1, "runtime/screen.h", false}, {2, "vector", true}}, {}},
      {"lesson/engine.cpp", {{3, "runtime/services.h", false}, {4, "engine.h", false}}, {}},
      {"runtime/suite.cpp",
       {{5, "lesson/engine.h", false}},
       {"runtime/suite.cpp:5: includes lesson/engine.h: runtime/ may not include lesson/"}},
      {"lesson/engine.cpp",
       {{6, "frontends/window/window.h", false}},
       {"lesson/engine.cpp:6: includes frontends/window/window.h: lesson/ may not include frontends/window/"}},
      {"frontends/window/window.cpp", {{7, "SDL.h", true}}, {}},
      {"app/main.cpp",
       {{8, "SDL_syswm.h", true}, {9, "frontends/window/window.h", false}},
       {"app/main.cpp:8: includes SDL_syswm.h: only frontends/window/ includes it"}},
      {"app/main.cpp",
       {{10, "export/gif.h", false}},
       {"app/main.cpp:10: includes export/gif.h: in no layer of the table"}},
      {"scratch/x.cpp", {}, {"scratch/x.cpp: its folder is in no layer of the table"}},
  };
  for (const check_case& c : cases) EXPECT_EQ(problems_of(table, c.path, c.includes), c.problems) << c.path;
}

TEST(Layers, EveryIncludeKeepsToTheTable) {
  const fs::path root = KOLVARI_SOURCE_DIR;
  std::ifstream doc(root / "docs" / "architecture.md");
  ASSERT_TRUE(doc) << "cannot read docs/architecture.md";
  const layer_table table = read_table(doc);
  ASSERT_TRUE(table.count("runtime/") && table.count("programs/") && table.count("export/"))
      << "the layer table of docs/architecture.md was not found";
  // Tests, benchmarks and scripts stand outside the layers and may reach anything.
  const std::vector<std::string> outside = {".git", "build", "tests", "bench", "scripts", "docs"};
  std::vector<std::string> problems;
  std::size_t files = 0;
  for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) {
    // Paths are made relative and given forward slashes on every platform, since the layer names
    // they are matched with are written that way.
    const std::string path = fs::relative(it->path(), root).generic_string();
    if (it->is_directory()) {
      // Depth 0 limits the list to folders directly under the root; a folder named tests deeper
      // down is still walked.
      if (it.depth() == 0 && std::find(outside.begin(), outside.end(), path) != outside.end())
        it.disable_recursion_pending();
      if (it->path().filename() == "node_modules") it.disable_recursion_pending();
      continue;
    }
    const std::string ext = it->path().extension().string();
    if (ext != ".cpp" && ext != ".h" && ext != ".in") continue;
    // The extension of a name like config.h.in is only .in, so the whole path is searched to tell
    // header templates from other .in files.
    if (ext == ".in" && path.find(".h.in") == std::string::npos) continue;
    if (path.find('/') == std::string::npos) continue;  // the root holds no sources
    ++files;
    for (std::string& p : problems_of(table, path, includes_of(it->path()))) problems.push_back(std::move(p));
  }
  // A walk that finds nothing also finds no problems and would pass, so a minimum number of files
  // is demanded.
  EXPECT_GT(files, 50u) << "the source files were not found under " << root;
  std::string all;
  for (const std::string& p : problems) all += p + "\n";
  EXPECT_TRUE(problems.empty()) << all;
}

}  // namespace
