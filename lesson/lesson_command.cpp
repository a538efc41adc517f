/*
 * Writes a starter lesson file, checks lesson files and prints a built-in lesson in file form.
 * lesson_command picks one of three workers by the first argument and the count of arguments, and
 * the worker's result is the exit status. Faults, notes and lesson text go to `out`, complaints
 * about the command or a failed write to `err`. The `refused` callback may be empty, so it is
 * tested before each call.
 */
#include "lesson/lesson_command.h"

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>

#include "lesson/lesson_file.h"
#include "runtime/key_script.h"
#include "runtime/whole_file.h"

namespace kolvari {

namespace {

// The numbers are those sysexits.h gives EX_USAGE, EX_DATAERR and EX_CANTCREAT, and
// lesson_command.h promises them to callers, so a change here changes the command's interface.
constexpr int status_usage = 64;
constexpr int status_faults = 65;
constexpr int status_no_output = 73;

// The name of the file without its folder and its ending, as a program's name.
std::string name_from_path(const std::string& path) {
  std::string stem =
      path.substr(path.find_last_of('/') == std::string::npos ? 0 : path.find_last_of('/') + 1);
  // The cut is at the first dot, so "a.b.toml" gives "a", while ".toml" gives an empty stem and
  // ends as MYLESSON.
  stem = stem.substr(0, stem.find('.'));
  std::string name;
  // A character that cannot stand in a name is dropped, not replaced, and letters past the
  // sixteenth are ignored: "my lesson" becomes MYLESSON.
  for (char c : stem) {
    const auto u = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (((u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == '_' || u == '-') &&
        name.size() < 16)
      name += u;
  }
  return name.empty() ? "MYLESSON" : name;
}

// A built-in lesson's own file, lessons/name/name.toml, checked where it lies: it has the name
// it is built in with, which the suite has once the build has taken it in.
bool built_in_own_file(const std::string& file, std::string_view name,
                       std::span<const lesson_description* const> built_in) {
  std::string small(name);
  for (char& c : small) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  const std::string place = "lessons/" + small + "/" + small + ".toml";
  // The path must be the place itself or end in it right after a '/', so "oldlessons/..." does not
  // match. Testing the size first keeps the index of that '/' inside the string.
  const bool there =
      file == place || (file.size() > place.size() &&
                        file.compare(file.size() - place.size(), place.size(), place) == 0 &&
                        file[file.size() - place.size() - 1] == '/');
  // The path alone is not enough: a file in such a folder whose name is not built in still has its
  // name put to `refused`.
  return there && std::any_of(built_in.begin(), built_in.end(),
                              [&](const lesson_description* l) { return name == l->name; });
}

// Goes on after a file with faults, so one run tells the faults of every file given; the status
// stays 65 once one had any. Notes are printed but leave the status alone.
int check(std::span<const std::string> files, std::span<const lesson_description* const> built_in,
          std::ostream& out, const name_check& refused) {
  int status = 0;
  for (const std::string& file : files) {
    // A file that cannot be read comes back as a lesson with one fault, so it needs no branch of
    // its own here.
    const auto read = load_lesson_file(file);
    // A name the suite has is the one fault a file alone cannot tell.
    if (read->faults.empty() && refused && !built_in_own_file(file, read->lesson.name, built_in))
      if (std::string why = refused(read->lesson.name); !why.empty())
        read->faults.push_back({read->name_line, read->name_column, std::move(why)});
    for (const lesson_fault& f : read->faults) out << fault_line(file, f) << '\n';
    for (const lesson_fault& n : read->notes) out << fault_line(file, n) << '\n';
    if (!read->faults.empty()) {
      status = status_faults;
      continue;
    }
    const std::size_t n = read->lesson.signs.size();
    out << file_name_text(file) << ": " << read->lesson.name << ", " << n
        << (n == 1 ? " sign" : " signs") << ", no faults\n";
  }
  return status;
}

int write_new(const std::string& path, std::ostream& err, const name_check& refused) {
  // lstat does not follow links, so a link that points nowhere also counts as being there and is
  // not written through.
  struct stat st {};
  if (::lstat(path.c_str(), &st) == 0) {
    err << "kolvari: " << file_name_text(path)
        << " is there already; lesson new writes a new file only\n";
    return status_no_output;
  }
  const std::string text = new_lesson_text(path, refused);
  std::string reason;
  const bool written = write_file(
      path,
      [&](std::FILE* f, std::string&) {
        // A short count is a failed write; the false result carries that to write_file.
        return std::fwrite(text.data(), 1, text.size(), f) == text.size();
      },
      reason);
  if (!written) {
    err << "kolvari: cannot write " << file_name_text(path) << ": "
        << (reason.empty() ? std::strerror(errno) : reason) << '\n';
    return status_no_output;
  }
  return 0;
}

std::string upper(const std::string& text) {
  std::string out;
  for (char c : text) out += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

// Why NAME cannot be a lesson of one's own; "" when it can.
std::string own_name_problem(const std::string& name, const name_check& refused) {
  // Stricter than name_from_path: a wrong character is refused, not dropped. The form is tested
  // first, so `refused` is asked only about well-formed names.
  bool plain = !name.empty() && name.size() <= 16;
  for (char c : name)
    plain = plain && ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-');
  if (!plain) return "a lesson's name is 1 to 16 capital letters, digits, - and _, as in SCENERY";
  return refused ? refused(name) : std::string();
}

// `as` names the lesson written, so that the file can be a lesson of one's own beside the
// built-in one; "" keeps its name.
int dump(const std::string& wanted, const std::optional<std::string>& as,
         std::span<const lesson_description* const> built_in, std::ostream& out, std::ostream& err,
         const name_check& refused) {
  const std::string name = upper(wanted), own = upper(as.value_or(""));
  std::string names;
  for (const lesson_description* l : built_in) {
    if (name == l->name) {
      // A copy, so the built-in lesson keeps its name. renamed.name points into `own`, which
      // outlives the call that writes the text.
      lesson_description renamed = *l;
      if (as) {
        if (const std::string why = own_name_problem(own, refused); !why.empty()) {
          err << "kolvari: --as " << excerpt(*as, 40) << ": " << why << '\n';
          return status_usage;
        }
        renamed.name = own.c_str();
      }
      out << lesson_file_text(renamed);
      // Buffered output may fail only when it is flushed, so the stream is tested after that.
      out.flush();
      if (!out) {
        err << "kolvari: cannot write the lesson file\n";
        return status_no_output;
      }
      return 0;
    }
    // Gathered on the way for the message below, which is reached only when no name matched and
    // the list is therefore complete.
    names += std::string(names.empty() ? "" : " ") + l->name;
  }
  err << "kolvari: no built-in lesson " << unquoted_excerpt(wanted, 40) << "; the lessons are "
      << names << '\n';
  return status_usage;
}

}  // namespace

std::string new_lesson_text(const std::string& path, const name_check& refused) {
  std::string text =
      R"(# A lesson of KOLVARI for Theater: one sign to start from. After each change,
#   kolvari lesson check THIS-FILE
# tells every fault with its line and column. docs/lesson-files.md tells every field.
format = 1

# The lesson's name, as a program is named: capital letters, digits, - and _.
name = "@NAME@"

# The number legend at the top of the screen: key 1 shows sign 1, and so on.
legend_lines = [
  { row = 1, column = 1, text = "1=CURTAIN" },
]

# Left out, these are as written here:
# title = "@NAME@"           # what a menu lists the lesson as
# teaches = "CURTAIN"        # what the help says it teaches
# menu = ["-curtain"]        # its row in the menu, after the title
# words = " CURTAIN"         # the signs' words in order, between commas
# hint_line = "PRESS THE NUMBER        <ESC> FOR MENU"
# return_program = "ANNEX"   # where ESC, and N after a test, go
# retry_pause = 2            # seconds after "TRY AGAIN."
# practice_only = false
# draw_head = "curtain"      # or "traits", "moods", "none"
# and no circle, as in circle = { radius = 10, step = 5 }

# A [[signs]] table for each sign, in the order of their numbers: at most nine.
[[signs]]
# The flat hand of the letter B comes down beside the signer, as a curtain falls.
word = "CURTAIN"
# The hand of the letter B: its fingers, then its palm, joined into one shape.
HAND_A = "U3H3U12E1R1F1D6U9E1R1F1D7U9E1R1F1D8U8E1R1F1D10"
HAND_B = "R3L5F2R1D3U3L1H2R5F2D4G3D4"
HAND_C = ["HAND_A", "HAND_B"]
steps = [
  'head',                            # 1  the head,
  'draw "C0M120,220C3X" TORSO',      # 2  then the shoulders
  'draw "S10C0M240,110C3X" HAND_C',  # 3  show the hand at (240,110), scale 10,
  'pause 2',                         # 4  hold it two seconds,
  'draw "C0M240,110X" HAND_C',       # 5  erase it: the same again in colour 0,
  'draw "C0M240,140C3X" HAND_C',     # 6  show it lower,
  'pause 2',                         # 7
  'draw "C0M240,140X" HAND_C',       # 8
  'repeat 3-8 2 passes',             # 9  and steps 3 to 8 once more
]
)";
  std::string name = name_from_path(path);
  // The prefix may push the name past 16, so its end is cut: a name of 15 characters loses its
  // last two.
  if (refused && !refused(name).empty()) name = ("MY-" + name).substr(0, 16);
  // The loop ends because a name from name_from_path holds no '@' and so cannot bring the mark
  // back in.
  for (std::size_t at; (at = text.find("@NAME@")) != std::string::npos;) text.replace(at, 6, name);
  return text;
}

// An unknown verb or a wrong count of arguments falls through to the usage text on `err` with
// status 64; asked for with --help, the same text goes to `out` with 0.
int lesson_command(std::span<const std::string> args,
                   std::span<const lesson_description* const> built_in, std::string_view usage,
                   std::ostream& out, std::ostream& err, const name_check& refused) {
  const std::string verb = args.empty() ? "" : args[0];
  if (verb == "--help" || verb == "-h") {
    out << usage;
    return 0;
  }
  if (verb == "new" && args.size() == 2) return write_new(args[1], err, refused);
  if (verb == "check" && args.size() >= 2) return check(args.subspan(1), built_in, out, refused);
  // Without --as the optional is empty and the lesson keeps its name; an empty text after --as is
  // still a name given, and own_name_problem refuses it.
  if (verb == "dump" && args.size() == 2)
    return dump(args[1], std::nullopt, built_in, out, err, refused);
  if (verb == "dump" && args.size() == 4 && args[2] == "--as")
    return dump(args[1], args[3], built_in, out, err, refused);
  err << usage;
  return status_usage;
}

}  // namespace kolvari
