/*
 * Builds a report of a class's answers from a record store or from CSV files, and writes it as a
 * matrix or CSV to the output stream, as an HTML page, or both. class_report_command checks the
 * options first, then fills one class_report, either through read_lrs_answers or through
 * read_csv_file for each file, and takes its rows once for whichever forms were asked for. Helpers
 * return false with the reason in `why`, and the command turns that into a message and an exit
 * status. A record store that cannot be read ends the command, while a refused file is only left
 * out.
 */
#include "app/lib/class_report_command.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <cerrno>
#include <cstring>
#include <ext/stdio_filebuf.h>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <istream>
#include <optional>
#include <ostream>

#include "programs/option_parsing.h"
#include "programs/run.h"
#include "progress/class_report.h"
#include "progress/class_settings.h"
#include "progress/day.h"
#include "progress/lrs_read.h"

namespace kolvari {

namespace {

namespace fs = std::filesystem;

constexpr int data_status = 65;         // a file or an answer of the LRS refused
constexpr int unavailable_status = 69;  // the LRS could not be read

// A learner's file: given by name, a file only (a pipe would wait for a writer, a device might
// never end), larger than no store of years of answers would write.
constexpr std::uintmax_t largest_csv = 2ull * 1024 * 1024 * 1024;

// Cuts at the first CR or LF, so "abc\r\nnote" gives "abc"; text without either comes back whole.
std::string first_line(const std::string& text) {
  const std::size_t end = text.find_first_of("\r\n");
  return end == std::string::npos ? text : text.substr(0, end);
}

// The secret as the first line of its file, which is read no further than a secret's length.
bool read_secret_file(const std::string& path, std::string& secret, std::string& why) {
  // O_NONBLOCK keeps the open itself from waiting when the path is a pipe without a writer.
  const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    why = path + ": " + std::strerror(errno);
    return false;
  }
  struct stat st {};
  // The open descriptor is examined, not the path, so the file that was checked is the one that is
  // read even if the path changes meanwhile.
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(fd);
    why = path + ": not a file";
    return false;
  }
  char text[4096];
  const ssize_t got = read(fd, text, sizeof text);
  close(fd);
  if (got < 0) {
    why = path + ": " + std::strerror(errno);
    return false;
  }
  // An empty first line counts as no secret, even when text follows on later lines.
  secret = first_line(std::string(text, static_cast<std::size_t>(got)));
  if (secret.empty()) {
    why = path + ": no secret on its first line";
    return false;
  }
  return true;
}

// The secret typed at a prompt, not shown where a person types; one line from a pipe.
bool ask_secret(std::istream& in, std::ostream& err, std::string& secret, std::string& why) {
  const bool typed = &in == &std::cin && isatty(STDIN_FILENO);
  termios before{};
  // `typed` and `quiet` are kept apart: a terminal whose settings cannot be read still gets its
  // prompt, but settings are put back only if they were saved.
  const bool quiet = typed && tcgetattr(STDIN_FILENO, &before) == 0;
  if (typed) err << "Secret: " << std::flush;
  if (quiet) {
    termios hidden = before;
    hidden.c_lflag &= ~static_cast<tcflag_t>(ECHO);
    tcsetattr(STDIN_FILENO, TCSAFLUSH, &hidden);
  }
  std::string line;
  char c = 0;
  while (line.size() < 4096 && in.get(c) && c != '\n') line += c;
  if (quiet) tcsetattr(STDIN_FILENO, TCSAFLUSH, &before);
  if (typed) err << "\n";
  secret = first_line(line);
  if (secret.empty()) {
    why = "no secret was given";
    return false;
  }
  return true;
}

// An empty text means no bound: `to` stays unset and the result is true. Otherwise false is
// returned with the option's name in `why`, as the two days share this function.
bool read_day(const std::string& text, const char* option, std::optional<progress::day>& to,
              std::string& why) {
  if (text.empty()) return true;
  to = progress::parse_day(text);
  if (!to) why = std::string(option) + " " + text + ": not a day YYYY-MM-DD";
  return to.has_value();
}

