// The libpng that shots, sheets and their tests call.
#include <png.h>

#include <cstdlib>

#include "runtime/on_demand.h"

// Each function below has the name and signature that png.h declares, so code written against that
// header calls these without change. They have C linkage and cannot be overloaded: a signature
// that strays from png.h does not compile.
KOLVARI_ON_DEMAND_LIBRARY(KOLVARI_ON_DEMAND_SONAME)

extern "C" {

// The caller's version string goes through untouched, because libpng compares it with its own and
// returns null when the two do not fit. The result has to be tested before use.
png_structp png_create_read_struct(png_const_charp version, png_voidp error_ptr,
                                   png_error_ptr error_fn, png_error_ptr warn_fn) {
  return KOLVARI_CALL(png_create_read_struct)(version, error_ptr, error_fn, warn_fn);
}
png_structp png_create_write_struct(png_const_charp version, png_voidp error_ptr,
                                    png_error_ptr error_fn, png_error_ptr warn_fn) {
  return KOLVARI_CALL(png_create_write_struct)(version, error_ptr, error_fn, warn_fn);
}
png_infop png_create_info_struct(png_const_structrp png) {
  return KOLVARI_CALL(png_create_info_struct)(png);
}
void png_destroy_read_struct(png_structpp png, png_infopp info, png_infopp end_info) {
  KOLVARI_CALL(png_destroy_read_struct)(png, info, end_info);
}
void png_destroy_write_struct(png_structpp png, png_infopp info) {
  KOLVARI_CALL(png_destroy_write_struct)(png, info);
}
// The png_jmpbuf macro calls this and runs setjmp on the buffer it returns. The setjmp therefore
// happens in the caller's frame, which is still live when an error jumps back to it.
jmp_buf* png_set_longjmp_fn(png_structrp png, png_longjmp_ptr longjmp_fn, size_t jmp_buf_size) {
  return KOLVARI_CALL(png_set_longjmp_fn)(png, longjmp_fn, jmp_buf_size);
}
// png.h declares this one as not returning, so control must not run off its end even if the
// forwarded call came back.
void png_longjmp(png_const_structrp png, int value) {
  KOLVARI_CALL(png_longjmp)(png, value);
  // libpng's own does not return either: it aborts when no jump was set.
  std::abort();
}
png_voidp png_get_error_ptr(png_const_structrp png) {
  return KOLVARI_CALL(png_get_error_ptr)(png);
}
void png_init_io(png_structrp png, png_FILE_p file) {
  KOLVARI_CALL(png_init_io)(png, file);
}
// An error in libpng can leave this call by longjmp, straight past this frame. A forwarder should
// therefore hold no local object whose destructor matters.
void png_read_info(png_structrp png, png_inforp info) {
  KOLVARI_CALL(png_read_info)(png, info);
}
void png_read_row(png_structrp png, png_bytep row, png_bytep display_row) {
  KOLVARI_CALL(png_read_row)(png, row, display_row);
}
png_uint_32 png_get_image_width(png_const_structrp png, png_const_inforp info) {
  return KOLVARI_CALL(png_get_image_width)(png, info);
}
png_uint_32 png_get_image_height(png_const_structrp png, png_const_inforp info) {
  return KOLVARI_CALL(png_get_image_height)(png, info);
}
png_byte png_get_bit_depth(png_const_structrp png, png_const_inforp info) {
  return KOLVARI_CALL(png_get_bit_depth)(png, info);
}
png_byte png_get_color_type(png_const_structrp png, png_const_inforp info) {
  return KOLVARI_CALL(png_get_color_type)(png, info);
}
// The palette handed back belongs to libpng's info struct, so the caller must not free it or use
// it after that struct is destroyed.
png_uint_32 png_get_PLTE(png_const_structrp png, png_inforp info, png_colorp* palette, int* count) {
  return KOLVARI_CALL(png_get_PLTE)(png, info, palette, count);
}
// Comes before png_set_PLTE when writing, since the number of palette entries allowed depends on
// the bit depth: 4 bits allow 16.
void png_set_IHDR(png_const_structrp png, png_inforp info, png_uint_32 width, png_uint_32 height,
                  int bit_depth, int color_type, int interlace, int compression, int filter) {
  KOLVARI_CALL(png_set_IHDR)
  (png, info, width, height, bit_depth, color_type, interlace, compression, filter);
}
void png_set_PLTE(png_structrp png, png_inforp info, png_const_colorp palette, int count) {
  KOLVARI_CALL(png_set_PLTE)(png, info, palette, count);
}
void png_set_pHYs(png_const_structrp png, png_inforp info, png_uint_32 x, png_uint_32 y, int unit) {
  KOLVARI_CALL(png_set_pHYs)(png, info, x, y, unit);
}
void png_set_compression_level(png_structrp png, int level) {
  KOLVARI_CALL(png_set_compression_level)(png, level);
}
void png_set_compression_strategy(png_structrp png, int strategy) {
  KOLVARI_CALL(png_set_compression_strategy)(png, strategy);
}
void png_set_filter(png_structrp png, int method, int filters) {
  KOLVARI_CALL(png_set_filter)(png, method, filters);
}
void png_write_info(png_structrp png, png_const_inforp info) {
  KOLVARI_CALL(png_write_info)(png, info);
}
void png_write_row(png_structrp png, png_const_bytep row) {
  KOLVARI_CALL(png_write_row)(png, row);
}
void png_write_end(png_structrp png, png_inforp info) {
  KOLVARI_CALL(png_write_end)(png, info);
}

}  // extern "C"
