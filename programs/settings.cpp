#include "programs/settings.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <thread>
#include <tuple>
#include <utility>
#include <vector>

#include "programs/registry.h"
#include "runtime/trace.h"

namespace kolvari {

namespace {

// A settings file is a few short lines; anything much larger is not one.
constexpr std::size_t largest_file = 64 * 1024;

std::string_view trimmed(std::string_view s) {
  const auto first = s.find_first_not_of(" \t\r");
  if (first == std::string_view::npos) return {};
  return s.substr(first, s.find_last_not_of(" \t\r") - first + 1);
}

std::optional<bool> on_off(std::string_view v) {
  if (v == "on") return true;
  if (v == "off") return false;
  return std::nullopt;
}

// A kept value as the settings file writes it: whole steps in digits only.
std::optional<double> kept_value(const kept_key& key, std::string_view v) {
  const std::string text(v);
  if (key.step == std::floor(key.step) &&
      (text.empty() || text.find_first_not_of("0123456789") != std::string::npos || text[0] == '0'))
    return std::nullopt;
  char* end = nullptr;
  const double d = std::strtod(text.c_str(), &end);
  if (text.empty() || *end != '\0' || !key.holds(d)) return std::nullopt;
  return d;
}

std::string reason() {
  return std::strerror(errno);
}

// The window as large as a screen could make it, and never below its least.
constexpr int largest_window = 100000;

// "960x720": the window's width and height.
std::optional<std::pair<int, int>> window_size_value(std::string_view v) {
  const auto x = v.find('x');
  if (x == std::string_view::npos) return std::nullopt;
  int size[2] = {0, 0};
  const std::string_view parts[2] = {v.substr(0, x), v.substr(x + 1)};
  for (int i = 0; i < 2; ++i) {
    const std::string_view part = parts[i];
    if (part.empty() || part.size() > 6 || part[0] == '0' ||
        part.find_first_not_of("0123456789") != std::string_view::npos)
      return std::nullopt;
    for (const char c : part) size[i] = size[i] * 10 + (c - '0');
    if (size[i] > largest_window) return std::nullopt;
  }
  return std::pair{size[0], size[1]};
}

struct setting_line {
  std::string name, value;
};

// The lines settings_text writes, in its order.
std::vector<setting_line> settings_lines(const settings& s) {
  std::vector<setting_line> out;
  for (const comfort_field& c : comfort_fields)
    if (c.always_named || s.comfort.*c.on)
      out.push_back({std::string(c.name), s.comfort.*c.on ? "on" : "off"});
  // A value no learner could have chosen stands for none chosen yet.
  for (const kept_key& key : kept_keys())
    if (key.holds(s.kept.get(key)))
      out.push_back({std::string(key.name), number_text(s.kept.get(key))});
  // Written only once the learner resized the window.
  if (s.window_width > 0)
    out.push_back(
        {"window-size", std::to_string(s.window_width) + "x" + std::to_string(s.window_height)});
  return out;
}

constexpr std::string_view byte_order_mark = "\xEF\xBB\xBF";

std::string_view without_mark(std::string_view text) {
  if (text.substr(0, byte_order_mark.size()) == byte_order_mark)
    text.remove_prefix(byte_order_mark.size());
  return text;
}

// The key of a `key=value` line; "" for any other.
std::string_view key_of(std::string_view line) {
  line = trimmed(line);
  if (line.empty() || line[0] == '#') return {};
  const auto eq = line.find('=');
  return eq == std::string_view::npos ? std::string_view{} : trimmed(line.substr(0, eq));
}

}  // namespace

std::string settings_text(const settings& s) {
  std::string out;
  for (const setting_line& l : settings_lines(s)) out += l.name + "=" + l.value + "\n";
  return out;
}

std::string merged_settings_text(std::string_view stored_text, const settings& before,
                                 const settings& now) {
  std::string problem;
  const bool marked = stored_text.substr(0, byte_order_mark.size()) == byte_order_mark;
  std::optional<settings> held = parse_settings(stored_text, problem);
  if (!held) return settings_text(now);
  stored_text = without_mark(stored_text);
  settings merged = *held;
  std::vector<std::string> changed;
  for (const comfort_field& c : comfort_fields)
    if (now.comfort.*c.on != before.comfort.*c.on) {
      merged.comfort.*c.on = now.comfort.*c.on;
      changed.emplace_back(c.name);
    }
  for (const kept_key& key : kept_keys())
    if (now.kept.get(key) != before.kept.get(key)) {
      merged.kept.set(key, now.kept.get(key));
      changed.emplace_back(key.name);
    }
  if (now.window_width != before.window_width || now.window_height != before.window_height) {
    merged.window_width = now.window_width;
    merged.window_height = now.window_height;
    changed.emplace_back("window-size");
  }
  const std::vector<setting_line> wanted = settings_lines(merged);
  auto index_of = [&](std::string_view name) {
    const auto it = std::find_if(wanted.begin(), wanted.end(),
                                 [&](const setting_line& l) { return l.name == name; });
    return it == wanted.end() ? std::string::npos : static_cast<std::size_t>(it - wanted.begin());
  };
  auto is_changed = [&](std::string_view name) {
    return std::find(changed.begin(), changed.end(), name) != changed.end();
  };
  std::vector<bool> written(wanted.size(), false), in_text(wanted.size(), false);
  for (std::string_view rest = stored_text; !rest.empty();) {
    const auto end = rest.find('\n');
    if (const std::size_t i = index_of(key_of(rest.substr(0, end))); i != std::string::npos)
      in_text[i] = true;
    rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
  }
  std::string out(marked ? byte_order_mark : "");
  // Lines the text lacks go before the first line that settings_text writes after them.
  auto write_missing_before = [&](std::size_t limit) {
    for (std::size_t j = 0; j < limit; ++j)
      if (!in_text[j] && !written[j]) {
        out += wanted[j].name + "=" + wanted[j].value + "\n";
        written[j] = true;
      }
  };
  for (std::string_view rest = stored_text; !rest.empty();) {
    const auto end = rest.find('\n');
    const std::string_view line = rest.substr(0, end);
    rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
    const std::string_view key = key_of(line);
    const std::size_t i = index_of(key);
    if (i != std::string::npos) write_missing_before(i);
    if (key.empty() || !is_changed(key)) {
      out.append(line);
      out += '\n';
    } else if (i != std::string::npos && !written[i]) {
      // A changed key is written once, where it first stood, in the line end it had.
      out += wanted[i].name + "=" + wanted[i].value + (line.ends_with('\r') ? "\r\n" : "\n");
      written[i] = true;
    }
  }
  write_missing_before(wanted.size());
  return out;
}

std::optional<settings> parse_settings(std::string_view text, std::string& problem) {
  settings s;
  text = without_mark(text);
  const std::vector<kept_key> keys = kept_keys();
  int number = 0;
  while (!text.empty()) {
    const auto end = text.find('\n');
    const std::string_view line = trimmed(text.substr(0, end));
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    ++number;
    if (line.empty() || line[0] == '#') continue;
    const auto eq = line.find('=');
    bool read = eq != std::string_view::npos;
    if (read) {
      const std::string_view key = trimmed(line.substr(0, eq)),
                             value = trimmed(line.substr(eq + 1));
      const auto comfort = std::find_if(std::begin(comfort_fields), std::end(comfort_fields),
                                        [&](const comfort_field& c) { return c.name == key; });
      if (comfort != std::end(comfort_fields)) {
        const auto v = on_off(value);
        if (v) s.comfort.*comfort->on = *v;
        read = v.has_value();
      } else if (key == "window-size") {
        const auto v = window_size_value(value);
        if (v) std::tie(s.window_width, s.window_height) = *v;
        read = v.has_value();
      } else if (const auto k = std::find_if(keys.begin(), keys.end(),
                                             [&](const kept_key& c) { return c.name == key; });
                 k != keys.end()) {
        const auto v = kept_value(*k, value);
        if (v) s.kept.set(*k, *v);
        read = v.has_value();
      } else {
        read = !key.empty();
      }
    }
    if (!read) {
      problem = "line " + std::to_string(number) + " is not a setting";
      return std::nullopt;
    }
  }
  return s;
}

std::string default_settings_path() {
  // The folder must be absolute to count; a relative one is passed over.
  const char* config = std::getenv("XDG_CONFIG_HOME");
  if (config && config[0] == '/') return std::string(config) + "/kolvari/settings";
  const char* home = std::getenv("HOME");
  if (home && home[0] == '/') return std::string(home) + "/.config/kolvari/settings";
  return {};
}

settings load_settings(const std::string& path, std::string& notice) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) {
    if (errno != ENOENT && errno != ENOTDIR)
      notice = "cannot read the settings in " + path + " (" + reason() + "); using the defaults";
    return {};
  }
  std::string text;
  std::vector<char> buffer(4096);
  bool failed = false;
  while (text.size() <= largest_file) {
    const std::size_t n = std::fread(buffer.data(), 1, buffer.size(), f);
    text.append(buffer.data(), n);
    if (n < buffer.size()) {
      failed = std::ferror(f) != 0;
      break;
    }
  }
  const int read_errno = errno;
  std::fclose(f);
  if (failed) {
    notice = "cannot read the settings in " + path + " (" + std::strerror(read_errno) +
             "); using the defaults";
    return {};
  }
  std::string problem = "it is too long";
  const auto s = text.size() > largest_file ? std::nullopt : parse_settings(text, problem);
  if (!s) {
    notice = "the settings in " + path + " are damaged (" + problem + "); using the defaults";
    return {};
  }
  return *s;
}

