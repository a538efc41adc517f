#include "runtime/headless/png.h"

#include <png.h>

#include <cstdio>
#include <memory>

#include "runtime/font.h"

namespace kolvari {

namespace {
struct file_closer {
  void operator()(std::FILE* f) const { std::fclose(f); }
};

// Failures are the caller's to report, in its own words: libpng prints nothing.
[[noreturn]] void quiet_error(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void quiet_warning(png_structp, png_const_charp) {}
}  // namespace

bool write_png(const indexed_image& image, const std::string& path) {
  std::unique_ptr<std::FILE, file_closer> f(std::fopen(path.c_str(), "wb"));
  if (!f || !write_png(image, f.get())) return false;
  return std::fclose(f.release()) == 0;
}

bool write_png(const indexed_image& image, std::FILE* out, int dots_per_inch) {
  // Made before the error jump point: a failed write jumps back past everything made after it
  // without destroying it.
  std::vector<png_color> palette;
  for (const rgb& c : image.palette) palette.push_back({c.r, c.g, c.b});
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, quiet_error, quiet_warning);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!info) {
    png_destroy_write_struct(&png, nullptr);
    return false;
  }
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_init_io(png, out);
  png_set_IHDR(png, info, static_cast<png_uint_32>(image.width), static_cast<png_uint_32>(image.height), 8,
               PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_set_PLTE(png, info, palette.data(), static_cast<int>(palette.size()));
  if (dots_per_inch > 0) {
    const auto per_metre = static_cast<png_uint_32>(dots_per_inch / 0.0254 + 0.5);
    png_set_pHYs(png, info, per_metre, per_metre, PNG_RESOLUTION_METER);
  }
  png_write_info(png, info);
  for (int y = 0; y < image.height; ++y)
    png_write_row(png, image.index.data() + static_cast<std::size_t>(y) * image.width);
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return true;
}

indexed_image read_png(const std::string& path) {
  indexed_image img;
  std::unique_ptr<std::FILE, file_closer> f(std::fopen(path.c_str(), "rb"));
  if (!f) return img;
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, quiet_error, quiet_warning);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!info) {
    png_destroy_read_struct(&png, nullptr, nullptr);
    return img;
  }
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    return indexed_image{};
  }
  png_init_io(png, f.get());
  png_read_info(png, info);
  if (png_get_color_type(png, info) != PNG_COLOR_TYPE_PALETTE || png_get_bit_depth(png, info) != 8) {
    png_destroy_read_struct(&png, &info, nullptr);
    return img;
  }
  img.width = static_cast<int>(png_get_image_width(png, info));
  img.height = static_cast<int>(png_get_image_height(png, info));
  png_colorp pal = nullptr;
  int n = 0;
  png_get_PLTE(png, info, &pal, &n);
  for (int i = 0; i < n; ++i) img.palette.push_back({pal[i].red, pal[i].green, pal[i].blue});
  img.index.resize(static_cast<std::size_t>(img.width) * img.height);
  for (int y = 0; y < img.height; ++y)
    png_read_row(png, img.index.data() + static_cast<std::size_t>(y) * img.width, nullptr);
  png_destroy_read_struct(&png, &info, nullptr);
  return img;
}

}  // namespace kolvari
