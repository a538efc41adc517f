// Output that cannot be written ends the run with status 73 and one line naming the file and
// the reason, on real file systems: a read-only one and a nearly full one (mounted when the
// test may mount, as root in CI), and /dev/full everywhere. No cut PNG is ever left under a
// final name.
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "frontends/headless/png.h"
#include "tests/support/process.h"
#include "tests/support/env.h"

namespace kolvari {
namespace {

namespace fs = std::filesystem;

// A small tmpfs, read-only or with only `free_bytes` left; unmounted at the end.
class small_disk {
 public:
  small_disk(bool read_only, std::size_t free_bytes) {
    char t[] = "/tmp/kolvari-disk-XXXXXX";
    if (!mkdtemp(t)) return;
    path_ = t;
    if (mount("tmpfs", t, "tmpfs", 0, "size=1m") != 0) {
      why_ = std::strerror(errno);
      return;
    }
    mounted_ = true;
    if (read_only) {
      std::ofstream(path_ + "/existing.png") << "old";
      mount(nullptr, t, nullptr, MS_REMOUNT | MS_RDONLY, "size=1m");
    } else {
      // Fill it up to `free_bytes` in pages, as tmpfs counts.
      std::ofstream fill(path_ + "/fill", std::ios::binary);
      const std::string block(4096, 'x');
      while (fill.write(block.data(), block.size()) && fill.flush()) {
        if (fs::space(path_).available <= free_bytes) break;
      }
    }
  }
  ~small_disk() {
    if (mounted_) umount2(path_.c_str(), MNT_DETACH);
    if (!path_.empty()) rmdir(path_.c_str());
  }
  bool mounted() const { return mounted_; }
  const std::string& why() const { return why_; }
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
  bool mounted_ = false;
  std::string why_;
};

// Every PNG under `dir` is whole, and no temporary file is left; returns how many there are.
int expect_only_whole_pngs(const std::string& dir, const std::string& what) {
  int whole = 0;
  std::error_code e;
  if (!fs::is_directory(dir, e)) return whole;
  for (const auto& f : fs::directory_iterator(dir)) {
    const std::string name = f.path().filename();
    if (name == "fill" || name == "existing.png") continue;
    EXPECT_EQ(name.find(".tmp"), std::string::npos) << what << ": left " << name;
    if (f.path().extension() == ".png") {
      const indexed_image img = read_png(f.path());
      EXPECT_GT(img.width, 0) << what << ": cut PNG " << name;
      whole += img.width > 0;
    }
  }
  return whole;
}

// FOYER, CURTAIN1 in practice with all seven signs, then the end: many holds.
const std::vector<std::string> long_run = {"--headless", "--keys", "2{ENTER}P{ENTER}1234567{ESC}7{ENTER}"};

TEST(Output, FailedWritesEndTheRunWithStatus73) {
  small_disk ro(true, 0), full_shots(false, 24 << 10), full_trace(false, 8 << 10),
      full_screen(false, 0);
  if (!ro.mounted())
    std::fprintf(stderr, "Output: cannot mount a tmpfs (%s): only /dev/full and folders are tried\n",
                 ro.why().c_str());
  const std::string folder = temp_path("kolvari-output-dir");
  fs::create_directories(folder);
  const std::string plain_file = temp_path("kolvari-output-file");
  std::ofstream(plain_file) << "x";
  struct c {
    bool needs_mount;
    std::string option, path, reason;
    std::string dir_to_check;
  };
  const std::vector<c> cases = {
      {false, "--trace", "/dev/full", "No space left on device", ""},
      {false, "--screen", "/dev/full", "No space left on device", ""},
      {false, "--screen", folder, "Is a directory", ""},
      {false, "--shots", plain_file + "/shots", "Not a directory", ""},
      {false, "--trace", folder + "/none/trace.txt", "No such file or directory", ""},
      {true, "--trace", ro / "trace.txt", "Read-only file system", ""},
      {true, "--shots", ro / "shots", "Read-only file system", ""},
      {true, "--screen", ro / "screen.png", "Read-only file system", ""},
      {true, "--screen", ro / "existing.png", "Read-only file system", ""},
      {true, "--shots", full_shots / "shots", "No space left on device", full_shots / "shots"},
      {true, "--trace", full_trace / "trace.txt", "No space left on device", ""},
      {true, "--screen", full_screen / "screen.png", "No space left on device", full_screen / ""},
  };
  for (const c& t : cases) {
    if (t.needs_mount && !ro.mounted()) continue;
    std::vector<std::string> args = long_run;
    args.push_back(t.option);
    args.push_back(t.path);
    const auto r = testing::run_kolvari(args);
    const std::string what = t.option + " " + t.path;
    EXPECT_EQ(r.status, 73) << what << ": " << r.err;
    const std::string prefix = "kolvari: cannot write ";
    EXPECT_EQ(r.err.substr(0, prefix.size()), prefix) << what << ": " << r.err;
    EXPECT_NE(r.err.find(": " + t.reason + "\n"), std::string::npos) << what << ": " << r.err;
    EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << what << ": not one line: " << r.err;
    if (t.option == "--screen" && t.needs_mount && t.path.find("existing") == std::string::npos) {
      EXPECT_FALSE(fs::exists(t.path)) << what << ": a screen that could not be written is there";
    }
    if (!t.dir_to_check.empty()) {
      const int whole = expect_only_whole_pngs(t.dir_to_check, what);
      // The shots filled the disk one by one: the first ones are there, whole.
      if (t.option == "--shots") {
        EXPECT_GT(whole, 0) << what;
      }
    }
  }
  // The read-only disk kept its old file untouched.
  if (ro.mounted()) {
    std::ifstream in(ro / "existing.png");
    std::string s;
    in >> s;
    EXPECT_EQ(s, "old");
  }
  fs::remove_all(folder);
  fs::remove(plain_file);
}

// A link in a PNG's place is replaced by the PNG; the file it pointed at stays as it was.
TEST(Output, LinksInThePlaceOfAPngAreReplacedNotWrittenThrough) {
  const std::string dir = temp_path("kolvari-links");
  fs::remove_all(dir);
  fs::create_directories(dir + "/shots");
  const std::string target = dir + "/precious.txt";
  std::ofstream(target) << "keep";
  fs::create_symlink(target, dir + "/shots/0001.png");
  fs::create_symlink(target, dir + "/screen.png");
  std::vector<std::string> args = long_run;
  args.insert(args.end(), {"--shots", dir + "/shots", "--screen", dir + "/screen.png"});
  const auto r = testing::run_kolvari(args);
  EXPECT_EQ(r.status, 0) << r.err;
  std::ifstream in(target);
  std::string s;
  in >> s;
  EXPECT_EQ(s, "keep");
  for (const std::string& p : {dir + "/shots/0001.png", dir + "/screen.png"}) {
    EXPECT_FALSE(fs::is_symlink(p)) << p;
    EXPECT_GT(read_png(p).width, 0) << p;
  }
  fs::remove_all(dir);
}

// Into a pipe, as `| cat` reads it: the flush that hands the last bytes over succeeds, and
// what arrives is the whole trace and a whole PNG.
TEST(Output, TraceAndScreenIntoAPipeSucceed) {
  const temp_folder dir;
  const auto trace = testing::run_kolvari({"HANDSHOW", "--headless", "--keys", "A{ESC}", "--trace", "-"});
  EXPECT_EQ(trace.status, 0) << trace.err;
  EXPECT_EQ(trace.err, "");
  EXPECT_EQ(trace.out.rfind("0.000 start HANDSHOW", 0), 0u) << trace.out;
  ASSERT_FALSE(trace.out.empty());
  const std::string end = " end keys-exhausted\n";
  EXPECT_TRUE(trace.out.size() > end.size() && trace.out.ends_with(end)) << trace.out;

  const auto shot = testing::run_kolvari({"HANDSHOW", "--headless", "--keys", "A{ESC}", "--screen", "/dev/stdout"});
  EXPECT_EQ(shot.status, 0) << shot.err;
  EXPECT_EQ(shot.err, "");
  // The same bytes as into a file.
  const std::string file = dir.file("screen.png");
  const auto to_file = testing::run_kolvari({"HANDSHOW", "--headless", "--keys", "A{ESC}", "--screen", file});
  ASSERT_EQ(to_file.status, 0) << to_file.err;
  std::ifstream in(file, std::ios::binary);
  const std::string written((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_GT(read_png(file).width, 0);
  EXPECT_TRUE(shot.out == written) << shot.out.size() << " bytes through the pipe, " << written.size() << " into a file";
}

}  // namespace
}  // namespace kolvari
