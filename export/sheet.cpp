#include "export/sheet.h"

#include <algorithm>
#include <cmath>

#include "export/catalogue.h"

namespace kolvari {

crop_box drawn_area(const sheet_entry& e) {
  int x0 = screen::width, y0 = screen::height, x1 = -1, y1 = -1;
  for (const indexed_image& s : e.screens)
    for (int y = 0; y < s.height; ++y)
      for (int x = 0; x < s.width; ++x) {
        if (s.index[static_cast<std::size_t>(y) * s.width + x] == 0) continue;
        x0 = std::min(x0, x), x1 = std::max(x1, x), y0 = std::min(y0, y), y1 = std::max(y1, y);
      }
  if (x1 < 0) return {0, 0, screen::width, screen::height};
  constexpr int border = 4;
  x0 = std::max(0, x0 - border), y0 = std::max(0, y0 - border);
  x1 = std::min(screen::width - 1, x1 + border), y1 = std::min(screen::height - 1, y1 + border);
  return {x0, y0, x1 - x0 + 1, y1 - y0 + 1};
}

namespace {

constexpr int title_scale = 8;
constexpr int tile_gap = 40;  // between tiles, about 3 mm

// The entry's positions in one picture of the cropped size: each later one drawn over the
// earlier, darker; a single position in its own colours.
indexed_image positions_picture(const sheet_entry& e, const crop_box& c, int tones) {
  indexed_image p;
  p.width = c.width, p.height = c.height;
  p.index.assign(static_cast<std::size_t>(c.width) * c.height, 0);
  for (std::size_t i = 0; i < e.screens.size(); ++i)
    for (int y = 0; y < c.height; ++y)
      for (int x = 0; x < c.width; ++x) {
        const std::uint8_t v = e.screens[i].index[static_cast<std::size_t>(c.y + y) * e.screens[i].width + c.x + x];
        if (v == 0) continue;
        p.index[static_cast<std::size_t>(y) * c.width + x] =
            e.screens.size() == 1 ? v : tone_of(first_tone, i, e.screens.size(), tones);
      }
  return p;
}

struct point {
  double x, y;
};

// Where the hand went: from the middle of what only the first position drew to the middle
// of what only the last drew; nothing when they barely differ.
std::optional<std::pair<point, point>> motion(const sheet_entry& e, const crop_box& c) {
  if (e.screens.size() < 2) return std::nullopt;
  const indexed_image &first = e.screens.front(), &last = e.screens.back();
  double fx = 0, fy = 0, lx = 0, ly = 0, fn = 0, ln = 0;
  for (int y = c.y; y < c.y + c.height; ++y)
    for (int x = c.x; x < c.x + c.width; ++x) {
      const std::size_t i = static_cast<std::size_t>(y) * first.width + x;
      const bool a = first.index[i] != 0, b = last.index[i] != 0;
      if (a && !b) fx += x - c.x, fy += y - c.y, ++fn;
      if (b && !a) lx += x - c.x, ly += y - c.y, ++ln;
    }
  if (fn == 0 || ln == 0) return std::nullopt;
  const point from{fx / fn, fy / fn}, to{lx / ln, ly / ln};
  if (std::hypot(to.x - from.x, to.y - from.y) < 6) return std::nullopt;
  return std::pair{from, to};
}

void dot(indexed_image& image, double x, double y, int size, std::uint8_t colour) {
  const int x0 = static_cast<int>(std::lround(x)) - size / 2, y0 = static_cast<int>(std::lround(y)) - size / 2;
  for (int dy = 0; dy < size; ++dy)
    for (int dx = 0; dx < size; ++dx) {
      const int px = x0 + dx, py = y0 + dy;
      if (px >= 0 && py >= 0 && px < image.width && py < image.height)
        image.index[static_cast<std::size_t>(py) * image.width + px] = colour;
    }
}

void stroke(indexed_image& image, point a, point b, int width, std::uint8_t colour) {
  const int steps = std::max(1, static_cast<int>(std::hypot(b.x - a.x, b.y - a.y)));
  for (int i = 0; i <= steps; ++i)
    dot(image, a.x + (b.x - a.x) * i / steps, a.y + (b.y - a.y) * i / steps, width, colour);
}

void arrow(indexed_image& image, point from, point to, int width, std::uint8_t colour) {
  stroke(image, from, to, width, colour);
  const double angle = std::atan2(to.y - from.y, to.x - from.x), head = 8.0 * width;
  for (const double side : {2.6, -2.6})
    stroke(image, to, {to.x + head * std::cos(angle + side), to.y + head * std::sin(angle + side)}, width, colour);
}

}  // namespace

crop_box centred(const crop_box& drawn, int width, int height) {
  const int x = std::clamp(drawn.x + drawn.width / 2 - width / 2, 0, screen::width - width);
  const int y = std::clamp(drawn.y + drawn.height / 2 - height / 2, 0, screen::height - height);
  return {x, y, width, height};
}

sheet make_sheet(const std::string& title, const std::vector<sheet_entry>& entries, const sheet_options& o) {
  sheet s;
  // Every tile the size of the largest drawing, each entry's own drawing in its middle, so
  // that all are drawn to one scale and each as large as it can be.
  std::vector<crop_box> drawn;
  for (const sheet_entry& e : entries) {
    drawn.push_back(drawn_area(e));
    s.crop.width = std::max(s.crop.width, drawn.back().width);
    s.crop.height = std::max(s.crop.height, drawn.back().height);
  }
  if (entries.empty()) s.crop = {0, 0, screen::width, screen::height};
  const crop_box& c = s.crop;
  std::size_t longest = 1, most_positions = 1;
  for (const sheet_entry& e : entries) {
    longest = std::max(longest, e.label.size());
    most_positions = std::max(most_positions, e.screens.size());
  }
  s.tones = static_cast<int>(std::min<std::size_t>(most_positions, 200));
  const int printable = o.size.width - 2 * sheet_margin;
  const int top = sheet_margin + 8 * title_scale * 2;
  const int count = static_cast<int>(entries.size());

  // The fewest columns whose rows fit on the page make the largest tiles.
  const int aspect = o.tall ? 6 : 5, bottom = o.size.height - sheet_margin;
  auto cell_width = [&](int columns) { return (printable - (columns - 1) * tile_gap) / columns; };
  auto label_scale_of = [&](int cell_w) {
    return std::clamp(cell_w / (8 * static_cast<int>(longest + 1)), 3, 8);
  };
  auto rows_of = [&](int columns) { return (count + columns - 1) / columns; };
  auto height_for = [&](long width) {
    return static_cast<int>(width * c.height * aspect / (5L * c.width));
  };
  int cell_w = 0, tile_w = 0, tile_h = 0, label_scale = 3, row_h = 0;
  bool fits = false;
  for (int columns = 1; columns <= std::max(1, count) && !fits; ++columns) {
    s.columns = columns;
    cell_w = tile_w = cell_width(columns);
    tile_h = height_for(tile_w);
    label_scale = label_scale_of(cell_w);
    row_h = tile_h + 11 * label_scale + tile_gap;
    fits = top + rows_of(columns) * row_h - tile_gap <= bottom;
  }
  if (!fits) {
    // Drawings too tall for any row at a column's width: each is drawn smaller, in the middle
    // of its column, at the columns that leave it largest.
    int best = -1;
    for (int columns = 1; columns <= std::max(1, count); ++columns) {
      const int w = cell_width(columns), scale = label_scale_of(w);
      const int room = (bottom - top + tile_gap) / rows_of(columns) - 11 * scale - tile_gap;
      const int fitting = std::clamp(
          static_cast<int>(5L * room * c.width / (static_cast<long>(aspect) * c.height)), 1, w);
      if (fitting <= best) continue;
      best = fitting;
      s.columns = columns, cell_w = w, tile_w = fitting, label_scale = scale;
    }
    tile_h = std::max(1, height_for(tile_w));
    row_h = tile_h + 11 * label_scale + tile_gap;
  }

  s.image.width = o.size.width;
  s.image.height = o.size.height;
  s.image.palette = o.palette == colours::print || entries.empty() || entries[0].screens.empty()
                        ? print_palette()
                        : entries[0].screens[0].palette;
  s.image.palette.resize(4);
  s.image.palette.push_back({255, 255, 255});
  s.image.palette.push_back({0, 0, 0});
  add_tones(s.image.palette, s.tones);
  s.image.index.assign(static_cast<std::size_t>(s.image.width) * s.image.height, paper);
  write_text(s.image, sheet_margin, sheet_margin, title, title_scale, ink);

  for (int i = 0; i < count; ++i) {
    const sheet_entry& e = entries[static_cast<std::size_t>(i)];
    const int left = sheet_margin + i % s.columns * (cell_w + tile_gap) + (cell_w - tile_w) / 2;
    const int row_top = top + i / s.columns * row_h;
    placed_entry p{e.label, left, row_top, tile_w, tile_h, 0, 0, label_scale, {}};
    p.label_x = p.x + (tile_w - text_width(e.label, label_scale)) / 2;
    p.label_y = p.y + tile_h + 2 * label_scale;
    const crop_box box = centred(drawn[static_cast<std::size_t>(i)], c.width, c.height);
    p.crop = box;
    const indexed_image picture = positions_picture(e, box, s.tones);
    for (int y = 0; y < tile_h; ++y) {
      const int sy = std::min(c.height - 1, static_cast<int>(static_cast<long>(y) * c.height / tile_h));
      for (int x = 0; x < tile_w; ++x) {
        const int sx = std::min(c.width - 1, static_cast<int>(static_cast<long>(x) * c.width / tile_w));
        s.image.index[static_cast<std::size_t>(p.y + y) * s.image.width + p.x + x] =
            picture.index[static_cast<std::size_t>(sy) * c.width + sx];
      }
    }
    if (const auto m = motion(e, box)) {
      const double kx = static_cast<double>(tile_w) / c.width, ky = static_cast<double>(tile_h) / c.height;
      indexed_image& page = s.image;
      // Drawn on the page, inside the tile.
      const point from{p.x + m->first.x * kx, p.y + m->first.y * ky}, to{p.x + m->second.x * kx, p.y + m->second.y * ky};
      arrow(page, from, to, std::max(3, tile_w / 150), 3);
    }
    write_text(s.image, p.label_x, p.label_y, p.label, label_scale, ink);
    s.entries.push_back(std::move(p));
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
    out.push_back(r ? std::move(*r) : recording{t.word, false, 0, 0, {}});
  }
  return out;
}

std::optional<std::vector<recording>> record_lesson(const lesson_description& lesson,
                                                    bool left_handed,
                                                    std::shared_ptr<const lesson_library> lessons) {
  std::vector<recording> out;
  const std::vector<std::string> words = lesson_words(lesson);
  for (int k = 1; k <= lesson.word_count; ++k) {
    export_target t;
    t.lesson = &lesson;
    t.number = k;
    t.word = words[static_cast<std::size_t>(k - 1)];
    t.left_handed = left_handed;
    t.own = lessons;
    auto r = record_sign(request_for(t));
    if (!r) return std::nullopt;
    out.push_back(std::move(*r));
  }
  return out;
}

namespace {

sheet_entry entry_of(std::string label, const recording& r) {
  sheet_entry e{std::move(label), {}};
  for (const recorded_frame* f : standing_frames(r)) e.screens.push_back(f->image);
  return e;
}

}  // namespace

sheet alphabet_sheet(const std::vector<recording>& letters, const sheet_options& o) {
  std::vector<sheet_entry> entries;
  for (const recording& r : letters) entries.push_back(entry_of(r.word, r));
  return make_sheet("ALPHABET", entries, o);
}

sheet lesson_sheet(const lesson_description& lesson, const std::vector<recording>& signs, const sheet_options& o) {
  std::vector<sheet_entry> entries;
  for (std::size_t k = 0; k < signs.size(); ++k) entries.push_back(entry_of(std::to_string(k + 1) + " " + signs[k].word, signs[k]));
  return make_sheet(lesson.name, entries, o);
}

}  // namespace kolvari
