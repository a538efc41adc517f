// The picture in the window: scaled on the CPU into the window's own pixels, or by a
// renderer's textures.
#include <SDL.h>

#include <algorithm>

#include "frontends/window/window_frontend.h"
#include "frontends/window/x_connection.h"

namespace kolvari {

// Turns a screen into window pixels by one of two paths that share picture_, the painted copy of
// the last screen version taken. With direct_ set, the CPU scales into the window surface and
// touches only the box of pixels that changed; otherwise the picture goes into a texture, which
// upload must fill before redraw copies it to the renderer. Flash and mark are mere deadlines
// compared with now() during a draw, so each appears or goes only when something draws. A screen
// whose version is already shown costs nothing, and once the display is lost nothing more is
// painted.
void window_frontend::present(const screen& s) noexcept {
  if (x_display_lost()) gone_ = true;
  if (gone_ || (shown_ && s.version() == shown_version_)) return;
  paint(s, picture_);
  shown_ = true;
  shown_version_ = s.version();
  if (direct_) {
    draw_direct(false);
    return;
  }
  upload();
  redraw();
}

// White until the flash deadline passes, then the picture's own surround colour, as 0xAARRGGBB.
std::uint32_t window_frontend::surround_now() noexcept {
  return now() < flash_until_ ? 0xffffffffu : picture_.surround;
}

// The bar sits directly above the picture, 4 to 12 pixels high. With area.y = 30 it is 12 high and
// starts at 18; with area.y = 0 there is no margin, so it is 4 high and covers the picture's top
// rows.
SDL_Rect window_frontend::mark_rect(const placement& area) noexcept {
  const int h = std::max(4, std::min(area.y, 12));
  return {area.x, std::max(0, area.y - h), area.w, h};
}

void window_frontend::show_sound(sound_seen how, double seconds) noexcept {
  // Shorter sounds are still shown for this many seconds, so a 0.05 s note is seen for 0.2 s.
  constexpr double least_seen = 0.2;
  (how == sound_seen::frame_flash ? flash_until_ : mark_until_) =
      now() + std::max(seconds, least_seen);
  redraw();
}

void window_frontend::draw_direct(bool all) {
  // Fetched afresh for each draw, since SDL invalidates a window's surface when the window is
  // resized.
  SDL_Surface* surface = SDL_GetWindowSurface(window_);
  if (!surface) return;
  // A partial draw is valid only over a surface that still matches the drawn_ fields. The
  // picture's size must match too, because the comparison below indexes drawn_argb_ with the new
  // picture's coordinates. A mark that is due or still on the surface lies outside the changed
  // box, so it also forces a full draw.
  if (surface->w != drawn_surface_w_ || surface->h != drawn_surface_h_ || !drawn_ ||
      picture_.width != drawn_w_ || picture_.height != drawn_h_ ||
      surround_now() != drawn_surround_ || now() < mark_until_ || mark_drawn_)
    all = true;
  if (!shown_) {
    SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 0, 0, 0));
    SDL_UpdateWindowSurface(window_);
    return;
  }
  const scaling how =
      plan_scaling(picture_.width, picture_.height, surface->w, surface->h, integer_scale_);
  placement changed{0, 0, picture_.width, picture_.height};
  if (!all) {
    // The box starts inside out, so x1 stays -1 when no pixel differs and nothing is drawn.
    // Changes at (3,5) and (10,7) give x 3 to 10 and y 5 to 7, a box 8 wide and 3 high.
    int x0 = picture_.width, y0 = picture_.height, x1 = -1, y1 = -1;
    for (int y = 0; y < picture_.height; ++y)
      for (int x = 0; x < picture_.width; ++x) {
        const std::size_t i = static_cast<std::size_t>(y) * picture_.width + x;
        if (picture_.argb[i] == drawn_argb_[i]) continue;
        x0 = std::min(x0, x), x1 = std::max(x1, x), y0 = std::min(y0, y), y1 = std::max(y1, y);
      }
    if (x1 < 0) return;
    changed = {x0, y0, x1 - x0 + 1, y1 - y0 + 1};
  }
  const placement region = scaled_region(picture_, how, changed);
  if (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) != 0) return;
  if (all) {
    const std::uint32_t c = surround_now();
    SDL_FillRect(surface, nullptr,
                 SDL_MapRGB(surface->format, static_cast<Uint8>(c >> 16),
                            static_cast<Uint8>(c >> 8), static_cast<Uint8>(c)));
    // Remembered so that the first draw after the deadline is a full one, which wipes the bar.
    mark_drawn_ = now() < mark_until_;
    if (mark_drawn_) {
      const SDL_Rect m = mark_rect(how.area);
      SDL_FillRect(surface, &m, SDL_MapRGB(surface->format, 0xff, 0xff, 0x55));
    }
  }
  // The pitch is in bytes, while the pointer below steps in 32-bit pixels.
  const int stride = surface->pitch / 4;
  auto* area = static_cast<std::uint32_t*>(surface->pixels) +
               static_cast<std::ptrdiff_t>(how.area.y) * stride + how.area.x;
  scale_region(picture_, how, region, area, stride);
  if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
  if (all) {
    SDL_UpdateWindowSurface(window_);
  } else {
    // The region is relative to the picture's area, but SDL wants window coordinates.
    const SDL_Rect r{how.area.x + region.x, how.area.y + region.y, region.w, region.h};
    SDL_UpdateWindowSurfaceRects(window_, &r, 1);
  }
  drawn_argb_ = picture_.argb;
  drawn_w_ = picture_.width, drawn_h_ = picture_.height;
  drawn_surface_w_ = surface->w, drawn_surface_h_ = surface->h;
  drawn_surround_ = surround_now();
  drawn_ = true;
}

