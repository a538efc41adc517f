/*
 * Carries out the two picture commands: one writes a single sign, letter, word or sheet, the other
 * a folder with a web page of them all. Both read their options as text, check them, record the
 * suite showing the signs, and only then write pictures. For the gallery, plan_gallery builds the
 * page and a list of named writers without touching the disk, and run_gallery_command then runs
 * those writers in order. The writers refer to the recordings instead of copying them, so the
 * recordings must outlive the plan. Failures become one line on stderr and an exit status.
 */
#include "export/export_command.h"

#include <unistd.h>

#include <CLI/CLI.hpp>
#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <set>

#include "export/catalogue.h"
#include "export/gif.h"
#include "export/images.h"
#include "export/sheet.h"
#include "programs/option_parsing.h"
#include "programs/options.h"
#include "programs/registry.h"
#include "frontends/headless/png.h"
#include "runtime/key_script.h"
#include "runtime/whole_file.h"

namespace kolvari {

namespace {

// These follow the numbers of sysexits.h: 64 for a wrong command line, 70 for a recording that
// showed nothing, 73 for output that could not be written.
constexpr int status_usage = 64;
constexpr int status_no_output = 73;
constexpr int status_software = 70;
// The most pictures in a printed row. print_widths writes one style rule for each count up to
// this, and add_figure picks among them, so both must use the same limit.
constexpr int print_columns = 4;

// Returns the status so that a caller can print and leave in one statement.
int refuse(const std::string& message) {
  std::fprintf(stderr, "kolvari: %s\n", message.c_str());
  return status_usage;
}

int cannot_write(const std::string& path, const std::string& reason) {
  std::fprintf(stderr, "kolvari: cannot write %s: %s\n", excerpt(path).c_str(), reason.c_str());
  return status_no_output;
}

// CLI11 reads the arguments from the back.
bool parse(CLI::App& app, std::string_view command, const std::vector<std::string>& args, int& status) {
  std::vector<std::string> reversed(args.rbegin(), args.rend());
  try {
    app.parse(reversed);
  } catch (const CLI::CallForHelp&) {
    // The text may still sit in stdout's buffer after fputs, so only the flush below shows whether
    // it could be written.
    std::fputs(command_help_text(command).c_str(), stdout);
    // Help that could not be written is not help given.
    if (std::fflush(stdout) == 0 && !std::ferror(stdout)) {
      status = 0;
    } else {
      std::fprintf(stderr, "kolvari: cannot write the help: %s\n", std::strerror(errno));
      status = status_no_output;
    }
    // False means "stop now with `status`", not "failed": after help the status is 0.
    return false;
  } catch (const CLI::ParseError& e) {
    // CLI11's CallForHelp is itself a ParseError, so its handler has to stand before this one, or
    // asking for help would end as a usage error.
    std::fprintf(stderr, "%s: %s\n", app.get_name().c_str(), unquoted_excerpt(e.what()).c_str());
    status = status_usage;
    return false;
  }
  return true;
}

// A whole number in a range, or the reason it is not, naming the option and what it takes.
std::optional<int> whole_number(const std::string& option, const std::string& text, int low, int high,
                                const char* meaning, std::string& error) {
  int value = 0;
  // from_chars stops at the first character that does not fit, so `4x` yields 4 with `end` short
  // of the text's end and is refused. Empty text, a leading blank or plus sign, and a number too
  // large for int are refused as well.
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec == std::errc() && end == text.data() + text.size() && value >= low && value <= high) return value;
  error = option + " " + excerpt(text) + ": " + meaning + " is a whole number from " + std::to_string(low) + " to " +
          std::to_string(high);
  return std::nullopt;
}

std::optional<colours> colours_named(const std::string& text, std::string& error) {
  if (text == "print") return colours::print;
  if (text == "screen") return colours::screen;
  error = "--colours " + excerpt(text) + ": the colours are print (dark lines on white) or screen (as the suite shows them)";
  return std::nullopt;
}

std::optional<paper_size> paper_named(const std::string& text, std::string& error) {
  // Just these two spellings of each name are taken; `LETTER`, for one, is refused.
  if (text == "a4" || text == "A4") return a4_paper;
  if (text == "letter" || text == "Letter") return letter_paper;
  error = "--paper " + excerpt(text) + ": the papers are a4 and letter";
  return std::nullopt;
}

std::string lower_extension(const std::string& path) {
  // The dot is part of the result: `Sign.GIF` gives `.gif`, and a path without an extension gives
  // an empty string.
  std::string ext = std::filesystem::path(path).extension().string();
  // tolower is undefined for negative values, which a plain char may hold for bytes beyond ASCII,
  // hence the cast.
  for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return ext;
}

bool write_gif_file(const recording& r, const picture_options& o, const std::string& path, std::string& reason) {
  // write_gif can explain a failure through `why`; the PNG writer below only reports success or
  // failure.
  return write_output(path, [&](std::FILE* f, std::string& why) { return write_gif(r, o, f, why); }, reason);
}

bool write_png_file(const indexed_image& image, int dpi, const std::string& path, std::string& reason) {
  return write_output(path, [&](std::FILE* f, std::string&) { return write_png(image, f, dpi); }, reason);
}

}  // namespace

