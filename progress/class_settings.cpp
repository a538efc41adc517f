/*
 * Keeps the class a learner joined in two small files, the settings as key=value lines and the
 * secret on its own, and reads them back checked. Saving goes through write_whole, which replaces
 * a file in one step; loading goes through read_small, which refuses what is too long or no
 * regular file. The problem functions return an empty string for good input: the load functions
 * call them, but save_class does not, so its caller must check first. Saving, loading and removing
 * explain a failure in `why`.
 */
#include "progress/class_settings.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <system_error>

#include "progress/xapi.h"

namespace kolvari::progress {
namespace {

constexpr const char* settings_name = "class";
constexpr const char* secret_name = "class.secret";
constexpr std::size_t largest_file = 16384;
constexpr std::size_t longest_value = 2000;

// The cast matters: where char is signed, a UTF-8 byte such as 0xC3 would be negative and fall
// below 0x20. Bytes from 0x80 up pass; control characters, line ends among them, do not.
bool printable(std::string_view text) {
  for (const char ch : text) {
    const auto c = static_cast<unsigned char>(ch);
    if (c < 0x20 || c == 0x7f) return false;
  }
  return true;
}

std::string errno_text() {
  return std::strerror(errno);
}

// Made whole beside its name, then renamed over it, with `mode` from the start.
bool write_whole(const std::filesystem::path& path, const std::string& text, mode_t mode,
                 std::string& why) {
  // The temporary file lies in the same folder because rename cannot cross file systems. mkstemp
  // writes the name it chose over the X's, so `temp` names the real file afterwards.
  std::string temp = path.string() + ".XXXXXX";
  const int fd = mkstemp(temp.data());  // 0600 from the start
  if (fd < 0) {
    why = path.string() + ": " + errno_text();
    return false;
  }
  bool ok = fchmod(fd, mode) == 0;
  std::size_t done = 0;
  while (ok && done < text.size()) {
    const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    ok = n > 0;
    if (ok) done += static_cast<std::size_t>(n);
  }
  // Flushed before the rename, so that a crash does not leave the final name on a half-written
  // file.
  ok = ok && fsync(fd) == 0;
  if (::close(fd) != 0) ok = false;
  if (ok && std::rename(temp.c_str(), path.c_str()) != 0) ok = false;
  if (!ok) {
    why = path.string() + ": " + errno_text();
    unlink(temp.c_str());
  }
  return ok;
}

// A file of ours of at most `largest_file` bytes; `private_only`: readable by no one else.
std::optional<std::string> read_small(const std::filesystem::path& path, bool private_only,
                                      std::string& why) {
  // O_NOFOLLOW refuses a symbolic link as the last part of the path. O_NONBLOCK keeps the open
  // from hanging on a FIFO, which the test for a regular file then turns away.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) {
    // An empty `why` means there is no such file: load_class passes that on as no class joined,
    // load_secret makes it an error.
    why = errno == ENOENT ? "" : path.string() + ": " + errno_text();
    return std::nullopt;
  }
  struct stat st {};
  std::string text;
  // Asks the open descriptor and not the path, so the checks hold for the very file that is read.
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    why = path.string() + " is not a file";
  } else if (private_only && ((st.st_mode & 077) != 0 || st.st_uid != geteuid())) {
    // Mode 0640 & 077 leaves 040 and is refused; 0600 leaves 0.
    why = path.string() + " may be read by others: join the class again to keep it safe";
  } else if (static_cast<std::size_t>(st.st_size) > largest_file) {
    why = path.string() + " is too long";
  } else {
    char buffer[4096];
    for (;;) {
      const ssize_t n = ::read(fd, buffer, sizeof buffer);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      text.append(buffer, static_cast<std::size_t>(n));
      // The file may have grown since fstat, so the length is tested again as it is read.
      if (text.size() > largest_file) break;
    }
    if (text.size() > largest_file) why = path.string() + " is too long";
  }
  ::close(fd);
  // Relies on `why` being empty on entry, so both load functions clear it first: a leftover
  // message would make a good read fail.
  if (!why.empty()) return std::nullopt;
  return text;
}

}  // namespace

std::optional<std::filesystem::path> default_class_folder() {
  // An empty or relative value fails the '/' test, so XDG_CONFIG_HOME=conf falls through to HOME.
  const char* config = std::getenv("XDG_CONFIG_HOME");
  if (config && config[0] == '/') return std::filesystem::path(config) / "kolvari";
  const char* home = std::getenv("HOME");
  if (home && home[0] == '/') return std::filesystem::path(home) / ".config" / "kolvari";
  return std::nullopt;
}