namespace {

// The file a path names, its links followed; a link to nothing yet names the file to make.
bool link_target(std::string path, std::string& target, std::string& why) {
  for (int links = 0; links < 40; ++links) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) {
      if (errno != ENOENT) return why = reason(), false;
      target = path;
      return true;
    }
    if (!S_ISLNK(st.st_mode)) {
      target = path;
      return true;
    }
    std::error_code ec;
    const std::filesystem::path to = std::filesystem::read_symlink(path, ec);
    if (ec) return why = ec.message(), false;
    path =
        to.is_absolute() ? to.string() : (std::filesystem::path(path).parent_path() / to).string();
  }
  why = std::strerror(ELOOP);
  return false;
}

// The settings file opened and locked against every other run's save; the lock goes with the
// descriptor. A save renames a new file over the old one, so a lock won on a file that is
// no longer the one at the path is tried again there.
struct locked_file {
  int fd = -1;
  bool locked = false;   // false where the file system has no locks
  bool created = false;  // made empty here, to have something to lock
  ~locked_file() {
    if (fd >= 0) ::close(fd);
  }
};

bool lock_file(const std::string& path, locked_file& f, std::string& why) {
  using clock = std::chrono::steady_clock;
  // A save takes milliseconds; one that holds the lock this long is stuck, not saving.
  const auto give_up = clock::now() + std::chrono::seconds(5);
  for (;;) {
    f.created = false;
    f.fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (f.fd < 0 && errno == ENOENT) {
      f.fd = ::open(path.c_str(), O_RDONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
      f.created = f.fd >= 0;
      if (f.fd < 0 && errno == EEXIST && clock::now() < give_up) continue;
    }
    if (f.fd < 0) return why = reason(), false;
    while (::flock(f.fd, LOCK_EX | LOCK_NB) != 0) {
      if (errno == EINTR) continue;
      if (errno != EWOULDBLOCK) {
        f.locked = false;
        return true;
      }
      if (clock::now() > give_up) return why = "another run is keeping them", false;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    f.locked = true;
    struct stat held {
    }, now{};
    if (::fstat(f.fd, &held) == 0 && ::stat(path.c_str(), &now) == 0 && held.st_dev == now.st_dev &&
        held.st_ino == now.st_ino)
      return true;
    ::close(f.fd);
    f.fd = -1;
    if (clock::now() > give_up) return why = "another run is keeping them", false;
  }
}

// What the locked file holds; "" when it is too long to be settings, which replaces it.
std::string read_locked(int fd) {
  std::string text;
  char buffer[4096];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    text.append(buffer, static_cast<std::size_t>(n));
    if (text.size() > largest_file) return {};
  }
  return text;
}

}  // namespace

