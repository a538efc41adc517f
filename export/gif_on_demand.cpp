// The giflib that exports and their tests call.
#include <gif_lib.h>

#include "runtime/on_demand.h"

// Each function below has the name and signature gif_lib.h declares, so callers include the usual
// header and need not know about KOLVARI_CALL. Arguments and results pass through unchanged, and
// so do giflib's rules on ownership and errors. To route a further giflib function this way,
// define it here exactly as the header declares it, inside the extern "C" block.
KOLVARI_ON_DEMAND_LIBRARY(KOLVARI_ON_DEMAND_SONAME)

extern "C" {

// user comes back as gif->UserData, which is where write_to_file finds its stream.
GifFileType* EGifOpen(void* user, OutputFunc write, int* error) {
  return KOLVARI_CALL(EGifOpen)(user, write, error);
}
int EGifCloseFile(GifFileType* gif, int* error) {
  return KOLVARI_CALL(EGifCloseFile)(gif, error);
}
void EGifSetGifVersion(GifFileType* gif, const bool gif89) {
  KOLVARI_CALL(EGifSetGifVersion)(gif, gif89);
}
int EGifPutScreenDesc(GifFileType* gif, const int width, const int height,
                      const int colour_resolution, const int background,
                      const ColorMapObject* map) {
  return KOLVARI_CALL(EGifPutScreenDesc)(gif, width, height, colour_resolution, background, map);
}
int EGifPutImageDesc(GifFileType* gif, const int left, const int top, const int width,
                     const int height, const bool interlace, const ColorMapObject* map) {
  return KOLVARI_CALL(EGifPutImageDesc)(gif, left, top, width, height, interlace, map);
}
int EGifPutLine(GifFileType* gif, GifPixelType* line, int length) {
  return KOLVARI_CALL(EGifPutLine)(gif, line, length);
}
int EGifPutExtension(GifFileType* gif, const int code, const int length, const void* extension) {
  return KOLVARI_CALL(EGifPutExtension)(gif, code, length, extension);
}
int EGifPutExtensionLeader(GifFileType* gif, const int code) {
  return KOLVARI_CALL(EGifPutExtensionLeader)(gif, code);
}
int EGifPutExtensionBlock(GifFileType* gif, const int length, const void* extension) {
  return KOLVARI_CALL(EGifPutExtensionBlock)(gif, length, extension);
}
int EGifPutExtensionTrailer(GifFileType* gif) {
  return KOLVARI_CALL(EGifPutExtensionTrailer)(gif);
}
// Returns the number of bytes it put in extension; write_gif passes that on as the block's length.
size_t EGifGCBToExtension(const GraphicsControlBlock* gcb, GifByteType* extension) {
  return KOLVARI_CALL(EGifGCBToExtension)(gcb, extension);
}
GifFileType* DGifOpenFileName(const char* name, int* error) {
  return KOLVARI_CALL(DGifOpenFileName)(name, error);
}
int DGifSlurp(GifFileType* gif) {
  return KOLVARI_CALL(DGifSlurp)(gif);
}
// Finds the control block among the images already read, so DGifSlurp has to succeed on gif first.
int DGifSavedExtensionToGCB(GifFileType* gif, int image, GraphicsControlBlock* gcb) {
  return KOLVARI_CALL(DGifSavedExtensionToGCB)(gif, image, gcb);
}
int DGifCloseFile(GifFileType* gif, int* error) {
  return KOLVARI_CALL(DGifCloseFile)(gif, error);
}
const char* GifErrorString(int error) {
  return KOLVARI_CALL(GifErrorString)(error);
}
// count must be a power of two, which colour_map ensures by doubling; the map returned is the
// caller's to release with GifFreeMapObject.
ColorMapObject* GifMakeMapObject(int count, const GifColorType* colours) {
  return KOLVARI_CALL(GifMakeMapObject)(count, colours);
}
void GifFreeMapObject(ColorMapObject* map) {
  KOLVARI_CALL(GifFreeMapObject)(map);
}

}  // extern "C"