std::string endpoint_of(std::string lrs) {
  if (!lrs.empty() && lrs.back() != '/') lrs += '/';
  return lrs;
}

std::string class_settings_problem(const class_settings& s) {
  if (!xapi::is_web_address(s.lrs))
    return "the record store's address must be an http or https address (--lrs)";
  if (s.lrs.find_first_of("?#") != std::string::npos)
    return "the record store's address must not hold a query (--lrs)";
  // In Basic authentication the first ':' ends the user name, so a key holding one would be split
  // in the wrong place.
  if (s.key.empty() || s.key.size() > longest_value || !printable(s.key) ||
      s.key.find(':') != std::string::npos)
    return "the key must be printable, without ':' (--key)";
  if (!xapi::is_web_address(s.homepage))
    return "the school's address must be an http or https address (--homepage)";
  if (s.name.empty() || s.name.size() > longest_value || !printable(s.name))
    return "the learner's name must be printable and not empty (--name)";
  return "";
}

std::string secret_problem(const std::string& secret) {
  if (secret.empty()) return "the secret is empty";
  if (secret.size() > longest_value || !printable(secret))
    return "the secret must be one printable line";
  return "";
}

bool save_class(const std::filesystem::path& folder, const class_settings& s,
                const std::string& secret, std::string& why) {
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  if (ec) {
    why = folder.string() + ": " + ec.message();
    return false;
  }
  // The secret first: settings that name a class without it would be refused at every run.
  if (!write_whole(folder / secret_name, secret + "\n", 0600, why)) return false;
  const std::string text =
      "# The class this learner joined (kolvari class join); the secret is in " +
      std::string(secret_name) + "\nlrs=" + s.lrs + "\nkey=" + s.key + "\nhomepage=" + s.homepage +
      "\nname=" + s.name + "\njoined=" + s.joined + "\n";
  return write_whole(folder / settings_name, text, 0644, why);
}

std::optional<class_settings> load_class(const std::filesystem::path& folder, std::string& why) {
  why.clear();
  const auto text = read_small(folder / settings_name, false, why);
  if (!text) return std::nullopt;
  class_settings s;
  std::string_view rest = *text;
  while (!rest.empty()) {
    const std::size_t end = rest.find('\n');
    std::string_view line = rest.substr(0, end);
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    if (line.empty() || line[0] == '#') continue;
    // Only the first '=' splits: name=A=B gives the value A=B. Unknown keys are skipped, and the
    // last of a repeated key counts.
    const std::size_t eq = line.find('=');
    if (eq == std::string_view::npos) continue;
    const std::string_view key = line.substr(0, eq);
    const std::string value(line.substr(eq + 1));
    if (key == "lrs")
      s.lrs = value;
    else if (key == "key")
      s.key = value;
    else if (key == "homepage")
      s.homepage = value;
    else if (key == "name")
      s.name = value;
    else if (key == "joined")
      s.joined = value;
  }
  // `joined` is not among the fields checked, so it may come back empty.
  if (const std::string problem = class_settings_problem(s); !problem.empty()) {
    why = (folder / settings_name).string() + ": " + problem;
    return std::nullopt;
  }
  s.lrs = endpoint_of(s.lrs);
  return s;
}

std::optional<std::string> load_secret(const std::filesystem::path& folder, std::string& why) {
  why.clear();
  auto text = read_small(folder / secret_name, true, why);
  if (!text) {
    if (why.empty()) why = (folder / secret_name).string() + " is missing: join the class again";
    return std::nullopt;
  }
  while (!text->empty() && (text->back() == '\n' || text->back() == '\r')) text->pop_back();
  // Only line ends at the tail were dropped; one inside the text fails the printable test here.
  if (!secret_problem(*text).empty()) {
    why = (folder / secret_name).string() + " does not hold one printable line";
    return std::nullopt;
  }
  return text;
}

bool remove_class(const std::filesystem::path& folder, std::string& why) {
  bool ok = true;
  // A file already gone counts as removed. A failure on the first does not stop the second from
  // being tried, and `why` holds the last failure.
  for (const char* name : {settings_name, secret_name}) {
    if (::unlink((folder / name).c_str()) != 0 && errno != ENOENT) {
      why = (folder / name).string() + ": " + errno_text();
      ok = false;
    }
  }
  return ok;
}

}  // namespace kolvari::progress