// Each run of other characters becomes one dash, and none is put at the front: `Good  morning!`
// gives `good-morning`. A word without ASCII letters or digits gives an empty string, which
// callers must allow for; joined skips it and own_name puts `sign` in its place.
std::string file_word(std::string_view word) {
  constexpr std::size_t longest = 60;
  std::string out;
  for (const char ch : word) {
    const char c = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))
      out += c;
    else if (!out.empty() && out.back() != '-')
      out += '-';
  }
  // The cut can fall just after a dash, so dashes at the end are taken off after it, not before.
  if (out.size() > longest) out.resize(longest);
  while (!out.empty() && out.back() == '-') out.pop_back();
  return out;
}

// Works character by character on the input, so the ampersands it writes are not escaped again.
// Apply it once only: a second pass would turn `&lt;` into `&amp;lt;`. Quotes are covered too, as
// the result also goes into attributes.
std::string html_text(std::string_view text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'':
        out += "&#39;";
        break;
      default: out += c;
    }
  }
  return out;
}

namespace {

// What the registry says the program teaches; for a teacher's lesson, its words.
std::string teaches(std::string_view program, const lesson_description* lesson = nullptr) {
  // A teacher's lesson is not expected in the registry, so it falls through to its words. With
  // neither an entry nor a lesson the result is empty.
  for (const program_entry& e : registry())
    if (program == e.name) return e.teaches;
  std::string words;
  if (lesson)
    for (const std::string& w : lesson_words(*lesson)) words += (words.empty() ? "" : ", ") + w;
  return words;
}

// A strip of c pictures in a row printed so wide that each picture is just over 40 mm: the
// strip is c pictures and c + 1 gaps of a 40th of a picture.
std::string print_widths() {
  std::string css;
  for (int c = 1; c <= print_columns; ++c) {
    char rule[64];
    // With a picture counted as 40 parts and a gap as 1, c pictures take 41c + 1 parts. One
    // picture gives 40.2 * 42 / 40, printed as 42.2mm; four give 40.2 * 165 / 40, printed as
    // 165.8mm.
    std::snprintf(rule, sizeof rule, ".c%d { width: %.1fmm; }\n", c, 40.2 * (c * 41 + 1) / 40);
    css += rule;
  }
  return css;
}

// The largest scale from 1 up to `scale` whose strip stays within largest_side; 0 when none.
int largest_fitting_scale(const recording& r, picture_options o, int scale) {
  // Tries every scale downwards on its own copy of the options, so the caller's scale is
  // untouched. A result equal to the scale passed in means that it fits.
  for (; scale >= 1; --scale) {
    o.scale = scale;
    const auto [w, h] = strip_size(r, o);
    if (w <= largest_side && h <= largest_side) return scale;
  }
  return 0;
}

}  // namespace

