#include "runtime/window/window.h"

#include <SDL.h>
#include <fcntl.h>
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

#include "runtime/picture.h"
#include "runtime/signals.h"
#include "runtime/square_wave.h"

namespace kolvari {

namespace {

constexpr const char* title = "KOLVARI for Theater";
// Even a wait for ever wakes this often, so that a stop signal is seen soon on every video
// driver.
constexpr double longest_sleep = 0.1;
// Below this a wait sleeps on the clock instead of on events, whose timeout counts whole
// milliseconds.
constexpr double shortest_event_wait = 0.001;
// Events are looked at about this often in a busy poll loop, and at least this often
// through a run of very short waits.
constexpr double pump_interval = 0.02;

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
  explicit window_frontend(const window_options& o) : fixed_clock_(o.start_clock) {}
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

 private:
  void open_audio();
  static void SDLCALL fill_audio(void* self, Uint8* stream, int bytes);
  // False when the event ends the run.
  bool handle(const SDL_Event& e, key_buffer& keys);
  bool take_events(key_buffer& keys);
  void toggle_fullscreen();
  void read_frame_period();
  void upload();
  void redraw();

  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  SDL_Texture* texture_ = nullptr;
  int texture_w_ = 0, texture_h_ = 0;
  picture picture_;
  bool shown_ = false;
  std::uint64_t shown_version_ = 0;
  bool redraw_ = false;
  double frame_period_ = 1.0 / 60;
  double last_pump_ = -1;
  // F2 and F3 pressed an odd number of times since the core last asked; a wait returns early
  // after one so that the title says so at once.
  bool flip_left_handed_ = false, flip_slow_ = false, toggled_ = false;

  SDL_AudioDeviceID audio_ = 0;
  bool audio_started_by_us_ = false;  // SDL_AudioInit outside SDL_InitSubSystem
  std::unique_ptr<square_wave> synth_;

  Uint64 counter_start_ = 0;
  double counter_rate_ = 1;
  double fixed_clock_;
  double start_clock_ = 0;
  bool sdl_ = false;
};

// What the open window's title says, for tests on other threads.
std::mutex title_lock;
std::string shown_title;

void window_frontend::set_title(std::string_view text) {
  const std::string t(text);
  SDL_SetWindowTitle(window_, t.c_str());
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

  int scale = 3;
  SDL_Rect usable;
  if (SDL_GetDisplayUsableBounds(0, &usable) == 0)
    scale = std::max(2, std::min(usable.w * 4 / 5 / 320, usable.h * 4 / 5 / 240));
  Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
  if (o.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
  window_ = SDL_CreateWindow(title, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 320 * scale,
                             240 * scale, flags);
  if (!window_) {
    error = std::string("cannot open a window (") + SDL_GetError() + "); run with --headless";
    return false;
  }
  {
    std::lock_guard lock(title_lock);
    shown_title = title;
  }
  // Narrower than the text screen's 640 pixels, whole columns of every letter would go.
  SDL_SetWindowMinimumSize(window_, 640, 480);
  renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC);
  if (!renderer_) renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_PRESENTVSYNC);
  if (!renderer_) renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
  if (!renderer_) {
    error = std::string("cannot draw in the window (") + SDL_GetError() + "); run with --headless";
    return false;
  }
  read_frame_period();
  if (!o.mute) open_audio();
  SDL_StartTextInput();

  redraw();
  // The run begins once the window is up, so typed-ahead keys keep their distances from it.
  counter_rate_ = static_cast<double>(SDL_GetPerformanceFrequency());
  counter_start_ = SDL_GetPerformanceCounter();
  start_clock_ = fixed_clock_ >= 0 ? fixed_clock_ : local_time_of_day();
  return true;
}

window_frontend::~window_frontend() {
  {
    std::lock_guard lock(title_lock);
    shown_title.clear();
  }
  if (audio_) SDL_CloseAudioDevice(audio_);
  if (audio_started_by_us_) SDL_AudioQuit();
  if (texture_) SDL_DestroyTexture(texture_);
  if (renderer_) SDL_DestroyRenderer(renderer_);
  if (window_) SDL_DestroyWindow(window_);
  if (sdl_) SDL_Quit();
}