// The learner of a file that names none: its name without .csv.
std::string learner_of_path(const std::string& path) {
  std::string stem = fs::path(path).filename().string();
  // "class/pupil7.csv" gives "pupil7". The length test keeps a file named just ".csv" from giving
  // an empty learner, and an ending in capitals stays part of the name.
  if (stem.size() > 4 && stem.ends_with(".csv")) stem.resize(stem.size() - 4);
  return stem;
}

// Adds one file's answers to `report`, or none of them. `why` leaves out the path, which the
// caller puts in front.
bool read_csv_file(const std::string& path, const progress::report_range& range,
                   progress::class_report& report, std::string& why) {
  const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    why = std::strerror(errno);
    return false;
  }
  struct stat st {};
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(fd);
    why = "not a file";
    return false;
  }
  // st_size is compared as unsigned because the limit is; the regular file check above is what
  // makes the size meaningful.
  if (static_cast<std::uintmax_t>(st.st_size) > largest_csv) {
    close(fd);
    why = "larger than any file of answers";
    return false;
  }
  // Reading blocks again now that it is known to be a file.
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  // The buffer takes over the descriptor and closes it when it is destroyed, so the returns below
  // must not close it again.
  __gnu_cxx::stdio_filebuf<char> buffer(fd, std::ios::in, 1 << 16);
  std::istream in(&buffer);
  // A file refused adds nothing, not even the answers before its fault.
  progress::class_report own(range);
  if (!progress::read_answers_csv(
          in, learner_of_path(path), [&](const progress::class_answer& a) { return own.add(a); },
          why))
    return false;
  // The file was read into a report of its own, so only a file read to its end gets this far.
  if (!report.merge(own)) {
    why = "more learners and items than a report holds";
    return false;
  }
  return true;
}

// Creates the folder with its parents if needed and replaces an index.html already there. A folder
// that exists is not an error.
bool write_html(const std::string& dir, const std::string& page, std::string& why) {
  std::error_code failed;
  fs::create_directories(dir, failed);
  if (failed) {
    why = dir + ": " + failed.message();
    return false;
  }
  const fs::path file = fs::path(dir) / "index.html";
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out << page;
  // Closed before the test, because a full disk may show only when the buffered text is written
  // out.
  out.close();
  if (!out) {
    why = file.string() + ": could not be written";
    return false;
  }
  return true;
}

}  // namespace

