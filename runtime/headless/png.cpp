/*
 * Writes palette images as 8-bit indexed PNGs and reads such files back through libpng. Writing
 * checks the image, copies its palette into a plain array and hands both to encode, which makes
 * every libpng write call. Reading goes through read_header and then read_rows, and read_png owns
 * the file, the libpng structs and the pixel buffer around them. In both directions a libpng error
 * jumps to the latest setjmp and comes out as false or an image left as constructed.
 */
#include "runtime/headless/png.h"

#include <png.h>

#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <memory>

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

// libpng requires that an error handler never returns, hence the jump. The error pointer is the
// encode_error given to png_create_write_struct.
void on_png_error(png_structp png, png_const_charp) {
  auto* e = static_cast<encode_error*>(png_get_error_ptr(png));
  e->error_number = errno;
  png_longjmp(png, 1);
}

// Only plain values live in the frame that setjmp returns to twice: a longjmp skips
// destructors.
bool encode(std::FILE* f, const png_color* palette, int colours, const std::uint8_t* index, int width,
            int height, int dots_per_inch, encode_error* error) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, error, on_png_error, ignore_warning);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  // One test covers both failures, since info is null whenever png is.
  if (!info) {
    png_destroy_write_struct(&png, nullptr);
    error->error_number = ENOMEM;
    return false;
  }
  // A later libpng error resumes here with a nonzero value. png and info keep their values because
  // nothing assigns them after setjmp.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_init_io(png, f);
  png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
               PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_set_PLTE(png, info, palette, colours);
  if (dots_per_inch > 0) {
    // PNG stores density per metre: 300 dots per inch gives 11811.02, and adding 0.5 before the
    // cast rounds it to 11811.
    const auto per_metre = static_cast<png_uint_32>(dots_per_inch / 0.0254 + 0.5);
    png_set_pHYs(png, info, per_metre, per_metre, PNG_RESOLUTION_METER);
  }
  png_write_info(png, info);
  for (int y = 0; y < height; ++y) png_write_row(png, index + static_cast<std::size_t>(y) * width);
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return true;
}

// The palette as libpng takes it, in a plain array.
int palette_of(const indexed_image& image, png_color (&palette)[256]) {
  const int colours = static_cast<int>(std::min<std::size_t>(image.palette.size(), 256));
  for (int i = 0; i < colours; ++i) {
    const rgb& c = image.palette[static_cast<std::size_t>(i)];
    palette[i] = {c.r, c.g, c.b};
  }
  return colours;
}

bool failed(std::string* why, int error_number) {
  if (why) *why = std::strerror(error_number);
  return false;
}

}  // namespace

bool write_png(const indexed_image& image, const std::string& path, std::string* why) {
  // encode reads width * height bytes without a check of its own, so a shorter index is refused
  // here. The cast makes the product a size_t instead of an int.
  if (image.width <= 0 || image.height <= 0 ||
      image.index.size() < static_cast<std::size_t>(image.width) * image.height)
    return failed(why, EINVAL);
  std::string reason;
  if (write_output(path, [&](std::FILE* f, std::string&) { return write_png(image, f); }, reason)) return true;
  if (why) *why = reason;
  return false;
}

bool write_png(const indexed_image& image, std::FILE* out, int dots_per_inch) {
  if (image.width <= 0 || image.height <= 0 ||
      image.index.size() < static_cast<std::size_t>(image.width) * image.height)
    return false;
  png_color palette[256];
  const int colours = palette_of(image, palette);
  encode_error e{0};
  return encode(out, palette, colours, image.index.data(), image.width, image.height, dots_per_inch, &e);
}

namespace {

// Reading in two steps, each with its own setjmp frame of plain values.
bool read_header(png_structp png, png_infop info, std::FILE* f, int* width, int* height,
                 png_color* palette, int* colours) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_init_io(png, f);
  png_read_info(png, info);
  // Exactly one byte per pixel is accepted, so a row fills width bytes of the buffer read_png
  // allocates.
  if (png_get_color_type(png, info) != PNG_COLOR_TYPE_PALETTE || png_get_bit_depth(png, info) != 8)
    return false;
  *width = static_cast<int>(png_get_image_width(png, info));
  *height = static_cast<int>(png_get_image_height(png, info));
  png_colorp pal = nullptr;
  int n = 0;
  png_get_PLTE(png, info, &pal, &n);
  *colours = n < 0 ? 0 : n > 256 ? 256 : n;
  // pal points into storage that libpng owns, so the colours are copied out before the structs are
  // destroyed.
  std::memcpy(palette, pal, static_cast<std::size_t>(*colours) * sizeof(png_color));
  // The limit keeps the pixel buffer to at most 4096 * 4096 = 16,777,216 bytes.
  return *width > 0 && *height > 0 && *width <= 4096 && *height <= 4096;
}

bool read_rows(png_structp png, std::uint8_t* index, int width, int height) {
  // The jump target set in read_header died when that function returned, so a new one is needed
  // before any further libpng call.
  if (setjmp(png_jmpbuf(png))) return false;
  for (int y = 0; y < height; ++y) png_read_row(png, index + static_cast<std::size_t>(y) * width, nullptr);
  return true;
}

void read_quietly(png_structp png, png_const_charp) { png_longjmp(png, 1); }

}  // namespace

indexed_image read_png(const std::string& path) {
  std::unique_ptr<std::FILE, file_closer> f(std::fopen(path.c_str(), "rb"));
  if (!f) return {};
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, read_quietly, ignore_warning);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!info) {
    png_destroy_read_struct(&png, nullptr, nullptr);
    return {};
  }
  int width = 0, height = 0, colours = 0;
  png_color palette[256];
  indexed_image img;
  if (read_header(png, info, f.get(), &width, &height, palette, &colours)) {
    std::vector<std::uint8_t> index(static_cast<std::size_t>(width) * height);
    // img is filled only once every row has been read, so a truncated file yields no partial
    // picture.
    if (read_rows(png, index.data(), width, height)) {
      img.width = width;
      img.height = height;
      img.index = std::move(index);
      for (int i = 0; i < colours; ++i) img.palette.push_back({palette[i].red, palette[i].green, palette[i].blue});
    }
  }
  png_destroy_read_struct(&png, &info, nullptr);
  return img;
}

}  // namespace kolvari
