#include "programs/settings.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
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

std::string reason() { return std::strerror(errno); }

}  // namespace

std::string settings_text(const settings& s) {
  std::string out;
  out += std::string("left-handed=") + (s.comfort.left_handed ? "on" : "off") + "\n";
  out += std::string("slow=") + (s.comfort.slow ? "on" : "off") + "\n";
  // A value no learner could have chosen stands for none chosen yet.
  for (const kept_key& key : kept_keys())
    if (key.holds(s.kept.get(key))) out += std::string(key.name) + "=" + number_text(s.kept.get(key)) + "\n";
  return out;
}

std::optional<settings> parse_settings(std::string_view text, std::string& problem) {
  settings s;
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
      const std::string_view key = trimmed(line.substr(0, eq)), value = trimmed(line.substr(eq + 1));
      if (key == "left-handed" || key == "slow") {
        const auto v = on_off(value);
        if (v) (key == "slow" ? s.comfort.slow : s.comfort.left_handed) = *v;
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

bool save_settings(const std::string& path, const settings& s, std::string& notice) {
  auto cannot = [&](const std::string& why) {
    notice = "cannot keep the settings in " + path + " (" + why + ")";
    return false;
  };
  const std::filesystem::path folder = std::filesystem::path(path).parent_path();
  std::error_code ec;
  if (!folder.empty()) std::filesystem::create_directories(folder, ec);
  if (ec) return cannot(ec.message());
  std::string temporary = path + ".XXXXXX";
  const int fd = mkstemp(temporary.data());
  if (fd < 0) return cannot(reason());
  errno = 0;
  const std::string text = settings_text(s);
  std::size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<std::size_t>(n);
  }
  std::string why;
  if (done < text.size()) why = errno != 0 ? reason() : "the disk took less than was written";
  else if (::fsync(fd) != 0) why = reason();
  if (::close(fd) != 0 && why.empty()) why = reason();
  if (why.empty() && std::rename(temporary.c_str(), path.c_str()) != 0) why = reason();
  if (why.empty()) return true;
  ::unlink(temporary.c_str());
  return cannot(why);
}

}  // namespace kolvari
