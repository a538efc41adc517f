#include "frontends/window/window.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <poll.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <ctime>
#include <limits>
#include <mutex>
#include <string_view>
#include <thread>
#include <tuple>
#include <utility>

#include "runtime/signals.h"
#include "frontends/window/window_frontend.h"
#include "frontends/window/x_connection.h"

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
// A run whose display went away ends as one that found none.
constexpr int display_lost_status = 2;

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

bool ends_the_run(const SDL_Event& e) {
  if (e.type == SDL_QUIT) return true;
  return e.type == SDL_KEYDOWN && e.key.keysym.sym == SDLK_c && (e.key.keysym.mod & KMOD_CTRL);
}

// What the open window's title says, for tests on other threads.
std::mutex title_lock;
std::string shown_title;

}  // namespace

window_frontend* open_frontend = nullptr;

void window_frontend::set_title(std::string_view text) noexcept {
  const std::string t(text);
  if (!gone_ && !x_display_lost()) SDL_SetWindowTitle(window_, t.c_str());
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
  watch_x_errors();
  if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
    error =
        std::string("no display to open a window on (") + SDL_GetError() + "); run with --headless";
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
  window_ = SDL_CreateWindow(title, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, unit_w, unit_h,
                             flags);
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
  size_window(o);
  if (!create_renderer(o.renderer)) {
    error = std::string("cannot draw in the window (") + SDL_GetError() + "); run with --headless";
    return false;
  }
  // After the renderer: making an OpenGL one makes the X window anew.
  SDL_SysWMinfo wm;
  SDL_VERSION(&wm.version);
  if (SDL_GetWindowWMInfo(window_, &wm) && wm.subsystem == SDL_SYSWM_X11) {
    watch_x_window(wm.info.x11.display, wm.info.x11.window);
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
  // A lost connection cannot be closed: SDL would ask the dead server, and Xlib exit. What
  // SDL holds is left for the end of the process, which follows.
  if (x_display_lost()) {
    forget_x_window();
    return;
  }
  if (enlarged_) SDL_DestroyTexture(enlarged_);
  if (texture_) SDL_DestroyTexture(texture_);
  if (renderer_) SDL_DestroyRenderer(renderer_);
  if (window_) SDL_DestroyWindow(window_);
  // The answers to destroying a window that is gone come back as errors, up to the closing
  // of the connection by SDL_Quit: the handler stays ours until then.
  if (sdl_) SDL_Quit();
  forget_x_window();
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
        if (x.type == DestroyNotify && x.xdestroywindow.window == watched_x_window())
          note_x_window_destroyed();
      }
      if (x_window_gone()) {
        gone_ = true;
        return false;
      }
      break;
    case SDL_WINDOWEVENT:
      if (e.window.event != SDL_WINDOWEVENT_SIZE_CHANGED &&
          e.window.event != SDL_WINDOWEVENT_MOVED && e.window.event != SDL_WINDOWEVENT_MAXIMIZED)
        just_resized_ = false;
      switch (e.window.event) {
        case SDL_WINDOWEVENT_DISPLAY_CHANGED:
          read_frame_period();
          redraw_ = true;
          break;
        case SDL_WINDOWEVENT_RESIZED:
          // Only a size the learner gives is kept: not full screen's, nor a maximized one.
          if ((SDL_GetWindowFlags(window_) &
               (SDL_WINDOW_FULLSCREEN | SDL_WINDOW_MAXIMIZED | SDL_WINDOW_MINIMIZED)) == 0) {
            given_before_ = {given_w_, given_h_};
            given_w_ = e.window.data1;
            given_h_ = e.window.data2;
            just_resized_ = true;
          }
          redraw_ = true;
          break;
        case SDL_WINDOWEVENT_MAXIMIZED:
          // The maximized size may come just before the window is told it is maximized.
          if (just_resized_) std::tie(given_w_, given_h_) = given_before_;
          just_resized_ = false;
          redraw_ = true;
          break;
        case SDL_WINDOWEVENT_SHOWN:
        case SDL_WINDOWEVENT_EXPOSED:
        case SDL_WINDOWEVENT_SIZE_CHANGED:
        case SDL_WINDOWEVENT_RESTORED:
          redraw_ = true;
          break;
        default:
          break;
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
      repeating_ = e.key.repeat != 0;
      if ((is_enter(k.sym) && (k.mod & KMOD_ALT)) || k.sym == SDLK_F11) {
        if (!e.key.repeat) toggle_fullscreen();
        break;
      }
      // The comforts are the front end's keys: no program ever sees F2, F3, F6 or F7.
      if (k.scancode == SDL_SCANCODE_F2 || k.scancode == SDL_SCANCODE_F3) {
        if (e.key.repeat) break;
        (k.scancode == SDL_SCANCODE_F2 ? flip_left_handed_ : flip_slow_) ^= true;
        toggled_ = true;
        break;
      }
      if (k.scancode == SDL_SCANCODE_F6 || k.scancode == SDL_SCANCODE_F7) {
        if (e.key.repeat) break;
        (k.scancode == SDL_SCANCODE_F6 ? flip_high_contrast_ : flip_show_sounds_) ^= true;
        toggled_ = true;
        break;
      }
      const key_text key = key_for(k);
      if (!key.empty()) repeating_ ? keys.push_repeat(key) : keys.push(key);
      break;
    }
    case SDL_TEXTINPUT:
      // Printable ASCII only; the bytes of any other character are dropped with it.
      for (const char* p = e.text.text; *p; ++p)
        if (*p >= 32 && *p <= 126)
          repeating_ ? keys.push_repeat(key_text(1, *p)) : keys.push(key_text(1, *p));
      repeating_ = false;
      break;
    default:
      break;
  }
  return true;
}

