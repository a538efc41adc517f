#include "frontends/headless/png.h"

#include <png.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "runtime/font.h"
#include "runtime/whole_file.h"

namespace kolvari {

namespace {
struct file_closer {
  void operator()(std::FILE* f) const { std::fclose(f); }
};

struct encode_error {
  int error_number;  // errno when libpng gave up, 0 for a fault of its own
};

void ignore_warning(png_structp, png_const_charp) {}

void on_png_error(png_structp png, png_const_charp) {
  auto* e = static_cast<encode_error*>(png_get_error_ptr(png));
  e->error_number = errno;
  png_longjmp(png, 1);
}

// Only plain values live in the frame that setjmp returns to twice: a longjmp skips
// destructors. `rows` holds the rows packed at `depth` bits a pixel, `row_bytes` each.
bool encode(std::FILE* f, const png_color* palette, int colours, const std::uint8_t* rows,
            std::size_t row_bytes, int width, int height, int depth, int dots_per_inch,
            encode_error* error) {
  png_structp png =
      png_create_write_struct(PNG_LIBPNG_VER_STRING, error, on_png_error, ignore_warning);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!info) {
    png_destroy_write_struct(&png, nullptr);
    error->error_number = ENOMEM;
    return false;
  }
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_init_io(png, f);
  // What a lossless optimiser finds best for these pictures: every filter, chosen row by
  // row, and zlib's hardest effort on the filtered rows.
  png_set_compression_level(png, 9);
  png_set_compression_strategy(png, 1);  // zlib's Z_FILTERED
  png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_ALL_FILTERS);
  png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), depth,
               PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_set_PLTE(png, info, palette, colours);
  if (dots_per_inch > 0) {
    const auto per_metre = static_cast<png_uint_32>(dots_per_inch / 0.0254 + 0.5);
    png_set_pHYs(png, info, per_metre, per_metre, PNG_RESOLUTION_METER);
  }
  png_write_info(png, info);
  for (int y = 0; y < height; ++y)
    png_write_row(png, rows + static_cast<std::size_t>(y) * row_bytes);
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return true;
}

// The fewest bits a pixel that tell `colours` colours apart, as PNG counts them: 1, 2, 4 or 8.
int depth_for(std::size_t colours) {
  int depth = 1;
  while (depth < 8 && (std::size_t{1} << depth) < colours) depth *= 2;
  return depth;
}

// What a picture is written as: its palette and its indices, at the smallest depth.
struct packed_picture {
  png_color palette[256];
  int colours = 0;
  int depth = 8;
  std::size_t row_bytes = 0;
  std::vector<std::uint8_t> rows;
};

// At the fewest bits that tell the palette's colours apart: the picture's own palette and
// indices, so that a shot read back is the image that was written, unless the palette names
// a colour twice (a sheet's print greys and tones) and one colour each needs fewer bits.
void pack(const indexed_image& image, packed_picture& out) {
  const std::size_t entries = std::min<std::size_t>(image.palette.size(), 256);
  const std::size_t pixels = static_cast<std::size_t>(image.width) * image.height;
  std::size_t highest = 0;
  for (std::size_t i = 0; i < pixels; ++i) highest = std::max<std::size_t>(highest, image.index[i]);
  std::array<std::uint8_t, 256> to{};
  std::vector<rgb> distinct;
  for (std::size_t i = 0; i < entries; ++i) {
    const rgb c = image.palette[i];
    auto same = std::find_if(distinct.begin(), distinct.end(),
                             [&](const rgb& k) { return k.r == c.r && k.g == c.g && k.b == c.b; });
    to[i] = static_cast<std::uint8_t>(same - distinct.begin());
    if (same == distinct.end()) distinct.push_back(c);
  }
  if (highest >= entries || depth_for(distinct.size()) == depth_for(entries)) {
    for (std::size_t i = 0; i < 256; ++i) to[i] = static_cast<std::uint8_t>(i);
    distinct.assign(image.palette.begin(),
                image.palette.begin() + static_cast<std::ptrdiff_t>(entries));
    // An index past the palette stays as it is, black as a reader would show it.
    while (distinct.size() <= highest) distinct.push_back({0, 0, 0});
  }
  out.colours = static_cast<int>(distinct.size());
  for (std::size_t i = 0; i < distinct.size(); ++i) out.palette[i] = {distinct[i].r, distinct[i].g, distinct[i].b};
  out.depth = depth_for(distinct.size());
  const auto depth = static_cast<std::size_t>(out.depth);
  out.row_bytes = (static_cast<std::size_t>(image.width) * depth + 7) / 8;
  out.rows.assign(out.row_bytes * static_cast<std::size_t>(image.height), 0);
  const std::size_t per_byte = 8 / depth;
  for (int y = 0; y < image.height; ++y) {
    const std::uint8_t* from = image.index.data() + static_cast<std::size_t>(y) * image.width;
    std::uint8_t* row = out.rows.data() + static_cast<std::size_t>(y) * out.row_bytes;
    for (std::size_t x = 0; x < static_cast<std::size_t>(image.width); ++x) {
      // The leftmost pixel in the highest bits.
      const std::size_t shift = (per_byte - 1 - x % per_byte) * depth;
      row[x / per_byte] = static_cast<std::uint8_t>(row[x / per_byte] | to[from[x]] << shift);
    }
  }
}

