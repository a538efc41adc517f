/*
 * Turns recordings of signs into one page image of labelled tiles. The recording functions run
 * each sign through record_sign; the sheet functions keep the pictures that standing_frames picks
 * and hand them to make_sheet. That measures all the drawings, settles one grid and one scale,
 * then paints tile by tile, leaving entries with two or more key positions to draw_steps. Pixels
 * are palette indices throughout: 0 to 3 belong to the pictures, 4 and 5 to the page and its ink.
 */
#include "export/sheet.h"

#include <algorithm>
#include <cmath>

#include "export/catalogue.h"

namespace kolvari {

namespace {

// The box starts inside out, so x1 is still -1 when no pixel was drawn. Ink from x 10 to 20 gives
// x 6 and width 19: the border is 4 on both sides and both ends count.
crop_box drawn_in(const std::vector<const indexed_image*>& screens) {
  int x0 = screen::width, y0 = screen::height, x1 = -1, y1 = -1;
  for (const indexed_image* s : screens)
    for (int y = 0; y < s->height; ++y)
      for (int x = 0; x < s->width; ++x) {
        if (s->index[static_cast<std::size_t>(y) * s->width + x] == 0) continue;
        x0 = std::min(x0, x), x1 = std::max(x1, x), y0 = std::min(y0, y), y1 = std::max(y1, y);
      }
  // A blank picture counts as the whole screen, because callers divide by the box's width and
  // height.
  if (x1 < 0) return {0, 0, screen::width, screen::height};
  constexpr int border = 4;
  x0 = std::max(0, x0 - border), y0 = std::max(0, y0 - border);
  x1 = std::min(screen::width - 1, x1 + border), y1 = std::min(screen::height - 1, y1 + border);
  return {x0, y0, x1 - x0 + 1, y1 - y0 + 1};
}

// Puts a box of the given size around the middle of the drawing, then pushes it back onto the
// screen. A drawing at x 300, 20 wide, in a box 100 wide would start at 260 and is moved to 220.
// The size must not exceed the screen's, or the clamp's limits cross.
crop_box centred(const crop_box& drawn, int width, int height) {
  const int x = std::clamp(drawn.x + drawn.width / 2 - width / 2, 0, screen::width - width);
  const int y = std::clamp(drawn.y + drawn.height / 2 - height / 2, 0, screen::height - height);
  return {x, y, width, height};
}

}  // namespace

crop_box drawn_area(const sheet_entry& e) {
  std::vector<const indexed_image*> screens;
  for (const indexed_image& s : e.screens) screens.push_back(&s);
  return drawn_in(screens);
}

namespace {

constexpr int title_scale = 8;
constexpr int tile_gap = 40;  // between tiles, about 3 mm

// The key positions side by side in the tile, each as large as the row lets it be and no
// larger than a still entry's drawing, each with arrows to where its hands go next.
void draw_steps(indexed_image& page, placed_entry& p, const sheet_entry& e, const key_steps& steps,
                const crop_box& own, const crop_box& common, int aspect) {
  std::vector<const indexed_image*> keys;
  for (const std::size_t i : steps.positions) keys.push_back(&e.screens[i]);
  // The caller comes here only with two or more positions, so n can divide and areas.front()
  // exists.
  const int n = static_cast<int>(keys.size());
  // Where a figure stands, every position shows all that the sign covers, so that the figure
  // stays in its place and the hands move over it; a hand alone that travels far (a letter)
  // is shown where it is each time, in a box its own size.
  std::vector<crop_box> areas;
  int most_w = 1, most_h = 1;
  for (const indexed_image* k : keys) {
    areas.push_back(drawn_in({k}));
    most_w = std::max(most_w, areas.back().width), most_h = std::max(most_h, areas.back().height);
  }
  // Travelling means the sign covers over twice the largest position's box: 200 x 100 against 80 x
  // 90 does (20000 > 14400), against 120 x 100 does not.
  const bool travels = static_cast<long>(own.width) * own.height > 2L * most_w * most_h;
  const int area_w = travels ? most_w : own.width, area_h = travels ? most_h : own.height;
  // A tile too narrow for a pixel a position and a gap between is not widened: the gaps go.
  const int gap =
      std::min(std::max(8, p.width / 32), std::max(0, (p.width - n) / std::max(1, n - 1)));
  // Page pixels per screen pixel, the least of three limits: the row's width shared out after the
  // gaps, the tile's height, and the scale of still entries. Three positions 100 wide in a tile
  // 1000 wide, with gaps of 31, get at most 938 / 300, about 3.1.
  const double k = std::min({static_cast<double>(p.width - (n - 1) * gap) / (n * area_w),
                             5.0 * p.height / (static_cast<double>(aspect) * area_h),
                             static_cast<double>(p.width) / common.width});
  const int w = std::max(1, static_cast<int>(area_w * k)),
            h = std::max(1, static_cast<int>(area_h * k * aspect / 5));
  const int left = p.x + (p.width - (n * w + (n - 1) * gap)) / 2, top = p.y + (p.height - h) / 2;
  // The page is already filled with paper, so the tile is set to the pictures' background first;
  // otherwise the gaps would show as strips.
  for (int y = p.y; y < p.y + p.height; ++y)
    std::fill_n(page.index.begin() + static_cast<std::ptrdiff_t>(y) * page.width + p.x, p.width,
                std::uint8_t{0});
  // Either way all areas end up the same size, so one kx and ky serve every position.
  for (crop_box& a : areas) a = travels ? centred(a, area_w, area_h) : own;
  p.crop = areas.front();
  for (int j = 0; j < n; ++j) {
    const crop_box b{left + j * (w + gap), top, w, h};
    if (b.x < p.x || b.x + b.width > p.x + p.width) break;  // narrower than a pixel each
    p.positions.push_back(b);
    shrink_into(page, b, *keys[static_cast<std::size_t>(j)], areas[static_cast<std::size_t>(j)]);
  }
  // Taken from the rounded box sizes instead of k, so that the arrows land on the pictures as
  // drawn.
  const double kx = static_cast<double>(w) / area_w, ky = static_cast<double>(h) / area_h;
  for (std::size_t j = 0; j < p.positions.size(); ++j) {
    // An index past the last key position means there is no move to draw from here.
    const std::size_t next = next_step(steps, j);
    if (next >= keys.size()) continue;
    const crop_box &b = p.positions[j], &a = areas[j];
    // Both ends are measured from this position's area and drawn in its own box, even though the
    // move ends in the next picture. The 0.5 aims at the middle of a screen pixel.
    for (const movement& m : movements(*keys[j], *keys[next]))
      draw_arrow(page,
                 {b.x + (m.from_x - a.x + 0.5) * kx, b.y + (m.from_y - a.y + 0.5) * ky,
                  b.x + (m.to_x - a.x + 0.5) * kx, b.y + (m.to_y - a.y + 0.5) * ky},
                 std::max(3, w / 60), w / 4, 3, 0, b);
  }
}

}  // namespace

sheet make_sheet(const std::string& title, const std::vector<sheet_entry>& entries,
                 const sheet_options& o) {
  sheet s;
  // Every tile the size of the largest drawing, each entry's own drawing in its middle, so
  // that all are drawn to one scale and each as large as it can be.
  std::vector<crop_box> drawn;
  for (const sheet_entry& e : entries) {
    drawn.push_back(drawn_area(e));
    // Width and height grow separately: drawings of 100 x 40 and 60 x 90 give tiles of 100 x 90.
    s.crop.width = std::max(s.crop.width, drawn.back().width);
    s.crop.height = std::max(s.crop.height, drawn.back().height);
  }
  if (entries.empty()) s.crop = {0, 0, screen::width, screen::height};
  const crop_box& c = s.crop;
  std::size_t longest = 1;
  for (const sheet_entry& e : entries) longest = std::max(longest, e.label.size());
  const int printable = o.size.width - 2 * sheet_margin;
  const int top = sheet_margin + 8 * title_scale * 2;
  const int count = static_cast<int>(entries.size());

  // The fewest columns whose rows fit on the page make the largest tiles.
  const int aspect = o.tall ? 6 : 5, bottom = o.size.height - sheet_margin;
  // On A4 three columns get (2244 - 80) / 3 = 721 pixels each.
  auto cell_width = [&](int columns) { return (printable - (columns - 1) * tile_gap) / columns; };
  // One scale for all labels, set by the longest plus a character to spare: 20 characters in 721
  // pixels give 721 / 168 = 4. The floor of 3 holds even where a label is then wider than its
  // column.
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
    // The last row needs no gap below it, so one is taken off.
    fits = top + rows_of(columns) * row_h - tile_gap <= bottom;
  }
  if (!fits) {
    // Drawings too tall for any row at a column's width: each is drawn smaller, in the middle
    // of its column, at the columns that leave it largest.
    int best = -1;
    for (int columns = 1; columns <= std::max(1, count); ++columns) {
      const int w = cell_width(columns), scale = label_scale_of(w);
      // The same sum as the fit test, solved for the drawing's height. It can be negative when
      // there are many rows; the clamp below then gives a width of 1.
      const int room = (bottom - top + tile_gap) / rows_of(columns) - 11 * scale - tile_gap;
      const int fitting = std::clamp(
          static_cast<int>(5L * room * c.width / (static_cast<long>(aspect) * c.height)), 1, w);
      // On a tie the fewer columns stay.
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
  // Exactly four picture colours, so that the white and black added next land at indices 4 and 5,
  // which paper and ink name.
  s.image.palette.resize(4);
  s.image.palette.push_back({255, 255, 255});
  s.image.palette.push_back({0, 0, 0});
  s.image.index.assign(static_cast<std::size_t>(s.image.width) * s.image.height, paper);
  write_text(s.image, sheet_margin, sheet_margin, title, title_scale, ink);

  for (int i = 0; i < count; ++i) {
    const sheet_entry& e = entries[static_cast<std::size_t>(i)];
    // The last term centres a tile that was made narrower than its column.
    const int left = sheet_margin + i % s.columns * (cell_w + tile_gap) + (cell_w - tile_w) / 2;
    const int row_top = top + i / s.columns * row_h;
    placed_entry p{e.label, left, row_top, tile_w, tile_h, 0, 0, label_scale, {}, {}};
    p.label_x = p.x + (tile_w - text_width(e.label, label_scale)) / 2;
    p.label_y = p.y + tile_h + 2 * label_scale;
    std::vector<const indexed_image*> screens;
    for (const indexed_image& shown : e.screens) screens.push_back(&shown);
    const key_steps steps = key_positions(screens);
    if (steps.positions.size() < 2) {
      // Every still entry shows a box of the common size, which keeps all of them at one scale.
      const crop_box box = centred(drawn[static_cast<std::size_t>(i)], c.width, c.height);
      p.crop = box;
      const indexed_image* still = screens.empty() ? nullptr : screens.front();
      for (int y = 0; y < tile_h; ++y) {
        const int sy =
            std::min(c.height - 1, static_cast<int>(static_cast<long>(y) * c.height / tile_h));
        for (int x = 0; x < tile_w; ++x) {
          const int sx =
              std::min(c.width - 1, static_cast<int>(static_cast<long>(x) * c.width / tile_w));
          // The box is kept within 320 x 200, so each screen must be that size for this index to
          // hold. An entry without screens gets a blank tile.
          s.image.index[static_cast<std::size_t>(p.y + y) * s.image.width + p.x + x] =
              still ? still->index[static_cast<std::size_t>(box.y + sy) * still->width + box.x + sx]
                    : 0;
        }
      }
    } else {
      draw_steps(s.image, p, e, steps, drawn[static_cast<std::size_t>(i)], c, aspect);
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
    // A letter that shows nothing keeps its place with an empty recording, so the list stays A to
    // Z.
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
    // Signs are numbered from 1 and words from 0; lesson_words must give at least word_count
    // words.
    t.word = words[static_cast<std::size_t>(k - 1)];
    t.left_handed = left_handed;
    t.own = lessons;
    auto r = record_sign(request_for(t));
    // Unlike the letters, one missing sign gives up the whole lesson.
    if (!r) return std::nullopt;
    out.push_back(std::move(*r));
  }
  return out;
}

namespace {

// Copies the images, so the entry does not depend on the recording afterwards.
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

sheet lesson_sheet(const lesson_description& lesson, const std::vector<recording>& signs,
                   const sheet_options& o) {
  std::vector<sheet_entry> entries;
  // The number comes from the place in the list, so signs must be in lesson order.
  for (std::size_t k = 0; k < signs.size(); ++k)
    entries.push_back(entry_of(std::to_string(k + 1) + " " + signs[k].word, signs[k]));
  return make_sheet(lesson.name, entries, o);
}

}  // namespace kolvari