int run_export_command(const std::vector<std::string>& args) {
  remove_temporary_on_stop();
  CLI::App app{"", "kolvari export"};
  picture_choices given;
  add_option_rows(app, "export", given);
  int status = 0;
  if (!parse(app, "export", args, status)) return status;
  const std::string &what = given.what, &out = given.out;
  const bool left_handed = given.left_handed;
  picture_options o;
  o.tall = given.tall;
  o.screen_text = given.screen_text;
  // Tells a typed option from a default, which the value alone cannot: `--speed 1` typed for a
  // sheet is refused even if 1 is the default. CLI11 throws for a name it does not know, so each
  // name asked for here must have been registered.
  auto given_option = [&app](const char* name) { return app.count(name) > 0; };

  std::string error;
  const auto scale = whole_number("--scale", given.scale, 1, 16, "the scale", error);
  if (!scale) return refuse(error);
  o.scale = *scale;
  // Checked before parse_target, which needs the number for a spelled word.
  const auto speed = whole_number("--speed", given.speed, 1, 3, "the speed", error);
  if (!speed) return refuse(error);
  auto target = parse_target(what, *speed, error);
  if (!target) return refuse(error);
  target->left_handed = left_handed;
  target->screen_text = o.screen_text;
  const bool sheet_kind = target->kind == export_kind::alphabet || target->kind == export_kind::sheet;
  // The default depends on the kind, so the target has to be known first: a sheet is in print
  // colours and anything else in screen colours, unless --colours says otherwise.
  const auto palette =
      colours_named(given.colours.empty() ? sheet_kind ? "print" : "screen" : given.colours, error);
  if (!palette) return refuse(error);
  o.palette = *palette;
  const auto page = paper_named(given.paper, error);
  if (!page) return refuse(error);

  const std::string ext = lower_extension(out);
  if (sheet_kind && ext != ".png")
    return refuse(excerpt(out) + ": a sheet is a picture to print; name a .png file");
  if (ext != ".png" && ext != ".gif")
    return refuse(excerpt(out) + ": name a .gif file for the sign as it moves or a .png file for its pictures at "
                                 "each hold");
  // Options that would change nothing are refused rather than ignored. --colours and --tall do
  // reach a sheet, through sheet_options.
  if (sheet_kind) {
    if (given_option("--scale"))
      return refuse("--scale does not apply to a sheet: its pictures are sized to fill the page's width");
    if (given_option("--screen-text"))
      return refuse("--screen-text does not apply to a sheet: a sheet shows the hands, each under its own label");
    if (given_option("--speed"))
      return refuse("--speed does not apply to a sheet: it shows the positions, not the pace");
  } else if (given_option("--paper")) {
    return refuse("--paper applies only to a sheet (ALPHABET or SHEET:LESSON)");
  }

  std::string reason;
  const sheet_options so{*page, o.palette, o.tall};
  if (target->kind == export_kind::alphabet)
    return write_png_file(alphabet_sheet(record_letters(left_handed), so).image, sheet_dpi, out, reason)
               ? 0
               : cannot_write(out, reason);
  if (target->kind == export_kind::sheet) {
    // target->own is null for a built-in lesson; for a teacher's it is the library that the lesson
    // pointer leads into.
    const auto signs = record_lesson(*target->lesson, left_handed, target->own);
    if (!signs) {
      std::fprintf(stderr, "kolvari: a sign of %s showed nothing\n", target->lesson->name);
      return status_software;
    }
    return write_png_file(lesson_sheet(*target->lesson, *signs, so).image, sheet_dpi, out, reason)
               ? 0
               : cannot_write(out, reason);
  }
  const auto r = record_sign(request_for(*target));
  if (!r) {
    std::fprintf(stderr, "kolvari: %s showed nothing\n", excerpt(what).c_str());
    return status_software;
  }
  // Only the PNG strip is held to largest_side here. If 12 was asked for and 9 is the largest that
  // fits, the two numbers differ and the message names 9.
  if (ext == ".png" && largest_fitting_scale(*r, o, o.scale) != o.scale) {
    const int fits = largest_fitting_scale(*r, o, o.scale);
    const auto [w, h] = strip_size(*r, o);
    return refuse("--scale " + std::to_string(o.scale) + " makes a picture of " + std::to_string(w) + " x " +
                  std::to_string(h) + " px, more than image tools open (" + std::to_string(largest_side) +
                  " px a side); take --scale " + std::to_string(fits) + " or less");
  }
  const bool written = ext == ".gif" ? write_gif_file(*r, o, out, reason)
                                     : write_png_file(sign_strip(*r, o), 0, out, reason);
  return written ? 0 : cannot_write(out, reason);
}

