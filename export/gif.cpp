/*
 * Turns a recording into an animated GIF through giflib. write_gif renders every frame with
 * sign_picture before it encodes the first, and takes their times from gif_delays, which walks the
 * same frames in the same order. changed_box finds rectangles in unscaled pixels; they are
 * enlarged only as the lines are written. giflib hands its bytes to write_to_file, and the first
 * error met is the one the caller gets.
 */
#include "export/gif.h"

#include <gif_lib.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

namespace kolvari {

std::vector<int> gif_delays(const recording& r) {
  std::vector<int> delays;
  double total = 0;  // seconds since the first picture, as each should end
  long given = 0;    // 1/100 s handed out so far
  for (const recorded_frame& f : r.frames) {
    // A picture without time counts as 0.02 s in the total itself, so later pictures do not give
    // that back.
    total += f.seconds > 1e-9 ? f.seconds : shortest_delay / 100.0;
    const long due = std::lround(total * 100);
    // A picture that stood briefly still lasts the shortest delay; later ones give it back.
    const long delay = std::max<long>(due - given, shortest_delay);
    // Only what was really handed out goes into given, so rounding and the minimum even out:
    // pictures of 0.004 s and 0.1 s get 2 and then 10 - 2 = 8. 65535 is the most GIF's 16-bit
    // field holds; time cut off there passes to the next picture.
    delays.push_back(static_cast<int>(std::min<long>(delay, 65535)));
    given += delays.back();
  }
  return delays;
}

namespace {

int write_to_file(GifFileType* gif, const GifByteType* bytes, int length) {
  auto* out = static_cast<std::FILE*>(gif->UserData);
  return static_cast<int>(std::fwrite(bytes, 1, static_cast<std::size_t>(length), out));
}

struct colour_map {
  ColorMapObject* map = nullptr;
  explicit colour_map(const std::vector<rgb>& palette) {
    // A GIF colour table has a power of two entries.
    int size = 2;
    while (size < static_cast<int>(palette.size())) size *= 2;
    // Spare entries stay black: five colours give a table of eight. giflib copies the table, so
    // the vector may go when the constructor ends.
    std::vector<GifColorType> colours(static_cast<std::size_t>(size), GifColorType{0, 0, 0});
    for (std::size_t i = 0; i < palette.size(); ++i) colours[i] = {palette[i].r, palette[i].g, palette[i].b};
    map = GifMakeMapObject(size, colours.data());
  }
  ~colour_map() { GifFreeMapObject(map); }
  colour_map(const colour_map&) = delete;
  colour_map& operator=(const colour_map&) = delete;
};

bool same_palette(const std::vector<rgb>& a, const std::vector<rgb>& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (a[i].r != b[i].r || a[i].g != b[i].g || a[i].b != b[i].b) return false;
  return true;
}

struct box {
  int x0, y0, x1, y1;  // inclusive; empty when x1 < x0
};

// Both images must have the same size. The corners start inside out, so equal images return an
// empty box; differences at x 10 to 12 in row 3 and x 8 in row 5 give 8, 3, 12, 5.
box changed_box(const indexed_image& a, const indexed_image& b) {
  box c{a.width, a.height, -1, -1};
  for (int y = 0; y < a.height; ++y) {
    const std::uint8_t* ra = a.index.data() + static_cast<std::size_t>(y) * a.width;
    const std::uint8_t* rb = b.index.data() + static_cast<std::size_t>(y) * b.width;
    if (std::memcmp(ra, rb, static_cast<std::size_t>(a.width)) == 0) continue;
    c.y0 = std::min(c.y0, y), c.y1 = y;
    // memcmp found a difference in this row, so both searches stop inside it without a bounds
    // check.
    int x = 0;
    while (ra[x] == rb[x]) ++x;
    c.x0 = std::min(c.x0, x);
    x = a.width - 1;
    while (ra[x] == rb[x]) --x;
    c.x1 = std::max(c.x1, x);
  }
  return c;
}

}  // namespace

bool write_gif(const recording& r, const picture_options& o, std::FILE* out, std::string& error) {
  if (r.frames.empty()) {
    error = "nothing was shown";
    return false;
  }
  int code = 0;
  GifFileType* gif = EGifOpen(out, write_to_file, &code);
  if (!gif) {
    error = GifErrorString(code);
    return false;
  }
  std::vector<indexed_image> pictures;
  for (const recorded_frame& f : r.frames) pictures.push_back(sign_picture(r, f, o));
  const std::vector<int> rows = source_rows(pictures[0].height, o);
  const int width = pictures[0].width * o.scale, height = static_cast<int>(rows.size());
  const std::vector<int> delays = gif_delays(r);
  colour_map global(pictures[0].palette);
  bool ok = true;
  // Keeps the code of the first failure only; gif->Error has to be read before EGifCloseFile frees
  // gif.
  auto check = [&](int result) {
    if (result == GIF_ERROR && ok) ok = false, code = gif->Error;
    return ok;
  };
  EGifSetGifVersion(gif, true);
  check(EGifPutScreenDesc(gif, width, height, 2, 0, global.map));
  // Loop for ever.
  const GifByteType loop[] = {1, 0, 0};
  check(EGifPutExtensionLeader(gif, APPLICATION_EXT_FUNC_CODE));
  check(EGifPutExtensionBlock(gif, 11, "NETSCAPE2.0"));
  check(EGifPutExtensionBlock(gif, 3, loop));
  check(EGifPutExtensionTrailer(gif));

  std::vector<GifPixelType> line(static_cast<std::size_t>(width));
  const indexed_image* previous = nullptr;
  for (std::size_t i = 0; i < pictures.size() && ok; ++i) {
    const indexed_image& image = pictures[i];
    box b{0, 0, image.width - 1, image.height - 1};
    // New colours change every pixel; otherwise only what was drawn.
    if (previous && same_palette(previous->palette, image.palette)) b = changed_box(*previous, image);
    // The same picture again (a spelled word's letter twice, its screen's text left out)
    // still needs a frame for its time.
    if (b.x1 < b.x0) b = {0, 0, 0, 0};
    GraphicsControlBlock gcb{};
    // The old picture must stay on the canvas, because the next frame may bring only the rectangle
    // that changed.
    gcb.DisposalMode = DISPOSE_DO_NOT;
    gcb.UserInputFlag = false;
    gcb.DelayTime = delays[i];
    gcb.TransparentColor = NO_TRANSPARENT_COLOR;
    GifByteType extension[4];
    const auto length = static_cast<int>(EGifGCBToExtension(&gcb, extension));
    check(EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, length, extension));

    // Output rows whose screen row lies in the box.
    int top = 0;
    while (rows[static_cast<std::size_t>(top)] < b.y0) ++top;
    // At scale 2 and not tall, screen rows 10 to 12 give output rows 20 to 25.
    int bottom = height - 1;
    while (rows[static_cast<std::size_t>(bottom)] > b.y1) --bottom;
    const int left = b.x0 * o.scale, w = (b.x1 - b.x0 + 1) * o.scale;
    std::unique_ptr<colour_map> local;
    if (!same_palette(image.palette, pictures[0].palette))
      local = std::make_unique<colour_map>(image.palette);
    check(EGifPutImageDesc(gif, left, top, w, bottom - top + 1, false, local ? local->map : nullptr));
    for (int y = top; y <= bottom && ok; ++y) {
      const std::uint8_t* from = image.index.data() + static_cast<std::size_t>(rows[static_cast<std::size_t>(y)]) * image.width;
      for (int x = 0; x < w; ++x) line[static_cast<std::size_t>(x)] = from[(left + x) / o.scale];
      check(EGifPutLine(gif, line.data(), w));
    }
    previous = &image;
  }
  int close_code = 0;
  // Closing writes the GIF's end and frees gif, so it runs after an error too; its own failure
  // counts only when no earlier one is kept.
  if (EGifCloseFile(gif, &close_code) == GIF_ERROR && ok) ok = false, code = close_code;
  if (!ok) error = GifErrorString(code);
  return ok;
}

}  // namespace kolvari
