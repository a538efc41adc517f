#pragma once
// A real Learning Record Store for one test (tests/lrs/lrs.js): started on ports the system
// picks, stopped when the test's object goes (its input pipe closes). The control port is
// reached with curl, the command, so that no test talks to it through the code under test.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>

namespace kolvari::testing {

// What a command printed on its standard output.
inline std::string output_of(const std::string& command) {
  std::string out;
  if (FILE* p = popen(command.c_str(), "r")) {
    char buf[4096];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    pclose(p);
  }
  return out;
}

// `text` quoted for the shell.
inline std::string shell_quoted(const std::string& text) {
  std::string out = "'";
  for (const char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

// A file's bytes; "" when it cannot be read.
inline std::string read_file(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

class test_lrs {
 public:
  test_lrs() {
    const std::string dir = std::string(KOLVARI_SOURCE_DIR) + "/tests/lrs";
    if (!std::filesystem::exists(dir + "/node_modules/xapi-statements")) {
      ADD_FAILURE() << "the record store's modules are missing: (cd tests/lrs && npm ci)";
      return;
    }
    int in[2], out[2];
    if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0) return;
    const std::string script = dir + "/lrs.js";
    pid_ = fork();
    if (pid_ == 0) {
      dup2(in[0], 0);
      dup2(out[1], 1);
      execlp("node", "node", script.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    close(in[0]);
    close(out[1]);
    input_ = in[1];
    std::string line;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (line.find('\n') == std::string::npos && std::chrono::steady_clock::now() < until) {
      pollfd p{out[0], POLLIN, 0};
      if (poll(&p, 1, 100) <= 0) continue;
      char buf[512];
      const ssize_t n = read(out[0], buf, sizeof buf);
      if (n <= 0) break;
      line.append(buf, static_cast<std::size_t>(n));
    }
    close(out[0]);
    std::smatch m;
    if (std::regex_search(
            line, m,
            std::regex(R"re("endpoint":"([^"]+)","proxy":"([^"]+)","control":"([^"]+)")re"))) {
      endpoint = m[1];
      proxy = m[2];
      control = m[3];
    } else {
      ADD_FAILURE() << "the record store did not start: " << line;
    }
  }
  ~test_lrs() {
    if (input_ >= 0) close(input_);
    if (pid_ > 0) {
      int st = 0;
      for (int i = 0; i < 200 && waitpid(pid_, &st, WNOHANG) == 0; ++i) usleep(50000);
      if (waitpid(pid_, &st, WNOHANG) == 0) {
        kill(pid_, SIGKILL);
        waitpid(pid_, &st, 0);
      }
    }
  }
  test_lrs(const test_lrs&) = delete;
  test_lrs& operator=(const test_lrs&) = delete;

  bool up() const { return !endpoint.empty(); }
  // POST to the control port: "fault/500", "stop", "start" ...
  std::string post(const std::string& what) const {
    return output_of("curl -s -m 30 -X POST " + control + what);
  }
  std::string get(const std::string& what) const {
    return output_of("curl -s -m 60 " + control + what);
  }
  // The ids of every statement the record store holds, in any order.
  std::vector<std::string> ids() const {
    const std::string all = get("statements");
    std::vector<std::string> out;
    static const std::regex id(R"re(\{"id":"([0-9a-f-]{36})")re");
    for (auto it = std::sregex_iterator(all.begin(), all.end(), id); it != std::sregex_iterator();
         ++it)
      out.push_back((*it)[1]);
    return out;
  }

  std::string endpoint, proxy, control;

 private:
  pid_t pid_ = -1;
  int input_ = -1;
};

}  // namespace kolvari::testing