void window_frontend::upload() {
  // The enlarged copy was made from the old pixels, so redraw has to make it again.
  enlarged_ready_ = false;
  if (!texture_ || texture_w_ != picture_.width || texture_h_ != picture_.height) {
    if (texture_) SDL_DestroyTexture(texture_);
    texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                                 picture_.width, picture_.height);
    if (!texture_) return;
    texture_w_ = picture_.width;
    texture_h_ = picture_.height;
  }
  SDL_UpdateTexture(texture_, nullptr, picture_.argb.data(),
                    picture_.width * static_cast<int>(sizeof(std::uint32_t)));
}

void window_frontend::redraw() {
  redraw_ = false;
  if (gone_) return;
  if (direct_) {
    draw_direct(true);
    return;
  }
  // The enlarged picture is made first: a change of target may leave the window's own
  // pixels undefined on some renderers.
  SDL_Texture* from = texture_;
  scaling how;
  if (shown_ && texture_) {
    int w = 0, h = 0;
    SDL_GetRendererOutputSize(renderer_, &w, &h);
    // Left unset when there is no picture or texture; the copy further down tests the same
    // condition before using it.
    how = plan_scaling(picture_.width, picture_.height, w, h, integer_scale_);
    if (how.factor_x > 1 || how.factor_y > 1) {
      const int big_w = picture_.width * how.factor_x, big_h = picture_.height * how.factor_y;
      // Whole-number enlargement comes first, with hard pixel edges, and the final copy then fits
      // it to the area. A 320 by 200 picture with factors of 2 gives a 640 by 400 texture, kept
      // until the picture or the factors change. If it can't be made, the plain texture is copied
      // instead.
      if (!enlarged_ || enlarged_w_ != big_w || enlarged_h_ != big_h) {
        if (enlarged_) SDL_DestroyTexture(enlarged_);
        enlarged_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET,
                                      big_w, big_h);
        enlarged_w_ = big_w;
        enlarged_h_ = big_h;
        enlarged_ready_ = false;
      }
      if (enlarged_ && !enlarged_ready_) {
        SDL_SetTextureScaleMode(texture_, SDL_ScaleModeNearest);
        enlarged_ready_ = SDL_SetRenderTarget(renderer_, enlarged_) == 0 &&
                          SDL_RenderCopy(renderer_, texture_, nullptr, nullptr) == 0;
        SDL_SetRenderTarget(renderer_, nullptr);
      }
      if (enlarged_ready_) from = enlarged_;
    }
  }
  const std::uint32_t c = shown_ ? surround_now() : 0xff000000u;
  SDL_SetRenderDrawColor(renderer_, static_cast<Uint8>(c >> 16), static_cast<Uint8>(c >> 8),
                         static_cast<Uint8>(c), 255);
  SDL_RenderClear(renderer_);
  if (shown_ && texture_) {
    SDL_SetTextureScaleMode(from, how.smooth ? SDL_ScaleModeLinear : SDL_ScaleModeNearest);
    const SDL_Rect to{how.area.x, how.area.y, how.area.w, how.area.h};
    SDL_RenderCopy(renderer_, from, nullptr, &to);
    if (now() < mark_until_) {
      const SDL_Rect m = mark_rect(how.area);
      SDL_SetRenderDrawColor(renderer_, 0xff, 0xff, 0x55, 255);
      SDL_RenderFillRect(renderer_, &m);
    }
  }
  // Before the present: after it, what the renderer drew into may hold anything.
  if (keep_rendered_ && SDL_GetRendererOutputSize(renderer_, &rendered_w_, &rendered_h_) == 0) {
    rendered_.assign(static_cast<std::size_t>(rendered_w_) * rendered_h_, 0);
    if (SDL_RenderReadPixels(renderer_, nullptr, SDL_PIXELFORMAT_ARGB8888, rendered_.data(),
                             rendered_w_ * 4) != 0)
      rendered_.clear();
  }
  SDL_RenderPresent(renderer_);
}

// Gives the pixels as opaque ARGB, or false when there are none. On the renderer path these are
// the ones redraw saved, which needs keep_rendered_ set beforehand.
bool window_frontend::read_back(std::vector<std::uint32_t>& argb, int& width, int& height) {
  if (gone_) return false;
  if (!direct_) {
    if (rendered_.empty()) return false;
    argb = rendered_, width = rendered_w_, height = rendered_h_;
    return true;
  }
  SDL_Surface* surface = SDL_GetWindowSurface(window_);
  if (!surface || (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) != 0)) return false;
  width = surface->w, height = surface->h;
  argb.resize(static_cast<std::size_t>(width) * height);
  for (int y = 0; y < height; ++y) {
    // Rows are stepped by pitch, as they may be padded beyond the width.
    const auto* row = reinterpret_cast<const std::uint32_t*>(
        static_cast<const Uint8*>(surface->pixels) + y * surface->pitch);
    for (int x = 0; x < width; ++x)
      argb[static_cast<std::size_t>(y) * width + x] = row[x] | 0xff000000u;
  }
  if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
  return true;
}

}  // namespace kolvari