bool save_settings(const std::string& path, const settings& before, const settings& now,
                   std::string& notice) {
  auto cannot = [&](const std::string& why) {
    notice = "cannot keep the settings in " + path + " (" + why + ")";
    return false;
  };
  std::string target, why;
  if (!link_target(path, target, why)) return cannot(why);
  const std::filesystem::path folder = std::filesystem::path(target).parent_path();
  std::error_code ec;
  if (!folder.empty()) std::filesystem::create_directories(folder, ec);
  if (ec) return cannot(ec.message());
  locked_file file;
  if (!lock_file(target, file, why)) return cannot(why);
  const std::string stored_text = read_locked(file.fd);
  const std::string text = merged_settings_text(stored_text, before, now);
  if (text == stored_text && !file.created) return true;
  // Under the lock the temporary name is this save's alone, so one that a killed save left
  // is taken over; without a lock each save needs a name of its own.
  std::string temporary = target + (file.locked ? ".saving" : ".XXXXXX");
  int fd = -1;
  if (file.locked) {
    ::unlink(temporary.c_str());
    fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
  } else {
    fd = mkstemp(temporary.data());
  }
  if (fd < 0) why = reason();
  // The file keeps the permissions it was given.
  struct stat held {};
  if (fd >= 0 && !file.created && ::fstat(file.fd, &held) == 0)
    (void)::fchmod(fd, held.st_mode & 07777);
  errno = 0;
  std::size_t done = 0;
  while (fd >= 0 && done < text.size()) {
    const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<std::size_t>(n);
  }
  if (fd >= 0) {
    if (done < text.size())
      why = errno != 0 ? reason() : "the disk took less than was written";
    else if (::fsync(fd) != 0)
      why = reason();
    if (::close(fd) != 0 && why.empty()) why = reason();
    if (why.empty() && std::rename(temporary.c_str(), target.c_str()) != 0) why = reason();
    if (why.empty()) return true;
    ::unlink(temporary.c_str());
  }
  // The empty file made to be locked stood for nothing.
  if (file.created) ::unlink(target.c_str());
  return cannot(why);
}

}  // namespace kolvari
