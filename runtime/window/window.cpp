#include "runtime/window/window.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <limits>
#include <mutex>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "runtime/picture.h"
#include "runtime/signals.h"
#include "runtime/square_wave.h"

namespace kolvari {

namespace {

constexpr const char* title = "KOLVARI for Theater";
// Even a wait for ever wakes this often, so that a stop signal is seen soon on every video
// driver.
constexpr double longest_sleep = 0.1;
// The last of a wait is slept on the clock instead of on events, whose timeout counts whole
// milliseconds and may be a millisecond late besides.
constexpr double clock_sleep = 0.002;
// The sound device is opened at the first wait at least this long (or the first sound), so
// that opening it neither holds up the first picture nor stretches a short wait.
constexpr double wait_long_enough_to_open_audio = 0.25;
// The window's inside is a whole multiple of this.
constexpr int unit_w = 640, unit_h = 480;

bool same_name(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  return true;
}

// SDL falls back to drivers that show nothing; those are taken only when asked for by name.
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

// Without a user's choice SDL tries every driver it has, and its Wayland client prints a
// complaint of its own when it has no socket to look for.
bool wayland_reachable() {
  if (std::getenv("WAYLAND_SOCKET")) return true;
  const char* display = std::getenv("WAYLAND_DISPLAY");
  if (display && display[0] == '/') return true;
  const char* runtime_dir = std::getenv("XDG_RUNTIME_DIR");
  return runtime_dir && *runtime_dir;
}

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

double local_time_of_day() {
  using clock = std::chrono::system_clock;
  const auto now = clock::now();
  const std::time_t t = clock::to_time_t(now);
  std::tm tm{};
  localtime_r(&t, &tm);
  double fraction = std::chrono::duration<double>(now - clock::from_time_t(t)).count();
  fraction = std::clamp(fraction, 0.0, 0.999999);
  return tm.tm_hour * 3600.0 + tm.tm_min * 60.0 + tm.tm_sec + fraction;
}

key_text key_for(const SDL_Keysym& k) {
  switch (k.sym) {
    case SDLK_RETURN:
    case SDLK_KP_ENTER: return key_text(1, keys::enter);
    case SDLK_ESCAPE: return key_text(1, keys::esc);
    case SDLK_BACKSPACE: return key_text(1, keys::backspace);
    case SDLK_TAB: return key_text(1, keys::tab);
    default: break;
  }
  if (k.scancode >= SDL_SCANCODE_F1 && k.scancode <= SDL_SCANCODE_F10)
    return keys::extended(keys::f1 + (k.scancode - SDL_SCANCODE_F1));
  const bool num_lock = (k.mod & KMOD_NUM) != 0;
  switch (k.scancode) {
    case SDL_SCANCODE_UP: return keys::extended(keys::up);
    case SDL_SCANCODE_DOWN: return keys::extended(keys::down);
    case SDL_SCANCODE_LEFT: return keys::extended(keys::left);
    case SDL_SCANCODE_RIGHT: return keys::extended(keys::right);
    case SDL_SCANCODE_HOME: return keys::extended(keys::home);
    case SDL_SCANCODE_END: return keys::extended(keys::end);
    case SDL_SCANCODE_DELETE: return keys::extended(keys::del);
    default: break;
  }
  // With Num Lock off the keypad is a second set of cursor keys; with it on it types digits,
  // which come as text.
  if (!num_lock) switch (k.scancode) {
      case SDL_SCANCODE_KP_8: return keys::extended(keys::up);
      case SDL_SCANCODE_KP_2: return keys::extended(keys::down);
      case SDL_SCANCODE_KP_4: return keys::extended(keys::left);
      case SDL_SCANCODE_KP_6: return keys::extended(keys::right);
      case SDL_SCANCODE_KP_7: return keys::extended(keys::home);
      case SDL_SCANCODE_KP_1: return keys::extended(keys::end);
      case SDL_SCANCODE_KP_PERIOD: return keys::extended(keys::del);
      default: break;
    }
  return {};
}

// The sound libraries print complaints of their own when they find no device; the one
// notice the front end gives says it all.
class quiet_stderr {
 public:
  quiet_stderr() {
    std::fflush(stderr);
    saved_ = dup(STDERR_FILENO);
    const int null = ::open("/dev/null", O_WRONLY);
    if (saved_ >= 0 && null >= 0) dup2(null, STDERR_FILENO);
    if (null >= 0) close(null);
  }
  ~quiet_stderr() {
    if (saved_ < 0) return;
    std::fflush(stderr);
    dup2(saved_, STDERR_FILENO);
    close(saved_);
  }
  quiet_stderr(const quiet_stderr&) = delete;
  quiet_stderr& operator=(const quiet_stderr&) = delete;

