#include "export/export_command.h"

#include <unistd.h>

#include <CLI/CLI.hpp>
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <functional>

#include "programs/registry.h"
#include "export/catalogue.h"
#include "export/gif.h"
#include "export/images.h"
#include "runtime/whole_file.h"
#include "export/sheet.h"
#include "runtime/headless/png.h"

namespace kolvari {

namespace {

constexpr int status_usage = 64;
constexpr int status_no_output = 73;
constexpr int status_software = 70;

// CLI11 reads the arguments from the back.
bool parse(CLI::App& app, const std::vector<std::string>& args, int& status) {
  std::vector<std::string> reversed(args.rbegin(), args.rend());
  try {
    app.parse(reversed);
  } catch (const CLI::CallForHelp&) {
    std::fputs(app.help().c_str(), stdout);
    status = 0;
    return false;
  } catch (const CLI::ParseError& e) {
    std::fprintf(stderr, "%s: %s\n", app.get_name().c_str(), e.what());
    status = status_usage;
    return false;
  }
  return true;
}

std::string lower_extension(const std::string& path) {
  std::string ext = std::filesystem::path(path).extension().string();
  for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return ext;
}

bool write_gif_file(const recording& r, const picture_options& o, const std::string& path, std::string& reason) {
  return write_file(path, [&](std::FILE* f, std::string& why) { return write_gif(r, o, f, why); }, reason);
}

bool write_png_file(const indexed_image& image, int dpi, const std::string& path, std::string& reason) {
  return write_file(path, [&](std::FILE* f, std::string&) { return write_png(image, f, dpi); }, reason);
}

int cannot_write(const std::string& path, const std::string& reason) {
  std::fprintf(stderr, "kolvari: cannot write %s: %s\n", path.c_str(), reason.c_str());
  return status_no_output;
}

// A word as part of a file name: small letters, a dash for a blank.
std::string file_word(std::string_view word) {
  std::string out;
  for (char c : word) out += c == ' ' ? '-' : static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

std::string html_text(std::string_view text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      default: out += c;
    }
  }
  return out;
}

// What the registry says the program teaches.
std::string teaches(std::string_view program) {
  for (const program_entry& e : registry())
    if (program == e.name) return e.teaches;
  return {};
}

}  // namespace

int run_export_command(const std::vector<std::string>& args) {
  CLI::App app{"Writes a sign, a letter, a spelled word or a sheet as an animated GIF or a PNG.", "kolvari export"};
  std::string what, out;
  picture_options o;
  int speed = 1;
  app.add_option("WHAT", what,
                 "LESSON:NUMBER or LESSON:WORD (CURTAIN1:3, CURTAIN1:DIRECT), LETTER:J, SPELL:HAMLET, "
                 "ALPHABET, SHEET:LESSON")
      ->required();
  app.add_option("--out", out, "the file: .gif for the motion, .png for the pictures at each hold")->required();
  app.add_option("--scale", o.scale, "each screen pixel N x N (default 2)")->check(CLI::Range(1, 16));
  app.add_flag("--tall", o.tall, "each screen pixel N wide and 6N/5 tall: the 4:3 picture of the window");
  app.add_option("--speed", speed, "WORDHAND's speed for SPELL: 1 slow, 2 medium, 3 fast (default 1)")
      ->check(CLI::Range(1, 3));
  bool left_handed = false;
  app.add_flag("--left-handed", left_handed, "the pictures mirrored, as a left-handed signer signs");
  int status = 0;
  if (!parse(app, args, status)) return status;

  std::string error;
  auto target = parse_target(what, speed, error);
  if (!target) {
    std::fprintf(stderr, "kolvari: %s\n", error.c_str());
    return status_usage;
  }
  target->left_handed = left_handed;
  const std::string ext = lower_extension(out);
  const bool sheet_kind = target->kind == export_kind::alphabet || target->kind == export_kind::sheet;
  if (ext != ".png" && (ext != ".gif" || sheet_kind)) {
    std::fprintf(stderr, "kolvari: cannot tell what to write to %s: name a %s file\n", out.c_str(),
                 sheet_kind ? ".png" : ".gif or .png");
    return status_usage;
  }

  std::string reason;
  if (target->kind == export_kind::alphabet)
    return write_png_file(alphabet_sheet(left_handed).image, sheet_dpi, out, reason) ? 0 : cannot_write(out, reason);
  if (target->kind == export_kind::sheet) {
    const auto s = lesson_sheet(*target->lesson, left_handed);
    if (!s) {
      std::fprintf(stderr, "kolvari: a sign of %s showed nothing\n", target->lesson->name);
      return status_software;
    }
    return write_png_file(s->image, sheet_dpi, out, reason) ? 0 : cannot_write(out, reason);
  }
  const auto r = record_sign(request_for(*target));
  if (!r) {
    std::fprintf(stderr, "kolvari: %s showed nothing\n", what.c_str());
    return status_software;
  }
  const bool written = ext == ".gif" ? write_gif_file(*r, o, out, reason)
                                     : write_png_file(sign_strip(*r, o), 0, out, reason);
  return written ? 0 : cannot_write(out, reason);
}