bool failed(std::string* why, int error_number) {
  if (why) *why = std::strerror(error_number);
  return false;
}

}  // namespace

bool write_png(const indexed_image& image, const std::string& path, std::string* why) {
  if (image.width <= 0 || image.height <= 0 ||
      image.index.size() < static_cast<std::size_t>(image.width) * image.height)
    return failed(why, EINVAL);
  std::string reason;
  if (write_output(
          path, [&](std::FILE* f, std::string&) { return write_png(image, f); }, reason))
    return true;
  if (why) *why = reason;
  return false;
}

bool write_png(const indexed_image& image, std::FILE* out, int dots_per_inch) {
  if (image.width <= 0 || image.height <= 0 ||
      image.index.size() < static_cast<std::size_t>(image.width) * image.height)
    return false;
  auto picture = std::make_unique<packed_picture>();
  pack(image, *picture);
  encode_error e{0};
  return encode(out, picture->palette, picture->colours, picture->rows.data(), picture->row_bytes,
                image.width, image.height, picture->depth, dots_per_inch, &e);
}

namespace {

// Reading in two steps, each with its own setjmp frame of plain values.
bool read_header(png_structp png, png_infop info, std::FILE* f, int* width, int* height, int* depth,
                 png_color* palette, int* colours) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_init_io(png, f);
  png_read_info(png, info);
  if (png_get_color_type(png, info) != PNG_COLOR_TYPE_PALETTE) return false;
  *depth = png_get_bit_depth(png, info);
  *width = static_cast<int>(png_get_image_width(png, info));
  *height = static_cast<int>(png_get_image_height(png, info));
  png_colorp pal = nullptr;
  int n = 0;
  png_get_PLTE(png, info, &pal, &n);
  *colours = n < 0 ? 0 : n > 256 ? 256 : n;
  std::memcpy(palette, pal, static_cast<std::size_t>(*colours) * sizeof(png_color));
  return *width > 0 && *height > 0 && *width <= 4096 && *height <= 4096;
}

bool read_rows(png_structp png, std::uint8_t* rows, std::size_t row_bytes, int height) {
  if (setjmp(png_jmpbuf(png))) return false;
  for (int y = 0; y < height; ++y)
    png_read_row(png, rows + static_cast<std::size_t>(y) * row_bytes, nullptr);
  return true;
}

void read_quietly(png_structp png, png_const_charp) {
  png_longjmp(png, 1);
}

}  // namespace

indexed_image read_png(const std::string& path) {
  std::unique_ptr<std::FILE, file_closer> f(std::fopen(path.c_str(), "rb"));
  if (!f) return {};
  png_structp png =
      png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, read_quietly, ignore_warning);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!info) {
    png_destroy_read_struct(&png, nullptr, nullptr);
    return {};
  }
  int width = 0, height = 0, depth = 0, colours = 0;
  png_color palette[256];
  indexed_image img;
  if (read_header(png, info, f.get(), &width, &height, &depth, palette, &colours) &&
      (depth == 1 || depth == 2 || depth == 4 || depth == 8)) {
    const auto bits = static_cast<std::size_t>(depth);
    const std::size_t row_bytes = (static_cast<std::size_t>(width) * bits + 7) / 8;
    std::vector<std::uint8_t> rows(row_bytes * static_cast<std::size_t>(height));
    std::vector<std::uint8_t> index(static_cast<std::size_t>(width) * height);
    if (read_rows(png, rows.data(), row_bytes, height)) {
      const std::size_t per_byte = 8 / bits;
      const unsigned mask = (1u << bits) - 1;
      for (std::size_t y = 0; y < static_cast<std::size_t>(height); ++y)
        for (std::size_t x = 0; x < static_cast<std::size_t>(width); ++x)
          index[y * width + x] = static_cast<std::uint8_t>(
              rows[y * row_bytes + x / per_byte] >> (per_byte - 1 - x % per_byte) * bits & mask);
      img.width = width;
      img.height = height;
      img.index = std::move(index);
      for (int i = 0; i < colours; ++i)
        img.palette.push_back({palette[i].red, palette[i].green, palette[i].blue});
    }
  }
  png_destroy_read_struct(&png, &info, nullptr);
  return img;
}

}  // namespace kolvari