 private:
  int saved_ = -1;
};

bool is_enter(SDL_Keycode k) { return k == SDLK_RETURN || k == SDLK_KP_ENTER; }

bool ends_the_run(const SDL_Event& e) {
  if (e.type == SDL_QUIT) return true;
  return e.type == SDL_KEYDOWN && e.key.keysym.sym == SDLK_c && (e.key.keysym.mod & KMOD_CTRL);
}

class window_frontend final : public frontend {
 public:
  explicit window_frontend(const window_options& o)
      : fixed_clock_(o.start_clock), integer_scale_(o.integer_scale), mute_(o.mute) {}
  ~window_frontend() override;

  // Returns false with `error` set; the destructor undoes whatever was done.
  bool open(const window_options& o, std::string& error);

  double now() override {
    return static_cast<double>(SDL_GetPerformanceCounter() - counter_start_) / counter_rate_;
  }
  double start_clock() const override { return start_clock_; }
  double frame_period() const override { return frame_period_; }
  std::optional<run_end> wait_until(double deadline, key_buffer& keys, bool wake_on_key) override;
  void present(const screen& s) override;
  void sound(std::span<const note> notes) override;
  bool live_keyboard() const override { return true; }
  void set_title(std::string_view text) override;
  comforts comforts_wanted(comforts in_effect) override {
    in_effect.left_handed ^= flip_left_handed_;
    in_effect.slow ^= flip_slow_;
    flip_left_handed_ = flip_slow_ = false;
    return in_effect;
  }
  std::string renderer_name() const;

 private:
  bool create_renderer(renderer_choice choice);
  void size_window(bool fullscreen);
  void open_audio();
  static void SDLCALL fill_audio(void* self, Uint8* stream, int bytes);
  // False when the event ends the run.
  bool handle(const SDL_Event& e, key_buffer& keys);
  bool take_events(key_buffer& keys);
  void toggle_fullscreen();
  void read_frame_period();
  void upload();
  void redraw();
  // The software way: scales what changed since the last present (everything when `all`)
  // into the window's pixels.
  void draw_direct(bool all);

  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  SDL_Texture* texture_ = nullptr;
  int texture_w_ = 0, texture_h_ = 0;
  // The picture blown up by whole factors (nearest), filtered linearly onto the window.
  SDL_Texture* enlarged_ = nullptr;
  int enlarged_w_ = 0, enlarged_h_ = 0;
  bool enlarged_ready_ = false;
  bool direct_ = false;
  // What the window's pixels show, for drawing only what changed.
  std::vector<std::uint32_t> drawn_argb_;
  int drawn_w_ = 0, drawn_h_ = 0, drawn_surface_w_ = 0, drawn_surface_h_ = 0;
  std::uint32_t drawn_surround_ = 0;
  bool drawn_ = false;
  picture picture_;
  bool shown_ = false;
  std::uint64_t shown_version_ = 0;
  bool redraw_ = false;
  double frame_period_ = 1.0 / 60;
  // F2 and F3 pressed an odd number of times since the core last asked; a wait returns early
  // after one so that the title says so at once.
  bool flip_left_handed_ = false, flip_slow_ = false, toggled_ = false;

