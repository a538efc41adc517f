#include "runtime/whole_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>

namespace kolvari {

namespace {

constexpr std::string_view random_part = "XXXXXX", suffix = ".tmp";

// The temporary being written, for the stop handler: it can read only this.
char in_progress[PATH_MAX + 1];
volatile sig_atomic_t have_in_progress = 0;

extern "C" void on_stop(int sig) {
  if (have_in_progress) unlink(in_progress);
  _exit(128 + sig);
}

// The stop signals held back while the name changes, so the handler never sees half of one.
class stops_held {
 public:
  stops_held() {
    sigset_t stops;
    sigemptyset(&stops);
    for (const int sig : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&stops, sig);
    sigprocmask(SIG_BLOCK, &stops, &before_);
  }
  ~stops_held() { sigprocmask(SIG_SETMASK, &before_, nullptr); }
  stops_held(const stops_held&) = delete;
  stops_held& operator=(const stops_held&) = delete;

 private:
  sigset_t before_;
};

void set_in_progress(const std::string& path) {
  stops_held held;
  have_in_progress = 0;
  if (path.empty() || path.size() > PATH_MAX) return;
  std::memcpy(in_progress, path.c_str(), path.size() + 1);
  have_in_progress = 1;
}

std::filesystem::path folder_of(const std::filesystem::path& target) {
  return target.has_parent_path() ? target.parent_path() : ".";
}

// ".NAME." as a temporary's name begins.
std::string temporary_stem(const std::filesystem::path& target) {
  const std::string name = target.filename().string();
  const long longest = pathconf(folder_of(target).c_str(), _PC_NAME_MAX);
  const std::size_t name_max = longest > 0 ? static_cast<std::size_t>(longest) : 255;
  const std::size_t added = 2 + random_part.size() + suffix.size();
  return "." + (name.size() + added > name_max && name_max > added ? name.substr(0, name_max - added) : name) + ".";
}

bool random_character(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

// A temporary of our pattern that no writer holds a lock on was left by a stopped one.
void remove_stale(const std::filesystem::path& folder, const std::string& stem) {
  DIR* d = opendir(folder.c_str());
  if (!d) return;
  const int dir_fd = dirfd(d);
  while (const dirent* e = readdir(d)) {
    const std::string_view n = e->d_name;
    if (n.size() != stem.size() + random_part.size() + suffix.size() || !n.starts_with(stem) || !n.ends_with(suffix))
      continue;
    const std::string_view random = n.substr(stem.size(), random_part.size());
    if (!std::all_of(random.begin(), random.end(), random_character)) continue;
    const int fd = openat(dir_fd, e->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) continue;
    struct stat st {};
    if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && flock(fd, LOCK_EX | LOCK_NB) == 0) unlinkat(dir_fd, e->d_name, 0);
    close(fd);
  }
  closedir(d);
}

// Made, locked as a sign that it is being written, and still under its name.
int make_temporary(std::string& temporary) {
  for (int attempt = 0; attempt < 3; ++attempt) {
    std::string name = temporary;
    const int fd = mkostemps(name.data(), static_cast<int>(suffix.size()), O_CLOEXEC);
    if (fd < 0) return -1;
    struct stat opened {}, named {};
    if (flock(fd, LOCK_EX) == 0 && fstat(fd, &opened) == 0 && stat(name.c_str(), &named) == 0 &&
        opened.st_ino == named.st_ino && opened.st_dev == named.st_dev) {
      temporary = name;
      return fd;
    }
    // Another writer took it for a stale one in the moment before the lock.
    close(fd);
  }
  errno = EEXIST;
  return -1;
}

}  // namespace

std::string temporary_name(const std::string& path) {
  const std::filesystem::path target(path);
  return (folder_of(target) / (temporary_stem(target) + std::string(random_part) + std::string(suffix))).string();
}

bool write_file(const std::string& path, const file_writer& write, std::string& reason) {
  const std::filesystem::path target(path);
  remove_stale(folder_of(target), temporary_stem(target));
  std::string temporary = temporary_name(path);
  int fd = -1;
  {
    // Made and named for the stop handler in one step, so that no stop comes between.
    stops_held held;
    fd = make_temporary(temporary);
    if (fd >= 0) set_in_progress(temporary);
  }
  if (fd < 0) {
    reason = std::strerror(errno);
    return false;
  }
  auto give_up = [&](int error_number) {
    reason = std::strerror(error_number);
    close(fd);
    unlink(temporary.c_str());
    set_in_progress({});
    return false;
  };
  // mkstemps makes the file private; what the suite writes is for sharing.
  if (fchmod(fd, 0644) != 0) return give_up(errno);
  std::FILE* out = fdopen(fd, "wb");
  if (!out) return give_up(errno);
  errno = 0;
  reason.clear();
  bool ok = write(out, reason);
  int saved = errno;
  // The system's word for a failed write (a full disk, a size limit) says more than a library's.
  if (ok && std::fflush(out) != 0) ok = false, saved = errno;
  if (std::ferror(out)) {
    ok = false;
    if (saved) reason = std::strerror(saved);
  }
  // On the disk before it takes the name: a crash then leaves the old file or the whole new
  // one. Renamed while still open, so that its lock keeps other writers from taking it for
  // a stale one.
  if (ok && fsync(fileno(out)) != 0) ok = false, saved = errno;
  if (ok) {
    stops_held held;
    if (std::rename(temporary.c_str(), path.c_str()) != 0) ok = false, saved = errno;
    else have_in_progress = 0;
  }
  if (!ok) unlink(temporary.c_str());
  set_in_progress({});
  // Flushed and on the disk already: a close that fails still says the write is in doubt.
  if (std::fclose(out) != 0 && ok) ok = false, saved = errno;
  if (!ok) {
    if (reason.empty()) reason = std::strerror(saved ? saved : EIO);
    return false;
  }
  const int dir = open(folder_of(target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    fsync(dir);
    close(dir);
  }
  return true;
}

bool write_output(const std::string& path, const file_writer& write, std::string& reason) {
  struct stat st {};
  if (stat(path.c_str(), &st) == 0) {
    if (S_ISDIR(st.st_mode)) {
      reason = std::strerror(EISDIR);
      return false;
    }
    if (!S_ISREG(st.st_mode)) {
      std::FILE* f = std::fopen(path.c_str(), "wb");
      if (!f) {
        reason = std::strerror(errno);
        return false;
      }
      errno = 0;
      reason.clear();
      bool ok = write(f, reason);
      int saved = errno;
      if (ok && (std::fflush(f) != 0 || std::ferror(f))) ok = false, saved = errno;
      if (std::fclose(f) != 0 && ok) ok = false, saved = errno;
      if (!ok && reason.empty()) reason = std::strerror(saved ? saved : EIO);
      return ok;
    }
  }
  return write_file(path, write, reason);
}

void remove_temporary_on_stop() {
  struct sigaction sa {};
  sa.sa_handler = on_stop;
  sigemptyset(&sa.sa_mask);
  for (const int sig : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&sa.sa_mask, sig);
  for (const int sig : {SIGINT, SIGTERM, SIGHUP}) sigaction(sig, &sa, nullptr);
}

}  // namespace kolvari