void window_frontend::open_audio() {
  SDL_AudioSpec want{};
  want.freq = 48000;
  want.format = AUDIO_F32SYS;
  want.channels = 1;
  // 21 ms a buffer: late by no more than that, and half the wakeups of a smaller one while
  // the speaker is silent.
  want.samples = 1024;
  want.callback = &window_frontend::fill_audio;
  want.userdata = this;
  auto start_device = [&] {
    SDL_AudioSpec have{};
    audio_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
    if (!audio_) return false;
    synth_ = std::make_unique<square_wave>(have.freq);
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
  if (!audio_ || !synth_) return;
  SDL_LockAudioDevice(audio_);
  synth_->play(notes);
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
      // The texture may be gone with the device; it is made again from the picture.
      if (texture_) SDL_DestroyTexture(texture_);
      texture_ = nullptr;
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
    // Waiting on events looks at them too; looking at them costs more than a wakeup.
    if (now() - last_pump_ > pump_interval && !take_events(keys)) return closed;
    if (redraw_) redraw();
    if (wake_on_key && !keys.empty()) return std::nullopt;
    if (std::exchange(toggled_, false)) return std::nullopt;
    const double t = now();
    if (t >= deadline) return std::nullopt;
    const double wait = std::min(deadline - t, longest_sleep);
    // A short wait soon after a look at the events sleeps without another: a busy poll loop
    // then looks every pump_interval, late by no more than that for a key.
    const bool looked_lately = t - last_pump_ < pump_interval && wait < pump_interval;
    if (wait >= shortest_event_wait && !looked_lately) {
      // Whole milliseconds, rounded down: the rest, if any, is slept on the clock below.
      SDL_Event e;
      const bool got = SDL_WaitEventTimeout(&e, static_cast<int>(wait * 1000)) != 0;
      last_pump_ = now();
      if (got && (!handle(e, keys) || !take_events(keys))) return closed;
    } else {
      std::this_thread::sleep_for(std::chrono::duration<double>(wait));
    }
  }
}

bool window_frontend::take_events(key_buffer& keys) {
  SDL_Event e;
  last_pump_ = now();
  while (SDL_PollEvent(&e))
    if (!handle(e, keys)) return false;
  return true;
}

void window_frontend::present(const screen& s) {
  if (shown_ && s.version() == shown_version_) return;
  paint(s, picture_);
  shown_ = true;
  shown_version_ = s.version();
  upload();
  redraw();
}

void window_frontend::upload() {
  if (!texture_ || texture_w_ != picture_.width || texture_h_ != picture_.height) {
    if (texture_) SDL_DestroyTexture(texture_);
    texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                                 picture_.width, picture_.height);
    if (!texture_) return;
    SDL_SetTextureScaleMode(texture_, SDL_ScaleModeNearest);
    texture_w_ = picture_.width;
    texture_h_ = picture_.height;
  }
  SDL_UpdateTexture(texture_, nullptr, picture_.argb.data(),
                    picture_.width * static_cast<int>(sizeof(std::uint32_t)));
}

void window_frontend::redraw() {
  redraw_ = false;
  const std::uint32_t c = shown_ ? picture_.surround : 0xff000000u;
  SDL_SetRenderDrawColor(renderer_, static_cast<Uint8>(c >> 16), static_cast<Uint8>(c >> 8),
                         static_cast<Uint8>(c), 255);
  SDL_RenderClear(renderer_);
  if (shown_ && texture_) {
    int w = 0, h = 0;
    SDL_GetRendererOutputSize(renderer_, &w, &h);
    const placement p = screen_area(w, h);
    const SDL_Rect to{p.x, p.y, p.w, p.h};
    SDL_RenderCopy(renderer_, texture_, nullptr, &to);
  }
  SDL_RenderPresent(renderer_);
}

}  // namespace

std::unique_ptr<frontend> open_window(const window_options& options, std::string& error) {
  auto front = std::make_unique<window_frontend>(options);
  if (!front->open(options, error)) return nullptr;
  return front;
}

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