  SDL_AudioDeviceID audio_ = 0;
  bool audio_tried_ = false;
  std::int64_t audio_lead_ = 0;  // samples
  bool audio_started_by_us_ = false;  // SDL_AudioInit outside SDL_InitSubSystem
  std::unique_ptr<square_wave> synth_;

  Uint64 counter_start_ = 0;
  double counter_rate_ = 1;
  double fixed_clock_;
  double start_clock_ = 0;
  bool integer_scale_;
  bool mute_;
  bool sdl_ = false;
  // The window was destroyed from outside: nothing may be asked of it any more.
  bool gone_ = false;
};

window_frontend* open_frontend = nullptr;

// An X window destroyed from outside turns every later request on it into an error, which
// Xlib's own handler answers by ending the process. Those are the window's end, not ours.
XErrorHandler previous_x_handler = nullptr;
Display* x_display = nullptr;
Window x_window = 0;
bool x_window_gone = false;

int on_x_error(Display* display, XErrorEvent* e) {
  if (x_window != 0 && (e->resourceid == x_window || x_window_gone) &&
      (e->error_code == BadWindow || e->error_code == BadDrawable || e->error_code == BadMatch)) {
    x_window_gone = true;
    return 0;
  }
  return previous_x_handler ? previous_x_handler(display, e) : 0;
}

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
  for (const char* soft : {"llvmpipe", "softpipe", "software rasterizer", "swrast", "lavapipe", "swr"})
    if (lower.find(soft) != std::string::npos) return true;
  return false;
}

// Where no GPU is at hand, OpenGL is drawn by the CPU: trying it first would cost the
// start-up time and memory of loading it for nothing.
bool no_gpu_at_hand() {
  if (const char* soft = std::getenv("LIBGL_ALWAYS_SOFTWARE"); soft && *soft && std::string_view(soft) != "0")
    return true;
  for (int n = 128; n < 136; ++n)
    if (access(("/dev/dri/renderD" + std::to_string(n)).c_str(), R_OK | W_OK) == 0) return false;
  return true;
}

bool window_frontend::create_renderer(renderer_choice choice) {
  if (choice == renderer_choice::automatic && no_gpu_at_hand()) choice = renderer_choice::software;
  // No vsync: a present must never hold up the program; the core lets each picture stand
  // its frame itself.
  if (choice != renderer_choice::software) {
    renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_TARGETTEXTURE);
    if (!renderer_) renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_ACCELERATED);
    if (renderer_ && choice == renderer_choice::automatic && drawn_in_software(renderer_)) {
      SDL_DestroyRenderer(renderer_);
      renderer_ = nullptr;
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

void window_frontend::size_window(bool fullscreen) {
  SDL_Rect usable;
  int top = 0, left = 0, bottom = 0, right = 0;
  const int display = std::max(0, SDL_GetWindowDisplayIndex(window_));
  if (SDL_GetDisplayUsableBounds(display, &usable) != 0) usable = {0, 0, unit_w, unit_h};
  // Before a window manager has framed the window its frame is not known: room for a
  // title bar, which is most of any frame.
  if (SDL_GetWindowBordersSize(window_, &top, &left, &bottom, &right) != 0) top = 32;
  const int times = std::max(1, std::min((usable.w - left - right) / unit_w, (usable.h - top - bottom) / unit_h));
  SDL_SetWindowSize(window_, unit_w * times, unit_h * times);
  if (!fullscreen)
    SDL_SetWindowPosition(window_, usable.x + (usable.w - unit_w * times) / 2,
                          usable.y + top + (usable.h - top - bottom - unit_h * times) / 2);
}

// What the open window's title says, for tests on other threads.
std::mutex title_lock;
std::string shown_title;

void window_frontend::set_title(std::string_view text) {
  const std::string t(text);
  if (!gone_) SDL_SetWindowTitle(window_, t.c_str());
  std::lock_guard lock(title_lock);
  shown_title = t;
}

bool window_frontend::open(const window_options& o, std::string& error) {
  SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
  // SDL would turn SIGINT and SIGTERM into a closed window (status 0); the run's own handler
  // ends it as signalled instead.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
  choose_video_drivers();
  // Before SDL opens the display: SDL puts back the handler it found before closing it, and
  // the last answers about a window destroyed from outside come in then.
  static const bool x_handler_set = [] {
    previous_x_handler = XSetErrorHandler(&on_x_error);
    return true;
  }();
  (void)x_handler_set;
  if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
    error = std::string("no display to open a window on (") + SDL_GetError() +
            "); run with --headless";
    return false;
  }
  sdl_ = true;
  const char* driver = SDL_GetCurrentVideoDriver();
  const std::string_view chosen = driver ? driver : "";
  const bool invisible = same_name(chosen, "offscreen") || same_name(chosen, "dummy");
  if (invisible && !driver_asked_for(chosen)) {
    error = "no display to open a window on; run with --headless";
    return false;
  }
  // Nobody sees an invisible window: drawing it in software, without a GL driver behind the
  // window's pixels either, spares loading one (and its leaks under the sanitizers).
  if (invisible) {
    SDL_SetHint(SDL_HINT_RENDER_DRIVER, "software");
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  }

  Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI | SDL_WINDOW_HIDDEN;
  if (o.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
  window_ = SDL_CreateWindow(title, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, unit_w, unit_h, flags);
  if (!window_) {
    error = std::string("cannot open a window (") + SDL_GetError() + "); run with --headless";
    return false;
  }
  {
    std::lock_guard lock(title_lock);
    shown_title = title;
  }
  // Narrower than the text screen's 640 pixels, the letters can only be shrunk.
  SDL_SetWindowMinimumSize(window_, unit_w, unit_h);
  size_window(o.fullscreen);
  if (!create_renderer(o.renderer)) {
    error = std::string("cannot draw in the window (") + SDL_GetError() + "); run with --headless";
    return false;
  }
  // After the renderer: making an OpenGL one makes the X window anew.
  SDL_SysWMinfo wm;
  SDL_VERSION(&wm.version);
  if (SDL_GetWindowWMInfo(window_, &wm) && wm.subsystem == SDL_SYSWM_X11) {
    x_display = wm.info.x11.display;
    x_window = wm.info.x11.window;
    x_window_gone = false;
    SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
  }
  read_frame_period();
  SDL_StartTextInput();
  SDL_ShowWindow(window_);
  // Black until the first picture; in software the first picture fills it all anyway.
  if (!direct_) redraw();
  // The run begins once the window is up, so typed-ahead keys keep their distances from it.
  counter_rate_ = static_cast<double>(SDL_GetPerformanceFrequency());
  counter_start_ = SDL_GetPerformanceCounter();
  start_clock_ = fixed_clock_ >= 0 ? fixed_clock_ : local_time_of_day();
  open_frontend = this;
  return true;
}

window_frontend::~window_frontend() {
  if (open_frontend == this) open_frontend = nullptr;
  {
    std::lock_guard lock(title_lock);
    shown_title.clear();
  }
  if (audio_) SDL_CloseAudioDevice(audio_);
  if (audio_started_by_us_) SDL_AudioQuit();
  if (enlarged_) SDL_DestroyTexture(enlarged_);
  if (texture_) SDL_DestroyTexture(texture_);
  if (renderer_) SDL_DestroyRenderer(renderer_);
  if (window_) SDL_DestroyWindow(window_);
  // The answers to destroying a window that is gone come back as errors, up to the closing
  // of the connection by SDL_Quit: the handler stays ours until then.
  if (sdl_) SDL_Quit();
  x_window = 0;
  x_display = nullptr;
}

void window_frontend::open_audio() {
  audio_tried_ = true;
  SDL_AudioSpec want{};
  want.freq = 48000;
  want.format = AUDIO_F32SYS;
  want.channels = 1;
  // 10 ms a buffer: a whole number of milliseconds, as devices that keep time by sleeping
  // need.
  want.samples = 480;
  want.callback = &window_frontend::fill_audio;
  want.userdata = this;
  auto start_device = [&] {
    SDL_AudioSpec have{};
    audio_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
    if (!audio_) return false;
    synth_ = std::make_unique<square_wave>(have.freq);
    // The device takes a buffer at a time and may hold another; the program's next notes
    // come a few milliseconds late at most.
    audio_lead_ = 2 * static_cast<std::int64_t>(have.samples) + have.freq / 200;
    SDL_PauseAudioDevice(audio_, 0);
    return true;
  };
  bool subsystem;
  {
    quiet_stderr quiet;
    subsystem = SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
    if (subsystem && start_device()) return;
  }
  std::fprintf(stderr, "kolvari: no audio device (%s); going on without sound\n", SDL_GetError());
  // SDL does not fall back by itself. Silent through the same path, so nothing else changes;
  // when the subsystem was started, SDL_Quit also shuts down what replaces it.
  if (subsystem) SDL_AudioQuit();
  if (SDL_AudioInit("dummy") != 0) return;
  audio_started_by_us_ = !subsystem;
  start_device();
}

void SDLCALL window_frontend::fill_audio(void* self, Uint8* stream, int bytes) {
  auto* f = static_cast<window_frontend*>(self);
  float* samples = reinterpret_cast<float*>(stream);
  const auto count = static_cast<std::size_t>(bytes) / sizeof(float);
  if (f->synth_) f->synth_->render(std::span<float>(samples, count));
  else std::fill(samples, samples + count, 0.0f);
}

void window_frontend::sound(std::span<const note> notes) {
  if (mute_) return;
  if (!audio_tried_) open_audio();
  if (!audio_ || !synth_) return;
  const double t = now();
  SDL_LockAudioDevice(audio_);
  synth_->play_at(notes, t, audio_lead_);
  SDL_UnlockAudioDevice(audio_);
}

void window_frontend::read_frame_period() {
  SDL_DisplayMode mode;
  const int display = SDL_GetWindowDisplayIndex(window_);
  if (display >= 0 && SDL_GetCurrentDisplayMode(display, &mode) == 0 && mode.refresh_rate > 0)
    frame_period_ = 1.0 / mode.refresh_rate;
  else
    frame_period_ = 1.0 / 60;
}

void window_frontend::toggle_fullscreen() {
  const bool full = (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN) != 0;
  SDL_SetWindowFullscreen(window_, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
  redraw_ = true;
}

bool window_frontend::handle(const SDL_Event& e, key_buffer& keys) {
  if (ends_the_run(e)) return false;
  switch (e.type) {
    case SDL_SYSWMEVENT:
      if (e.syswm.msg && e.syswm.msg->subsystem == SDL_SYSWM_X11) {
        const XEvent& x = e.syswm.msg->msg.x11.event;
        if (x.type == DestroyNotify && x.xdestroywindow.window == x_window) x_window_gone = true;
      }
      if (x_window_gone) {
        gone_ = true;
        return false;
      }
      break;
    case SDL_WINDOWEVENT:
      switch (e.window.event) {
        case SDL_WINDOWEVENT_DISPLAY_CHANGED: read_frame_period(); [[fallthrough]];
        case SDL_WINDOWEVENT_SHOWN:
        case SDL_WINDOWEVENT_EXPOSED:
        case SDL_WINDOWEVENT_SIZE_CHANGED:
        case SDL_WINDOWEVENT_MAXIMIZED:
        case SDL_WINDOWEVENT_RESTORED: redraw_ = true; break;
        default: break;
      }
      break;
    case SDL_RENDER_TARGETS_RESET:
    case SDL_RENDER_DEVICE_RESET:
      // The textures may be gone with the device; they are made again from the picture.
      if (direct_) break;
      if (texture_) SDL_DestroyTexture(texture_);
      if (enlarged_) SDL_DestroyTexture(enlarged_);
      texture_ = enlarged_ = nullptr;
      if (shown_) upload();
      redraw_ = true;
      break;
    case SDL_KEYDOWN: {
      const SDL_Keysym& k = e.key.keysym;
      if ((is_enter(k.sym) && (k.mod & KMOD_ALT)) || k.sym == SDLK_F11) {
        if (!e.key.repeat) toggle_fullscreen();
        break;
      }
      // The comforts are the front end's keys: no program ever sees F2 or F3.
      if (k.scancode == SDL_SCANCODE_F2 || k.scancode == SDL_SCANCODE_F3) {
        if (e.key.repeat) break;
        (k.scancode == SDL_SCANCODE_F2 ? flip_left_handed_ : flip_slow_) ^= true;
        toggled_ = true;
        break;
      }
      const key_text key = key_for(k);
      if (!key.empty()) keys.push(key);
      break;
    }
    case SDL_TEXTINPUT:
      // Printable ASCII only; the bytes of any other character are dropped with it.
      for (const char* p = e.text.text; *p; ++p)
        if (*p >= 32 && *p <= 126) keys.push(key_text(1, *p));
      break;
    default: break;
  }
  return true;
}

std::optional<run_end> window_frontend::wait_until(double deadline, key_buffer& keys, bool wake_on_key) {
  const run_end closed{"window-closed", 0};
  for (;;) {
    if (auto end = stop_signal_end()) return end;
    if (!take_events(keys)) return closed;
    if (redraw_) redraw();
    if (wake_on_key && !keys.empty()) return std::nullopt;
    if (std::exchange(toggled_, false)) return std::nullopt;
    const double t = now();
    if (t >= deadline) return std::nullopt;
    if (!audio_tried_ && !mute_ && shown_ && deadline - t >= wait_long_enough_to_open_audio) {
      open_audio();
      continue;
    }
    const double wait = std::min(deadline - t, longest_sleep);
    if (wait > clock_sleep) {
      // Wakes at the first event; whole milliseconds, rounded down: the rest is slept on the
      // clock on a later round.
      const int ms = static_cast<int>((wait - clock_sleep) * 1000) + 1;
      if (x_display) {
        // On the X connection itself: SDL's own wait sends itself a wakeup message to the
        // window, which fails once the window has been destroyed from outside.
        if (XPending(x_display) == 0) {
          pollfd p{ConnectionNumber(x_display), POLLIN, 0};
          poll(&p, 1, ms);
        }
        continue;
      }
      SDL_Event e;
      if (SDL_WaitEventTimeout(&e, ms) != 0 && !handle(e, keys)) return closed;
    } else {
      std::this_thread::sleep_for(std::chrono::duration<double>(wait));
    }
  }
}

bool window_frontend::take_events(key_buffer& keys) {
  SDL_Event e;
  while (SDL_PollEvent(&e))
    if (!handle(e, keys)) return false;
  return !gone_;
}

void window_frontend::present(const screen& s) {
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

void window_frontend::draw_direct(bool all) {
  SDL_Surface* surface = SDL_GetWindowSurface(window_);
  if (!surface) return;
  if (surface->w != drawn_surface_w_ || surface->h != drawn_surface_h_ || !drawn_ ||
      picture_.width != drawn_w_ || picture_.height != drawn_h_ || picture_.surround != drawn_surround_)
    all = true;
  if (!shown_) {
    SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 0, 0, 0));
    SDL_UpdateWindowSurface(window_);
    return;
  }
  const scaling how = plan_scaling(picture_.width, picture_.height, surface->w, surface->h, integer_scale_);
  placement changed{0, 0, picture_.width, picture_.height};
  if (!all) {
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
    const std::uint32_t c = picture_.surround;
    SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, static_cast<Uint8>(c >> 16),
                                              static_cast<Uint8>(c >> 8), static_cast<Uint8>(c)));
  }
  const int stride = surface->pitch / 4;
  auto* area = static_cast<std::uint32_t*>(surface->pixels) + static_cast<std::ptrdiff_t>(how.area.y) * stride + how.area.x;
  scale_region(picture_, how, region, area, stride);
  if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
  if (all) {
    SDL_UpdateWindowSurface(window_);
  } else {
    const SDL_Rect r{how.area.x + region.x, how.area.y + region.y, region.w, region.h};
    SDL_UpdateWindowSurfaceRects(window_, &r, 1);
  }
  drawn_argb_ = picture_.argb;
  drawn_w_ = picture_.width, drawn_h_ = picture_.height;
  drawn_surface_w_ = surface->w, drawn_surface_h_ = surface->h;
  drawn_surround_ = picture_.surround;
  drawn_ = true;
}

