/*
 * Pushes made-up SDL events, which the window takes from the queue like real ones. Their effect
 * comes only when it next takes events. Title and pixels are read back directly, the pixels
 * through open_frontend, so without an open window no pixels are kept or read.
 */
#include "frontends/window/testing/window_testing.h"

#include <SDL.h>

#include <algorithm>
#include <string>

#include "frontends/window/window_frontend.h"

namespace kolvari {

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
  // SDL needs a terminated string, which a string_view need not be.
  e.key.keysym.scancode = SDL_GetScancodeFromName(std::string(name).c_str());
  e.key.keysym.sym = SDL_GetKeyFromScancode(e.key.keysym.scancode);
  int mod = KMOD_NONE;
  if (held.alt) mod |= KMOD_LALT;
  if (held.ctrl) mod |= KMOD_LCTRL;
  if (held.num_lock) mod |= KMOD_NUM;
  e.key.keysym.mod = static_cast<Uint16>(mod);
  e.key.repeat = held.repeat ? 1 : 0;
  SDL_PushEvent(&e);
}

std::string window_title() {
  return shown_window_title();
}

void type_window_text(std::string_view text) {
  SDL_Event e{};
  e.type = SDL_TEXTINPUT;
  e.text.timestamp = SDL_GetTicks();
  // One byte stays for the terminator, already zero from e{}: 40 bytes of text are cut to 31.
  const std::size_t n = std::min(text.size(), sizeof e.text.text - 1);
  std::copy_n(text.data(), n, e.text.text);
  SDL_PushEvent(&e);
}

void keep_rendered_pixels(bool on) {
  if (open_frontend) open_frontend->keep_rendered(on);
}

bool read_window_pixels(window_pixels& out) {
  return open_frontend && open_frontend->read_back(out.argb, out.width, out.height);
}

}  // namespace kolvari