namespace {

// The parts that are not empty, each after a dash.
std::string joined(std::initializer_list<std::string> parts) {
  // Leaving out empty parts avoids a double or trailing dash: `moods`, `3` and an empty word give
  // `moods-3`.
  std::string out;
  for (const std::string& p : parts)
    if (!p.empty()) out += (out.empty() ? "" : "-") + p;
  return out;
}

}  // namespace

// lesson_signs[i] must hold the signs of lessons[i]. The writers in the plan keep references to
// the lessons, signs and letters, so none of those may be moved or destroyed before the last
// writer has run. The options are copied.
gallery_plan plan_gallery(const std::vector<const lesson_description*>& lessons,
                          const std::vector<std::vector<recording>>& lesson_signs,
                          const std::vector<recording>& letters, const picture_options& o,
                          const sheet_options& so) {
  gallery_plan plan;
  std::string& html = plan.page;
  // Names a browser and a shell take as they are, one for each file and each section.
  std::set<std::string> taken{"index", "alphabet"};
  // Names carry no extension, so a sign's .gif and .png share one. The insertion is the loop's
  // test: if `moods` is taken, `moods-2` is tried, then `moods-3`, and the first that goes in is
  // reserved and returned.
  auto own_name = [&taken](const std::string& wanted) {
    const std::string base = wanted.empty() ? "sign" : wanted;
    std::string name = base;
    for (int n = 2; !taken.insert(name).second; ++n) name = base + "-" + std::to_string(n);
    return name;
  };
  // The suite's own files are named first, so that no lesson of a teacher's takes their names.
  std::vector<std::string> letter_names;
  for (const recording& r : letters)
    letter_names.push_back(own_name(joined({"letter", file_word(r.word)})));
  std::vector<std::string> ids;
  // One id serves as the section's anchor, the link to it and the start of its file names, so all
  // three must come from this list.
  for (const lesson_description* l : lessons) ids.push_back(own_name(file_word(l->name)));

  // Each sign has two images: the moving one for the screen and the still one for paper. The print
  // style sheet has to follow the general one, because its `.still` rule overrides an equally
  // specific rule that hides the stills.
  html +=
      "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
      "<title>KOLVARI for Theater: every sign</title>\n"
      "<style>\n"
      "body { font-family: sans-serif; margin: 1em 2em; }\n"
      ".signs { display: flex; flex-wrap: wrap; gap: 1.5em; }\n"
      "figure { margin: 0; }\n"
      "img { image-rendering: pixelated; }\n"
      ".still { display: none; }\n"
      "</style>\n"
      "<style media=\"print\">\n"
      "@page { size: A4; margin: 7mm 8mm; }\n"
      "body { margin: 0; font-size: 10pt; }\n"
      "h1 { font-size: 14pt; margin: 0 0 2mm; }\n"
      "h2 { font-size: 12pt; margin: 0 0 1mm; break-after: avoid; }\n"
      "section > p { margin: 0 0 2mm; break-after: avoid; }\n"
      "nav, .motion, .links { display: none; }\n"
      "section + section { break-before: page; }\n"
      ".signs { gap: 0 3mm; }\n"
      "figure { break-inside: avoid; }\n"
      "figcaption { font-size: 8pt; line-height: 1; }\n"
      ".still { display: block; height: auto; }\n"
      + print_widths() +
      "a { color: inherit; text-decoration: none; }\n"
      "</style>\n</head>\n<body>\n<h1>KOLVARI for Theater: every sign</h1>\n<nav>\n<ul>\n";
  // Ids go in unescaped, since file_word and own_name leave only lower-case letters, digits and
  // dashes; a lesson's name can hold other characters and is escaped.
  for (std::size_t i = 0; i < lessons.size(); ++i)
    html += "<li><a href=\"#" + ids[i] + "\">" + html_text(lessons[i]->name) + "</a></li>\n";
  html += "<li><a href=\"#alphabet\">ALPHABET</a></li>\n</ul>\n</nav>\n";

  auto add_figure = [&](const recording& r, const std::string& base, const std::string& caption) {
    const std::string gif = base + ".gif", png = base + ".png";
    plan.files.push_back({gif, [&r, o](const std::string& p, std::string& why) {
                            return write_gif_file(r, o, p, why);
                          }});
    // Shown only when printed: in the colours for paper, as steps.
    picture_options still = o;
    // Changed on the copy, so the moving picture keeps the palette in `o`.
    still.palette = colours::print;
    still.steps = true;
    plan.files.push_back({png, [&r, still](const std::string& p, std::string& why) {
                            return write_png_file(sign_strip(r, still), 0, p, why);
                          }});
    // Already escaped here, while `caption` is passed in plain and escaped where it is used.
    const std::string alt = "The sign for " + html_text(r.word);
    // Picks the `.cN` width rule for the still. It is measured with the still's options, because
    // the steps are what get printed.
    const int columns = strip_columns(strip_pictures(r, still), 1, 0, print_columns);
    html += "<figure>\n<img class=\"motion\" src=\"" + gif + "\" alt=\"" + alt + "\">\n<img class=\"still c" +
            std::to_string(columns) + "\" src=\"" +
            png + "\" alt=\"" + alt + ", at each hold\">\n<figcaption>" + html_text(caption) +
            " <span class=\"links\">(<a href=\"" + png + "\">at each hold</a>)</span></figcaption>\n</figure>\n";
  };
  for (std::size_t i = 0; i < lessons.size(); ++i) {
    const lesson_description& l = *lessons[i];
    const std::string& id = ids[i];
    const std::string sheet_file = own_name("sheet-" + id) + ".png";
    html += "<section id=\"" + id + "\">\n<h2>" + html_text(l.name) + "</h2>\n<p>" +
            html_text(teaches(l.name, &l)) + " <span class=\"links\">(<a href=\"" + sheet_file +
            "\">the lesson's sheet, to print</a>)</span></p>\n" + "<div class=\"signs\">\n";
    const std::vector<recording>& signs = lesson_signs[i];
    // Counting from 1 matches the numbers a sign is exported by: the third sign of MOODS starts
    // its file name with `moods-3` and its caption with `3`.
    for (std::size_t k = 0; k < signs.size(); ++k)
      add_figure(signs[k], own_name(joined({id, std::to_string(k + 1), file_word(signs[k].word)})),
                 std::to_string(k + 1) + " " + signs[k].word);
    html += "</div>\n</section>\n";
    plan.files.push_back({sheet_file, [&l, &signs, so](const std::string& p, std::string& why) {
                            return write_png_file(lesson_sheet(l, signs, so).image, sheet_dpi, p,
                                                  why);
                          }});
  }
  html += "<section id=\"alphabet\">\n<h2>ALPHABET</h2>\n<p>" + html_text(teaches(letter_shower().name)) +
          " <span class=\"links\">(<a href=\"alphabet.png\">the alphabet's sheet, to print</a>)</span></p>\n"
          "<div class=\"signs\">\n";
  for (std::size_t i = 0; i < letters.size(); ++i)
    add_figure(letters[i], letter_names[i], letters[i].word);
  html += "</div>\n</section>\n</body>\n</html>\n";
  // This name needs no own_name call, because `alphabet` was put among the taken names at the
  // start.
  plan.files.push_back({"alphabet.png", [&letters, so](const std::string& p, std::string& why) {
                          return write_png_file(alphabet_sheet(letters, so).image, sheet_dpi, p,
                                                why);
                        }});
  return plan;
}