void window_frontend::upload() {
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
    how = plan_scaling(picture_.width, picture_.height, w, h, integer_scale_);
    if (how.factor_x > 1 || how.factor_y > 1) {
      const int big_w = picture_.width * how.factor_x, big_h = picture_.height * how.factor_y;
      if (!enlarged_ || enlarged_w_ != big_w || enlarged_h_ != big_h) {
        if (enlarged_) SDL_DestroyTexture(enlarged_);
        enlarged_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, big_w, big_h);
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
  const std::uint32_t c = shown_ ? picture_.surround : 0xff000000u;
  SDL_SetRenderDrawColor(renderer_, static_cast<Uint8>(c >> 16), static_cast<Uint8>(c >> 8),
                         static_cast<Uint8>(c), 255);
  SDL_RenderClear(renderer_);
  if (shown_ && texture_) {
    SDL_SetTextureScaleMode(from, how.smooth ? SDL_ScaleModeLinear : SDL_ScaleModeNearest);
    const SDL_Rect to{how.area.x, how.area.y, how.area.w, how.area.h};
    SDL_RenderCopy(renderer_, from, nullptr, &to);
  }
  SDL_RenderPresent(renderer_);
}

}  // namespace

std::unique_ptr<frontend> open_window(const window_options& options, std::string& error) {
  auto front = std::make_unique<window_frontend>(options);
  if (!front->open(options, error)) return nullptr;
  return front;
}