int run_gallery_command(const std::vector<std::string>& args) {
  CLI::App app{"Writes every sign and letter as GIF and PNG, the sheets, and index.html into DIR.", "kolvari gallery"};
  std::string dir;
  picture_options o;
  app.add_option("DIR", dir, "the folder; made when missing")->required();
  app.add_option("--scale", o.scale, "each screen pixel N x N (default 2)")->check(CLI::Range(1, 16));
  bool left_handed = false;
  app.add_flag("--left-handed", left_handed, "the pictures mirrored, as a left-handed signer signs");
  int status = 0;
  if (!parse(app, args, status)) return status;

  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  if (ec) return cannot_write(dir, ec.message());

  struct job {
    std::string file;
    std::function<bool(const std::string& path, std::string& reason)> write;
  };
  std::vector<job> jobs;
  std::string html;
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
      "body { margin: 0; font-size: 10pt; }\n"
      "nav, .motion, .links { display: none; }\n"
      ".still { display: block; max-width: 100%; height: auto; }\n"
      "section { break-before: page; }\n"
      "figure { break-inside: avoid; }\n"
      "a { color: inherit; text-decoration: none; }\n"
      "</style>\n</head>\n<body>\n<h1>KOLVARI for Theater: every sign</h1>\n<nav>\n<ul>\n";
  const auto& lessons = export_lessons();
  for (const lesson_description* l : lessons)
    html += "<li><a href=\"#" + file_word(l->name) + "\">" + l->name + "</a></li>\n";
  html += "<li><a href=\"#alphabet\">ALPHABET</a></li>\n</ul>\n</nav>\n";

  // Recordings are kept until every file of them is written.
  std::vector<std::vector<recording>> lesson_signs;
  for (const lesson_description* l : lessons) {
    auto signs = record_lesson(*l, left_handed);
    if (!signs) {
      std::fprintf(stderr, "kolvari: a sign of %s showed nothing\n", l->name);
      return status_software;
    }
    lesson_signs.push_back(std::move(*signs));
  }
  std::vector<recording> letters = record_letters(left_handed);

  auto add_figure = [&](const recording& r, const std::string& base, const std::string& caption) {
    const std::string gif = base + ".gif", png = base + ".png";
    jobs.push_back({gif, [&r, o](const std::string& p, std::string& why) { return write_gif_file(r, o, p, why); }});
    jobs.push_back({png, [&r, o](const std::string& p, std::string& why) {
                      return write_png_file(sign_strip(r, o), 0, p, why);
                    }});
    const std::string alt = "The sign for " + html_text(r.word);
    html += "<figure>\n<img class=\"motion\" src=\"" + gif + "\" alt=\"" + alt + "\">\n<img class=\"still\" src=\"" +
            png + "\" alt=\"" + alt + ", at each hold\">\n<figcaption>" + html_text(caption) +
            " <span class=\"links\">(<a href=\"" + png + "\">at each hold</a>)</span></figcaption>\n</figure>\n";
  };
  for (std::size_t i = 0; i < lessons.size(); ++i) {
    const lesson_description& l = *lessons[i];
    const std::string id = file_word(l.name), sheet_file = "sheet-" + id + ".png";
    html += "<section id=\"" + id + "\">\n<h2>" + l.name + "</h2>\n<p>" + html_text(teaches(l.name)) +
            " <span class=\"links\">(<a href=\"" + sheet_file + "\">the lesson's sheet, to print</a>)</span></p>\n" +
            "<div class=\"signs\">\n";
    const std::vector<recording>& signs = lesson_signs[i];
    for (std::size_t k = 0; k < signs.size(); ++k)
      add_figure(signs[k], id + "-" + std::to_string(k + 1) + "-" + file_word(signs[k].word),
                 std::to_string(k + 1) + " " + signs[k].word);
    html += "</div>\n</section>\n";
    jobs.push_back({sheet_file, [&l, &signs](const std::string& p, std::string& why) {
                      return write_png_file(lesson_sheet(l, signs).image, sheet_dpi, p, why);
                    }});
  }
  html += "<section id=\"alphabet\">\n<h2>ALPHABET</h2>\n<p>" + html_text(teaches("HANDSHOW")) +
          " <span class=\"links\">(<a href=\"alphabet.png\">the alphabet's sheet, to print</a>)</span></p>\n"
          "<div class=\"signs\">\n";
  for (const recording& r : letters) add_figure(r, "letter-" + file_word(r.word), r.word);
  html += "</div>\n</section>\n</body>\n</html>\n";
  jobs.push_back({"alphabet.png", [&letters](const std::string& p, std::string& why) {
                    return write_png_file(alphabet_sheet(letters).image, sheet_dpi, p, why);
                  }});
  jobs.push_back({"index.html", [&html](const std::string& p, std::string& why) {
                    return write_file(p, [&](std::FILE* f, std::string&) {
                      return std::fwrite(html.data(), 1, html.size(), f) == html.size();
                    }, why);
                  }});

  const bool progress = isatty(STDERR_FILENO) == 1;
  const std::filesystem::path folder(dir);
  for (std::size_t i = 0; i < jobs.size(); ++i) {
    if (progress) std::fprintf(stderr, "\r%zu/%zu %s\033[K", i, jobs.size(), jobs[i].file.c_str());
    std::string reason;
    const std::string path = (folder / jobs[i].file).string();
    if (!jobs[i].write(path, reason)) {
      if (progress) std::fputc('\n', stderr);
      return cannot_write(path, reason);
    }
  }
  if (progress) std::fprintf(stderr, "\r%zu/%zu done\033[K\n", jobs.size(), jobs.size());
  return 0;
}

}  // namespace kolvari