int run_gallery_command(const std::vector<std::string>& args) {
  remove_temporary_on_stop();
  CLI::App app{"", "kolvari gallery"};
  picture_choices given;
  add_option_rows(app, "gallery", given);
  int status = 0;
  if (!parse(app, "gallery", args, status)) return status;
  const std::string &dir = given.dir, &lessons_dir = given.lessons_dir;
  const bool left_handed = given.left_handed;
  picture_options o;
  // Rows of at most four, so that a printed picture is a quarter of the page's width; a
  // circle in a few of its places, so that a lesson prints on two pages.
  o.most_columns = print_columns;
  std::string error;
  const auto scale = whole_number("--scale", given.scale, 1, 16, "the scale", error);
  if (!scale) return refuse(error);
  o.scale = *scale;
  const auto page = paper_named(given.paper, error);
  if (!page) return refuse(error);
  // Sheets are in print colours whatever the palette of the moving pictures.
  const sheet_options so{*page, colours::print, false};
  if (dir.empty()) return refuse("\"\": name the folder to write the gallery into");

  std::error_code ec;
  // A folder that already exists is no error, so a gallery can be written over an earlier one.
  std::filesystem::create_directories(dir, ec);
  if (ec) return cannot_write(dir, ec.message());

  // A copy, because the teacher's lessons are added to it and the shared list must stay as it is.
  std::vector<const lesson_description*> lessons = export_lessons();
  std::vector<lesson_source> own_sources;
  std::vector<std::string> notices;
  if (!lessons_dir.empty()) own_sources = lesson_folder_sources(lessons_dir, false, notices);
  // Made even when no folder was named, and then without sources. It must live until the last file
  // is written, as the teacher's entries in `lessons` point into it.
  const auto library = std::make_shared<const lesson_library>(own_sources);
  const teacher_lessons& own = library->teachers();
  notices.insert(notices.end(), own.notices().begin(), own.notices().end());
  // Notices do not end the run: the gallery goes on with whichever lessons were accepted.
  for (const std::string& n : notices) std::fprintf(stderr, "kolvari: %s\n", n.c_str());
  lessons.insert(lessons.end(), own.lessons().begin(), own.lessons().end());

  // Recordings are kept until every file of them is written.
  std::vector<std::vector<recording>> lesson_signs;
  for (const lesson_description* l : lessons) {
    auto signs = record_lesson(*l, left_handed, library);
    if (!signs) {
      std::fprintf(stderr, "kolvari: a sign of %s showed nothing\n", l->name);
      // A single sign that shows nothing ends the run here, before any picture is written.
      return status_software;
    }
    lesson_signs.push_back(std::move(*signs));
  }
  const std::vector<recording> letters = record_letters(left_handed);
  // Planned only once lesson_signs is complete: growing that vector could move its elements and
  // leave the writers with dangling references.
  gallery_plan plan = plan_gallery(lessons, lesson_signs, letters, o, so);
  const std::string& html = plan.page;
  // Added last, so the page is written after the pictures it links to, and a run that fails on a
  // picture does not write a new page.
  plan.files.push_back({"index.html", [&html](const std::string& p, std::string& why) {
                          return write_file(
                              p,
                              [&](std::FILE* f, std::string&) {
                                return std::fwrite(html.data(), 1, html.size(), f) == html.size();
                              },
                              why);
                        }});

  // Progress rewrites one line with a carriage return and an erase code, which would only clutter
  // a log, so it is shown only on a terminal.
  const bool progress = isatty(STDERR_FILENO) == 1;
  const std::filesystem::path folder(dir);
  const std::vector<gallery_file>& jobs = plan.files;
  for (std::size_t i = 0; i < jobs.size(); ++i) {
    // `i` counts the files already finished, so the first line reads 0 of the total.
    if (progress) std::fprintf(stderr, "\r%zu/%zu %s\033[K", i, jobs.size(), jobs[i].name.c_str());
    std::string reason;
    const std::string path = (folder / jobs[i].name).string();
    if (!jobs[i].write(path, reason)) {
      // Ends the progress line first, so that the error starts on a line of its own. The run stops
      // at the first file that fails, and nothing here removes those already written.
      if (progress) std::fputc('\n', stderr);
      return cannot_write(path, reason);
    }
  }
  if (progress) std::fprintf(stderr, "\r%zu/%zu done\033[K\n", jobs.size(), jobs.size());
  return 0;
}

}  // namespace kolvari