int class_report_command(const std::vector<std::string>& args, std::istream& in, std::ostream& out,
                         std::ostream& err) {
  class_choices o;
  CLI::App app("KOLVARI for Theater: class report", "kolvari class report");
  // Takes CLI11's own help flag away, so --help is refused like an unknown option and the message
  // points to the main help.
  app.set_help_flag();
  add_option_rows(app, "class", o, "report");
  // Files and a record store are two separate sources, and a key means nothing without an address.
  // CLI11 reports either breach as a parse error.
  app.get_option("--from")->excludes(app.get_option("--lrs"));
  app.get_option("--key")->needs(app.get_option("--lrs"));
  auto refuse = [&](const std::string& what) {
    err << "kolvari class report: " << what << " (kolvari --help shows the options)\n";
    return usage_status;
  };
  try {
    std::vector<std::string> reversed(args.rbegin(), args.rend());
    app.parse(reversed);
  } catch (const CLI::ParseError& e) {
    return refuse(e.what());
  }
  // Checked before anything is read or a secret is asked for, since without a form of output the
  // work would be lost.
  if (!o.csv && !o.matrix && o.html.empty())
    return refuse("--csv, --matrix or --html DIR is needed");
  progress::report_range range;
  std::string why;
  if (!read_day(o.since, "--since", range.since, why) ||
      !read_day(o.until, "--until", range.until, why))
    return refuse(why);
  // The same day for both passes; only a start later than the end is refused.
  if (range.since && range.until && *range.since > *range.until)
    return refuse("--since " + o.since + " is after --until " + o.until);

  progress::class_report report(range);
  int status = 0;
  if (o.from.empty()) {
    // The class joined gives what the command line does not.
    std::optional<progress::class_settings> joined;
    std::filesystem::path folder = o.class_dir;
    if (folder.empty()) folder = progress::default_class_folder().value_or(fs::path());
    if (!folder.empty()) joined = progress::load_class(folder, why);
    // True when a class is joined and nothing on the command line contradicts it. It decides
    // whether the kept key and secret may be used: the same address without a key still counts as
    // joined, but another address or key does not, so the kept secret is not sent with them.
    const bool as_joined = joined &&
                           (o.lrs.empty() || progress::endpoint_of(o.lrs) == joined->lrs) &&
                           (o.key.empty() || o.key == joined->key);
    if (o.lrs.empty() && !as_joined)
      return refuse("--lrs URL or --from FILE... is needed: no class is joined");
    // `joined` is set here: with no address given, the test above lets only as_joined through.
    if (o.lrs.empty()) o.lrs = joined->lrs;
    if (!o.lrs.starts_with("http://") && !o.lrs.starts_with("https://"))
      return refuse("--lrs " + o.lrs + ": not an http:// or https:// address");
    // The secret never goes on the command line, nor in the address.
    const std::string authority = o.lrs.substr(o.lrs.find("://") + 3);
    if (authority.substr(0, authority.find('/')).find('@') != std::string::npos)
      return refuse(
          "--lrs: the address holds a name or secret: give them with --key and "
          "--secret-file");
    if (o.key.empty() && !as_joined) return refuse("--key KEY is needed with --lrs");
    // An empty key has got past the check above only with as_joined, so `joined` can be read here.
    progress::lrs_access access{o.lrs, o.key.empty() ? joined->key : o.key, {}};
    bool got = false;
    // A secret file comes first, even for the class joined; then the kept secret; the prompt is
    // left for an address or key that is not the joined one.
    if (!o.secret_file.empty()) {
      got = read_secret_file(o.secret_file, access.secret, why);
    } else if (as_joined) {
      const auto kept = progress::load_secret(folder, why);
      if (kept) access.secret = *kept;
      got = kept.has_value();
    } else {
      got = ask_secret(in, err, access.secret, why);
    }
    if (!got) {
      err << "kolvari class report: " << why << "\n";
      return usage_status;
    }
    progress::lrs_counts counts;
    const progress::lrs_reading read = progress::read_lrs_answers(
        access, [&](const progress::class_answer& a) { return report.add(a); }, counts, why);
    // Ends before any output, so a partly read record store does not pass for a whole report.
    // Damaged answers give 65, other failures 69.
    if (read != progress::lrs_reading::read) {
      err << "kolvari class report: " << o.lrs << ": " << why << "\n";
      return read == progress::lrs_reading::damaged ? data_status : unavailable_status;
    }
    // Statements left out are told to the person but do not change the exit status.
    if (counts.left_out > 0) {
      err << "kolvari class report: " << counts.left_out << " of " << counts.statements
          << " statements left out: their activity is ours but not as an answer is written\n";
    }
  }
  for (const std::string& path : o.from) {
    if (!read_csv_file(path, range, report, why)) {
      // The others still make their report; the status says one was refused.
      err << "kolvari class report: " << path << ": " << why << "; the file is left out\n";
      status = data_status;
    }
  }
  // Taken once, so the page and the text output show the same rows.
  const std::vector<progress::report_row> rows = report.rows();
  // The page is written first, and its failure ends the command with nothing yet on the output
  // stream.
  if (!o.html.empty() && !write_html(o.html, progress::report_html(rows, range), why)) {
    err << "kolvari class report: " << why << "\n";
    return output_status;
  }
  // --matrix wins when --csv is given as well, as both would go to the same stream.
  if (o.matrix) {
    progress::write_report_matrix(out, rows);
  } else if (o.csv) {
    progress::write_report_csv(out, rows);
  }
  // Flushed before the stream is tested, so that a failed write shows in the status. Such a
  // failure takes the place of the status for a refused file.
  out.flush();
  return out ? status : output_status;
}

}  // namespace kolvari
