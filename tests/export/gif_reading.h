/*
 * Replays the images of a GIF onto one canvas, so that whole pictures can be compared and not the
 * partial rectangles a file may store. read_gif() keeps the canvas from image to image and appends
 * a copy of it for each, with the delay and disposal at the same position in the other two
 * vectors. same_pixels() compares two such pictures by index and colour.
 */
#pragma once
// A GIF decoded with giflib into whole pictures, each as the player shows it.
#include <gif_lib.h>

#include <cstdint>
#include <string>
#include <vector>

#include "runtime/pixels.h"

namespace kolvari::testing {

struct decoded_gif {
  int width = 0, height = 0;
  bool loops = false;
  std::vector<indexed_image> frames;  // composed: each frame drawn over the one before
  std::vector<int> delays;            // 1/100 s
  std::vector<int> disposal;
};

inline decoded_gif read_gif(const std::string& path) {
  decoded_gif out;
  int error = 0;
  GifFileType* gif = DGifOpenFileName(path.c_str(), &error);
  // A file that cannot be opened or decoded gives the empty result: width 0 and no frames.
  if (!gif) return out;
  if (DGifSlurp(gif) != GIF_OK) {
    DGifCloseFile(gif, &error);
    return out;
  }
  out.width = gif->SWidth, out.height = gif->SHeight;
  indexed_image canvas;
  canvas.width = out.width, canvas.height = out.height;
  canvas.index.assign(static_cast<std::size_t>(out.width) * out.height, static_cast<std::uint8_t>(gif->SBackGroundColor));
  for (int i = 0; i < gif->ImageCount; ++i) {
    const SavedImage& image = gif->SavedImages[i];
    for (int e = 0; e < image.ExtensionBlockCount; ++e) {
      const ExtensionBlock& b = image.ExtensionBlocks[e];
      if (b.Function == APPLICATION_EXT_FUNC_CODE && b.ByteCount == 11 &&
          std::string(reinterpret_cast<const char*>(b.Bytes), 11) == "NETSCAPE2.0")
        out.loops = true;
    }
    // Zeroed first, so an image without a control block reports delay 0 and disposal 0.
    GraphicsControlBlock gcb{};
    DGifSavedExtensionToGCB(gif, i, &gcb);
    out.delays.push_back(gcb.DelayTime);
    out.disposal.push_back(gcb.DisposalMode);
    const GifImageDesc& d = image.ImageDesc;
    // An image's own colour map goes before the file's shared one; with neither, the palette stays
    // empty.
    const ColorMapObject* map = d.ColorMap ? d.ColorMap : gif->SColorMap;
    canvas.palette.clear();
    for (int c = 0; map && c < map->ColorCount; ++c)
      canvas.palette.push_back({map->Colors[c].Red, map->Colors[c].Green, map->Colors[c].Blue});
    for (int y = 0; y < d.Height; ++y)
      for (int x = 0; x < d.Width; ++x)
        canvas.index[static_cast<std::size_t>(d.Top + y) * out.width + d.Left + x] =
            image.RasterBits[static_cast<std::size_t>(y) * d.Width + x];
    out.frames.push_back(canvas);
  }
  DGifCloseFile(gif, &error);
  return out;
}

// Same indices, and the same colours for every index used.
inline bool same_pixels(const indexed_image& a, const indexed_image& b) {
  if (a.width != b.width || a.height != b.height || a.index != b.index) return false;
  for (std::uint8_t i : a.index) {
    // Palettes may differ in length or in unused entries, but a used index must exist in both.
    if (i >= a.palette.size() || i >= b.palette.size()) return false;
    const rgb &p = a.palette[i], &q = b.palette[i];
    if (p.r != q.r || p.g != q.g || p.b != q.b) return false;
  }
  return true;
}

}  // namespace kolvari::testing
