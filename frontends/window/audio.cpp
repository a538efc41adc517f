// Tones as square waves on SDL's audio device, or silence where there is none.
#include <SDL.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>

#include "frontends/window/window_frontend.h"

namespace kolvari {

namespace {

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

}  // namespace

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
  if (f->synth_)
    f->synth_->render(std::span<float>(samples, count));
  else
    std::fill(samples, samples + count, 0.0f);
}

void window_frontend::sound(std::span<const note> notes) noexcept {
  if (mute_) return;
  if (!audio_tried_) open_audio();
  if (!audio_ || !synth_) return;
  const double t = now();
  SDL_LockAudioDevice(audio_);
  synth_->play_at(notes, t, audio_lead_);
  SDL_UnlockAudioDevice(audio_);
}

}  // namespace kolvari