std::optional<run_end> window_frontend::wait_until(double deadline, key_buffer& keys,
                                                   bool wake_on_key) noexcept {
  const run_end closed{"window-closed", 0};
  for (;;) {
    if (auto end = stop_signal_end()) return end;
    const bool open = take_events(keys);
    if (x_display_lost()) {
      gone_ = true;
      return run_end{"display-lost", display_lost_status};
    }
    if (!open) return closed;
    if (redraw_) redraw();
    if (wake_on_key && !keys.empty()) return std::nullopt;
    if (std::exchange(toggled_, false)) return std::nullopt;
    const double t = now();
    if (t >= deadline) return std::nullopt;
    if (!audio_tried_ && !mute_ && shown_ && deadline - t >= wait_long_enough_to_open_audio) {
      open_audio();
      continue;
    }
    const double wait = std::min({deadline - t, longest_sleep, sound_seen_ends(t) - t});
    if (wait > clock_sleep) {
      // Wakes at the first event; whole milliseconds, rounded down: the rest is slept on the
      // clock on a later round.
      const int ms = static_cast<int>((wait - clock_sleep) * 1000) + 1;
      if (Display* x_display = watched_x_display()) {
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

double window_frontend::sound_seen_ends(double t) noexcept {
  const bool flashed = flash_until_ > 0 && t >= flash_until_,
             marked = mark_until_ > 0 && t >= mark_until_;
  if (flashed) flash_until_ = -1;
  if (marked) mark_until_ = -1;
  if (flashed || marked) redraw();
  double next = std::numeric_limits<double>::infinity();
  for (double end : {flash_until_, mark_until_})
    if (end > 0) next = std::min(next, end);
  return next;
}

bool window_frontend::take_events(key_buffer& keys) {
  SDL_Event e;
  while (SDL_PollEvent(&e))
    if (!handle(e, keys)) return false;
  return !gone_;
}

std::unique_ptr<frontend> open_window(const window_options& options, std::string& error) {
  auto front = std::make_unique<window_frontend>(options);
  if (!front->open(options, error)) return nullptr;
  return front;
}

std::string window_renderer_name() {
  return open_frontend ? open_frontend->renderer_name() : std::string();
}

std::string shown_window_title() {
  std::lock_guard lock(title_lock);
  return shown_title;
}

}  // namespace kolvari
