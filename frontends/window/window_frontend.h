#pragma once
// The window front end's parts, shared by the files that make it up: video and renderer,
// drawing, audio, keys, and the X connection.
#include <SDL.h>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/frontend.h"
#include "frontends/picture.h"
#include "frontends/square_wave.h"
#include "frontends/window/window.h"

namespace kolvari {

// The window's inside is at least this, the text screen's letters at their own size.
inline constexpr int unit_w = 640, unit_h = 480;
// It opens at a whole multiple of this.
inline constexpr int step_w = 320, step_h = 240;

class window_frontend final : public frontend {
 public:
  explicit window_frontend(const window_options& o)
      : fixed_clock_(o.start_clock), integer_scale_(o.integer_scale), mute_(o.mute) {}
  ~window_frontend() override;

  // Returns false with `error` set; the destructor undoes whatever was done.
  bool open(const window_options& o, std::string& error);

  // Nothing is thrown out of the window: from its module it would reach a program with a
  // libstdc++ of its own (module.h), so a fault ends the run here instead.
  double now() noexcept override {
    return static_cast<double>(SDL_GetPerformanceCounter() - counter_start_) / counter_rate_;
  }
  double start_clock() const noexcept override { return start_clock_; }
  double frame_period() const noexcept override { return frame_period_; }
  std::optional<run_end> wait_until(double deadline, key_buffer& keys,
                                    bool wake_on_key) noexcept override;
  void present(const screen& s) noexcept override;
  void sound(std::span<const note> notes) noexcept override;
  bool live_keyboard() const noexcept override { return true; }
  void set_title(std::string_view text) noexcept override;
  // The border flashes white, or a yellow bar stands over the picture's top edge, for the
  // sound's length and a fifth of a second at least; the picture itself is left alone.
  void show_sound(sound_seen how, double seconds) noexcept override;
  comforts comforts_wanted(comforts in_effect) noexcept override {
    in_effect.left_handed ^= flip_left_handed_;
    in_effect.slow ^= flip_slow_;
    in_effect.high_contrast ^= flip_high_contrast_;
    in_effect.show_sounds ^= flip_show_sounds_;
    flip_left_handed_ = flip_slow_ = flip_high_contrast_ = flip_show_sounds_ = false;
    return in_effect;
  }
  std::optional<std::pair<int, int>> size_given() const noexcept override {
    if (given_w_ == 0) return std::nullopt;
    return std::pair{given_w_, given_h_};
  }
  std::string renderer_name() const;
  // What the window's pixels show, for tests: the window surface as it stands, or what the
  // renderer drew for the last picture just before presenting it.
  bool read_back(std::vector<std::uint32_t>& argb, int& width, int& height);
  void keep_rendered(bool on) { keep_rendered_ = on; }

 private:
  // video.cpp
  bool create_renderer(renderer_choice choice);
  void size_window(const window_options& o);
  void read_frame_period();
  // audio.cpp
  void open_audio();
  static void SDLCALL fill_audio(void* self, Uint8* stream, int bytes);
  // window.cpp: False when the event ends the run.
  bool handle(const SDL_Event& e, key_buffer& keys);
  bool take_events(key_buffer& keys);
  void toggle_fullscreen();
  // drawing.cpp
  void upload();
  void redraw();
  // The software way: scales what changed since the last present (everything when `all`)
  // into the window's pixels.
  void draw_direct(bool all);
  // The border's colour now: the picture's, or white while a sound flashes it.
  std::uint32_t surround_now() noexcept;
  // Where a sound's mark goes: the border above the picture at `area`.
  static SDL_Rect mark_rect(const placement& area) noexcept;
  double flash_until_ = -1, mark_until_ = -1;
  bool mark_drawn_ = false;
  // A flash or mark that ends before `t` is taken away; the next end, for the wait.
  double sound_seen_ends(double t) noexcept;

  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  SDL_Texture* texture_ = nullptr;
  int given_w_ = 0, given_h_ = 0;           // by the learner, resizing
  std::pair<int, int> given_before_{0, 0};  // before the last, taken back if it maximized
  bool just_resized_ = false;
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
  bool keep_rendered_ = false;
  std::vector<std::uint32_t> rendered_;
  int rendered_w_ = 0, rendered_h_ = 0;
  double frame_period_ = 1.0 / 60;
  // F2 and F3 pressed an odd number of times since the core last asked; a wait returns early
  // after one so that the title says so at once.
  bool flip_left_handed_ = false, flip_slow_ = false, toggled_ = false;
  // F6 and F7, the same way.
  bool flip_high_contrast_ = false, flip_show_sounds_ = false;
  // The last key pressed was an auto-repeat: the text it types is one too.
  bool repeating_ = false;

  SDL_AudioDeviceID audio_ = 0;
  bool audio_tried_ = false;
  std::int64_t audio_lead_ = 0;       // samples
  bool audio_started_by_us_ = false;  // SDL_AudioInit outside SDL_InitSubSystem
  std::unique_ptr<square_wave> synth_;

  Uint64 counter_start_ = 0;
  double counter_rate_ = 1;
  double fixed_clock_;
  double start_clock_ = 0;
  bool integer_scale_;
  bool mute_;
  bool sdl_ = false;
  // The window was destroyed from outside, or the display lost: nothing may be asked of it
  // any more.
  bool gone_ = false;
};

// The open window, if any.
extern window_frontend* open_frontend;

// What the open window's title says, safe from any thread.
std::string shown_window_title();

// video.cpp: the same driver name, whatever the case.
bool same_name(std::string_view a, std::string_view b);
// SDL falls back to drivers that show nothing; those are taken only when asked for by name.
bool driver_asked_for(std::string_view driver);
void choose_video_drivers();

// key_map.cpp: a key as programs see it, empty for keys that only type text.
key_text key_for(const SDL_Keysym& k);
bool is_enter(SDL_Keycode k);

}  // namespace kolvari
