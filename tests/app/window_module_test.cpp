// A run without a window maps no SDL or Xlib: the window comes from its module, found from
// the program's own path, only when a window opens.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/env.h"
#include "tests/support/process.h"

namespace kolvari {
namespace {

using testing::finished;

// What the loader says of each library it maps comes on stderr.
finished run_traced(const std::vector<std::string>& args,
                    const std::string& binary = KOLVARI_BINARY) {
  scoped_env trace("LD_DEBUG", "libs");
  testing::child c(args, binary);
  return c.wait(120);
}

const std::regex window_libraries(R"(\b(libSDL2|libX11)[-.\w]*\.so)");
const std::regex shared_runtime(R"(\b(libstdc\+\+|libgcc_s)\.so)");

TEST(LoadedLibraries, RunsWithoutAWindowMapNoWindowLibrary) {
  temp_folder dir;
  const std::vector<std::vector<std::string>> runs = {
      {"--headless", "--keys", "7{ENTER}", "--max-seconds", "60"},
      {"--headless", "--keys", "{ESC}", "--trace", dir.file("trace"), "--shots", dir.path()},
      {"export", "LETTER:J", "--out", dir.file("j.gif")},
      {"export", "SHEET:MOODS", "--out", dir.file("moods.png")},
      {"lesson", "dump", "MOODS"},
      {"--help"},
      {"--version"},
  };
  for (const auto& args : runs) {
    const finished r = run_traced(args);
    std::string line;
    for (const std::string& a : args) line += a + " ";
    EXPECT_EQ(r.status, 0) << line;
    // The check must see the loader's trace at all, or it proves nothing.
    EXPECT_NE(r.err.find("libc.so"), std::string::npos) << line << "\n" << r.err.substr(0, 400);
    std::smatch m;
    EXPECT_FALSE(std::regex_search(r.err, m, window_libraries)) << line << "maps " << m.str();
    // The program carries its own libstdc++ and unwinder, but for the sanitizers' builds.
    if (KOLVARI_OWN_LIBSTDCXX) {
      EXPECT_FALSE(std::regex_search(r.err, m, shared_runtime)) << line << "maps " << m.str();
    }
    EXPECT_EQ(r.err.find("libkolvari-window"), std::string::npos) << line;
  }
}

// SQLite, libpng and giflib are mapped by the runs that call them, at their first call, and
// by no other.
TEST(LoadedLibraries, FileLibrariesAreMappedOnlyByTheRunsThatUseThem) {
  temp_folder dir;
  // A class whose record store is not there: the answer's statement is tried, and kept.
  std::ofstream(dir.file("secret")) << "s\n";
  ASSERT_EQ(run_traced({"class", "join", "--lrs", "http://127.0.0.1:9/xAPI/", "--key", "k",
                        "--homepage", "https://school.example", "--name", "amy", "--secret-file",
                        dir.file("secret"), "--class", dir.file("class")})
                .status,
            0);
  struct run_case {
    std::vector<std::string> args;
    std::vector<std::string> maps;
  };
  const run_case runs[] = {
      {{"--headless", "--keys", "{ESC}"}, {}},
      {{"--help"}, {}},
      {{"lesson", "dump", "MOODS"}, {}},
      {{"CURTAIN1", "--headless", "--keys", "1", "--shots", dir.path()}, {"libpng16"}},
      {{"CURTAIN1", "--headless", "--mode", "2", "--keys", "1234567", "--progress",
        dir.file("p.db")},
       {"libsqlite3"}},
      {{"CURTAIN1", "--headless", "--keys", "{ESC}", "--progress", dir.file("none.db"), "--class",
        dir.file("class")},
       {}},
      {{"CURTAIN1", "--headless", "--mode", "2", "--keys", "1234567", "--progress",
        dir.file("class.db"), "--class", dir.file("class")},
       {"libsqlite3", "libcurl"}},
      {{"export", "LETTER:J", "--out", dir.file("j.gif")}, {"libgif"}},
      {{"export", "SHEET:MOODS", "--out", dir.file("moods.png")}, {"libpng16"}},
  };
  const std::regex file_libraries(
      R"(calling init: \S*\b(libsqlite3|libpng16|libgif|libcurl)\.so)");
  for (const run_case& c : runs) {
    const finished r = run_traced(c.args);
    std::string line;
    for (const std::string& a : c.args) line += a + " ";
    EXPECT_EQ(r.status, 0) << line << r.err.substr(r.err.size() > 400 ? r.err.size() - 400 : 0);
    std::vector<std::string> mapped;
    for (auto m = std::sregex_iterator(r.err.begin(), r.err.end(), file_libraries);
         m != std::sregex_iterator(); ++m)
      mapped.push_back((*m)[1]);
    EXPECT_EQ(mapped, c.maps) << line;
  }
  EXPECT_TRUE(std::filesystem::exists(dir.file("p.db")));
  EXPECT_TRUE(std::filesystem::exists(dir.file("0001.png")));
}

std::string read_text(const std::string& path) {
  std::ifstream in(path);
  return {std::istreambuf_iterator<char>(in), {}};
}

// A window run maps the module and SDL with it, and a signal the program catches still ends
// the window's waits, although the module has a core of its own.
TEST(LoadedLibraries, AWindowLoadsTheModuleAndASignalEndsIt) {
  temp_folder dir;
  scoped_env video("SDL_VIDEODRIVER", "offscreen");
  scoped_env audio("SDL_AUDIODRIVER", "dummy");
  testing::child c({"--mute", "--settings", dir.file("settings"), "--trace", dir.file("trace")});
  const std::string maps = "/proc/" + std::to_string(c.pid()) + "/maps";
  std::string mapped;
  for (int i = 0; i < 1200 && !std::regex_search(mapped, window_libraries); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    mapped = read_text(maps);
  }
  EXPECT_NE(mapped.find("/libkolvari-window.so"), std::string::npos);
  EXPECT_TRUE(std::regex_search(mapped, window_libraries));
  c.signal(SIGTERM);
  const finished r = c.wait(60);
  EXPECT_EQ(r.status, 128 + SIGTERM) << r.err;
  const std::string trace = read_text(dir.file("trace"));
  EXPECT_NE(trace.find(" present\n"), std::string::npos) << trace;
  EXPECT_TRUE(std::regex_search(trace, std::regex(R"( end signal\n$)"))) << trace;
}

// The module is looked for beside the program and in the package's folder next to bin/, by
// absolute path: a program without its module says so, even with the module on the loader's
// search path.
TEST(LoadedLibraries, AProgramWithoutItsModuleSaysSoAndIgnoresTheSearchPath) {
  temp_folder dir;
  const std::string copy = dir.file("kolvari");
  std::filesystem::copy_file(KOLVARI_BINARY, copy);
  std::filesystem::permissions(copy, std::filesystem::perms::owner_all);
  const std::string build = std::filesystem::path(KOLVARI_BINARY).parent_path().string();
  ASSERT_TRUE(std::filesystem::exists(build + "/libkolvari-window.so"));
  scoped_env search("LD_LIBRARY_PATH", build.c_str());
  scoped_env video("SDL_VIDEODRIVER", "offscreen");
  const std::string cwd = std::filesystem::current_path().string();
  std::filesystem::current_path(build);
  testing::child c(
      {"--keys", "{ESC}", "--mute", "--max-seconds", "30", "--settings", dir.file("settings")},
      copy);
  const finished r = c.wait(60);
  std::filesystem::current_path(cwd);
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.err.find("kolvari: cannot open the window's module: no libkolvari-window.so in " +
                       dir.path() + " or " + dir.path() + "/../lib/kolvari\n"),
            std::string::npos)
      << r.err;
  // Still a whole program without it.
  testing::child headless({"--headless", "--keys", "{ESC}"}, copy);
  EXPECT_EQ(headless.wait(60).status, 0);
}

}  // namespace
}  // namespace kolvari
