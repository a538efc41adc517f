#include "export/sheet.h"

#include <algorithm>

#include "export/catalogue.h"
#include "export/images.h"

namespace kolvari {

crop_box changed_area(const std::vector<sheet_entry>& entries, const indexed_image* background, int below_y) {
  int x0 = screen::width, y0 = screen::height, x1 = -1, y1 = -1;
  for (const sheet_entry& e : entries)
    for (const indexed_image& s : e.screens)
      for (int y = 0; y < std::min(below_y, s.height); ++y)
        for (int x = 0; x < s.width; ++x) {
          const std::size_t i = static_cast<std::size_t>(y) * s.width + x;
          const bool differs = background ? s.index[i] != background->index[i] : s.index[i] != 0;
          if (!differs) continue;
          x0 = std::min(x0, x), x1 = std::max(x1, x), y0 = std::min(y0, y), y1 = std::max(y1, y);
        }
  if (x1 < 0) return {0, 0, screen::width, screen::height};
  // A little of the screen around the hands, as on the screen itself.
  constexpr int border = 4;
  x0 = std::max(0, x0 - border), y0 = std::max(0, y0 - border);
  x1 = std::min(screen::width - 1, x1 + border), y1 = std::min(std::min(screen::height, below_y) - 1, y1 + border);
  return {x0, y0, x1 - x0 + 1, y1 - y0 + 1};
}

namespace {

indexed_image cut(const indexed_image& s, const crop_box& c, int scale) {
  indexed_image part;
  part.width = c.width, part.height = c.height, part.palette = s.palette;
  part.index.resize(static_cast<std::size_t>(c.width) * c.height);
  for (int y = 0; y < c.height; ++y)
    std::copy_n(s.index.begin() + static_cast<std::ptrdiff_t>((c.y + y) * s.width + c.x), c.width,
                part.index.begin() + static_cast<std::ptrdiff_t>(y * c.width));
  return scaled(part, picture_options{scale, false});
}

struct layout {
  std::vector<placed_entry> entries;
  int height = 0;
};

// Entries left to right, a new line when one does not fit; an entry wider than a line goes
// on over the next lines, its label under its first line.
layout lay_out(const std::vector<sheet_entry>& entries, const crop_box& crop, int scale, int label_scale,
               int top, bool line_each) {
  const int w = crop.width * scale, h = crop.height * scale;
  const int inner = 2 * scale, gap = 6 * label_scale, label_h = 8 * label_scale;
  const int line_h = h + label_h + 3 * label_scale + gap;
  const int right = sheet_width - sheet_margin;
  layout out;
  int x = sheet_margin, y = top;
  for (const sheet_entry& e : entries) {
    const int pictures_w = static_cast<int>(e.screens.size()) * (w + inner) - inner;
    const int entry_w = std::max(std::min(pictures_w, right - sheet_margin), text_width(e.label, label_scale));
    if (x > sheet_margin && (line_each || x + entry_w > right)) x = sheet_margin, y += line_h;
    placed_entry p{e.label, x, y + h + 2 * label_scale, label_scale, {}};
    int px = x, py = y, line_right = x + text_width(e.label, label_scale);
    for (std::size_t i = 0; i < e.screens.size(); ++i) {
      if (px > x && px + w > right) px = x, py += line_h, line_right = x;
      p.pictures.push_back({px, py, i});
      line_right = std::max(line_right, px + w);
      px += w + inner;
    }
    out.entries.push_back(std::move(p));
    y = py;
    x = line_right + gap;
  }
  out.height = y + line_h - gap;
  return out;
}

}  // namespace

sheet make_sheet(const std::string& title, const std::vector<sheet_entry>& entries, const crop_box& crop,
                 bool line_each) {
  sheet s;
  s.crop = crop;
  const int title_scale = 8;
  const int top = sheet_margin + 8 * title_scale * 2;
  // The largest scale whose layout fits the page; the smallest one in any case.
  layout chosen;
  for (int scale = 1; scale <= 16; ++scale) {
    layout l = lay_out(entries, crop, scale, std::max(4, scale), top, line_each);
    if (scale > 1 && l.height > sheet_height - sheet_margin) break;
    chosen = std::move(l);
    s.scale = scale;
  }
  s.entries = std::move(chosen.entries);
  s.image.width = sheet_width;
  s.image.height = std::max(sheet_height, chosen.height + sheet_margin);
  s.image.palette = entries.empty() || entries[0].screens.empty() ? std::vector<rgb>(4, rgb{0, 0, 0})
                                                                  : entries[0].screens[0].palette;
  s.image.palette.resize(4, rgb{0, 0, 0});
  s.image.palette.push_back({255, 255, 255});
  s.image.palette.push_back({0, 0, 0});
  s.image.index.assign(static_cast<std::size_t>(s.image.width) * s.image.height, paper);
  write_text(s.image, sheet_margin, sheet_margin, title, title_scale, ink);
  for (std::size_t e = 0; e < s.entries.size(); ++e) {
    const placed_entry& p = s.entries[e];
    for (const placed_picture& pic : p.pictures) paste(s.image, cut(entries[e].screens[pic.screen], crop, s.scale), pic.x, pic.y);
    write_text(s.image, p.label_x, p.label_y, p.label, p.label_scale, ink);
  }
  return s;
}

std::vector<recording> record_letters(bool left_handed) {
  std::vector<recording> out;
  for (char c = 'A'; c <= 'Z'; ++c) {
    export_target t;
    t.kind = export_kind::letter;
    t.letter = c;
    t.word = std::string(1, c);
    t.left_handed = left_handed;
    auto r = record_sign(request_for(t));
    out.push_back(r ? std::move(*r) : recording{t.word, 0, 0, {}, {}});
  }
  return out;
}

std::optional<std::vector<recording>> record_lesson(const lesson_description& lesson,
                                                   bool left_handed) {
  std::vector<recording> out;
  const std::vector<std::string> words = lesson_words(lesson);
  for (int k = 1; k <= lesson.word_count; ++k) {
    export_target t;
    t.lesson = &lesson;
    t.number = k;
    t.word = words[static_cast<std::size_t>(k - 1)];
    t.left_handed = left_handed;
    auto r = record_sign(request_for(t));
    if (!r) return std::nullopt;
    out.push_back(std::move(*r));
  }
  return out;
}

sheet alphabet_sheet(bool left_handed) { return alphabet_sheet(record_letters(left_handed)); }

sheet alphabet_sheet(const std::vector<recording>& letters) {
  std::vector<sheet_entry> entries;
  for (const recording& r : letters) {
    sheet_entry e{r.word, {}};
    for (const recorded_frame* f : standing_frames(r)) e.screens.push_back(f->image);
    entries.push_back(std::move(e));
  }
  // Above row 20, where the letter is printed under the hand.
  return make_sheet("ALPHABET", entries, changed_area(entries, nullptr, 19 * 8), false);
}

std::optional<sheet> lesson_sheet(const lesson_description& lesson, bool left_handed) {
  const auto signs = record_lesson(lesson, left_handed);
  if (!signs) return std::nullopt;
  return lesson_sheet(lesson, *signs);
}

sheet lesson_sheet(const lesson_description& lesson, const std::vector<recording>& signs) {
  std::vector<sheet_entry> entries;
  const indexed_image* legend = nullptr;
  for (std::size_t k = 0; k < signs.size(); ++k) {
    if (!legend && signs[k].before) legend = &*signs[k].before;
    sheet_entry e{std::to_string(k + 1) + " " + signs[k].word, {}};
    for (const recorded_frame* f : standing_frames(signs[k])) e.screens.push_back(f->image);
    entries.push_back(std::move(e));
  }
  // The legend's texts that run through the figure say nothing on paper, where the word is
  // written under it.
  if (legend)
    for (sheet_entry& e : entries)
      for (indexed_image& s : e.screens)
        for (std::size_t i = 0; i < s.index.size(); ++i)
          if (legend->index[i] != 0 && s.index[i] == legend->index[i]) s.index[i] = 0;
  return make_sheet(lesson.name, entries, changed_area(entries, nullptr, screen::height), true);
}

}  // namespace kolvari
