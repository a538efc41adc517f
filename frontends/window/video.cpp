// Which video driver and renderer the window uses, and its size and refresh rate.
#include <SDL.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "frontends/window/window_frontend.h"

namespace kolvari {

bool same_name(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) !=
        std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  return true;
}

bool driver_asked_for(std::string_view driver) {
  const char* asked = std::getenv("SDL_VIDEODRIVER");
  if (!asked) return false;
  std::string_view list(asked);
  while (!list.empty()) {
    const std::size_t comma = list.find(',');
    if (same_name(list.substr(0, comma), driver)) return true;
    if (comma == std::string_view::npos) break;
    list.remove_prefix(comma + 1);
  }
  return false;
}

namespace {

// Without a user's choice SDL tries every driver it has, and its Wayland client prints a
// complaint of its own when it has no socket to look for.
bool wayland_reachable() {
  if (std::getenv("WAYLAND_SOCKET")) return true;
  const char* display = std::getenv("WAYLAND_DISPLAY");
  if (display && display[0] == '/') return true;
  const char* runtime_dir = std::getenv("XDG_RUNTIME_DIR");
  return runtime_dir && *runtime_dir;
}

}  // namespace

void choose_video_drivers() {
  if (std::getenv("SDL_VIDEODRIVER")) return;
  std::string list;
  for (int i = 0; i < SDL_GetNumVideoDrivers(); ++i) {
    const std::string_view name = SDL_GetVideoDriver(i);
    if (same_name(name, "offscreen") || same_name(name, "dummy")) continue;
    if (same_name(name, "wayland") && !wayland_reachable()) continue;
    if (!list.empty()) list += ',';
    list += name;
  }
  if (!list.empty()) SDL_SetHint(SDL_HINT_VIDEODRIVER, list.c_str());
}

namespace {

// OpenGL drawn by the CPU: no faster than SDL's own software renderer, and much heavier.
bool drawn_in_software(SDL_Renderer* renderer) {
  SDL_RendererInfo info;
  if (SDL_GetRendererInfo(renderer, &info) != 0) return false;
  if (info.flags & SDL_RENDERER_SOFTWARE) return true;
  const std::string_view name = info.name ? info.name : "";
  if (name.substr(0, 6) != "opengl") return false;
  using get_string = const unsigned char* (*)(unsigned);
  auto gl_get_string = reinterpret_cast<get_string>(SDL_GL_GetProcAddress("glGetString"));
  if (!gl_get_string) return false;
  constexpr unsigned gl_renderer = 0x1F01;
  const unsigned char* text = gl_get_string(gl_renderer);
  if (!text) return false;
  std::string lower(reinterpret_cast<const char*>(text));
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  for (const char* soft :
       {"llvmpipe", "softpipe", "software rasterizer", "swrast", "lavapipe", "swr"})
    if (lower.find(soft) != std::string::npos) return true;
  return false;
}

// Where no GPU is at hand, OpenGL is drawn by the CPU: trying it first would cost the
// start-up time and memory of loading it for nothing.
bool no_gpu_at_hand() {
  if (const char* soft = std::getenv("LIBGL_ALWAYS_SOFTWARE");
      soft && *soft && std::string_view(soft) != "0")
    return true;
  for (int n = 128; n < 136; ++n)
    if (access(("/dev/dri/renderD" + std::to_string(n)).c_str(), R_OK | W_OK) == 0) return false;
  return true;
}

}  // namespace

bool window_frontend::create_renderer(renderer_choice choice) {
  if (choice == renderer_choice::automatic && no_gpu_at_hand()) choice = renderer_choice::software;
  // No vsync: a present must never hold up the program; the core lets each picture stand
  // its frame itself.
  if (choice != renderer_choice::software) {
    renderer_ =
        SDL_CreateRenderer(window_, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_TARGETTEXTURE);
    if (!renderer_) renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_ACCELERATED);
    if (renderer_ && drawn_in_software(renderer_)) {
      if (choice == renderer_choice::automatic) {
        SDL_DestroyRenderer(renderer_);
        renderer_ = nullptr;
      } else {
        std::fputs(
            "kolvari: OpenGL here is drawn in software, at several times the CPU and memory; "
            "--renderer auto would draw in software without it\n",
            stderr);
      }
    }
  }
  if (renderer_) return true;
  // In software the picture is scaled straight into the window's own pixels, and only what
  // changed: no renderer in between, and not a texture of a GL renderer behind them either.
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  if (SDL_Surface* surface = SDL_GetWindowSurface(window_);
      surface && (surface->format->format == SDL_PIXELFORMAT_RGB888 ||
                  surface->format->format == SDL_PIXELFORMAT_ARGB8888)) {
    direct_ = true;
    return true;
  }
  renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
  return renderer_ != nullptr;
}

std::string window_frontend::renderer_name() const {
  if (direct_) return "window surface";
  SDL_RendererInfo info;
  if (!renderer_ || SDL_GetRendererInfo(renderer_, &info) != 0 || !info.name) return {};
  return info.name;
}

void window_frontend::size_window(const window_options& o) {
  SDL_Rect usable;
  int top = 0, left = 0, bottom = 0, right = 0;
  const int display = std::max(0, SDL_GetWindowDisplayIndex(window_));
  // The work area the window manager reports (_NET_WORKAREA), the screen's where none is.
  if (SDL_GetDisplayUsableBounds(display, &usable) != 0) usable = {0, 0, unit_w, unit_h};
  // Before a window manager has framed the window its frame is not known: room for a
  // title bar, which is most of any frame.
  if (SDL_GetWindowBordersSize(window_, &top, &left, &bottom, &right) != 0) top = 32;
  const int room_w = usable.w - left - right, room_h = usable.h - top - bottom;
  int w = o.width, h = o.height;
  // A size kept from a larger screen is given up on this one.
  if (w < unit_w || h < unit_h || w > room_w || h > room_h) {
    const int times = std::max(unit_w / step_w, std::min(room_w / step_w, room_h / step_h));
    w = step_w * times;
    h = step_h * times;
  }
  SDL_SetWindowSize(window_, w, h);
  if (!o.fullscreen)
    SDL_SetWindowPosition(window_, usable.x + std::max(0, (usable.w - w) / 2),
                          usable.y + top + std::max(0, (room_h - h) / 2));
}

void window_frontend::read_frame_period() {
  SDL_DisplayMode mode;
  const int display = SDL_GetWindowDisplayIndex(window_);
  if (display >= 0 && SDL_GetCurrentDisplayMode(display, &mode) == 0 && mode.refresh_rate > 0)
    frame_period_ = 1.0 / mode.refresh_rate;
  else
    frame_period_ = 1.0 / 60;
}

}  // namespace kolvari