std::string window_renderer_name() { return open_frontend ? open_frontend->renderer_name() : std::string(); }

void request_window_close() {
  SDL_Event e{};
  e.type = SDL_QUIT;
  e.quit.timestamp = SDL_GetTicks();
  SDL_PushEvent(&e);
}

void press_window_key(std::string_view name, held_keys held) {
  SDL_Event e{};
  e.type = SDL_KEYDOWN;
  e.key.timestamp = SDL_GetTicks();
  e.key.state = SDL_PRESSED;
  e.key.keysym.scancode = SDL_GetScancodeFromName(std::string(name).c_str());
  e.key.keysym.sym = SDL_GetKeyFromScancode(e.key.keysym.scancode);
  int mod = KMOD_NONE;
  if (held.alt) mod |= KMOD_LALT;
  if (held.ctrl) mod |= KMOD_LCTRL;
  if (held.num_lock) mod |= KMOD_NUM;
  e.key.keysym.mod = static_cast<Uint16>(mod);
  SDL_PushEvent(&e);
}

std::string window_title() {
  std::lock_guard lock(title_lock);
  return shown_title;
}

void type_window_text(std::string_view text) {
  SDL_Event e{};
  e.type = SDL_TEXTINPUT;
  e.text.timestamp = SDL_GetTicks();
  const std::size_t n = std::min(text.size(), sizeof e.text.text - 1);
  std::copy_n(text.data(), n, e.text.text);
  SDL_PushEvent(&e);
}

}  // namespace kolvari
