#pragma once
// Runs the kolvari executable as a child process, for tests of what only a whole process
// shows: exit statuses, stderr, signals.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

namespace kolvari::testing {

struct finished {
  int status = -1;  // the exit status, or 128 + N when signal N ended it
  std::string err;  // what it wrote on stderr
  std::string out;
};

class child {
 public:
  // Starts the executable with `args`; stdin is /dev/null. With `read_stdout` false its
  // stdout is a pipe that nobody reads, which fills and then blocks the child's writes.
  explicit child(const std::vector<std::string>& args, const std::string& binary = KOLVARI_BINARY,
                 bool read_stdout = true)
      : read_stdout_(read_stdout) {
    // Made before the fork: the child of a process with threads may not allocate.
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(binary.c_str()));
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    int err[2], out[2];
    if (pipe2(err, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      const int null = open("/dev/null", O_RDONLY);
      dup2(null, 0);
      dup2(out[1], 1);
      dup2(err[1], 2);
      execv(binary.c_str(), argv.data());
      _exit(127);
    }
    close(err[1]);
    close(out[1]);
    err_ = err[0];
    out_ = out[0];
  }
  child(const child&) = delete;
  child& operator=(const child&) = delete;
  ~child() {
    if (pid_ > 0 && !reaped_) {
      kill(pid_, SIGKILL);
      wait(10);
    }
    if (err_ >= 0) close(err_);
    if (out_ >= 0) close(out_);
  }

  pid_t pid() const { return pid_; }
  void signal(int sig) const { kill(pid_, sig); }

  // Waits at most `seconds` for the end, reading its output meanwhile; status -1 if it did
  // not end (it is then killed).
  finished wait(double seconds = 60) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    for (;;) {
      drain();
      int st = 0;
      const pid_t r = waitpid(pid_, &st, WNOHANG);
      if (r == pid_) {
        reaped_ = true;
        drain();
        result_.status = WIFEXITED(st) ? WEXITSTATUS(st) : WIFSIGNALED(st) ? 128 + WTERMSIG(st) : -1;
        return result_;
      }
      if (std::chrono::steady_clock::now() > until) {
        kill(pid_, SIGKILL);
        waitpid(pid_, &st, 0);
        reaped_ = true;
        drain();
        result_.status = -1;
        return result_;
      }
      pollfd fds[2] = {{err_, POLLIN, 0}, {read_stdout_ ? out_ : -1, POLLIN, 0}};
      poll(fds, 2, 10);
    }
  }

 private:
  void drain() {
    for (auto [fd, text] : {std::pair{err_, &result_.err}, std::pair{out_, &result_.out}}) {
      if (fd < 0 || (fd == out_ && !read_stdout_)) continue;
      fcntl(fd, F_SETFL, O_NONBLOCK);
      char buf[4096];
      ssize_t n;
      while ((n = read(fd, buf, sizeof buf)) > 0) text->append(buf, static_cast<std::size_t>(n));
    }
  }

  bool read_stdout_ = true;
  pid_t pid_ = -1;
  int err_ = -1, out_ = -1;
  bool reaped_ = false;
  finished result_;
};

// Runs the executable to its end.
inline finished run_kolvari(const std::vector<std::string>& args, double seconds = 60) {
  child c(args);
  return c.wait(seconds);
}

}  // namespace kolvari::testing
